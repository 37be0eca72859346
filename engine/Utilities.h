// Shared value types and helpers of the whole program: exact integer vectors and
// matrices over GMP, the exact adjugate, sparse bit sets, and the small
// floating-point geometry of the views.
//
// Every exact integer is an mpz_class, so it is initialised exactly once and
// cleared exactly once by whoever owns it; the three- and four-coordinate
// variants are one template over the number of coordinates, with the familiar
// names as aliases (02 = three coordinates, 03 = four).
#pragma once

#include <gmpxx.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Exact integer vectors and matrices

template <std::size_t N> using BigVect = std::array<mpz_class, N>;
template <std::size_t N> using BigMatrix = std::array<BigVect<N>, N>;  // [row][column]

using VectBI02 = BigVect<3>;
using VectBI03 = BigVect<4>;
using Matrix0202BI = BigMatrix<3>;
using Matrix0303BI = BigMatrix<4>;

using VectBI = std::vector<mpz_class>;
using VectArrayBI02 = std::vector<VectBI02>;
using VectArrayBI03 = std::vector<VectBI03>;
using MatrixArray0202BI = std::vector<Matrix0202BI>;
using MatrixArray0303BI = std::vector<Matrix0303BI>;

using VectInt = std::vector<int32_t>;
using BoolArray = std::vector<bool>;

// Two indices: an edge as a ray pair or a facet pair, or a walk position.
struct Pair {
  int32_t first = -1;
  int32_t second = -1;
  bool operator==(const Pair&) const = default;
};
using PairArray = std::vector<Pair>;

// Number of Dirichlet workers; set once at start-up (at least 1).
extern int ProcessorCount;

// Internal consistency failures of the exact arithmetic and of the engine's
// bookkeeping only sound a beep and the computation goes on. The application
// connects the platform beep; tests connect a counter. May be called from
// worker threads, so the hook itself must be thread-safe.
using BeepHook = void (*)();
void SetBeepHook(BeepHook hook);
void Beep();

// r := a.b. Destinations never alias operands.
template <std::size_t N>
void DotProductBI(const BigVect<N>& a, const BigVect<N>& b, mpz_class& r) {
  mpz_mul(r.get_mpz_t(), a[0].get_mpz_t(), b[0].get_mpz_t());
  for (std::size_t i = 1; i < N; ++i) mpz_addmul(r.get_mpz_t(), a[i].get_mpz_t(), b[i].get_mpz_t());
}

// r := m.v
template <std::size_t N>
void MultiplyMatrixVectorBI(const BigMatrix<N>& m, const BigVect<N>& v, BigVect<N>& r) {
  for (std::size_t i = 0; i < N; ++i) DotProductBI<N>(m[i], v, r[i]);
}

// r := a.b (destination first, as in the old interface)
template <std::size_t N>
void MultiplyMatricesBI(BigMatrix<N>& r, const BigMatrix<N>& a, const BigMatrix<N>& b) {
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t j = 0; j < N; ++j) {
      mpz_ptr rij = r[i][j].get_mpz_t();
      mpz_mul(rij, a[i][0].get_mpz_t(), b[0][j].get_mpz_t());
      for (std::size_t k = 1; k < N; ++k) mpz_addmul(rij, a[i][k].get_mpz_t(), b[k][j].get_mpz_t());
    }
}

// g := gcd of the absolute values of the non-zero coordinates, 0 for the zero
// vector. The scan stops as soon as the running gcd is 1.
template <std::size_t N>
void GcdBI(const BigVect<N>& v, mpz_class& g) {
  std::size_t i = 0;
  while (i < N && sgn(v[i]) == 0) ++i;
  if (i == N) {
    g = 0;
    return;
  }
  mpz_abs(g.get_mpz_t(), v[i].get_mpz_t());
  for (std::size_t j = i + 1; j < N && mpz_cmp_ui(g.get_mpz_t(), 1) != 0; ++j)
    if (sgn(v[j]) != 0) mpz_gcd(g.get_mpz_t(), g.get_mpz_t(), v[j].get_mpz_t());
}

// Divides v by the gcd of its coordinates, keeping every sign (a 1-form keeps
// its orientation, a ray its direction). False, v unchanged, for the zero vector.
template <std::size_t N>
bool NormalizeBI(BigVect<N>& v) {
  // Called for every new ray of the engine: one scratch per thread, no allocation per call.
  thread_local mpz_class g;
  GcdBI<N>(v, g);
  if (sgn(g) == 0) return false;
  if (mpz_cmp_ui(g.get_mpz_t(), 1) != 0)
    for (auto& x : v)
      if (sgn(x) != 0) mpz_divexact(x.get_mpz_t(), x.get_mpz_t(), g.get_mpz_t());
  return true;
}

// Exact adjugate and determinant by fraction-free elimination. True exactly
// when m is invertible; then m.adj = adj.m = det.I. A singular m leaves adj
// untouched and det meaningless.
template <std::size_t N>
bool AdjugateBI(const BigMatrix<N>& m, BigMatrix<N>& adj, mpz_class& det);
extern template bool AdjugateBI<3>(const BigMatrix<3>&, BigMatrix<3>&, mpz_class&);
extern template bool AdjugateBI<4>(const BigMatrix<4>&, BigMatrix<4>&, mpz_class&);

std::string BigIntToStr(const mpz_class& z);

inline constexpr auto& DotProductBI02 = DotProductBI<3>;
inline constexpr auto& DotProductBI03 = DotProductBI<4>;
inline constexpr auto& MultiplyMatrixVectorBI02 = MultiplyMatrixVectorBI<3>;
inline constexpr auto& MultiplyMatrixVectorBI03 = MultiplyMatrixVectorBI<4>;
inline constexpr auto& MultiplyMatricesBI02 = MultiplyMatricesBI<3>;
inline constexpr auto& MultiplyMatricesBI03 = MultiplyMatricesBI<4>;
inline constexpr auto& GcdBI02 = GcdBI<3>;
inline constexpr auto& GcdBI03 = GcdBI<4>;
inline constexpr auto& NormalizeBI02 = NormalizeBI<3>;
inline constexpr auto& NormalizeBI03 = NormalizeBI<4>;
inline constexpr auto& AdjugateBI02 = AdjugateBI<3>;
inline constexpr auto& AdjugateBI03 = AdjugateBI<4>;

// ---------------------------------------------------------------------------
// Bit sets: incidences in a few steps. Element n is bit n mod 256 of block
// n div 256. A set keeps only the blocks that hold an element, in increasing
// block order, so it costs memory in proportion to its elements rather than to
// the highest number it could hold, and two sets intersect by a merge of their
// blocks. Numbers past the last block are absent.
//
// Sets made together by a BigSetBuilder share one store, so that the many
// small sets of a result cost one allocation; a set that is changed
// afterwards first takes a copy of its own blocks.

using ByteSet = std::array<uint64_t, 4>;
inline constexpr int32_t kSetBlockBits = 256;

struct SetBlock {
  int32_t index = 0;  // n div 256 of its elements
  ByteSet bits{};
  bool operator==(const SetBlock&) const = default;
};

class BigSet {
 public:
  std::span<const SetBlock> Blocks() const {
    return store_ ? std::span<const SetBlock>(store_->data() + begin_, count_) : std::span<const SetBlock>();
  }
  bool empty() const { return count_ == 0; }
  // Blocks strictly increasing and none empty: the shape every operation keeps.
  bool OK() const;
  // The same elements (the shape makes that the same blocks).
  friend bool operator==(const BigSet& a, const BigSet& b);

 private:
  friend class BigSetBuilder;
  friend void IncludeInBigSet(int32_t n, BigSet& s);
  friend void IntersectBigSets(BigSet& r, const BigSet& a, const BigSet& b);
  // The blocks as a store of this set alone, copied out of a shared one first.
  std::vector<SetBlock>& OwnBlocks();

  std::shared_ptr<std::vector<SetBlock>> store_;
  uint32_t begin_ = 0;  // the set's blocks are store_[begin_, begin_ + count_)
  uint32_t count_ = 0;
};

// n must not be negative; a negative n is in no set.
void IncludeInBigSet(int32_t n, BigSet& s);
bool InBigSet(int32_t n, const BigSet& s);
void ClearBigSet(BigSet& s);
// r := a intersected with b; r may be a or b.
void IntersectBigSets(BigSet& r, const BigSet& a, const BigSet& b);
// Number of elements.
int32_t BigSetCount(const BigSet& s);

// Makes many sets in one store sized to their blocks: first Count every list
// of numbers, then Fill each set from the same lists in the same order.
// Numbers must not be negative; repeats and any order are fine.
class BigSetBuilder {
 public:
  void Count(const VectInt& numbers);
  void Fill(const VectInt& numbers, BigSet& s);

 private:
  // numbers, sorted, into scratch_; returns how many blocks they take
  std::size_t SortIntoScratch(const VectInt& numbers);

  std::size_t blocks_ = 0;
  std::shared_ptr<std::vector<SetBlock>> store_;
  VectInt scratch_;
};

// ---------------------------------------------------------------------------
// Floating-point geometry of the views

using Vector3 = std::array<double, 3>;
using Vector03 = std::array<double, 4>;         // (w, x, y, z), weight first
using Matrix4 = std::array<std::array<double, 4>, 4>;  // acts on Vector03 columns

struct PixelPoint {
  int x = 0;
  int y = 0;
  bool operator==(const PixelPoint&) const = default;
};

Matrix4 IdentityMatrix4();
double DotProduct3(const Vector3& a, const Vector3& b);
double DotProduct3With03(const Vector3& a, const Vector03& b);  // space part of b
double DotProduct03(const Vector03& a, const Vector03& b);
double Norm3(const Vector3& v);
Matrix4 MultiplyMatrices4(const Matrix4& a, const Matrix4& b);
Vector03 MultiplyMatrixVector4(const Matrix4& m, const Vector03& v);

// Distance from p to the line through q and r over coordinates 0..dimHigh;
// true exactly when the foot of the perpendicular lies strictly between q and r
// (or when q and r coincide, then dist is the distance to q).
bool DistanceToSegment(double& dist, int dimHigh, const double* p, const double* q, const double* r);

// Nearest integer, halves to the even neighbour; false (out untouched) when x
// is not a number, infinite, or beyond the range of a pixel coordinate.
bool RoundToPixel(double x, int& out);

// Pixel of a homogeneous point; false (pixel untouched) behind or at the eye,
// or when the point lands at no pixel coordinate.
bool ProjectVector03(const Matrix4& m, const Vector03& v, PixelPoint& pixel);
// Pixel of the point (1, v); false when the divisor is (nearly) zero or the
// point lands at no pixel coordinate.
bool ProjectVector3(const Matrix4& m, const Vector3& v, PixelPoint& pixel);
