#include "EditorRewrite.h"

#include "AnsweringSteps.h"
#include "TextAppend.h"

template <std::size_t N>
std::string WriteEditor(int32_t inputKind, int32_t rankHigh, int32_t skeletonHigh, const ConeResult<N>& result) {
  const bool pairs = skeletonHigh < rankHigh;
  // The lists of a ray computation are stored swapped, so for ray input the
  // extreme input rays are in result.rays.
  const ElementArray<N>* list = inputKind == kRays ? result.rays : result.facets;

  // One allocation for the whole text: the pairs and their frame, then each
  // extreme element on a line of its own.
  std::size_t bound = 64;
  if (pairs)
    for (const BigVect<N>& row : result.constraintBasis) bound += 2 * CoordinatesTextBound<N>(row, 1) + 8;
  if (list != nullptr)
    for (int32_t i = 0; i <= list->high; ++i)
      if ((*list)[i].isExtreme) bound += CoordinatesTextBound<N>((*list)[i].vect, 2) + 4;
  std::string text;
  text.reserve(bound);

  // An implicit equation (a direction of the linearity subspace for ray
  // input) cannot be written as one 1-form (ray): the vector and its negative
  // keep the recomputed cone in the same subspace.
  if (pairs) {
    BigVect<N> negated;
    text += "{";
    for (std::size_t i = 0; i < N; ++i) {
      if (!result.rowUsed[i] || result.rowSkeleton[i]) continue;
      const BigVect<N>& row = result.constraintBasis[i];
      text += "{";
      AppendCoordinates<N>(text, row, ",");
      text += "},";
      text += kCrLf;
      text += "{";
      for (std::size_t j = 0; j < N; ++j) negated[j] = -row[j];  // GMP has no negative zero, so 0 stays "0"
      AppendCoordinates<N>(text, negated, ",");
      text += "}";
    }
    text += "}";
    text += kCrLf;
    text += "...........................";
    text += kCrLf;
    text += kCrLf;
  }

  if (list != nullptr && list->high >= 0) {
    bool first = true;
    for (int32_t i = 0; i <= list->high; ++i) {
      AnswerNowAndThen();
      const Element<N>& element = (*list)[i];
      if (!element.isExtreme) continue;
      if (first) {
        text += "{{";
        first = false;
      } else {
        text += kCrLf;
        text += "{";
      }
      AppendCoordinates<N>(text, element.vect, ", ");
      text += "}";
    }
    // Only a list that was opened is closed: without any extreme element the
    // editor stays empty rather than holding a lone brace.
    if (!first) text += "}";
  }
  return text;
}

template std::string WriteEditor<3>(int32_t, int32_t, int32_t, const ConeResult<3>&);
template std::string WriteEditor<4>(int32_t, int32_t, int32_t, const ConeResult<4>&);
