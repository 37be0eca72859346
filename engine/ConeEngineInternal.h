// What the engine's source files share and nobody else needs: the member
// definitions' template heads and the machine-integer helpers. The engine is
// split over ConeEngine.cpp (the steps of one constraint, compaction and the
// post-processing), ConeEvaluation.cpp (a form's value on a ray, in 128-bit
// integers when it fits) and ConeSearch.cpp (the search for the rays a
// constraint cuts); each instantiates the three engines.
#pragma once

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

#include "ConeEngine.h"

#define ENGINE_TEMPLATE template <std::size_t N, EdgeFacetUpdate kEdgeUpdate>
#define ENGINE ConeEngine<N, kEdgeUpdate>

namespace cone_engine_detail {

// Doubles of the coordinates, all scaled by the power of 2 of the largest, so
// that none overflows: the largest lands in [1/2, 1).
template <std::size_t N>
std::array<double, N> ScaledDirection(const std::array<mpz_class, N>& c) {
  std::array<long, N> exponent{};
  std::array<double, N> mantissa{}, scaled{};
  long top = LONG_MIN;
  for (std::size_t k = 0; k < N; ++k) {
    mantissa[k] = mpz_get_d_2exp(&exponent[k], c[k].get_mpz_t());
    if (mantissa[k] != 0) top = std::max(top, exponent[k]);
  }
  for (std::size_t k = 0; k < N; ++k)
    scaled[k] = mantissa[k] == 0 ? 0.0 : std::ldexp(mantissa[k], static_cast<int>(exponent[k] - top));
  return scaled;
}

inline bool Contains(const VectInt& list, int32_t x) { return std::find(list.begin(), list.end(), x) != list.end(); }

template <std::size_t N>
inline void SetIdentity(BigMatrix<N>& m) {
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t j = 0; j < N; ++j) m[i][j] = (i == j) ? 1 : 0;
}

// Lists grow geometrically so that a long computation reallocates rarely, and
// never again in a later computation of similar size.
inline std::size_t GrownCapacity(std::size_t current, int32_t needed, int32_t step) {
  return std::max(static_cast<std::size_t>(needed) + static_cast<std::size_t>(step), current * 2);
}

// Below this many appended elements a compaction is not worth its pass.
constexpr int32_t kMinCompactionBatch = 500;

__extension__ typedef __int128 Int128;

// Products of two numbers below 2^a and 2^b, summed over at most four
// coordinates, stay below 2^(a + b + 2): they fit in 128 bits up to this.
constexpr int kMaxProductBits = 125;

__extension__ typedef unsigned __int128 UInt128;

inline int BitLength128(UInt128 a) {
  const uint64_t high = static_cast<uint64_t>(a >> 64), low = static_cast<uint64_t>(a);
  return high ? 128 - std::countl_zero(high) : 64 - std::countl_zero(low);
}

// a mod b for b below 2^64, in the processor's 128-by-64-bit division where
// there is one (the library's 128-bit remainder takes the general way).
inline uint64_t Mod128By64(UInt128 a, uint64_t b) {
#if defined(__x86_64__)
  uint64_t high = static_cast<uint64_t>(a >> 64), low = static_cast<uint64_t>(a), quotient, remainder;
  if (high >= b) high %= b;  // the quotient of the division below then fits
  __asm__("divq %4" : "=a"(quotient), "=d"(remainder) : "a"(low), "d"(high), "rm"(b));
  return remainder;
#else
  return static_cast<uint64_t>(a % b);
#endif
}

// Euclid's steps bring both below 2^64, and the first remainder is often 0
// (the smaller one divides the other), which ends it in one division; the
// rest goes the binary way.
inline UInt128 Gcd128(UInt128 a, UInt128 b) {
  if (a < b) std::swap(a, b);
  while ((a >> 64) != 0) {
    if (b == 0) return a;
    const UInt128 r = (b >> 64) == 0 ? Mod128By64(a, static_cast<uint64_t>(b)) : a % b;
    a = b;
    b = r;
  }
  uint64_t x = static_cast<uint64_t>(a), y = static_cast<uint64_t>(b);
  if (y == 0) return x;
  x %= y;
  return x == 0 ? y : std::gcd(x, y);
}

// Division by g of numbers that g divides exactly, as a shift and a product
// with the inverse of g's odd part modulo 2^128 (exact quotients need no
// remainder, and two's complement keeps the signs).
class ExactDivisor {
 public:
  explicit ExactDivisor(UInt128 g) : shift_(g == 0 ? 0 : CountTrailingZeros(g)) {
    const UInt128 odd = g >> shift_;
    // Newton's step x := x (2 - odd x) doubles the bits of the inverse; odd
    // is its own inverse modulo 8.
    uint64_t low = static_cast<uint64_t>(odd), inverse = low;
    for (int i = 0; i < 5; ++i) inverse *= 2 - low * inverse;
    inverse_ = inverse;
    inverse_ *= 2 - odd * inverse_;
  }
  Int128 Divide(Int128 x) const { return static_cast<Int128>(static_cast<UInt128>(x >> shift_) * inverse_); }

 private:
  static int CountTrailingZeros(UInt128 a) {
    const uint64_t low = static_cast<uint64_t>(a);
    return low ? std::countr_zero(low) : 64 + std::countr_zero(static_cast<uint64_t>(a >> 64));
  }
  int shift_;
  UInt128 inverse_;
};

// z as a 128-bit integer, with |z| < 2^bits; false when |z| needs more than 127 bits.
inline bool FitsInt128(const mpz_class& z, Int128& value, int& bits) {
  const std::size_t limbs = mpz_size(z.get_mpz_t());
  if (limbs > 2 || GMP_NUMB_BITS != 64) return false;
  UInt128 a = 0;
  for (std::size_t i = limbs; i-- > 0;) a = (a << 64) | mpz_getlimbn(z.get_mpz_t(), static_cast<mp_size_t>(i));
  bits = BitLength128(a);
  if (bits > 127) return false;
  value = sgn(z) < 0 ? -static_cast<Int128>(a) : static_cast<Int128>(a);
  return true;
}

inline void SetFromInt128(mpz_ptr z, Int128 v) {
  if (v >= INT64_MIN && v <= INT64_MAX) {
    mpz_set_si(z, static_cast<long>(v));
    return;
  }
  const unsigned __int128 a = v < 0 ? -static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v);
  mpz_set_ui(z, static_cast<unsigned long>(a >> 64));
  mpz_mul_2exp(z, z, 64);
  mpz_add_ui(z, z, static_cast<unsigned long>(a));
  if (v < 0) mpz_neg(z, z);
}

}  // namespace cone_engine_detail

// The value lookups of every step of a cut, here so that every file of the
// engine inlines them.

ENGINE_TEMPLATE
inline bool ENGINE::SmallValue(const FormShortcut& form, int32_t r, Int128& value) {
  using namespace cone_engine_detail;
  int bits;
  if (form.bits < 0) return false;
  const std::array<int64_t, N>* x = SmallRay(r, bits);
  if (!x || form.bits + bits > kMaxProductBits) return false;
  value = 0;
  for (std::size_t k = 0; k < N; ++k) value += static_cast<Int128>(form.small[k]) * (*x)[k];
  return true;
}

ENGINE_TEMPLATE
inline bool ENGINE::SmallValueOf(int32_t r, Int128& value, int& bits) {
  using namespace cone_engine_detail;
  const Reached* entry = ReachedEntry(r);
  if (!entry || !entry->small) return FitsInt128(rayValue[r], value, bits);
  value = entry->value;
  bits = BitLength128(value < 0 ? -static_cast<UInt128>(value) : static_cast<UInt128>(value));
  return true;
}
