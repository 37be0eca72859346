// The engine against cddlib's exact (GMP rational) double description: random
// and degenerate cones in R^3 and R^4, given by 1-forms or by rays, must have
// the same extreme facets and rays, the same incidences, the same dimensions
// and the same linearity subspace and equations.
//
// cddlib and the engine describe a cone that is not pointed, or not
// full-dimensional, with different but equally valid representatives: a ray
// is only defined modulo the linearity subspace L, a facet only modulo the
// equations E (the 1-forms vanishing on the cone). Every element is therefore
// compared by a canonical key: its coordinates on R^N / L (for rays) or its
// restriction to the span of the cone (for facets), as a primitive integer
// vector. With L = 0 and E = 0 the keys are the normalized vectors themselves.
//
// The engine computes, for ray input, the dual cone of the rays; everything
// below is checked on the cone the engine actually computed (the "computed
// cone"): for 1-form input the user's cone, for ray input its dual, whose
// facets are the user's extreme rays, whose rays are the user's facet 1-forms,
// whose linearity subspace is the user's equations and vice versa.
#ifndef GMPRATIONAL
#error "the reference is cddlib's GMP build: define GMPRATIONAL and link libcddgmp"
#endif

#include <gtest/gtest.h>

// setoper.h first: cdd.h uses its set_type without including it.
#include <setoper.h>

#include <cdd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LEAK_CHECKED 1
#endif
#endif
#if defined(LEAK_CHECKED)
#include <sanitizer/lsan_interface.h>
#endif

#include "BeepCounter.h"
#include "FakeHost.h"
#include "PolyhedralCone.h"

namespace {

// ---------------------------------------------------------------------------
// Exact linear algebra on integer vectors of any length

using Key = std::vector<mpz_class>;
using QRow = std::vector<mpq_class>;

std::string ToText(const Key& v) {
  std::string s = "(";
  for (std::size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + v[i].get_str();
  return s + ")";
}

template <std::size_t N>
Key ToKey(const BigVect<N>& v) {
  return Key(v.begin(), v.end());
}

template <std::size_t N>
BigVect<N> FromKey(const Key& k) {
  BigVect<N> v;
  for (std::size_t i = 0; i < N; ++i) v[i] = k[i];
  return v;
}

mpz_class Content(const Key& v) {
  mpz_class g = 0;
  for (const auto& x : v) mpz_gcd(g.get_mpz_t(), g.get_mpz_t(), x.get_mpz_t());
  return g;
}

// Divides by the gcd, keeping the direction; the zero vector stays zero.
Key Primitive(Key v) {
  const mpz_class g = Content(v);
  if (g > 1)
    for (auto& x : v) mpz_divexact(x.get_mpz_t(), x.get_mpz_t(), g.get_mpz_t());
  return v;
}

// The primitive integer vector positively proportional to a rational one.
Key Primitive(const QRow& v) {
  mpz_class l = 1;
  for (const auto& x : v) mpz_lcm(l.get_mpz_t(), l.get_mpz_t(), x.get_den_mpz_t());
  Key k;
  for (const auto& x : v) k.push_back(mpz_class(x * l));
  return Primitive(std::move(k));
}

mpz_class Dot(const Key& a, const Key& b) {
  mpz_class s = 0;
  for (std::size_t i = 0; i < a.size(); ++i) mpz_addmul(s.get_mpz_t(), a[i].get_mpz_t(), b[i].get_mpz_t());
  return s;
}

// Reduced row echelon form over the rationals: the non-zero rows and their pivot columns.
struct Echelon {
  std::vector<QRow> rows;
  std::vector<std::size_t> pivots;
};

Echelon Reduce(const std::vector<Key>& vs, std::size_t n) {
  std::vector<QRow> m;
  for (const auto& v : vs) m.emplace_back(v.begin(), v.end());
  Echelon e;
  std::size_t rank = 0;
  for (std::size_t col = 0; col < n && rank < m.size(); ++col) {
    std::size_t p = rank;
    while (p < m.size() && sgn(m[p][col]) == 0) ++p;
    if (p == m.size()) continue;
    std::swap(m[p], m[rank]);
    const mpq_class inv = 1 / m[rank][col];
    for (auto& x : m[rank]) x *= inv;
    for (std::size_t r = 0; r < m.size(); ++r) {
      if (r == rank || sgn(m[r][col]) == 0) continue;
      const mpq_class f = m[r][col];
      for (std::size_t k = 0; k < n; ++k) m[r][k] -= f * m[rank][k];
    }
    e.pivots.push_back(col);
    ++rank;
  }
  m.resize(rank);
  e.rows = std::move(m);
  return e;
}

std::size_t Rank(const std::vector<Key>& vs, std::size_t n) { return Reduce(vs, n).rows.size(); }

bool SameSpan(const std::vector<Key>& a, const std::vector<Key>& b, std::size_t n) {
  std::vector<Key> both = a;
  both.insert(both.end(), b.begin(), b.end());
  const std::size_t r = Rank(a, n);
  return r == Rank(b, n) && r == Rank(both, n);
}

// An integer basis of the vectors orthogonal to every one of vs; the unit
// vectors when vs spans nothing, so that keys are then the vectors themselves.
std::vector<Key> OrthogonalBasis(const std::vector<Key>& vs, std::size_t n) {
  const Echelon e = Reduce(vs, n);
  std::vector<Key> basis;
  for (std::size_t f = 0; f < n; ++f) {
    if (std::find(e.pivots.begin(), e.pivots.end(), f) != e.pivots.end()) continue;
    QRow x(n, 0);
    x[f] = 1;
    for (std::size_t i = 0; i < e.rows.size(); ++i) x[e.pivots[i]] = -e.rows[i][f];
    basis.push_back(Primitive(x));
  }
  return basis;
}

// The canonical key of v given the basis of a complement: its values on the basis, made primitive.
Key KeyOn(const std::vector<Key>& basis, const Key& v) {
  Key k;
  for (const auto& b : basis) k.push_back(Dot(b, v));
  return Primitive(std::move(k));
}

// ---------------------------------------------------------------------------
// The reference: cddlib

// A cone as cddlib gives it, every vector primitive.
struct ConeData {
  std::vector<Key> lineality;  // a basis of the linearity subspace
  std::vector<Key> equations;  // a basis of the 1-forms vanishing on the cone
  std::vector<Key> rays;       // the extreme rays, modulo the linearity subspace
  std::vector<Key> facets;     // the facet 1-forms, modulo the equations

  // The same data read as the dual cone: what the engine computes from rays.
  ConeData Dual() const { return {equations, lineality, facets, rays}; }
};

class CddEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { dd_set_global_constants(); }
  void TearDown() override { dd_free_global_constants(); }
};
[[maybe_unused]] ::testing::Environment* const cddEnvironment =
    ::testing::AddGlobalTestEnvironment(new CddEnvironment);

// cddlib 0.94 never frees the artificial ray it adds at the start of every
// conversion. That leak is the reference's, not the engine's, and must not
// fail the sanitizer build; what the engine allocates is still checked.
class ReferenceLeaksIgnored {
 public:
#if defined(LEAK_CHECKED)
  ReferenceLeaksIgnored() { __lsan_disable(); }
  ~ReferenceLeaksIgnored() { __lsan_enable(); }
#else
  ReferenceLeaksIgnored() = default;
#endif
  ReferenceLeaksIgnored(const ReferenceLeaksIgnored&) = delete;
  ReferenceLeaksIgnored& operator=(const ReferenceLeaksIgnored&) = delete;
};

struct CddMatrix {
  dd_MatrixPtr p = nullptr;
  ~CddMatrix() {
    if (p) dd_FreeMatrix(p);
  }
};
struct CddPolyhedron {
  dd_PolyhedraPtr p = nullptr;
  ~CddPolyhedron() {
    if (p) dd_FreePolyhedra(p);
  }
};

// The rows [0, v]: a.x >= 0 is the H-row [0, a] (cddlib reads [b, -A] as
// b - A x >= 0), a ray r the V-row [0, r]. Without a point the V-rows
// describe the cone itself, not a polyhedron with a vertex.
dd_MatrixPtr ToCdd(const std::vector<Key>& vs, std::size_t n, dd_RepresentationType representation) {
  dd_MatrixPtr m = dd_CreateMatrix(static_cast<dd_rowrange>(vs.size()), static_cast<dd_colrange>(n + 1));
  m->representation = representation;
  m->numbtype = dd_Rational;
  for (std::size_t i = 0; i < vs.size(); ++i)
    for (std::size_t j = 0; j < n; ++j) mpq_set_z(m->matrix[i][j + 1], vs[i][j].get_mpz_t());
  return m;
}

// Reads a homogeneous output matrix into linearity rows and the others. A row
// [b, 0] (the trivial inequality b >= 0 or the vertex at the origin) carries
// nothing about the cone; any other row must be homogeneous.
bool FromCdd(dd_MatrixPtr m, std::size_t n, std::vector<Key>& linearity, std::vector<Key>& others,
             std::string& error) {
  for (dd_rowrange i = 0; i < m->rowsize; ++i) {
    QRow row;
    for (std::size_t j = 1; j <= n; ++j) row.emplace_back(mpq_class(m->matrix[i][j]));
    const Key v = Primitive(row);
    const bool zero = std::all_of(v.begin(), v.end(), [](const mpz_class& x) { return sgn(x) == 0; });
    const int b = mpq_sgn(m->matrix[i][0]);
    if (zero) {
      if (b < 0) error = "cddlib gives an infeasible row";
      continue;
    }
    if (b != 0) {
      error = "cddlib gives an inhomogeneous row for a cone";
      return false;
    }
    (set_member(i + 1, m->linset) ? linearity : others).push_back(v);
  }
  return error.empty();
}

// Both minimal representations of the cone of the vectors (1-forms or rays):
// a conversion gives the minimal other representation, converting that back
// the minimal given one, so no linear program is needed. The rows are added
// in their given order: cddlib's default lexicographic order costs it twenty
// times as much on thousands of redundant rows, for the same result.
bool CddCone(const std::vector<Key>& input, std::size_t n, bool hyperplanes, ConeData& out, std::string& error) {
  const ReferenceLeaksIgnored ignored;
  dd_ErrorType err = dd_NoError;
  CddMatrix given{ToCdd(input, n, hyperplanes ? dd_Inequality : dd_Generator)};
  CddPolyhedron first{dd_DDMatrix2Poly2(given.p, dd_MinIndex, &err)};
  if (err != dd_NoError || !first.p) {
    error = "cddlib failed on the input, error " + std::to_string(err);
    return false;
  }
  CddMatrix other{hyperplanes ? dd_CopyGenerators(first.p) : dd_CopyInequalities(first.p)};
  CddPolyhedron second{dd_DDMatrix2Poly2(other.p, dd_MinIndex, &err)};
  if (err != dd_NoError || !second.p) {
    error = "cddlib failed on its own output, error " + std::to_string(err);
    return false;
  }
  CddMatrix back{hyperplanes ? dd_CopyInequalities(second.p) : dd_CopyGenerators(second.p)};
  const dd_MatrixPtr h = hyperplanes ? back.p : other.p;
  const dd_MatrixPtr v = hyperplanes ? other.p : back.p;
  out = {};
  return FromCdd(h, n, out.equations, out.facets, error) && FromCdd(v, n, out.lineality, out.rays, error);
}

// ---------------------------------------------------------------------------
// The comparison

// Elements with their canonical keys; a key that occurs twice is a repeated element.
struct Keyed {
  std::vector<Key> raw, keys;
  std::map<Key, int> index;  // key -> position, for keys that occur once
  std::set<Key> repeated;
  void Add(const Key& r, const Key& k) {
    if (index.count(k) || repeated.count(k)) {
      repeated.insert(k);
      index.erase(k);
    } else {
      index[k] = static_cast<int>(keys.size());
    }
    raw.push_back(r);
    keys.push_back(k);
  }
  int Find(const Key& k) const {
    const auto it = index.find(k);
    return it == index.end() ? -1 : it->second;
  }
};

// Reports what one side has and the other lacks, by key, with the raw vectors.
void CompareElements(std::ostringstream& out, const char* what, const Keyed& engine, const Keyed& ref) {
  constexpr int kShown = 6;
  int shown = 0;
  for (const auto& k : engine.repeated) {
    if (shown++ < kShown) out << "  " << what << " listed twice by the engine: key " << ToText(k) << "\n";
  }
  for (std::size_t i = 0; i < engine.keys.size(); ++i)
    if (ref.Find(engine.keys[i]) < 0 && shown++ < kShown)
      out << "  extra " << what << " from the engine: " << ToText(engine.raw[i]) << "\n";
  for (std::size_t i = 0; i < ref.keys.size(); ++i)
    if (engine.Find(ref.keys[i]) < 0 && !engine.repeated.count(ref.keys[i]) && shown++ < kShown)
      out << "  missing " << what << ": " << ToText(ref.raw[i]) << "\n";
  if (engine.keys.size() != ref.keys.size())
    out << "  " << engine.keys.size() << " " << what << "s from the engine, " << ref.keys.size() << " from cddlib\n";
}

std::string SpanText(const std::vector<Key>& vs) {
  std::string s = "{";
  for (std::size_t i = 0; i < vs.size(); ++i) s += (i ? ", " : "") + ToText(vs[i]);
  return s + "}";
}

// Every difference between the computed cone of the engine and the reference
// (read as the computed cone); empty when they agree.
template <std::size_t N>
std::string Differences(const PolyhedralCone<N>& cone, const ConeData& ref, const std::set<Key>& given) {
  std::ostringstream out;
  const int n = static_cast<int>(N);

  // Dimensions: linearity subspace N - 1 - rankHigh, span skeleton + linearity.
  const int linearityDim = n - 1 - cone.rankHigh;
  const int spanDim = cone.skeletonHigh + 1 + linearityDim;
  const int refLinearityDim = static_cast<int>(Rank(ref.lineality, N));
  const int refSpanDim = n - static_cast<int>(Rank(ref.equations, N));
  if (linearityDim != refLinearityDim)
    out << "  linearity dimension " << linearityDim << ", cddlib " << refLinearityDim << "\n";
  if (spanDim != refSpanDim) out << "  span dimension " << spanDim << ", cddlib " << refSpanDim << "\n";

  // The bases: free rows span L. Where the bases were computed (every cone
  // but the pointed full-dimensional ones), the used rows without a skeleton
  // ray are the equations, and the skeleton rows with the free ones span the cone.
  std::vector<Key> freeRows, skeletonRows, equationRows;
  for (std::size_t i = 0; i < N; ++i) {
    if (!cone.rowUsed[i])
      freeRows.push_back(ToKey<N>(cone.linearityBasis[i]));
    else if (cone.rowSkeleton[i])
      skeletonRows.push_back(ToKey<N>(cone.linearityBasis[i]));
    else
      equationRows.push_back(ToKey<N>(cone.constraintBasis[i]));
  }
  if (static_cast<int>(freeRows.size()) != linearityDim || !SameSpan(freeRows, ref.lineality, N))
    out << "  linearity subspace spanned by " << SpanText(freeRows) << ", cddlib " << SpanText(ref.lineality) << "\n";
  const bool basesComputed = !(cone.rankHigh == n - 1 && cone.skeletonHigh == n - 1);
  if (basesComputed) {
    for (const auto* rows : {&freeRows, &skeletonRows, &equationRows})
      for (const auto& v : *rows)
        if (Content(v) != 1) out << "  basis row " << ToText(v) << " is not normalized\n";
    if (!SameSpan(equationRows, ref.equations, N))
      out << "  equations spanned by " << SpanText(equationRows) << ", cddlib " << SpanText(ref.equations) << "\n";
    std::vector<Key> spanRows = skeletonRows, refSpan = ref.rays;
    spanRows.insert(spanRows.end(), freeRows.begin(), freeRows.end());
    refSpan.insert(refSpan.end(), ref.lineality.begin(), ref.lineality.end());
    if (static_cast<int>(skeletonRows.size()) != cone.skeletonHigh + 1 || !SameSpan(spanRows, refSpan, N))
      out << "  skeleton rows " << SpanText(skeletonRows) << " with the free rows do not span the cone\n";
  }

  // Rays modulo L, facets restricted to the span (the orthogonal of E).
  const std::vector<Key> quotientBasis = OrthogonalBasis(ref.lineality, N);
  const std::vector<Key> spanBasis = OrthogonalBasis(ref.equations, N);
  Keyed engineRays, engineFacets, refRays, refFacets;
  for (int32_t r = 0; r <= cone.rays.high; ++r) {
    const Key v = ToKey<N>(cone.rays[r].vect);
    engineRays.Add(v, KeyOn(quotientBasis, v));
    if (Content(v) != 1) out << "  ray " << ToText(v) << " is not normalized\n";
  }
  for (int32_t f = 0; f <= cone.facets.high; ++f) {
    const Key v = ToKey<N>(cone.facets[f].vect);
    engineFacets.Add(v, KeyOn(spanBasis, v));
    if (!given.count(v)) out << "  facet " << ToText(v) << " is not one of the given vectors\n";
  }
  for (const auto& v : ref.rays) refRays.Add(v, KeyOn(quotientBasis, v));
  for (const auto& v : ref.facets) refFacets.Add(v, KeyOn(spanBasis, v));
  if (!refRays.repeated.empty() || !refFacets.repeated.empty()) out << "  cddlib's output is not minimal\n";
  CompareElements(out, "ray", engineRays, refRays);
  CompareElements(out, "facet", engineFacets, refFacets);

  // Incidences, in both directions, where both elements are matched.
  std::vector<std::set<int>> refFacetRays(ref.facets.size()), refRayFacets(ref.rays.size());
  for (std::size_t f = 0; f < ref.facets.size(); ++f)
    for (std::size_t r = 0; r < ref.rays.size(); ++r)
      if (sgn(Dot(ref.facets[f], ref.rays[r])) == 0) {
        refFacetRays[f].insert(static_cast<int>(r));
        refRayFacets[r].insert(static_cast<int>(f));
      }
  int wrong = 0;
  auto compareLists = [&](const char* what, const ElementArray<N>& list, const Keyed& keyed, const Keyed& refKeyed,
                          const Keyed& otherKeyed, const Keyed& otherRef, const std::vector<std::set<int>>& expected) {
    for (int32_t i = 0; i <= list.high; ++i) {
      const int mine = refKeyed.Find(keyed.keys[i]);
      if (mine < 0) continue;
      std::set<int> got;
      bool matched = true;
      for (int32_t j : list[i].incList) {
        if (j < 0 || j >= static_cast<int32_t>(otherKeyed.keys.size())) {
          out << "  " << what << " " << ToText(keyed.raw[i]) << " lists " << j << ", out of range\n";
          matched = false;
          break;
        }
        const int theirs = otherRef.Find(otherKeyed.keys[j]);
        if (theirs < 0) matched = false;
        got.insert(theirs);
      }
      if (!matched) continue;
      if (got != expected[mine] || got.size() != list[i].incList.size()) {
        if (wrong++ < 6) {
          out << "  incidences of " << what << " " << ToText(keyed.raw[i]) << ":";
          for (int j : got) out << " " << ToText(otherRef.raw[j]);
          out << " (" << list[i].incList.size() << " listed); cddlib:";
          for (int j : expected[mine]) out << " " << ToText(otherRef.raw[j]);
          out << "\n";
        }
      }
    }
  };
  compareLists("facet", cone.facets, engineFacets, refFacets, engineRays, refRays, refFacetRays);
  compareLists("ray", cone.rays, engineRays, refRays, engineFacets, refFacets, refRayFacets);
  if (wrong > 6) out << "  ... " << wrong << " elements with wrong incidences\n";
  return out.str();
}

// ---------------------------------------------------------------------------
// Inputs: reproducible from the seed on every platform (no std distributions)

class Random {
 public:
  explicit Random(uint64_t seed) : rng_(seed) {}
  uint64_t Next() { return rng_(); }
  // Uniform in [lo, hi], machine integers.
  long Small(long lo, long hi) { return lo + static_cast<long>(Next() % static_cast<uint64_t>(hi - lo + 1)); }
  // Uniform enough in [lo, hi].
  mpz_class Big(const mpz_class& lo, const mpz_class& hi) {
    const mpz_class range = hi - lo + 1;
    mpz_class r = 0;
    const std::size_t bits = mpz_sizeinbase(range.get_mpz_t(), 2) + 64;
    for (std::size_t b = 0; b < bits; b += 64) {
      r <<= 64;
      r += mpz_class(static_cast<unsigned long>(Next()));
    }
    return lo + r % range;
  }
  template <class T>
  void Shuffle(std::vector<T>& v) {
    for (std::size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[Next() % i]);
  }

 private:
  std::mt19937_64 rng_;
};

mpz_class Power10(int digits) {
  mpz_class p;
  mpz_ui_pow_ui(p.get_mpz_t(), 10, static_cast<unsigned long>(digits));
  return p;
}

enum class Shape {
  Box,            // (S, x) with x in the box [-S, S]^(N-1): pointed, full, very redundant
  Sphere,         // on the quadric x0^2 = x1^2 + ..: every vector extreme, many cospherical
  Grid,           // (k, x), x in the integer box [-k, k]^(N-1), k = 3 or 12: few extreme, many on each face
  ThroughOneRay,  // most vectors orthogonal to one p, the others positive on it
  Plane,          // all in one plane: two extreme elements at most
  Flat,           // all in one hyperplane, pointed there
  Wedge           // full span, with one opposed pair of directions
};

const char* ShapeName(Shape s) {
  switch (s) {
    case Shape::Box: return "box";
    case Shape::Sphere: return "sphere";
    case Shape::Grid: return "grid";
    case Shape::ThroughOneRay: return "through-one-ray";
    case Shape::Plane: return "plane";
    case Shape::Flat: return "hyperplane";
    case Shape::Wedge: return "wedge";
  }
  return "?";
}

template <std::size_t N>
using Vects = std::vector<BigVect<N>>;

// A vector of length n >= 2 on the quadric t0^2 = t1^2 + .. + t(n-1)^2, t0 > 0:
// the inverse stereographic projection of a rational point u / w. Coordinates
// have about `digits` digits; small ones give many cospherical points.
Key SpherePoint(Random& rnd, std::size_t n, int digits) {
  const mpz_class range = Power10((digits + 1) / 2);
  const mpz_class w = rnd.Big(1, range);
  Key u(n - 2);
  mpz_class norm = 0;
  for (auto& x : u) {
    x = rnd.Big(-range, range);
    norm += x * x;
  }
  Key t(n);
  t[0] = norm + w * w;
  for (std::size_t k = 0; k < u.size(); ++k) t[k + 1] = 2 * u[k] * w;
  t[n - 1] = norm - w * w;
  return t;
}

template <std::size_t N>
BigVect<N> BoxVector(Random& rnd, const mpz_class& s) {
  BigVect<N> v;
  v[0] = s;
  for (std::size_t k = 1; k < N; ++k) v[k] = rnd.Big(-s, s);
  return v;
}

// An integer basis of the hyperplane orthogonal to p (p[0] != 0).
template <std::size_t N>
Vects<N> HyperplaneBasis(const BigVect<N>& p) {
  Vects<N> basis;
  for (std::size_t k = 1; k < N; ++k) {
    BigVect<N> b;
    b[0] = -p[k];
    b[k] = p[0];
    basis.push_back(b);
  }
  return basis;
}

// Vectors in a subspace W of dimension m: both signs of the first q basis
// vectors, and combinations positive on the (q+1)-th. From 1-forms that is a
// cone with linearity subspace the orthogonal of W and q independent
// equations; from rays a cone spanning W with a q-dimensional linearity
// subspace. Some vectors come twice, the copy moved along the first q basis
// vectors: the same facet of the span (1-forms) or the same ray modulo the
// linearity subspace (rays), with other coefficients. Round: the pointed
// part's vectors are on a sphere rather than in a box.
template <std::size_t N>
Vects<N> SubspaceVectors(Random& rnd, int m, int q, int count, int digits, bool round) {
  Vects<N> basis;
  const bool coordinate = rnd.Small(0, 2) == 0;
  while (static_cast<int>(basis.size()) < m) {
    BigVect<N> b{};
    if (coordinate) {
      b[basis.size()] = 1;
    } else {
      for (auto& x : b) x = rnd.Small(-3, 3);
    }
    std::vector<Key> keys;
    for (const auto& v : basis) keys.push_back(ToKey<N>(v));
    keys.push_back(ToKey<N>(b));
    if (Rank(keys, N) == keys.size()) basis.push_back(b);
  }
  const mpz_class s = Power10(digits);
  auto add = [&](Vects<N>& out, const BigVect<N>& b, const mpz_class& t) {
    for (std::size_t k = 0; k < N; ++k) out.back()[k] += t * b[k];
  };
  Vects<N> vs;
  for (int j = 0; j < q; ++j)
    for (int sign : {1, -1}) {
      vs.emplace_back();
      add(vs, basis[j], rnd.Big(1, s) * sign);
    }
  if (m > q)
    for (int i = 0; i < count; ++i) {
      vs.emplace_back();
      for (int j = 0; j < m; ++j) add(vs, basis[j], j == q ? rnd.Big(1, s) : rnd.Big(-s, s));
      if (round && m - q >= 3) {
        // Replace the pointed coordinates by a point of the sphere: most vectors extreme.
        vs.back() = {};
        for (int j = 0; j < q; ++j) add(vs, basis[j], rnd.Big(-s, s));
        const auto t = SpherePoint(rnd, m - q, digits);
        for (int j = q; j < m; ++j) add(vs, basis[j], t[j - q]);
      }
      if (q > 0 && rnd.Small(0, 3) == 0) {
        vs.push_back(vs.back());
        add(vs, basis[rnd.Small(0, q - 1)], rnd.Big(-s, s));
      }
    }
  if (vs.empty()) vs.emplace_back();  // m = 0: only the zero vector
  return vs;
}

template <std::size_t N>
Vects<N> ShapedVectors(Random& rnd, Shape shape, int count, int digits) {
  const mpz_class s = Power10(digits);
  Vects<N> vs;
  switch (shape) {
    case Shape::Box:
      for (int i = 0; i < count; ++i) vs.push_back(BoxVector<N>(rnd, s));
      break;
    case Shape::Sphere:
      for (int i = 0; i < count; ++i) {
        const Key t = SpherePoint(rnd, N, digits);
        vs.push_back(FromKey<N>(t));
      }
      break;
    case Shape::Grid: {
      const long k = digits <= 1 ? 3 : 12;
      for (int i = 0; i < count; ++i) {
        BigVect<N> v;
        v[0] = k;
        for (std::size_t j = 1; j < N; ++j) v[j] = rnd.Small(-k, k);
        vs.push_back(v);
      }
      break;
    }
    case Shape::ThroughOneRay: {
      // p = (N.m, q) with |q_i| <= m: every box vector is positive on p.
      const mpz_class m = Power10((digits + 1) / 2);
      BigVect<N> p;
      p[0] = static_cast<long>(N) * m;
      for (std::size_t k = 1; k < N; ++k) p[k] = rnd.Big(-m, m);
      const Vects<N> basis = HyperplaneBasis<N>(p);
      for (int i = 0; i < count; ++i) {
        if (i % 4 == 3) {
          vs.push_back(BoxVector<N>(rnd, s));
          continue;
        }
        // Positive on the first basis vector: a pointed cone inside the hyperplane.
        BigVect<N> v{};
        for (std::size_t j = 0; j < basis.size(); ++j) {
          const mpz_class t = j == 0 ? rnd.Big(1, s) : rnd.Big(-s, s);
          for (std::size_t k = 0; k < N; ++k) v[k] += t * basis[j][k];
        }
        vs.push_back(v);
      }
      break;
    }
    case Shape::Plane: return SubspaceVectors<N>(rnd, 2, 0, count, digits, false);
    case Shape::Flat: return SubspaceVectors<N>(rnd, static_cast<int>(N) - 1, 0, count, digits, true);
    case Shape::Wedge: return SubspaceVectors<N>(rnd, static_cast<int>(N), 1, count, digits, true);
  }
  return vs;
}

// Repeats, positive multiples and zero vectors, all in random order.
template <std::size_t N>
void AddNoise(Random& rnd, Vects<N>& vs) {
  const std::size_t extra = vs.size() / 4 + 2;
  for (std::size_t i = 0; i < extra; ++i) {
    const BigVect<N> v = vs[rnd.Next() % vs.size()];
    switch (rnd.Small(0, 2)) {
      case 0: vs.push_back(v); break;
      case 1: {
        BigVect<N> w = v;
        const long f = rnd.Small(2, 9);
        for (auto& x : w) x *= f;
        vs.push_back(w);
        break;
      }
      default: vs.push_back(BigVect<N>{});
    }
  }
  rnd.Shuffle(vs);
}

// ---------------------------------------------------------------------------
// Running both and comparing

template <std::size_t N>
std::string Describe(const Vects<N>& vs) {
  std::string s;
  for (const auto& v : vs) s += " " + ToText(ToKey<N>(v));
  return s;
}

// The engine on the vectors, once in the given order and once sorted before
// and after (the lists' order, the skipping of equal neighbours and the
// renumbered incidences), against the reference; the cone object is reused
// like the program's.
template <std::size_t N>
void CompareWithCdd(PolyhedralCone<N>& cone, const Vects<N>& vs, bool hyperplanes, const std::string& label) {
  std::vector<Key> input;
  for (const auto& v : vs) input.push_back(ToKey<N>(v));
  const std::set<Key> given(input.begin(), input.end());
  const std::string what = label + (hyperplanes ? ", 1-forms" : ", rays") + ", " + std::to_string(vs.size()) +
                           " vectors" + (vs.size() <= 60 ? ":" + Describe<N>(vs) : std::string());

  ConeData user;
  std::string error;
  ASSERT_TRUE(CddCone(input, N, hyperplanes, user, error)) << what << "\n" << error;
  const ConeData computed = hyperplanes ? user : user.Dual();

  FakeHost sorting;
  sorting.sortBefore = sorting.sortAfter = true;
  for (const bool sorted : {false, true}) {
    cone.SetHost(sorted ? &sorting : nullptr);
    BeepCounter beeps;
    cone.Compute(error, static_cast<int32_t>(vs.size()) - 1, vs, hyperplanes);
    const std::string run = what + (sorted ? "\n  (sorted before and after)" : "");
    ASSERT_EQ(error, "") << run;
    EXPECT_EQ(beeps.count(), 0) << run;
    std::string why;
    // The invariants hold after a computation unless its results were sorted.
    if (!sorted) {
      EXPECT_TRUE(cone.CheckInvariants(&why)) << run << "\n" << why;
    }
    const std::string differences = Differences<N>(cone, computed, given);
    EXPECT_TRUE(differences.empty()) << run << "\n" << differences;
  }
  cone.SetHost(nullptr);
}

// ---------------------------------------------------------------------------
// The cases

struct Case {
  const char* name;
  int dim;
  bool hyperplanes;
  Shape shape;
  int count;
  int digits;
  bool noise;  // repeats, multiples and zero vectors mixed in
  uint64_t seed;
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
  return os << c.name << " (R^" << c.dim << ", " << ShapeName(c.shape) << ", " << c.count << " vectors, "
            << c.digits << " digits, seed " << c.seed << ")";
}

const Case kCases[] = {
    // Random pointed full-dimensional cones, from tens to thousands of vectors.
    {"Box3Forms", 3, true, Shape::Box, 30, 1, true, 1},
    {"Box3Rays", 3, false, Shape::Box, 30, 1, true, 2},
    {"Box4Forms", 4, true, Shape::Box, 40, 2, true, 3},
    {"Box4Rays", 4, false, Shape::Box, 40, 2, true, 4},
    {"Box3FormsMany", 3, true, Shape::Box, 3000, 4, false, 5},
    {"Box3RaysMany", 3, false, Shape::Box, 3000, 4, false, 6},
    {"Box4FormsMany", 4, true, Shape::Box, 3000, 3, true, 7},
    {"Box4RaysMany", 4, false, Shape::Box, 2000, 3, true, 8},
    // Long coefficients: 20 to 60 digits.
    {"Box3FormsLong", 3, true, Shape::Box, 200, 60, true, 9},
    {"Box4FormsLong", 4, true, Shape::Box, 120, 60, true, 10},
    {"Box4RaysLong", 4, false, Shape::Box, 200, 20, true, 11},
    {"Sphere4RaysLong", 4, false, Shape::Sphere, 60, 40, false, 12},
    // Every vector extreme, with many on one circle or plane.
    {"Sphere3Forms", 3, true, Shape::Sphere, 400, 2, true, 13},
    {"Sphere3Rays", 3, false, Shape::Sphere, 400, 2, true, 14},
    {"Sphere4Forms", 4, true, Shape::Sphere, 300, 1, true, 15},
    {"Sphere4Rays", 4, false, Shape::Sphere, 300, 1, true, 16},
    // Few extreme elements, each with many given vectors through it.
    {"Grid3Forms", 3, true, Shape::Grid, 600, 1, true, 17},
    {"Grid3Rays", 3, false, Shape::Grid, 600, 1, true, 18},
    {"Grid4Forms", 4, true, Shape::Grid, 2000, 1, true, 19},
    {"Grid4Rays", 4, false, Shape::Grid, 2000, 1, true, 20},
    {"Grid4FormsFine", 4, true, Shape::Grid, 1500, 2, false, 21},
    // Many 1-forms through one ray; from rays: many rays on one facet.
    {"OneRay3Forms", 3, true, Shape::ThroughOneRay, 300, 2, true, 22},
    {"OneRay3Rays", 3, false, Shape::ThroughOneRay, 300, 2, true, 23},
    {"OneRay4Forms", 4, true, Shape::ThroughOneRay, 400, 2, true, 24},
    {"OneRay4Rays", 4, false, Shape::ThroughOneRay, 400, 2, true, 25},
    {"OneRay4FormsLong", 4, true, Shape::ThroughOneRay, 100, 30, true, 26},
    // Not pointed, or not full-dimensional, with many vectors.
    {"Plane4Forms", 4, true, Shape::Plane, 1000, 3, true, 27},
    {"Plane4Rays", 4, false, Shape::Plane, 1000, 3, true, 28},
    {"Flat3Forms", 3, true, Shape::Flat, 500, 2, true, 29},
    {"Flat4Forms", 4, true, Shape::Flat, 800, 2, true, 30},
    {"Flat4Rays", 4, false, Shape::Flat, 800, 2, true, 31},
    {"Wedge3Rays", 3, false, Shape::Wedge, 500, 2, true, 32},
    {"Wedge4Forms", 4, true, Shape::Wedge, 800, 2, true, 33},
    {"Wedge4Rays", 4, false, Shape::Wedge, 800, 2, true, 34},
    {"Wedge4FormsLong", 4, true, Shape::Wedge, 150, 60, true, 35},
};

class CddCompare : public ::testing::TestWithParam<Case> {};

template <std::size_t N>
void RunCase(const Case& c) {
  Random rnd(c.seed);
  Vects<N> vs = ShapedVectors<N>(rnd, c.shape, c.count, c.digits);
  if (c.noise) AddNoise<N>(rnd, vs);
  PolyhedralCone<N> cone;
  std::ostringstream label;
  label << c;
  CompareWithCdd<N>(cone, vs, c.hyperplanes, label.str());
}

TEST_P(CddCompare, SameCone) {
  if (GetParam().dim == 3)
    RunCase<3>(GetParam());
  else
    RunCase<4>(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Shapes, CddCompare, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every dimension of linearity subspace and of span, from 1-forms and from
// rays, among them the whole space and the origin (m = 0 and m = q = N).
// One cone object per dimension serves every case, as in the program.
template <std::size_t N>
void SweepSubspaces() {
  PolyhedralCone<N> cone;
  const int digits[] = {1, 12, 40};
  for (const bool hyperplanes : {true, false})
    for (int m = 0; m <= static_cast<int>(N); ++m)
      for (int q = 0; q <= m; ++q)
        for (uint64_t seed = 1; seed <= 3; ++seed) {
          Random rnd(seed * 1000 + static_cast<uint64_t>(10 * m + q));
          const int count = static_cast<int>(rnd.Small(2, 30));
          const int d = digits[seed - 1];
          Vects<N> vs = SubspaceVectors<N>(rnd, m, q, count, d, seed == 3);
          if (seed != 2) AddNoise<N>(rnd, vs);
          std::ostringstream label;
          label << "subspace sweep (R^" << N << ", span " << m << ", " << q << " opposed directions, " << d
                << " digits, seed " << seed * 1000 + static_cast<uint64_t>(10 * m + q) << ")";
          CompareWithCdd<N>(cone, vs, hyperplanes, label.str());
        }
}

TEST(CddCompareSubspaces, EveryLinearityAndSpanInR3) { SweepSubspaces<3>(); }
TEST(CddCompareSubspaces, EveryLinearityAndSpanInR4) { SweepSubspaces<4>(); }

}  // namespace
