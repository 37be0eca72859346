// cddlib, GMP build (exact rationals). One double-description conversion
// gives the other side of the input, e.g. the vertices of the 1-forms; it
// does not tell which input rows are redundant, so a second conversion of its
// output gives the irredundant input side. Both are timed: the engine and
// Normaliz deliver both sides too.
#define GMPRATIONAL
#include <cddlib/setoper.h>
#include <cddlib/cdd.h>

#include "ChildProcess.h"
#include "PeerRunners.h"

namespace {

// Rows of the conversion that are not lineality generators or equations.
long CountRows(dd_MatrixPtr m) { return m->rowsize - set_card(m->linset); }

PeerResult Convert(const PeerMatrix& rows, bool hyperplanes) {
  PeerResult report;
  dd_set_global_constants();
  const dd_rowrange m = static_cast<dd_rowrange>(rows.size());
  const dd_colrange d = static_cast<dd_colrange>(rows.empty() ? 0 : rows[0].size());
  dd_MatrixPtr input = dd_CreateMatrix(m, d);
  input->representation = hyperplanes ? dd_Inequality : dd_Generator;
  input->numbtype = dd_Rational;
  for (dd_rowrange i = 0; i < m; ++i)
    for (dd_colrange j = 0; j < d; ++j) mpq_set_z(input->matrix[i][j], rows[i][j].get_mpz_t());

  const double start = WallSeconds();
  dd_ErrorType err = dd_NoError;
  dd_PolyhedraPtr first = dd_DDMatrix2Poly(input, &err);
  if (err != dd_NoError) {
    report.error = "cddlib error " + std::to_string(static_cast<int>(err));
    return report;
  }
  dd_MatrixPtr other = hyperplanes ? dd_CopyGenerators(first) : dd_CopyInequalities(first);
  report.firstStageSeconds = WallSeconds() - start;
  dd_PolyhedraPtr second = dd_DDMatrix2Poly(other, &err);
  if (err != dd_NoError) {
    report.error = "cddlib error " + std::to_string(static_cast<int>(err));
    return report;
  }
  dd_MatrixPtr same = hyperplanes ? dd_CopyInequalities(second) : dd_CopyGenerators(second);
  report.seconds = report.cpuSeconds = WallSeconds() - start;

  report.extremeRays = CountRows(hyperplanes ? other : same);
  report.facets = CountRows(hyperplanes ? same : other);
  // The inputs are pointed full-dimensional cones; a lineality generator or
  // an equation would make the counts incomparable with the engine's.
  report.ok = set_card(other->linset) == 0 && set_card(same->linset) == 0;
  if (!report.ok) report.error = "cddlib found lineality or equations";
  // No cleanup: the child exits right away.
  return report;
}

}  // namespace

PeerResult RunCdd(const PeerMatrix& rows, bool hyperplanes, double timeLimitSeconds) {
  return RunInChild([&] { return Convert(rows, hyperplanes); }, timeLimitSeconds);
}
