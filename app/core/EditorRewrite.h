// The text that replaces the input editor after a computation: the reduced
// input in the notation the parser reads, so that Compute on it gives the
// same cone again.
#pragma once

#include <cstdint>
#include <string>

#include "AppTypes.h"

// When the cone has a linearity part (skeletonHigh < rankHigh), each used,
// non-skeleton row of result.constraintBasis is written as the vector and its
// negative, the pairs in one pair of braces, closed by a line of 27 periods
// and an empty line. Then the extreme elements, one per line, all in one
// pair of braces: the rays for ray input, otherwise the facets. Lines end
// with CR LF.
template <std::size_t N>
std::string WriteEditor(int32_t inputKind, int32_t rankHigh, int32_t skeletonHigh, const ConeResult<N>& result);

extern template std::string WriteEditor<3>(int32_t, int32_t, int32_t, const ConeResult<3>&);
extern template std::string WriteEditor<4>(int32_t, int32_t, int32_t, const ConeResult<4>&);
