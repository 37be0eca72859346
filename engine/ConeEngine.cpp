#include "ConeEngine.h"

#include <bit>
#include <climits>
#include <numeric>
#include <cmath>
#include <limits>
#include <sstream>

#define ENGINE_TEMPLATE template <std::size_t N, EdgeFacetUpdate kEdgeUpdate>
#define ENGINE ConeEngine<N, kEdgeUpdate>

namespace {

bool Contains(const VectInt& list, int32_t x) { return std::find(list.begin(), list.end(), x) != list.end(); }

template <std::size_t N>
void SetIdentity(BigMatrix<N>& m) {
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t j = 0; j < N; ++j) m[i][j] = (i == j) ? 1 : 0;
}

// Lists grow geometrically so that a long computation reallocates rarely, and
// never again in a later computation of similar size.
std::size_t GrownCapacity(std::size_t current, int32_t needed, int32_t step) {
  return std::max(static_cast<std::size_t>(needed) + static_cast<std::size_t>(step), current * 2);
}

// Below this many appended elements a compaction is not worth its pass.
constexpr int32_t kMinCompactionBatch = 500;

__extension__ typedef __int128 Int128;

// Products of two numbers below 2^a and 2^b, summed over at most four
// coordinates, stay below 2^(a + b + 2): they fit in 128 bits up to this.
constexpr int kMaxProductBits = 125;

__extension__ typedef unsigned __int128 UInt128;

int BitLength128(UInt128 a) {
  const uint64_t high = static_cast<uint64_t>(a >> 64), low = static_cast<uint64_t>(a);
  return high ? 128 - std::countl_zero(high) : 64 - std::countl_zero(low);
}

UInt128 Gcd128(UInt128 a, UInt128 b) {
  while (b != 0) {
    if ((a >> 64) == 0 && (b >> 64) == 0) return std::gcd(static_cast<uint64_t>(a), static_cast<uint64_t>(b));
    a %= b;
    std::swap(a, b);
  }
  return a;
}

// z as a 128-bit integer, with |z| < 2^bits; false when |z| needs more than 127 bits.
bool FitsInt128(const mpz_class& z, Int128& value, int& bits) {
  const std::size_t limbs = mpz_size(z.get_mpz_t());
  if (limbs > 2 || GMP_NUMB_BITS != 64) return false;
  UInt128 a = 0;
  for (std::size_t i = limbs; i-- > 0;) a = (a << 64) | mpz_getlimbn(z.get_mpz_t(), static_cast<mp_size_t>(i));
  bits = BitLength128(a);
  if (bits > 127) return false;
  value = sgn(z) < 0 ? -static_cast<Int128>(a) : static_cast<Int128>(a);
  return true;
}

void SetFromInt128(mpz_ptr z, Int128 v) {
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

}  // namespace

// ---------------------------------------------------------------------------
// State and element lists

ENGINE_TEMPLATE
void ENGINE::InitEngine() {
  rankHigh = -1;
  skeletonHigh = -1;
  cycle.clear();
  rays.high = -1;
  facets.high = -1;
  rowUsed.fill(false);
  rowSkeleton.fill(false);
  SetIdentity<N>(linearityBasis);
  SetIdentity<N>(constraintBasis);
  pivot = 1;
  facetsAtCompaction = -1;
  raysAtCompaction = -1;
  searchReady = false;
  searchBroken = false;
  signsClean = false;
  landmarks.clear();
  lastMinimum = -1;
  // One entry per slot, as the lists have (ReleaseSearchMemory may have freed them).
  rayPlaces.resize(rays.items.size());
  if constexpr (N == 4) facetHit.resize(facets.items.size(), 0);
}

ENGINE_TEMPLATE
void ENGINE::ReleaseSearchMemory() {
  std::vector<RayPlace>().swap(rayPlaces);
  std::vector<uint32_t>().swap(facetHit);
  std::vector<Reached>().swap(reached);
  std::vector<Landmark>().swap(landmarks);
  for (VectInt* list : {&searchQueue, &hitFacets, &cyclePosition}) VectInt().swap(*list);
}

ENGINE_TEMPLATE
void ENGINE::EnsureRaySlot(int32_t h) {
  if (static_cast<std::size_t>(h) < rays.items.size()) return;
  const std::size_t capacity = GrownCapacity(rays.items.size(), h, 64);
  rays.items.resize(capacity);
  raySign.resize(capacity, 0);
  rayValue.resize(capacity);
  rayPlaces.resize(capacity);
}

ENGINE_TEMPLATE
void ENGINE::EnsureFacetSlot(int32_t h) {
  if (static_cast<std::size_t>(h) < facets.items.size()) return;
  const std::size_t capacity = GrownCapacity(facets.items.size(), h, 32);
  facets.items.resize(capacity);
  facetStatus.resize(capacity, 0);
  if constexpr (N == 4) facetHit.resize(capacity, 0);
}

ENGINE_TEMPLATE
void ENGINE::AppendFacet(const Vect& v) {
  const int32_t h = ++facets.high;
  EnsureFacetSlot(h);
  Element<N>& f = facets[h];
  f.vect = v;  // a facet keeps the coefficients of its constraint
  f.incList.clear();
  facetStatus[h] = 0;
}

ENGINE_TEMPLATE
void ENGINE::AppendRay(const Vect& v) {
  const int32_t h = ++rays.high;
  EnsureRaySlot(h);
  Element<N>& r = rays[h];
  r.vect = v;
  NormalizeBI<N>(r.vect);
  ForgetPoint(h);
  r.incList.clear();
  raySign[h] = 1;
  rayValue[h] = 1;
}

// ---------------------------------------------------------------------------
// Adding one constraint

ENGINE_TEMPLATE
void ENGINE::AddConstraint(const Vect& c) {
  // Lineality step: the first free row of linearityBasis on which c does not
  // vanish is consumed, and c is eliminated from every other row.
  if (rankHigh < kDimHigh) {
    for (std::size_t i = 0; i < N; ++i) {
      if (rowUsed[i]) continue;
      mpz_class& d = tmp2;
      DotProductBI<N>(c, linearityBasis[i], d);
      if (sgn(d) == 0) continue;
      rowUsed[i] = true;
      ++rankHigh;
      const bool negative = sgn(d) < 0;
      Vect& rowI = linearityBasis[i];
      for (std::size_t j = 0; j < N; ++j) {
        constraintBasis[i][j] = c[j];
        if (j == i) continue;
        mpz_class& e = tmp3;
        DotProductBI<N>(c, linearityBasis[j], e);
        for (std::size_t k = 0; k < N; ++k) {
          // row j := (d.row j - e.row i) / pivot, fraction-free; sign of d folded in
          mpz_ptr x = linearityBasis[j][k].get_mpz_t();
          mpz_mul(x, d.get_mpz_t(), x);
          mpz_submul(x, e.get_mpz_t(), rowI[k].get_mpz_t());
          if (negative) mpz_neg(x, x);
          if (!mpz_divisible_p(x, pivot.get_mpz_t())) Beep();
          mpz_divexact(x, x, pivot.get_mpz_t());
        }
      }
      mpz_abs(pivot.get_mpz_t(), d.get_mpz_t());
      if (negative)  // c becomes positive on row i
        for (auto& x : rowI) mpz_neg(x.get_mpz_t(), x.get_mpz_t());
      ReduceLinearity(c, static_cast<int32_t>(i));
      signsClean = false;
      CompactIfWorthIt();
      return;
    }
  }

  if (!referenceEvaluation && !searchBroken && skeletonHigh == kDimHigh && rays.high + 1 >= searchMinRays &&
      AddConstraintBySearch(c)) {
    CompactIfWorthIt();
    return;
  }
  bool someNegative = false, somePositive = false;
  EvaluateEveryRay(c, someNegative, somePositive);
  Dispatch(c, someNegative, somePositive);
  CompactIfWorthIt();
}

ENGINE_TEMPLATE
void ENGINE::EvaluateEveryRay(const Vect& c, bool& someNegative, bool& somePositive) {
  signsClean = false;
  NextSearchSerial();  // the values are in rayValue from here on
  if (!referenceEvaluation) PrepareShortcut(c, constraintShortcut);
  for (int32_t r = 0; r <= rays.high; ++r) {
    if (raySign[r] < 0) {
      raySign[r] = -2;
      continue;
    }
    int s;
    if (referenceEvaluation) {
      DotProductBI<N>(c, rays[r].vect, rayValue[r]);
      s = sgn(rayValue[r]);
      raySign[r] = s;
    } else {
      s = EvaluateRay(c, r);
    }
    someNegative |= s < 0;
    somePositive |= s > 0;
  }
}

ENGINE_TEMPLATE
void ENGINE::Dispatch(const Vect& c, bool someNegative, bool somePositive) {
  // Redundant when no live ray is negative.
  if (!someNegative) return;
  if (!somePositive) {
    CollapseToFace();
  } else if constexpr (N == 4) {
    CutPolyhedron(c);
  } else if (skeletonHigh == 1) {
    CutSegment(c);
  } else if (skeletonHigh == 2) {
    CutPolygon(c);
  } else {
    Beep();  // a single ray cannot show both signs
  }
}

ENGINE_TEMPLATE
void ENGINE::ReduceLinearity(const Vect& c, int32_t row) {
  // Below a 3-dimensional pointed part the cycle is just the live rays.
  if (skeletonHigh < 2) {
    cycle.clear();
    for (int32_t r = 0; r <= rays.high; ++r)
      if (raySign[r] >= 0) cycle.push_back(r);
  }
  const Vect& l = linearityBasis[row];
  mpz_class& d = tmp2;
  DotProductBI<N>(c, l, d);  // positive
  AppendFacet(c);
  const int32_t f = facets.high;
  // Project every ray of the pointed part along L onto the hyperplane of c.
  for (int32_t r : cycle) {
    if (raySign[r] < 0) continue;
    Vect& v = rays[r].vect;
    mpz_class& e = tmp3;
    DotProductBI<N>(c, v, e);
    for (std::size_t k = 0; k < N; ++k) {
      mpz_mul(v[k].get_mpz_t(), d.get_mpz_t(), v[k].get_mpz_t());
      mpz_submul(v[k].get_mpz_t(), e.get_mpz_t(), l[k].get_mpz_t());
    }
    if (!NormalizeBI<N>(v)) Beep();
    ForgetPoint(r);
    Link(f, r);
  }
  // L itself becomes a ray; every earlier facet vanishes on it.
  AppendRay(l);
  const int32_t q = rays.high;
  for (int32_t g = 0; g < f; ++g)
    if (facetStatus[g] >= 0) Link(g, q);
  ++skeletonHigh;
  cycle.push_back(q);
  if (skeletonHigh >= 2) PurgeIncidences();
}

ENGINE_TEMPLATE
void ENGINE::NewRayFromPair(Pair pair) {
  const int32_t h = ++rays.high;
  EnsureRaySlot(h);
  raySign[h] = 0;
  // Written only when not 0 already: a fresh slot's integer then stays
  // without limbs, as the search keeps the values that fit elsewhere.
  if (sgn(rayValue[h]) != 0) rayValue[h] = 0;
  if (!referenceEvaluation && NewRayInMachineIntegers(pair, h)) {
    rays[h].incList.clear();
    return;
  }
  Vect& v = rays[h].vect;
  const Vect& p = rays[pair.first].vect;
  const Vect& q = rays[pair.second].vect;
  mpz_srcptr vp = ValueOf(pair.first, searchTmp2).get_mpz_t();
  mpz_srcptr vq = ValueOf(pair.second, searchTmp3).get_mpz_t();
  // value(p).q - value(q).p = |value(q)|.p + value(p).q, on which c vanishes
  for (std::size_t k = 0; k < N; ++k) {
    mpz_mul(v[k].get_mpz_t(), vp, q[k].get_mpz_t());
    mpz_submul(v[k].get_mpz_t(), vq, p[k].get_mpz_t());
  }
  if (!NormalizeBI<N>(v)) Beep();
  ForgetPoint(h);
  rays[h].incList.clear();
}

// The new ray of NewRayFromPair in 128-bit integers, normalized as
// NormalizeBI does, when both rays have 64-bit copies and the products fit;
// false (nothing written) otherwise, and for the zero vector.
ENGINE_TEMPLATE
bool ENGINE::NewRayInMachineIntegers(Pair pair, int32_t h) {
  std::array<int64_t, N> p, q;
  int bitsOfP, bitsOfQ, bitsP, bitsQ;
  Int128 vp, vq;
  if (!SmallCoordinates(rays[pair.first].vect, p, bitsOfP) || !SmallCoordinates(rays[pair.second].vect, q, bitsOfQ) ||
      !SmallValueOf(pair.first, vp, bitsP) || !SmallValueOf(pair.second, vq, bitsQ) ||
      bitsP + bitsOfQ > kMaxProductBits || bitsQ + bitsOfP > kMaxProductBits)
    return false;
  std::array<Int128, N> x;
  std::array<UInt128, N> magnitude;
  for (std::size_t k = 0; k < N; ++k) {
    x[k] = vp * q[k] - vq * p[k];
    magnitude[k] = x[k] < 0 ? -static_cast<UInt128>(x[k]) : static_cast<UInt128>(x[k]);
  }
  // The gcd from the smallest coordinate on, which often ends it at 1 early.
  const std::size_t smallest = static_cast<std::size_t>(
      std::min_element(magnitude.begin(), magnitude.end(), [](UInt128 a, UInt128 b) { return a != 0 && (b == 0 || a < b); }) -
      magnitude.begin());
  UInt128 g = magnitude[smallest];
  for (std::size_t k = 0; k < N && g != 1; ++k)
    if (k != smallest) g = Gcd128(g, magnitude[k]);
  if (g == 0) return false;
  Vect& v = rays[h].vect;
  for (std::size_t k = 0; k < N; ++k) {
    if (g != 1) x[k] /= static_cast<Int128>(g);
    SetFromInt128(v[k].get_mpz_t(), x[k]);
  }
  ForgetPoint(h);
  return true;
}

// ---------------------------------------------------------------------------
// Cutting a segment and a polygon

ENGINE_TEMPLATE
void ENGINE::CutSegment(const Vect& c) {
  // Two live rays, each on its own facet; the facet of the negative one goes.
  int32_t p = -1, q = -1;
  for (int32_t i = 0; i <= facets.high; ++i) {
    if (facetStatus[i] < 0) continue;
    for (int32_t r : facets[i].incList) {
      if (raySign[r] == 1 && p == -1) p = r;
      if (raySign[r] == -1 && q == -1) {
        q = r;
        facetStatus[i] = -1;
      }
    }
  }
  if (p < 0 || q < 0) {
    Beep();
    return;
  }
  NewRayFromPair({p, q});
  const int32_t v = rays.high;
  AppendFacet(c);
  Link(facets.high, v);
}

ENGINE_TEMPLATE
void ENGINE::CutPolygon(const Vect& c) {
  // A facet keeps living only with a ray strictly on the positive side.
  for (int32_t i = 0; i <= facets.high; ++i) {
    if (facetStatus[i] < 0) continue;
    facetStatus[i] = -1;
    for (int32_t r : facets[i].incList)
      if (raySign[r] == 1) {
        facetStatus[i] = 0;
        break;
      }
  }
  AppendFacet(c);
  const int32_t nf = facets.high;
  // Walk the polygon: keep the rays on c >= 0, insert a new ray where the sign flips.
  VectInt& newCycle = scratchList;
  newCycle.clear();
  const std::size_t n = cycle.size();
  for (std::size_t i = 0; i < n; ++i) {
    const int32_t a = cycle[i], b = cycle[(i + 1) % n];
    const int32_t s = raySign[a], t = raySign[b];
    if (s >= 0) {
      newCycle.push_back(a);
      if (s == 0) Link(nf, a);
    }
    if (s * t == -1) {
      const int32_t p = s == 1 ? a : b, q = s == 1 ? b : a;
      NewRayFromPair({p, q});
      const int32_t v = rays.high;
      Link(nf, v);
      newCycle.push_back(v);
      AttachToEdgeFacet(v, p, q);
    }
  }
  if (newCycle.size() > n + 1) Beep();  // a line meets a convex polygon's boundary twice at most
  cycle.swap(newCycle);
}

ENGINE_TEMPLATE
void ENGINE::AttachToEdgeFacet(int32_t v, int32_t p, int32_t q) {
  for (int32_t f : rays[p].incList) {
    if (facetStatus[f] < 0) continue;
    if constexpr (kEdgeUpdate == EdgeFacetUpdate::ReplaceCutRay) {
      VectInt& list = facets[f].incList;
      auto at = std::find(list.begin(), list.end(), q);
      if (at == list.end()) continue;
      *at = v;
      AddIncidence(rays[v], f);
    } else {
      if (!Contains(rays[q].incList, f)) continue;
      Link(f, v);
    }
    return;
  }
  Beep();  // every edge of the polygon has its facet
}

// ---------------------------------------------------------------------------
// Cutting a 3-polytope (R^4): the walk around the new facet

ENGINE_TEMPLATE
void ENGINE::CutPolyhedron(const Vect& c, const VectInt* candidates) {
  oldFacetsHigh = facets.high;
  if (skeletonHigh == 1) return CutSegment(c);
  if (skeletonHigh == 2) return CutPolygon(c);
  if (skeletonHigh < 1) {
    Beep();  // a single ray cannot show both signs
    return;
  }
  // The walk starts in the lowest-indexed cut facet.
  int32_t start = -1;
  auto classify = [&](int32_t i) {
    if (facetStatus[i] < 0) return;
    facetStatus[i] = ClassifyFacet(facets[i].incList);
    if (facetStatus[i] == 1 && (start < 0 || i < start)) start = i;
  };
  if (candidates) {
    for (int32_t i : *candidates) classify(i);
  } else {
    for (int32_t i = 0; i <= oldFacetsHigh; ++i) classify(i);
  }
  AppendFacet(c);
  newFacet = facets.high;
  if (start < 0) {
    Beep();  // mixed signs always cut some facet
    return;
  }
  Pair pair;
  StartWalk(start, pair);
  int32_t f = start;
  do {
    RebuildCutFacet(f, pair);
    WalkStep(f, pair);
  } while (f != -1);
}

ENGINE_TEMPLATE
int32_t ENGINE::ClassifyFacet(const VectInt& list) const {
  int32_t zeros = 0;
  bool negative = false, positive = false;
  for (int32_t r : list) {
    const int32_t s = raySign[r];
    if (s == 0)
      ++zeros;
    else if (s == -1)
      negative = true;
    else if (s > 0)
      positive = true;
  }
  if (!positive) return -1;                                   // on the negative side: removed
  if (negative || zeros >= skeletonHigh - 1) return 1;        // cut, or touched along an edge
  return 0;                                                   // touched in one vertex at most
}

ENGINE_TEMPLATE
void ENGINE::StartWalk(int32_t f, Pair& pair) {
  pair = {-1, -1};
  const VectInt& list = facets[f].incList;
  const std::size_t n = list.size();
  // the first vertex of the new facet in list order: a zero ray or a crossed edge
  for (std::size_t i = 0; i < n; ++i) {
    const int32_t a = list[i], b = list[(i + 1) % n];
    if (raySign[a] == 0) {
      pair = {-1, a};
      break;
    }
    if (raySign[a] * raySign[b] == -1) {
      pair = raySign[a] == 1 ? Pair{a, b} : Pair{b, a};
      break;
    }
  }
  if (pair.first >= 0) {
    NewRayFromPair(pair);
    walkStartRay = rays.high;
  } else {
    walkStartRay = pair.second;
  }
  walkStartFacet = f;
}

ENGINE_TEMPLATE
void ENGINE::RebuildCutFacet(int32_t f, Pair& pair) {
  const Pair entry = pair;
  Pair exit{-1, -1};
  const VectInt& list = facets[f].incList;
  const std::size_t n = list.size();
  VectInt& rebuilt = scratchList;
  rebuilt.clear();
  const int32_t madeAtEntry = rays.high;      // the ray just made where the walk entered
  const int32_t madeAtExit = rays.high + 1;   // placeholder: the next WalkStep makes it
  for (std::size_t i = 0; i < n; ++i) {
    const int32_t a = list[i], b = list[(i + 1) % n];
    const int32_t s = raySign[a], t = raySign[b];
    if (s == 0) {
      rebuilt.push_back(a);
      if (!(entry.first == -1 && entry.second == a)) exit.second = a;
    } else if (s > 0) {
      rebuilt.push_back(a);
      if (t == -1) {
        if (a == entry.first && b == entry.second) {
          rebuilt.push_back(madeAtEntry);
        } else {
          exit = {a, b};
          rebuilt.push_back(madeAtExit);
        }
      }
    } else if (s == -1 && t > 0) {
      if (b == entry.first && a == entry.second) {
        rebuilt.push_back(madeAtEntry);
      } else {
        exit = {b, a};
        rebuilt.push_back(madeAtExit);
      }
    }
  }
  facetStatus[f] = 0;
  pair = exit;
  // Copied, not swapped: the scratch list has the room of the largest facet
  // ever rebuilt, which a small facet must not keep. Nor may a facet that
  // lost most of its rays keep the room it had (a facet can list thousands
  // of rays before a cut leaves it three): then it gets a list of its own
  // size, with room for one more entry.
  VectInt& target = facets[f].incList;
  if (target.capacity() > 2 * rebuilt.size() + 8) {
    VectInt fitted;
    fitted.reserve(rebuilt.size() + 1);
    fitted.assign(rebuilt.begin(), rebuilt.end());
    target.swap(fitted);
  } else {
    target.assign(rebuilt.begin(), rebuilt.end());
  }
}

ENGINE_TEMPLATE
void ENGINE::WalkStep(int32_t& f, Pair pair) {
  const int32_t p = pair.first, q = pair.second;
  int32_t v;
  if (q < 0) {
    Beep();  // every cut facet has an exit
    f = -1;
    return;
  }
  if (p >= 0) {
    // Leaving f through the crossed edge (p, q): the neighbour is the other facet on both.
    int32_t g = -1;
    for (int32_t candidate : rays[p].incList)
      if (candidate != f && Contains(rays[q].incList, candidate)) {
        g = candidate;
        break;
      }
    if (g < 0) {
      Beep();  // every edge has two facets; drop the placeholder rather than keep a dangling index
      std::erase(facets[f].incList, rays.high + 1);
      f = -1;
      return;
    }
    if (facetStatus[g] == 1) {
      NewRayFromPair(pair);
      v = rays.high;
      SetIncidences(rays[v], {g, f, newFacet});
      f = g;
    } else {
      // back at the start facet: the walk closes on its first vertex
      v = walkStartRay;
      VectInt& list = facets[f].incList;
      auto at = std::find(list.begin(), list.end(), rays.high + 1);
      if (at != list.end()) *at = v;
      SetIncidences(rays[v], {walkStartFacet, f, newFacet});
      f = -1;
    }
  } else {
    // Leaving f through the zero ray q.
    int32_t next = -1;
    for (int32_t g : rays[q].incList)
      if (facetStatus[g] == 1) {
        next = g;
        break;
      }
    DropRemovedFacets(q);
    AddIncidence(rays[q], newFacet);
    v = q;
    f = next;
  }
  AddIncidence(facets[newFacet], v);
}

ENGINE_TEMPLATE
void ENGINE::DropRemovedFacets(int32_t r) {
  std::erase_if(rays[r].incList, [this](int32_t f) { return facetStatus[f] < 0; });
}

// ---------------------------------------------------------------------------
// Collapsing to the face where c vanishes

ENGINE_TEMPLATE
void ENGINE::CollapseToFace() {
  int32_t zeroRays = 0, z0 = -1, z1 = -1;
  for (int32_t r = 0; r <= rays.high; ++r) {
    if (raySign[r] != 0) continue;
    if (zeroRays == 0) z0 = r;
    if (zeroRays == 1) z1 = r;
    ++zeroRays;
  }
  skeletonHigh = std::min(zeroRays, 3) - 1;

  if (skeletonHigh == -1) {
    // The pointed part shrinks to the origin: no facet remains.
    facets.high = -1;
  } else if (skeletonHigh == 0) {
    // A half-line: its one facet is the first live facet that misses z0.
    bool kept = false;
    for (int32_t j = 0; j <= facets.high; ++j) {
      if (facetStatus[j] < 0) continue;
      if (kept || Contains(facets[j].incList, z0)) {
        facetStatus[j] = -1;
      } else {
        kept = true;
        facets[j].incList.clear();
        rays[z0].incList.clear();
      }
    }
  } else if (skeletonHigh == 1) {
    // An angle: one facet through each of the two rays, through that ray only.
    bool haveFacetOf0 = false, haveFacetOf1 = false;
    for (int32_t j = 0; j <= facets.high; ++j) {
      if (facetStatus[j] < 0) continue;
      facetStatus[j] = -1;
      VectInt& list = facets[j].incList;
      const bool names0 = Contains(list, z0), names1 = Contains(list, z1);
      if (!haveFacetOf1 && names1 && !names0) {
        facetStatus[j] = 0;
        list.assign({z1});
        haveFacetOf1 = true;
      }
      if (!haveFacetOf0 && names0 && !names1) {
        facetStatus[j] = 0;
        list.assign({z0});
        haveFacetOf0 = true;
      }
    }
  } else if constexpr (N == 4) {
    // A polygon face: its edges' facets survive; the facet holding the whole
    // face is removed and gives the polygon order.
    bool haveCycle = false;
    for (int32_t j = 0; j <= facets.high; ++j) {
      if (facetStatus[j] < 0) continue;
      VectInt& list = facets[j].incList;
      std::erase_if(list, [this](int32_t r) { return raySign[r] != 0; });
      const int32_t kept = static_cast<int32_t>(list.size());
      if (kept == 2) continue;
      facetStatus[j] = -1;
      if (kept == zeroRays && !haveCycle) {
        cycle = list;
        haveCycle = true;
      }
    }
    if (!haveCycle) Beep();  // a consistent cone has the facet of the face
  } else {
    Beep();  // a face of a 3-dimensional cone has at most two extreme rays
  }
}

// ---------------------------------------------------------------------------
// Compaction

ENGINE_TEMPLATE
void ENGINE::PurgeIncidences() {
  for (int32_t i = 0; i <= facets.high; ++i)
    if (facetStatus[i] >= 0)
      std::erase_if(facets[i].incList, [this](int32_t r) { return raySign[r] < 0; });
  for (int32_t j = 0; j <= rays.high; ++j)
    if (raySign[j] >= 0)
      std::erase_if(rays[j].incList, [this](int32_t f) { return facetStatus[f] < 0; });
}

ENGINE_TEMPLATE
void ENGINE::Compact() {
  if (facets.high < 0 && rays.high < 0) return;
  PurgeIncidences();

  // New index of every survivor, -1 for a removed element.
  auto buildMap = [](VectInt& map, const VectInt& status, int32_t high) {
    map.resize(static_cast<std::size_t>(high + 1));
    int32_t k = 0;
    for (int32_t i = 0; i <= high; ++i) map[i] = status[i] >= 0 ? k++ : -1;
    return k;
  };
  const int32_t facetCount = buildMap(scratchMapFacets, facetStatus, facets.high);
  const int32_t rayCount = buildMap(scratchMapRays, raySign, rays.high);

  if (skeletonHigh == 2) {
    std::erase_if(cycle, [this](int32_t r) { return raySign[r] < 0; });
    for (int32_t& r : cycle) r = scratchMapRays[r];
  }

  // Survivors move down in order, so every target slot is free by the time it is written.
  auto move = [](ElementArray<N>& list, VectInt& status, const VectInt& map, const VectInt& otherMap,
                 auto moveExtra) {
    for (int32_t i = 0; i <= list.high; ++i) {
      const int32_t t = map[i];
      if (t < 0) continue;
      VectInt& inc = list[i].incList;
      for (int32_t& x : inc) x = otherMap[x];
      std::erase(inc, -1);
      if (t != i) {
        std::swap(list[t], list[i]);
        status[t] = status[i];
        moveExtra(t, i);
      }
      list[t].isExtreme = true;
    }
  };
  move(facets, facetStatus, scratchMapFacets, scratchMapRays, [](int32_t, int32_t) {});
  move(rays, raySign, scratchMapRays, scratchMapFacets,
       [this](int32_t t, int32_t i) {
         if (static_cast<std::size_t>(i) < rayPlaces.size()) std::swap(rayPlaces[t], rayPlaces[i]);
       });
  landmarks.clear();
  lastMinimum = lastMinimum >= 0 && lastMinimum <= rays.high ? scratchMapRays[lastMinimum] : -1;
  facets.high = facetCount - 1;
  rays.high = rayCount - 1;
  facetsAtCompaction = facets.high;
  raysAtCompaction = rays.high;
}

ENGINE_TEMPLATE
void ENGINE::CompactIfWorthIt() {
  // Compact once the slots appended since the last compaction outnumber both a
  // fixed batch and the survivors of that compaction: the pass then costs no
  // more than the appends it follows. When it runs does not change the result.
  auto worth = [](int32_t high, int32_t atCompaction) {
    return high - atCompaction > std::max(kMinCompactionBatch, atCompaction + 1);
  };
  if (worth(facets.high, facetsAtCompaction) || worth(rays.high, raysAtCompaction)) Compact();
}

// ---------------------------------------------------------------------------
// Bases, incidence sets and cut form

ENGINE_TEMPLATE
void ENGINE::ComputeBases() {
  int32_t found = -1;  // skeleton rows so far, minus 1
  for (std::size_t i = 0; i < N; ++i) {
    if (!rowUsed[i]) continue;
    // The lowest-indexed ray off row i becomes its skeleton ray; row i is
    // then eliminated from every other row on that ray, without division.
    for (int32_t r = 0; r <= rays.high; ++r) {
      const Vect& ray = rays[r].vect;
      mpz_class& d = tmp2;
      DotProductBI<N>(ray, constraintBasis[i], d);
      if (sgn(d) == 0) continue;
      rowSkeleton[i] = true;
      ++found;
      linearityBasis[i] = ray;
      for (std::size_t m = 0; m < N; ++m) {
        if (m == i) continue;
        mpz_class& e = tmp3;
        DotProductBI<N>(ray, constraintBasis[m], e);
        for (std::size_t k = 0; k < N; ++k) {
          mpz_ptr x = constraintBasis[m][k].get_mpz_t();
          mpz_mul(x, d.get_mpz_t(), x);
          mpz_submul(x, e.get_mpz_t(), constraintBasis[i][k].get_mpz_t());
        }
      }
      break;
    }
    // A used row without such a ray is an implicit equation.
    if (found >= skeletonHigh) break;
  }
  for (std::size_t k = 0; k < N; ++k) {
    NormalizeBI<N>(constraintBasis[k]);
    NormalizeBI<N>(linearityBasis[k]);
  }
}

ENGINE_TEMPLATE
void ENGINE::BuildIncidenceSets() {
  auto build = [](ElementArray<N>& list, int32_t otherHigh) {
    for (int32_t i = 0; i <= list.high; ++i) {
      Element<N>& e = list[i];
      ClearBigSet(e.incSet, otherHigh);
      for (int32_t x : e.incList) IncludeInBigSet(x, e.incSet);
    }
  };
  build(facets, rays.high);
  build(rays, facets.high);
}

ENGINE_TEMPLATE
void ENGINE::ChooseCutForm(bool hyperplaneInput)
  requires(N == 4)
{
  // For ray input the engine computed the dual: its facets are the cone's rays.
  const ElementArray<N>& coneRays = hyperplaneInput ? rays : facets;
  bool allAhead = true;
  for (int32_t r = 0; r <= coneRays.high && allAhead; ++r) allAhead = sgn(coneRays[r].vect[0]) > 0;
  if (allAhead) {
    cutForm = {1, 0, 0, 0};
    return;
  }
  // Four independent 1-forms non-negative on the cone: their sum is positive
  // on it but at the origin.
  if (!hyperplaneInput) ComputeBases();
  const Matrix& rows = hyperplaneInput ? constraintBasis : linearityBasis;
  for (std::size_t k = 0; k < N; ++k) {
    cutForm[k] = rows[0][k];
    for (std::size_t i = 1; i < N; ++i) cutForm[k] += rows[i][k];
  }
}

// ---------------------------------------------------------------------------
// Sorting of the results

ENGINE_TEMPLATE
void ENGINE::SortElements(ElementArray<N>& list, VectInt& perm) {
  Vect pivotVect;
  LexQuickSort<N>(
      0, list.high, [&list](int32_t p) -> const Vect& { return list[p].vect; },
      [&list, &perm](int32_t i, int32_t j) {
        std::swap(list[i], list[j]);
        std::swap(perm[i], perm[j]);
      },
      pivotVect);
}

ENGINE_TEMPLATE
void ENGINE::SortResults() {
  VectInt perm, inv;
  // Sorts one list, then renumbers the other list's incidences into it.
  auto sortAndRenumber = [&](ElementArray<N>& sorted, ElementArray<N>& other) {
    perm.resize(static_cast<std::size_t>(sorted.high + 1));
    for (int32_t p = 0; p <= sorted.high; ++p) perm[p] = p;
    SortElements(sorted, perm);
    inv.resize(perm.size());
    for (int32_t p = 0; p <= sorted.high; ++p) inv[perm[p]] = p;
    for (int32_t r = 0; r <= other.high; ++r) {
      Element<N>& e = other[r];
      ClearBigSet(e.incSet, e.incHigh());
      for (int32_t& x : e.incList) {
        x = inv[x];  // in place: a facet's cyclic order stays
        IncludeInBigSet(x, e.incSet);
      }
    }
  };
  sortAndRenumber(facets, rays);
  sortAndRenumber(rays, facets);
}

// ---------------------------------------------------------------------------
// Machine-integer evaluation

ENGINE_TEMPLATE
bool ENGINE::SmallCoordinates(const Vect& v, std::array<int64_t, N>& small, int& bits) {
  uint64_t all = 0;
  for (std::size_t k = 0; k < N; ++k) {
    mpz_srcptr z = v[k].get_mpz_t();
    const std::size_t limbs = mpz_size(z);
    if (limbs > 1) return false;
    const uint64_t a = limbs ? mpz_getlimbn(z, 0) : 0;
    if (a > static_cast<uint64_t>(INT64_MAX)) return false;
    small[k] = mpz_sgn(z) < 0 ? -static_cast<int64_t>(a) : static_cast<int64_t>(a);
    all |= a;
  }
  bits = 64 - std::countl_zero(all);
  return true;
}

ENGINE_TEMPLATE
void ENGINE::PrepareShortcut(const Vect& c, FormShortcut& out) {
  if (!SmallCoordinates(c, out.small, out.bits)) out.bits = -1;
  // The direction only steers the search: doubles of the coordinates, all
  // scaled by the power of 2 of the largest, so that none overflows.
  std::array<long, N> exponent{};
  std::array<double, N> mantissa{};
  long top = LONG_MIN;
  for (std::size_t k = 0; k < N; ++k) {
    mantissa[k] = mpz_get_d_2exp(&exponent[k], c[k].get_mpz_t());
    if (mantissa[k] != 0) top = std::max(top, exponent[k]);
  }
  for (std::size_t k = 0; k < N; ++k)
    out.direction[k] = mantissa[k] == 0 ? 0.0 : std::ldexp(mantissa[k], static_cast<int>(exponent[k] - top));
}

ENGINE_TEMPLATE
bool ENGINE::SmallValue(const FormShortcut& form, const Vect& ray, Int128& value) {
  std::array<int64_t, N> r;
  int bits;
  if (form.bits < 0 || !SmallCoordinates(ray, r, bits) || form.bits + bits > kMaxProductBits) return false;
  value = 0;
  for (std::size_t k = 0; k < N; ++k) value += static_cast<Int128>(form.small[k]) * r[k];
  return true;
}

ENGINE_TEMPLATE
void ENGINE::ValueOnRay(const Vect& form, const FormShortcut& shortcut, const Vect& ray, mpz_class& value) {
  Int128 small;
  if (SmallValue(shortcut, ray, small))
    SetFromInt128(value.get_mpz_t(), small);
  else
    DotProductBI<N>(form, ray, value);
}

ENGINE_TEMPLATE
int ENGINE::EvaluateRay(const Vect& c, int32_t r) {
  ValueOnRay(c, constraintShortcut, rays[r].vect, rayValue[r]);
  return raySign[r] = sgn(rayValue[r]);
}

ENGINE_TEMPLATE
void ENGINE::NextSearchSerial() {
  if (++searchSerial == 0) {
    for (RayPlace& place : rayPlaces) place.mark = 0;
    std::fill(facetHit.begin(), facetHit.end(), 0u);
    searchSerial = 1;
  }
}

ENGINE_TEMPLATE
typename ENGINE::Reached* ENGINE::ReachedEntry(int32_t r) {
  const uint64_t mark = rayPlaces[r].mark;
  if ((mark >> 32) != searchSerial) return nullptr;
  return &reached[static_cast<uint32_t>(mark)];
}

ENGINE_TEMPLATE
const mpz_class& ENGINE::ValueOf(int32_t r, mpz_class& scratch) {
  const Reached* entry = ReachedEntry(r);
  if (!entry || !entry->small) return rayValue[r];
  SetFromInt128(scratch.get_mpz_t(), entry->value);
  return scratch;
}

ENGINE_TEMPLATE
bool ENGINE::SmallValueOf(int32_t r, Int128& value, int& bits) {
  const Reached* entry = ReachedEntry(r);
  if (!entry || !entry->small) return FitsInt128(rayValue[r], value, bits);
  value = entry->value;
  bits = BitLength128(value < 0 ? -static_cast<UInt128>(value) : static_cast<UInt128>(value));
  return true;
}

// ---------------------------------------------------------------------------
// The search for the negative rays
//
// The section of the pointed full-dimensional cone by searchForm = 1 is a
// polytope (a polygon in R^3), and c / searchForm is a linear function on it.
// A vertex of that polytope with no neighbour of smaller value is a minimum,
// so a descent along the edges ends at a negative ray exactly when there is
// one. The rays where c is 0 or less are connected through edges, and every
// ray where c is 0 has a negative neighbour when c is negative somewhere; so
// spreading from one negative ray through the facets (R^4) or along the
// polygon (R^3) evaluates every ray of sign 0 or less, every facet through
// one, and the positive rays next to them: all that a cut reads. The rays
// left unevaluated are positive, and raySign holds 1 for them.
//
// The descent first finds its way in floating point (any path will do), then
// ends with exact values: only the exact comparisons decide what the engine does.

ENGINE_TEMPLATE
void ENGINE::StartSearch() {
  if (!searchReady) {
    // The facets are non-negative on the cone and vanish together only at 0;
    // the cone only shrinks from here on, so their sum stays positive on it.
    for (auto& x : searchForm) x = 0;
    for (int32_t f = 0; f <= facets.high; ++f)
      if (facetStatus[f] >= 0)
        for (std::size_t k = 0; k < N; ++k) searchForm[k] += facets[f].vect[k];
    PrepareShortcut(searchForm, searchFormShortcut);
    long top = LONG_MIN;
    for (const auto& x : searchForm) {
      long e;
      if (mpz_get_d_2exp(&e, x.get_mpz_t()) != 0) top = std::max(top, e);
    }
    searchFormScale = top == LONG_MIN ? 0 : static_cast<int>(top);
    for (int32_t r = 0; r <= rays.high; ++r) ForgetPoint(r);
    searchReady = true;
    landmarks.clear();
    lastMinimum = -1;
  }
  if (!signsClean) {
    for (int32_t r = 0; r <= rays.high; ++r) raySign[r] = raySign[r] < 0 ? -2 : 1;
    signsClean = true;
  }
}

ENGINE_TEMPLATE
int ENGINE::EvaluateOnce(const Vect& c, int32_t r) {
  if (ReachedEntry(r)) return raySign[r];
  rayPlaces[r].mark = (static_cast<uint64_t>(searchSerial) << 32) | reached.size();
  Reached& entry = reached.emplace_back();
  entry.ray = r;
  entry.small = SmallValue(constraintShortcut, rays[r].vect, entry.value);
  if (entry.small) return raySign[r] = (entry.value > 0) - (entry.value < 0);
  DotProductBI<N>(c, rays[r].vect, rayValue[r]);
  return raySign[r] = sgn(rayValue[r]);
}

ENGINE_TEMPLATE
const std::array<float, N>* ENGINE::Point(int32_t r) {
  std::array<float, N>* kept = nullptr;
  if constexpr (N == 4) {
    kept = &rayPlaces[r].point;
    if (!std::isnan((*kept)[0])) return kept;
  }
  std::array<float, N>& point = kept ? *kept : pointScratch;
  mpz_class& w = searchTmp0;
  ValueOnRay(searchForm, searchFormShortcut, rays[r].vect, w);
  if (sgn(w) <= 0) {
    searchBroken = true;  // not positive on the cone after all: no way to trust a descent
    return nullptr;
  }
  // r / w, times 2^searchFormScale so that it neither overflows nor vanishes
  // in floats whatever the size of the form's coefficients.
  long we;
  const double wm = mpz_get_d_2exp(&we, w.get_mpz_t());
  for (std::size_t k = 0; k < N; ++k) {
    long e;
    const double m = mpz_get_d_2exp(&e, rays[r].vect[k].get_mpz_t());
    point[k] = m == 0 ? 0.0f : static_cast<float>(std::ldexp(m / wm, static_cast<int>(e - we + searchFormScale)));
  }
  return &point;
}

ENGINE_TEMPLATE
double ENGINE::ApproxValue(int32_t r) {
  if constexpr (N == 3) {
    // The ray's coordinates where they are, against both directions.
    std::array<int64_t, N> x;
    int bits;
    if (SmallCoordinates(rays[r].vect, x, bits)) {
      double value = 0, weight = 0;
      for (std::size_t k = 0; k < N; ++k) {
        value += constraintShortcut.direction[k] * static_cast<double>(x[k]);
        weight += searchFormShortcut.direction[k] * static_cast<double>(x[k]);
      }
      return value / weight;
    }
  }
  const std::array<float, N>* p = Point(r);
  return p ? ApproxValue(*p) : std::numeric_limits<double>::quiet_NaN();
}

ENGINE_TEMPLATE
double ENGINE::ApproxValue(const std::array<float, N>& point) const {
  double value = 0;
  for (std::size_t k = 0; k < N; ++k) value += constraintShortcut.direction[k] * point[k];
  return value;
}

// Whether c(u) / w(u) < c(v) / w(v), for the search form w and rays where c
// is 0 or more and evaluated. Doubles decide when they clearly can.
ENGINE_TEMPLATE
bool ENGINE::ValueRatioLess(int32_t u, int32_t v) {
  mpz_class &wu = searchTmp0, &wv = searchTmp1;
  ValueOnRay(searchForm, searchFormShortcut, rays[u].vect, wu);
  ValueOnRay(searchForm, searchFormShortcut, rays[v].vect, wv);
  const mpz_class& cu = ValueOf(u, searchTmp2);
  const mpz_class& cv = ValueOf(v, searchTmp3);
  const double a = mpz_get_d(cu.get_mpz_t()) * mpz_get_d(wv.get_mpz_t());
  const double b = mpz_get_d(cv.get_mpz_t()) * mpz_get_d(wu.get_mpz_t());
  if (std::isfinite(a) && std::isfinite(b) && std::abs(a - b) > 1e-9 * std::max(std::abs(a), std::abs(b)))
    return a < b;
  // cu and cv may be the scratch values; the products go where w was.
  mpz_mul(wv.get_mpz_t(), cu.get_mpz_t(), wv.get_mpz_t());
  mpz_mul(wu.get_mpz_t(), cv.get_mpz_t(), wu.get_mpz_t());
  return cmp(wv, wu) < 0;
}

ENGINE_TEMPLATE
int32_t ENGINE::CyclePosition(int32_t r) {
  auto known = [&] {
    if (static_cast<std::size_t>(r) >= cyclePosition.size()) return false;
    const int32_t p = cyclePosition[r];
    return p >= 0 && static_cast<std::size_t>(p) < cycle.size() && cycle[p] == r;
  };
  if (!known()) {
    // The cycle changed since the map was made (every cut rewrites it).
    cyclePosition.assign(static_cast<std::size_t>(rays.high) + 1, -1);
    for (std::size_t i = 0; i < cycle.size(); ++i)
      if (cycle[i] >= 0 && cycle[i] <= rays.high) cyclePosition[cycle[i]] = static_cast<int32_t>(i);
    if (!known()) return -1;
  }
  return cyclePosition[r];
}

// The rays that share an edge with r: its neighbours in the polygon order of
// every live facet through it (R^4), or in the cycle (R^3).
ENGINE_TEMPLATE
template <class Visit>
void ENGINE::ForEachEdgeNeighbour(int32_t r, Visit visit) {
  if constexpr (N == 4) {
    for (int32_t f : rays[r].incList) {
      if (facetStatus[f] < 0) continue;
      const VectInt& list = facets[f].incList;
      const std::size_t n = list.size();
      const auto at = std::find(list.begin(), list.end(), r);
      if (n < 2 || at == list.end()) continue;
      const std::size_t k = static_cast<std::size_t>(at - list.begin());
      visit(list[(k + n - 1) % n]);
      visit(list[(k + 1) % n]);
    }
  } else {
    const int32_t p = CyclePosition(r);
    const int32_t n = static_cast<int32_t>(cycle.size());
    if (p < 0 || n < 2) return;
    visit(cycle[(p + n - 1) % n]);
    visit(cycle[(p + 1) % n]);
  }
}

ENGINE_TEMPLATE
int32_t ENGINE::DescendApproximately(int32_t start) {
  if constexpr (N == 3) {
    // Along the polygon the values fall to the least and rise again: gallop
    // downhill, then halve the last stride, in logarithmically many looks.
    const int32_t n = static_cast<int32_t>(cycle.size());
    const int32_t p = CyclePosition(start);
    if (p < 0 || n < 3) return start;
    const double here = ApproxValue(start);
    const double left = ApproxValue(cycle[(p + n - 1) % n]), right = ApproxValue(cycle[(p + 1) % n]);
    if (!(left < here) && !(right < here)) return start;
    const int32_t direction = right < left ? 1 : n - 1;
    auto value = [&](int32_t t) { return ApproxValue(cycle[(p + static_cast<int64_t>(direction) * t % n) % n]); };
    // value(below) falls to value(below + 1); value(above + 1) does not fall below value(above).
    int32_t below = 0, above = 1;
    for (int32_t stride = 1; above < n - 1 && value(above + 1) < value(above); stride *= 2) {
      below = above;
      above = std::min(n - 1, above + stride);
    }
    while (above - below > 1) {
      const int32_t middle = below + (above - below) / 2;
      if (value(middle + 1) < value(middle))
        below = middle;
      else
        above = middle;
    }
    return cycle[(p + static_cast<int64_t>(direction) * above % n) % n];
  }
  int32_t best = start;
  double bestValue = ApproxValue(best);
  for (int32_t steps = 0; steps <= rays.high; ++steps) {
    int32_t next = -1;
    double nextValue = bestValue;
    ForEachEdgeNeighbour(best, [&](int32_t u) {
      if (raySign[u] < 0) return;
      const double x = ApproxValue(u);
      if (x < nextValue) {
        nextValue = x;
        next = u;
      }
    });
    if (next < 0) break;
    best = next;
    bestValue = nextValue;
  }
  return best;
}

// From start down to a ray of least value: returns a negative ray, or -1 when
// the least value is 0 or more (start is then that ray), or -2 when the
// descent went on longer than there are rays (it never should).
ENGINE_TEMPLATE
int32_t ENGINE::DescendExactly(const Vect& c, int32_t& start) {
  int32_t v = start;
  for (int32_t steps = 0; steps <= rays.high; ++steps) {
    if (EvaluateOnce(c, v) < 0) return v;
    int32_t negative = -1, next = -1;
    double nextValue = 0;
    ForEachEdgeNeighbour(v, [&](int32_t u) {
      if (negative >= 0 || (!ReachedEntry(u) && raySign[u] < 0)) return;
      if (EvaluateOnce(c, u) < 0) {
        negative = u;
        return;
      }
      if (!ValueRatioLess(u, v)) return;
      const double x = ApproxValue(u);
      if (next < 0 || x < nextValue) {
        next = u;
        nextValue = x;
      }
    });
    if (negative >= 0) return negative;
    if (next < 0) {
      start = v;
      return -1;
    }
    v = next;
  }
  return -2;
}

// Evaluates every ray of sign 0 or less and its neighbours, starting from a
// negative ray; hit gets (R^4) the live facets through those rays, in the
// order reached. False when no ray is positive: the cone collapses.
ENGINE_TEMPLATE
bool ENGINE::SpreadFromNegative(const Vect& c, int32_t negative, VectInt& hit) {
  bool somePositive = false;
  if constexpr (N == 4) {
    searchQueue.clear();
    auto expand = [&](int32_t r) {
      Reached* entry = ReachedEntry(r);
      if (entry->expanded) return;
      entry->expanded = true;
      for (int32_t f : rays[r].incList) {
        if (facetStatus[f] < 0 || facetHit[f] == searchSerial) continue;
        facetHit[f] = searchSerial;
        hit.push_back(f);
        searchQueue.push_back(f);
      }
    };
    // Every ray of a reached facet is evaluated: the edges through a ray of
    // sign 0 or less lie in its facets, and the cut reads these facets whole.
    expand(negative);
    for (std::size_t i = 0; i < searchQueue.size(); ++i)
      for (int32_t r : facets[searchQueue[i]].incList) {
        if (!ReachedEntry(r) && raySign[r] < 0) continue;
        if (EvaluateOnce(c, r) > 0)
          somePositive = true;
        else
          expand(r);
      }
  } else {
    // Along the polygon both ways, up to the first positive ray.
    const int32_t n = static_cast<int32_t>(cycle.size());
    const int32_t p = CyclePosition(negative);
    if (p < 0) return false;
    for (int32_t direction : {1, n - 1})
      for (int32_t step = 1, at = (p + direction) % n; step < n; ++step, at = (at + direction) % n)
        if (EvaluateOnce(c, cycle[at]) > 0) {
          somePositive = true;
          break;
        }
  }
  return somePositive;
}

ENGINE_TEMPLATE
void ENGINE::RefreshLandmarks() {
  const int32_t count = rays.high + 1;
  const int32_t wanted = std::max<int32_t>(8, static_cast<int32_t>(std::sqrt(static_cast<double>(count))));
  int32_t live = 0;
  for (const Landmark& mark : landmarks) live += mark.ray <= rays.high && raySign[mark.ray] >= 0;
  if (2 * live >= wanted) return;
  landmarks.clear();
  const int32_t step = std::max<int32_t>(1, count / wanted);
  for (int32_t r = 0; r < count; r += step)
    for (int32_t q = r; q < std::min(count, r + step); ++q)
      if (raySign[q] >= 0) {
        if (const std::array<float, N>* point = Point(q)) landmarks.push_back({q, *point});
        break;
      }
}

ENGINE_TEMPLATE
bool ENGINE::AddConstraintBySearch(const Vect& c) {
  StartSearch();
  NextSearchSerial();
  PrepareShortcut(c, constraintShortcut);
  reached.clear();
  hitFacets.clear();
  auto giveUp = [&] {
    // Nothing has changed but these signs, which the full evaluation rewrites:
    // back to the mark of a live ray.
    for (const Reached& entry : reached) raySign[entry.ray] = 1;
    return false;
  };

  // Start from the previous minimum or a landmark, whichever looks lowest.
  RefreshLandmarks();
  int32_t start = -1;
  double startValue = 0;
  auto consider = [&](int32_t r, double x) {
    if (start < 0 || x < startValue) {
      start = r;
      startValue = x;
    }
  };
  if (lastMinimum >= 0 && lastMinimum <= rays.high && raySign[lastMinimum] >= 0)
    consider(lastMinimum, ApproxValue(lastMinimum));
  for (const Landmark& mark : landmarks)
    if (mark.ray <= rays.high && raySign[mark.ray] >= 0) consider(mark.ray, ApproxValue(mark.point));
  if (start < 0 || searchBroken) return giveUp();

  int32_t minimum = DescendApproximately(start);
  const int32_t negative = DescendExactly(c, minimum);
  if (negative == -2 || searchBroken) return giveUp();
  if (negative == -1) {
    // Redundant: c is 0 or more on the whole cone.
    for (const Reached& entry : reached) raySign[entry.ray] = 1;
    lastMinimum = minimum;
    return true;
  }
  if (!SpreadFromNegative(c, negative, hitFacets)) return giveUp();  // a collapse: rare, done the full way

  const int32_t raysBefore = rays.high;
  if constexpr (N == 4)
    CutPolyhedron(c, &hitFacets);
  else
    CutPolygon(c);
  // Back to the marks between constraints: cut-away rays removed, the others live.
  for (const Reached& entry : reached) raySign[entry.ray] = raySign[entry.ray] < 0 ? -2 : 1;
  for (int32_t r = raysBefore + 1; r <= rays.high; ++r) raySign[r] = 1;
  lastMinimum = rays.high;  // a ray of the new facet: where a similar next constraint cuts
  return true;
}

// ---------------------------------------------------------------------------
// Invariants

ENGINE_TEMPLATE
bool ENGINE::CheckInvariants(std::string* why) const {
  std::ostringstream out;
  auto fail = [&](const auto&... parts) {
    (out << ... << parts);
    if (why) *why = out.str();
    return false;
  };
  if (skeletonHigh > rankHigh) return fail("skeletonHigh ", skeletonHigh, " above rankHigh ", rankHigh);

  std::vector<int32_t> liveRays, liveFacets;
  for (int32_t r = 0; r <= rays.high; ++r)
    if (raySign[r] >= 0) liveRays.push_back(r);
  for (int32_t f = 0; f <= facets.high; ++f)
    if (facetStatus[f] >= 0) liveFacets.push_back(f);

  const int32_t expectedRays[] = {0, 1, 2};
  if (skeletonHigh < 2 && static_cast<int32_t>(liveRays.size()) != expectedRays[skeletonHigh + 1])
    return fail(liveRays.size(), " live rays with skeletonHigh ", skeletonHigh);

  mpz_class g, value;
  for (int32_t r : liveRays) {
    GcdBI<N>(rays[r].vect, g);
    if (g != 1) return fail("ray ", r, " is not normalized");
  }
  // Free rows span the linearity subspace: every facet vanishes there.
  for (std::size_t i = 0; i < N; ++i) {
    if (rowUsed[i]) continue;
    for (int32_t f : liveFacets) {
      DotProductBI<N>(facets[f].vect, linearityBasis[i], value);
      if (sgn(value) != 0) return fail("facet ", f, " does not vanish on free row ", i);
    }
  }
  // Live rays lie on the positive side of every facet, and on a facet exactly
  // when the facet lists them (and they list the facet).
  std::vector<std::vector<bool>> on(static_cast<std::size_t>(facets.high + 1),
                                    std::vector<bool>(static_cast<std::size_t>(rays.high + 1)));
  for (int32_t f : liveFacets)
    for (int32_t r : liveRays) {
      DotProductBI<N>(facets[f].vect, rays[r].vect, value);
      if (sgn(value) < 0) return fail("ray ", r, " is on the negative side of facet ", f);
      on[f][r] = sgn(value) == 0;
    }
  for (int32_t f : liveFacets) {
    int32_t listed = 0;
    for (int32_t r : facets[f].incList) {
      if (r < 0 || r > rays.high) return fail("facet ", f, " lists ray ", r, " out of range");
      if (raySign[r] < 0) continue;
      if (!on[f][r]) return fail("facet ", f, " lists ray ", r, " off it");
      ++listed;
    }
    if (listed != std::count_if(liveRays.begin(), liveRays.end(), [&](int32_t r) { return on[f][r]; }))
      return fail("facet ", f, " misses a ray on it, or lists one twice");
  }
  for (int32_t r : liveRays) {
    int32_t listed = 0;
    for (int32_t f : rays[r].incList) {
      if (f < 0 || f > facets.high) return fail("ray ", r, " lists facet ", f, " out of range");
      if (facetStatus[f] < 0) continue;
      if (!on[f][r]) return fail("ray ", r, " lists facet ", f, " it is not on");
      ++listed;
    }
    if (listed != std::count_if(liveFacets.begin(), liveFacets.end(), [&](int32_t f) { return on[f][r]; }))
      return fail("ray ", r, " misses a facet through it, or lists one twice");
  }

  // Number of live facets through both rays a and b.
  auto facetsThrough = [&](int32_t a, int32_t b) {
    return std::count_if(liveFacets.begin(), liveFacets.end(), [&](int32_t f) { return on[f][a] && on[f][b]; });
  };
  if (skeletonHigh == 2) {
    VectInt sortedCycle = cycle;
    std::sort(sortedCycle.begin(), sortedCycle.end());
    if (sortedCycle != liveRays) return fail("the cycle does not hold every live ray once");
    for (std::size_t i = 0; i < cycle.size(); ++i)
      if (facetsThrough(cycle[i], cycle[(i + 1) % cycle.size()]) != 1)
        return fail("cycle entries ", i, " and ", i + 1, " are not an edge");
  }
  if (N == 4 && skeletonHigh == 3) {
    for (int32_t f : liveFacets) {
      const VectInt& list = facets[f].incList;
      if (list.size() < 3) return fail("facet ", f, " has fewer than three rays");
      for (std::size_t i = 0; i < list.size(); ++i)
        if (facetsThrough(list[i], list[(i + 1) % list.size()]) != 2)
          return fail("facet ", f, " entries ", i, " and ", i + 1, " are not an edge");
    }
  }
  return true;
}

template class ConeEngine<3, EdgeFacetUpdate::AppendNewRay>;
template class ConeEngine<3, EdgeFacetUpdate::ReplaceCutRay>;
template class ConeEngine<4, EdgeFacetUpdate::ReplaceCutRay>;
