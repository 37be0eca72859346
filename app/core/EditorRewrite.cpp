#include "EditorRewrite.h"

template <std::size_t N>
std::string WriteEditor(int32_t inputKind, int32_t rankHigh, int32_t skeletonHigh, const ConeResult<N>& result) {
  std::string text;

  // An implicit equation (a direction of the linearity subspace for ray
  // input) cannot be written as one 1-form (ray): the vector and its negative
  // keep the recomputed cone in the same subspace.
  if (skeletonHigh < rankHigh) {
    mpz_class negated;
    text += "{";
    for (std::size_t i = 0; i < N; ++i) {
      if (!result.rowUsed[i] || result.rowSkeleton[i]) continue;
      const BigVect<N>& row = result.constraintBasis[i];
      text += "{";
      for (std::size_t j = 0; j < N; ++j) text += BigIntToStr(row[j]) + (j + 1 < N ? "," : "},");
      text += kCrLf;
      text += "{";
      for (std::size_t j = 0; j < N; ++j) {
        negated = -row[j];  // GMP has no negative zero, so 0 stays "0"
        text += BigIntToStr(negated) + (j + 1 < N ? "," : "}");
      }
    }
    text += "}";
    text += kCrLf;
    text += "...........................";
    text += kCrLf;
    text += kCrLf;
  }

  // The lists of a ray computation are stored swapped, so for ray input the
  // extreme input rays are in result.rays.
  const ElementArray<N>* list = inputKind == kRays ? result.rays : result.facets;
  if (list != nullptr && list->high >= 0) {
    bool first = true;
    for (int32_t i = 0; i <= list->high; ++i) {
      const Element<N>& element = (*list)[i];
      if (!element.isExtreme) continue;
      if (first) {
        text += "{{";
        first = false;
      } else {
        text += kCrLf;
        text += "{";
      }
      for (std::size_t j = 0; j < N; ++j) text += BigIntToStr(element.vect[j]) + (j + 1 < N ? ", " : "}");
    }
    // Only a list that was opened is closed: without any extreme element the
    // editor stays empty rather than holding a lone brace.
    if (!first) text += "}";
  }
  return text;
}

template std::string WriteEditor<3>(int32_t, int32_t, int32_t, const ConeResult<3>&);
template std::string WriteEditor<4>(int32_t, int32_t, int32_t, const ConeResult<4>&);
