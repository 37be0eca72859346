// Short ways to write rays and facets of an R^4 result in tests.
#pragma once

#include <vector>

#include "ConeEngine.h"

// An element with its incidences as a list and as a set.
inline Element03 MakeElement(const BigVect<4>& vect, const VectInt& incList = {}, bool extreme = true) {
  Element03 e;
  e.vect = vect;
  e.incList = incList;
  for (int32_t i : incList) IncludeInBigSet(i, e.incSet);
  e.isExtreme = extreme;
  return e;
}

inline Element03Array MakeArray(std::vector<Element03> elements) {
  Element03Array a;
  a.high = static_cast<int32_t>(elements.size()) - 1;
  a.items = std::move(elements);
  return a;
}
