/*
 * Implements the shared helpers: the beep hook for consistency failures, the exact fraction-free
 * adjugate over GMP integers, block-sparse bit sets, and the floating-point projection to pixels.
 * Bit sets keep their blocks strictly increasing and non-empty, so a lookup is a binary search and
 * an intersection is a linear merge. Sets filled by BigSetBuilder are windows into one shared
 * vector, and a set that is changed first copies its window out.
 */
#include "Utilities.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>

int ProcessorCount = 0;

namespace {
// Atomic, so a hook set while workers beep is read whole.
std::atomic<BeepHook> beepHook{nullptr};
}

void SetBeepHook(BeepHook hook) { beepHook.store(hook); }

void Beep() {
  // With no hook set, a beep does nothing.
  if (BeepHook hook = beepHook.load()) hook();
}

std::string BigIntToStr(const mpz_class& z) { return z.get_str(10); }

template <std::size_t N>
bool AdjugateBI(const BigMatrix<N>& m, BigMatrix<N>& adj, mpz_class& det) {
  // B accumulates the row operations, so that B.m is the matrix being reduced;
  // column c of B.m is recomputed from B and m instead of being stored.
  constexpr int n = static_cast<int>(N);
  BigMatrix<N> b;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) b[i][j] = (i == j) ? 1 : 0;
  std::array<int, N> pivotColumn;  // per step, the column it pivoted on
  std::array<int, N> pivotStep;    // per column, the step that chose it
  pivotColumn.fill(-1);
  pivotStep.fill(-1);
  mpz_class piv, f, t, rem;
  // entry (row, c) of B.m
  auto reducedEntry = [&](int row, int c, mpz_class& out) {
    // The entry is rebuilt from B and m each time it is needed, so only B is updated by the
    // elimination.
    mpz_mul(out.get_mpz_t(), b[row][0].get_mpz_t(), m[0][c].get_mpz_t());
    for (int s = 1; s < n; ++s) mpz_addmul(out.get_mpz_t(), b[row][s].get_mpz_t(), m[s][c].get_mpz_t());
  };

  det = 1;  // the running pivot: every division below is by the previous one
  bool invertible = true;
  for (int k = 0; k < n; ++k) {
    for (int c = 0; c < n; ++c) {
      // A column that already has a pivot is skipped, so each column is chosen by at most one
      // step.
      if (pivotStep[c] >= 0) continue;
      reducedEntry(k, c, piv);
      if (sgn(piv) == 0) continue;
      pivotColumn[k] = c;
      pivotStep[c] = k;
      // clear column c of B.m in every other row, fraction-free
      for (int r = 0; r < n; ++r) {
        if (r == k) continue;
        reducedEntry(r, c, f);
        for (int j = 0; j < n; ++j) {
          // Bareiss step: t = piv·B[r][j] − f·B[k][j], divided exactly by the previous pivot. E.g.
          // for m = diag(2,3,5), step 0 gives rows (0,2,0) and (0,0,2). Step 1 (piv 6) divides by
          // 2, giving (3,0,0) and (0,0,6). Step 2 (piv 30) divides by 6, giving B = diag(15,10,6)
          // with det 30.
          mpz_mul(t.get_mpz_t(), piv.get_mpz_t(), b[r][j].get_mpz_t());
          mpz_submul(t.get_mpz_t(), f.get_mpz_t(), b[k][j].get_mpz_t());
          mpz_tdiv_r(rem.get_mpz_t(), t.get_mpz_t(), det.get_mpz_t());
          if (sgn(rem) != 0) Beep();  // entries of B are minors of m: always exact
          mpz_divexact(b[r][j].get_mpz_t(), t.get_mpz_t(), det.get_mpz_t());
        }
      }
      det = piv;
      break;
    }
    // A step finding no non-zero entry in any free column means m is singular; the remaining steps
    // still run, but adj is not written.
    if (pivotColumn[k] < 0) invertible = false;
  }
  if (!invertible) return false;

  // sign of the permutation k -> pivotColumn[k]
  int inversions = 0;
  for (int k = 0; k < n; ++k)
    for (int l = k + 1; l < n; ++l)
      if (pivotColumn[k] > pivotColumn[l]) ++inversions;
  // Row k of B.m ends as the last pivot times the unit vector of column pivotColumn[k], so that
  // pivot is det(m) up to the sign of this permutation. Negating both adj and det keeps m.adj =
  // det.I.
  const int s = (inversions % 2 == 0) ? 1 : -1;

  // row k of the adjugate is the row of B whose step pivoted on column k
  for (int k = 0; k < n; ++k)
    for (int c = 0; c < n; ++c) {
      // Taking rows by pivotStep undoes the permutation; e.g. if step 1 pivoted on column 0,
      // adjugate row 0 is B's row 1.
      adj[k][c] = b[pivotStep[k]][c];
      if (s < 0) mpz_neg(adj[k][c].get_mpz_t(), adj[k][c].get_mpz_t());
    }
  if (s < 0) mpz_neg(det.get_mpz_t(), det.get_mpz_t());

  // self-check m.adj = det.I
  for (int j = 0; j < n; ++j)
    for (int c = 0; c < n; ++c) {
      mpz_mul(t.get_mpz_t(), m[j][0].get_mpz_t(), adj[0][c].get_mpz_t());
      for (int q = 1; q < n; ++q) mpz_addmul(t.get_mpz_t(), m[j][q].get_mpz_t(), adj[q][c].get_mpz_t());
      // A mismatch only beeps; true is still returned.
      if (j == c ? t != det : sgn(t) != 0) Beep();
    }
  return true;
}

template bool AdjugateBI<3>(const BigMatrix<3>&, BigMatrix<3>&, mpz_class&);
template bool AdjugateBI<4>(const BigMatrix<4>&, BigMatrix<4>&, mpz_class&);

// ---------------------------------------------------------------------------
// Bit sets

namespace {
constexpr int32_t kBlockBits = kSetBlockBits;
// The bit inside its 64-bit word is n mod 256 & 63, and the word is n mod 256 >> 6; e.g. n = 300
// is block 1, word 0, bit 44.
inline uint64_t BitOf(int32_t n) { return uint64_t{1} << (n % kBlockBits & 63); }
inline int WordOf(int32_t n) { return n % kBlockBits >> 6; }

// The block of the given index, or where it would go.
template <class Blocks>
auto FindBlock(Blocks& blocks, int32_t index) {
  // The binary search needs the blocks strictly increasing; it yields the first block whose index
  // is not below index.
  return std::partition_point(blocks.begin(), blocks.end(), [index](const SetBlock& k) { return k.index < index; });
}
}  // namespace

bool BigSet::OK() const {
  int32_t last = -1;
  for (const SetBlock& block : Blocks()) {
    // A repeated or falling index, or an all-zero block, breaks the shape.
    if (block.index <= last) return false;
    if ((block.bits[0] | block.bits[1] | block.bits[2] | block.bits[3]) == 0) return false;
    last = block.index;
  }
  return true;
}

bool operator==(const BigSet& a, const BigSet& b) { return std::ranges::equal(a.Blocks(), b.Blocks()); }

std::vector<SetBlock>& BigSet::OwnBlocks() {
  // Copies when there is no store, when the store is shared, or when this set is only a slice of
  // it, so writes never reach another set's blocks.
  if (!store_ || store_.use_count() > 1 || begin_ != 0 || count_ != store_->size()) {
    const auto blocks = Blocks();
    store_ = std::make_shared<std::vector<SetBlock>>(blocks.begin(), blocks.end());
    begin_ = 0;
  }
  return *store_;
}

void IncludeInBigSet(int32_t n, BigSet& s) {
  std::vector<SetBlock>& blocks = s.OwnBlocks();
  const int32_t index = n / kBlockBits;
  auto at = FindBlock(blocks, index);
  // Inserting at the partition point keeps the blocks sorted.
  if (at == blocks.end() || at->index != index) at = blocks.insert(at, SetBlock{index, {}});
  at->bits[WordOf(n)] |= BitOf(n);
  // After OwnBlocks the store holds exactly this set's blocks from 0, so its size is the count.
  s.count_ = static_cast<uint32_t>(blocks.size());
}

bool InBigSet(int32_t n, const BigSet& s) {
  // Negative numbers are reported absent before any block index is computed.
  if (n < 0) return false;
  const auto blocks = s.Blocks();
  const int32_t index = n / kBlockBits;
  const auto at = FindBlock(blocks, index);
  return at != blocks.end() && at->index == index && (at->bits[WordOf(n)] & BitOf(n)) != 0;
}

void ClearBigSet(BigSet& s) { s = BigSet(); }

void IntersectBigSets(BigSet& r, const BigSet& a, const BigSet& b) {
  const auto as = a.Blocks(), bs = b.Blocks();
  std::vector<SetBlock> common;
  // Linear merge of both sorted block lists. A block index present in both whose AND is zero is
  // dropped, so r gets no empty block.
  for (std::size_t i = 0, j = 0; i < as.size() && j < bs.size();) {
    if (as[i].index < bs[j].index) {
      ++i;
    } else if (bs[j].index < as[i].index) {
      ++j;
    } else {
      SetBlock block{as[i].index, {}};
      uint64_t any = 0;
      for (int w = 0; w < 4; ++w) any |= block.bits[w] = as[i].bits[w] & bs[j].bits[w];
      if (any != 0) common.push_back(block);
      ++i;
      ++j;
    }
  }
  // a or b may be r: its blocks are read before they are replaced
  r = BigSet();
  // An empty intersection leaves r without a store.
  if (common.empty()) return;
  r.count_ = static_cast<uint32_t>(common.size());
  r.store_ = std::make_shared<std::vector<SetBlock>>(std::move(common));
}

int32_t BigSetCount(const BigSet& s) {
  int32_t count = 0;
  for (const SetBlock& block : s.Blocks())
    for (uint64_t word : block.bits) count += std::popcount(word);
  return count;
}

std::size_t BigSetBuilder::SortIntoScratch(const VectInt& numbers) {
  scratch_.assign(numbers.begin(), numbers.end());
  std::sort(scratch_.begin(), scratch_.end());
  std::size_t blocks = 0;
  for (std::size_t k = 0; k < scratch_.size(); ++k)
    if (k == 0 || scratch_[k] / kBlockBits != scratch_[k - 1] / kBlockBits) ++blocks;
  return blocks;
}

// Only adds to the total, so the first Fill can reserve the whole store at once.
void BigSetBuilder::Count(const VectInt& numbers) { blocks_ += SortIntoScratch(numbers); }

void BigSetBuilder::Fill(const VectInt& numbers, BigSet& s) {
  s = BigSet();
  if (numbers.empty()) return;
  if (!store_) {
    store_ = std::make_shared<std::vector<SetBlock>>();
    // Sized from every Count, so Fills of the counted lists append without reallocating.
    store_->reserve(blocks_);
  }
  SortIntoScratch(numbers);
  std::vector<SetBlock>& blocks = *store_;
  const std::size_t begin = blocks.size();
  for (int32_t n : scratch_) {
    const int32_t index = n / kBlockBits;
    // Sorting makes equal block indices adjacent, so a new block starts only when the index
    // changes, and repeats set the same bit again.
    if (blocks.size() == begin || blocks.back().index != index) blocks.push_back(SetBlock{index, {}});
    blocks.back().bits[WordOf(n)] |= BitOf(n);
  }
  // The set sees only its slice [begin, end) of the shared store.
  s.store_ = store_;
  s.begin_ = static_cast<uint32_t>(begin);
  s.count_ = static_cast<uint32_t>(blocks.size() - begin);
}

// ---------------------------------------------------------------------------
// Floating-point geometry

Matrix4 IdentityMatrix4() {
  Matrix4 m{};
  for (int i = 0; i < 4; ++i) m[i][i] = 1.0;
  return m;
}

double DotProduct3(const Vector3& a, const Vector3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

double DotProduct3With03(const Vector3& a, const Vector03& b) { return a[0] * b[1] + a[1] * b[2] + a[2] * b[3]; }

double DotProduct03(const Vector03& a, const Vector03& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
}

double Norm3(const Vector3& v) { return std::sqrt(DotProduct3(v, v)); }

Matrix4 MultiplyMatrices4(const Matrix4& a, const Matrix4& b) {
  Matrix4 r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += a[i][k] * b[k][j];
      r[i][j] = sum;
    }
  return r;
}

Vector03 MultiplyMatrixVector4(const Matrix4& m, const Vector03& v) {
  Vector03 r;
  for (int i = 0; i < 4; ++i) r[i] = DotProduct03(m[i], v);
  return r;
}

bool DistanceToSegment(double& dist, int dimHigh, const double* p, const double* q, const double* r) {
  double l = 0.0, d = 0.0, s = 0.0;
  for (int i = 0; i <= dimHigh; ++i) {
    l += (r[i] - q[i]) * (r[i] - q[i]);
    d += (p[i] - q[i]) * (p[i] - q[i]);
  }
  // q and r closer than about 3e-13 count as one point.
  if (l < 1e-25) {
    dist = std::sqrt(d);
    return true;
  }
  for (int i = 0; i <= dimHigh; ++i) s += (r[i] - q[i]) * (q[i] - p[i]);
  // t is where p's foot lies on q + t(r − q); e.g. p = (1,1), q = (0,0), r = (2,0) gives l = 4, s
  // = −2, t = 0.5 and dist = √(2 − 4/4) = 1.
  const double t = -s / l;
  // fabs keeps a tiny negative from rounding out of sqrt.
  dist = std::sqrt(std::fabs(d - s * s / l));
  return t > 0.0 && t < 1.0;
}

bool RoundToPixel(double x, int& out) {
  // Pixel coordinates stay far inside the int range, so that callers may add
  // a few pixels without overflow.
  constexpr double kLimit = 1e9;
  if (!(x > -kLimit && x < kLimit)) return false;  // also not a number
  out = static_cast<int>(std::nearbyint(x));       // the default rounding: halves to even
  return true;
}

namespace {
bool ToPixel(double x, double y, PixelPoint& pixel) {
  PixelPoint p;
  if (!RoundToPixel(x, p.x) || !RoundToPixel(y, p.y)) return false;
  pixel = p;
  return true;
}
}  // namespace

bool ProjectVector03(const Matrix4& m, const Vector03& v, PixelPoint& pixel) {
  const Vector03 t = MultiplyMatrixVector4(m, v);
  // The weight must be positive; zero, negative and NaN weights are all rejected.
  if (!(t[3] > 0.0)) return false;
  return ToPixel(t[1] / t[3], t[2] / t[3], pixel);
}

bool ProjectVector3(const Matrix4& m, const Vector3& v, PixelPoint& pixel) {
  // v gets weight 1; unlike ProjectVector03, a negative divisor is accepted, and only one near
  // zero is rejected.
  const Vector03 t = MultiplyMatrixVector4(m, Vector03{1.0, v[0], v[1], v[2]});
  if (!(std::fabs(t[3]) > 1e-12)) return false;
  return ToPixel(t[1] / t[3], t[2] / t[3], pixel);
}
