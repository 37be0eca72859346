// Numbers appended to a text in place, without a string of their own: the
// report and the editor rewrite of a large result write millions of them.
// The texts are those of std::to_string and BigIntToStr.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "Utilities.h"

inline void AppendInt(std::string& text, int64_t n) {
  char digits[24];
  text.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

// Characters of n, for the bounds of lists numbered up to n.
inline std::size_t IntTextLength(int64_t n) {
  char digits[24];
  return static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, n).ptr - digits);
}

// Most exact numbers of a result fit one limb; the others are written by GMP
// straight into the end of the text.
inline void AppendBigInt(std::string& text, const mpz_class& z) {
  const mpz_srcptr p = z.get_mpz_t();
  if (mpz_size(p) <= 1) {
    char digits[24];
    char* end = digits;
    if (mpz_sgn(p) < 0) *end++ = '-';
    end = std::to_chars(end, digits + sizeof digits, static_cast<uint64_t>(mpz_getlimbn(p, 0))).ptr;
    text.append(digits, end);
    return;
  }
  const std::size_t start = text.size();
  text.resize(start + mpz_sizeinbase(p, 10) + 2);  // the sign and GMP's terminating zero
  mpz_get_str(text.data() + start, 10, p);
  text.resize(start + std::strlen(text.data() + start));
}

// At least the length of AppendBigInt's text.
inline std::size_t BigIntTextBound(const mpz_class& z) { return mpz_sizeinbase(z.get_mpz_t(), 10) + 1; }

// The coordinates of v, with separator between them.
template <std::size_t N>
void AppendCoordinates(std::string& text, const BigVect<N>& v, std::string_view separator) {
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) text += separator;
    AppendBigInt(text, v[i]);
  }
}

// At least the length of AppendCoordinates' text with a separator of
// separatorLength characters.
template <std::size_t N>
std::size_t CoordinatesTextBound(const BigVect<N>& v, std::size_t separatorLength) {
  std::size_t bound = (N - 1) * separatorLength;
  for (const mpz_class& z : v) bound += BigIntTextBound(z);
  return bound;
}
