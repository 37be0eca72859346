// Short ways to write exact vectors and matrices in tests.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "Utilities.h"

template <std::size_t N>
BigVect<N> Vec(std::initializer_list<long> xs) {
  BigVect<N> v;
  int i = 0;
  for (long x : xs) v[i++] = x;
  return v;
}

template <std::size_t N>
BigVect<N> VecS(std::initializer_list<const char*> xs) {
  BigVect<N> v;
  int i = 0;
  for (const char* x : xs) v[i++] = mpz_class(x);
  return v;
}

template <std::size_t N>
BigMatrix<N> Mat(std::initializer_list<std::initializer_list<long>> rows) {
  BigMatrix<N> m;
  int i = 0;
  for (auto row : rows) m[i++] = Vec<N>(row);
  return m;
}

template <std::size_t N>
std::string ToText(const BigVect<N>& v) {
  std::string s = "(";
  for (std::size_t i = 0; i < N; ++i) s += (i ? ", " : "") + BigIntToStr(v[i]);
  return s + ")";
}

// The 2^N N! signed permutation matrices, permutations in lexicographic order
// and, within each, the sign patterns counted in binary (the identity first).
template <std::size_t N>
std::vector<BigMatrix<N>> SignedPermutations() {
  std::array<std::size_t, N> perm;
  for (std::size_t i = 0; i < N; ++i) perm[i] = i;
  std::vector<BigMatrix<N>> out;
  do {
    for (unsigned signs = 0; signs < (1u << N); ++signs) {
      BigMatrix<N> m;
      for (std::size_t i = 0; i < N; ++i) m[i][perm[i]] = (signs >> i) & 1 ? -1 : 1;
      out.push_back(m);
    }
  } while (std::next_permutation(perm.begin(), perm.end()));
  return out;
}

// n 1-forms of R^4 tangent to a sphere of radius `radius`, spread evenly
// over it: each one is a facet of the cone they cut.
inline std::vector<BigVect<4>> TangentForms(int n, long radius = 1000000) {
  std::vector<BigVect<4>> forms;
  for (int i = 0; i < n; ++i) {
    const double z = 1.0 - (2.0 * i + 1.0) / n, r = std::sqrt(1.0 - z * z), phi = 2.39996323 * i;
    forms.push_back(Vec<4>({radius, -std::lround(radius * r * std::cos(phi)), -std::lround(radius * r * std::sin(phi)),
                            -std::lround(radius * z)}));
  }
  return forms;
}

// The same as the text of an editor.
inline std::string TangentFormsText(int n, long radius = 1000000) {
  std::string text;
  for (const BigVect<4>& v : TangentForms(n, radius)) {
    text += "{";
    for (std::size_t k = 0; k < 4; ++k) text += (k ? ", " : "") + v[k].get_str();
    text += "}\n";
  }
  return text;
}
