// The Data window's report: the last computed cone as a plain text that a user
// can select and paste into a computer-algebra system (brace lists in the
// notation of the input editors, numbered lists, incidences both ways, the
// energies of a Dirichlet result, the edges of a drawable R^4 result).
#pragma once

#include <cstdint>
#include <string>

#include "AppTypes.h"

struct ReportOutput {
  std::string text;    // the whole report, CR LF line breaks, no break after the last section
  std::string status;  // the status-bar message of the energy section (shown without beep); empty when none
};

// The report of a result with N coordinates (3 or 4). inputKind is one of the
// InputKind values; for ray input the result's facets are the engine's rays and
// its rays the engine's facets, and the header reads the linearity from the
// constraint basis.
// quadForm: the Dirichlet quadratic form, read only for Dirichlet input (may be null otherwise).
// edges: the edges of a pointed full-dimensional R^4 result (read only then; may be null otherwise).
template <std::size_t N>
ReportOutput WriteReport(int32_t inputKind, int32_t rankHigh, int32_t skeletonHigh, const ConeResult<N>& result,
                         const BigMatrix<N>* quadForm, const EdgeData* edges);

extern template ReportOutput WriteReport<3>(int32_t, int32_t, int32_t, const ConeResult<3>&, const BigMatrix<3>*,
                                            const EdgeData*);
extern template ReportOutput WriteReport<4>(int32_t, int32_t, int32_t, const ConeResult<4>&, const BigMatrix<4>*,
                                            const EdgeData*);
