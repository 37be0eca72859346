#include "ConeEngineInternal.h"

#include <optional>
#include <sstream>

using namespace cone_engine_detail;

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
  answerCountdown_ = kElementsPerAnswer;
  facetRemovedSincePurge = true;
  searchReady = false;
  searchBroken = false;
  signsClean = false;
  landmarks.clear();
  landmarkDensity = 1;
  descentsCounted = 0;
  descentStepsCounted = 0;
  hubCycles.clear();
  lastMinimum = -1;
  // One entry per slot, as the lists have (ReleaseSearchMemory may have freed
  // them); no 64-bit copy of an earlier computation's ray is trusted.
  rayPlaces.resize(rays.items.size());
  for (RayPlace& place : rayPlaces) place.smallBits = kSmallUnknown;
  if constexpr (N == 4) facetHit.resize(facets.items.size(), 0);
}

ENGINE_TEMPLATE
void ENGINE::ReleaseSearchMemory() {
  std::vector<RayPlace>().swap(rayPlaces);
  std::vector<uint32_t>().swap(facetHit);
  std::vector<Reached>().swap(reached);
  std::vector<Landmark>().swap(landmarks);
  std::unordered_map<int32_t, HubCycle>().swap(hubCycles);
  for (VectInt* list : {&searchQueue, &hitFacets, &cyclePosition}) VectInt().swap(*list);
}

ENGINE_TEMPLATE
void ENGINE::GrowRaySlots(int32_t h) {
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
  RayWritten(h);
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
    RayWritten(r);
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
  // A cut makes its new rays into consecutive slots, whose limbs and list
  // storage lie all over the heap (compaction hands them from slot to slot):
  // they are fetched a few rays ahead, so that their writes do not wait.
  if (static_cast<std::size_t>(h) + kSlotsAhead < rays.items.size()) {
    const Element<N>& ahead = rays[h + static_cast<int32_t>(kSlotsAhead)];
    for (const mpz_class& x : ahead.vect) __builtin_prefetch(x.get_mpz_t()->_mp_d, 1);
    __builtin_prefetch(ahead.incList.data(), 1);
  }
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
  RayWritten(h);
  rays[h].incList.clear();
}

// The new ray of NewRayFromPair in 128-bit integers, normalized as
// NormalizeBI does, when both rays have 64-bit copies and the products fit;
// false (nothing written) otherwise, and for the zero vector.
ENGINE_TEMPLATE
bool ENGINE::NewRayInMachineIntegers(Pair pair, int32_t h) {
  int bitsOfP, bitsOfQ, bitsP, bitsQ;
  Int128 vp, vq;
  const std::array<int64_t, N>* p = SmallRay(pair.first, bitsOfP);
  const std::array<int64_t, N>* q = p ? SmallRay(pair.second, bitsOfQ) : nullptr;
  if (!q || !SmallValueOf(pair.first, vp, bitsP) || !SmallValueOf(pair.second, vq, bitsQ) ||
      bitsP + bitsOfQ > kMaxProductBits || bitsQ + bitsOfP > kMaxProductBits)
    return false;
  std::array<Int128, N> x;
  std::array<UInt128, N> magnitude;
  for (std::size_t k = 0; k < N; ++k) {
    x[k] = vp * (*q)[k] - vq * (*p)[k];
    magnitude[k] = x[k] < 0 ? -static_cast<UInt128>(x[k]) : static_cast<UInt128>(x[k]);
  }
  // The gcd from the smallest coordinate on, which often ends it at 1 early,
  // or divides the others.
  const std::size_t smallest = static_cast<std::size_t>(
      std::min_element(magnitude.begin(), magnitude.end(), [](UInt128 a, UInt128 b) { return a != 0 && (b == 0 || a < b); }) -
      magnitude.begin());
  UInt128 g = magnitude[smallest];
  for (std::size_t k = 0; k < N && g != 1; ++k)
    if (k != smallest) g = Gcd128(magnitude[k], g);
  if (g == 0) return false;
  if (g != 1) {
    const ExactDivisor divisor(g);
    for (std::size_t k = 0; k < N; ++k) x[k] = divisor.Divide(x[k]);
  }
  Vect& v = rays[h].vect;
  std::array<int64_t, N> small;
  UInt128 all = 0;
  for (std::size_t k = 0; k < N; ++k) {
    SetFromInt128(v[k].get_mpz_t(), x[k]);
    all |= x[k] < 0 ? -static_cast<UInt128>(x[k]) : static_cast<UInt128>(x[k]);
    small[k] = static_cast<int64_t>(x[k]);
  }
  if (all <= static_cast<UInt128>(INT64_MAX))
    RayWritten(h, small, BitLength128(all));
  else
    RayWritten(h);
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
        SetFacetStatus(i, -1);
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
void ENGINE::CutPolygon(const Vect& c, int32_t negative) {
  if (negative >= 0 && !referencePolygonCut)
    CutNegativeArc(c, negative);
  else
    WalkWholePolygon(c);
}

ENGINE_TEMPLATE
void ENGINE::WalkWholePolygon(const Vect& c) {
  // A facet keeps living only with a ray strictly on the positive side.
  for (int32_t i = 0; i <= facets.high; ++i)
    if (facetStatus[i] >= 0) SetFacetStatus(i, HasPositiveRay(i) ? 0 : -1);
  AppendFacet(c);
  const int32_t nf = facets.high;
  // Walk the polygon: keep the rays on c >= 0, insert a new ray where the sign flips.
  VectInt& newCycle = scratchList;
  newCycle.clear();
  const std::size_t n = cycle.size();
  for (std::size_t i = 0; i < n; ++i) WalkEdge(static_cast<int32_t>(i), nf, newCycle);
  if (newCycle.size() > n + 1) Beep();  // a line meets a convex polygon's boundary twice at most
  cycle.swap(newCycle);
}

ENGINE_TEMPLATE
void ENGINE::WalkEdge(int32_t i, int32_t nf, VectInt& out) {
  const std::size_t n = cycle.size();
  const int32_t a = cycle[i], b = cycle[(static_cast<std::size_t>(i) + 1) % n];
  const int32_t s = raySign[a], t = raySign[b];
  if (s >= 0) {
    out.push_back(a);
    if (s == 0) Link(nf, a);
  }
  if (s * t == -1) {
    const int32_t p = s == 1 ? a : b, q = s == 1 ? b : a;
    NewRayFromPair({p, q});
    const int32_t v = rays.high;
    Link(nf, v);
    out.push_back(v);
    AttachToEdgeFacet(v, p, q);
  }
}

// The walk of the whole cycle changes nothing but the arc of rays of sign 0 or
// less, which is one run of the cycle (c <= 0 on a half-plane, which meets the
// boundary of a convex polygon in one piece), and the edges from it to the
// positive rays on either side: there it drops the negative rays, makes the
// new ones and links the new facet; the facets it removes are those with no
// positive ray, which all run through a ray of the arc. So only the edges
// around the arc are walked, in the order of the whole walk from cycle
// position 0 (the new rays' indices and the new facet's list follow it), and
// their output replaces them in the cycle. The search has evaluated the arc
// and the positive ray at each end; every other live ray holds sign 1.
ENGINE_TEMPLATE
void ENGINE::CutNegativeArc(const Vect& c, int32_t negative) {
  const int32_t n = static_cast<int32_t>(cycle.size());
  const int32_t at = CyclePosition(negative);
  if (at < 0) return WalkWholePolygon(c);
  // The positive rays right before and after the arc (the same one when it is alone).
  int32_t before = at;
  for (int32_t k = 0; k < n && raySign[cycle[before]] <= 0; ++k) before = (before + n - 1) % n;
  if (raySign[cycle[before]] <= 0) return WalkWholePolygon(c);  // not a cut; the search does not come here then
  int32_t after = (at + 1) % n;
  while (raySign[cycle[after]] <= 0) after = (after + 1) % n;

  for (int32_t i = (before + 1) % n; i != after; i = (i + 1) % n)
    for (int32_t f : rays[cycle[i]].incList) {
      if (facetStatus[f] >= 0 && !HasPositiveRay(f)) SetFacetStatus(f, -1);
    }
  AppendFacet(c);
  const int32_t nf = facets.high;

  // The edges from the ray before the arc to the last ray of it; when they run
  // over the end of the cycle, those from position 0 come first in the walk.
  const int32_t edges = after > before ? after - before : after - before + n;
  const int32_t wrapped = std::max(0, before + edges - n);  // edges at positions 0 .. wrapped - 1
  VectInt &head = scratchList, &tail = scratchArc;
  head.clear();
  tail.clear();
  for (int32_t i = 0; i < wrapped; ++i) WalkEdge(i, nf, head);
  for (int32_t i = before; i < before + edges - wrapped; ++i) WalkEdge(i, nf, tail);
  if (head.size() + tail.size() + static_cast<std::size_t>(n - edges) > static_cast<std::size_t>(n) + 1)
    Beep();  // a line meets a convex polygon's boundary twice at most

  // Each output replaces the cycle entries of its edges' first rays.
  auto replace = [this](int32_t from, int32_t count, const VectInt& by) {
    const int32_t kept = std::min(count, static_cast<int32_t>(by.size()));
    std::copy(by.begin(), by.begin() + kept, cycle.begin() + from);
    if (kept < count)
      cycle.erase(cycle.begin() + from + kept, cycle.begin() + from + count);
    else
      cycle.insert(cycle.begin() + from + count, by.begin() + count, by.end());
    return kept != static_cast<int32_t>(by.size()) || kept != count;
  };
  const bool tailMoved = replace(before, edges - wrapped, tail);
  const bool headMoved = replace(0, wrapped, head);
  // The search's map from rays to cycle positions: true for the entries
  // written; for those shifted behind them only when they are few, as
  // CyclePosition finds the others near their old places.
  if (cyclePosition.size() <= static_cast<std::size_t>(rays.high))
    cyclePosition.resize(static_cast<std::size_t>(rays.high) + 1, -1);
  auto renumber = [this](std::size_t from, std::size_t to, bool shifted) {
    if (shifted && to - from > 64 && 8 * (to - from) > cycle.size()) return;
    for (std::size_t j = from; j < to; ++j) cyclePosition[cycle[j]] = static_cast<int32_t>(j);
  };
  const std::size_t tailAt = static_cast<std::size_t>(before) + head.size() - static_cast<std::size_t>(wrapped);
  renumber(0, head.size(), false);
  if (headMoved) renumber(head.size(), tailAt, true);
  renumber(tailAt, tailAt + tail.size(), false);
  if (tailMoved) renumber(tailAt + tail.size(), cycle.size(), true);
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
  // The walk starts in the lowest-indexed cut facet. After the search the
  // signs of the rays it did not evaluate hold 1, and these rays are indeed
  // positive: the search evaluates every ray of sign 0 or less (see
  // SpreadFromNegative). So the classification and the rebuilt lists, which
  // read the sign of every ray of a facet, come out as after evaluating all.
  int32_t start = -1;
  cutFacets.clear();
  auto classify = [&](int32_t i) {
    if (facetStatus[i] < 0) return;
    SetFacetStatus(i, ClassifyFacet(facets[i].incList));
    if (facetStatus[i] != 1) return;
    cutFacets.push_back(i);
    if (start < 0 || i < start) start = i;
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
  // Each ray of the list gives at most two entries: room for all, written
  // in place, then cut to what was written.
  if (rebuilt.size() < 2 * n) rebuilt.resize(2 * n);
  int32_t* out = rebuilt.data();
  const int32_t madeAtEntry = rays.high;      // the ray just made where the walk entered
  const int32_t madeAtExit = rays.high + 1;   // placeholder: the next WalkStep makes it
  for (std::size_t i = 0; i < n; ++i) {
    const int32_t a = list[i], b = list[i + 1 == n ? 0 : i + 1];
    const int32_t s = raySign[a], t = raySign[b];
    if (s == 0) {
      *out++ = a;
      if (!(entry.first == -1 && entry.second == a)) exit.second = a;
    } else if (s > 0) {
      *out++ = a;
      if (t == -1) {
        if (a == entry.first && b == entry.second) {
          *out++ = madeAtEntry;
        } else {
          exit = {a, b};
          *out++ = madeAtExit;
        }
      }
    } else if (s == -1 && t > 0) {
      if (b == entry.first && a == entry.second) {
        *out++ = madeAtEntry;
      } else {
        exit = {b, a};
        *out++ = madeAtExit;
      }
    }
  }
  const std::size_t written = static_cast<std::size_t>(out - rebuilt.data());
  facetStatus[f] = 0;
  pair = exit;
  // Copied, not swapped: the scratch list has the room of the largest facet
  // ever rebuilt, which a small facet must not keep. Nor may a facet that
  // lost most of its rays keep the room it had (a facet can list thousands
  // of rays before a cut leaves it three): then it gets a list of its own
  // size, with room for one more entry.
  VectInt& target = facets[f].incList;
  const int32_t* begin = rebuilt.data();
  if (target.capacity() > 2 * written + 8) {
    VectInt fitted;
    fitted.reserve(written + 1);
    fitted.assign(begin, begin + written);
    target.swap(fitted);
  } else {
    target.assign(begin, begin + written);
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
    const int32_t g = FacetAcross(f, p, q);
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
    const int32_t next = NextCutFacetThrough(q);
    DropRemovedFacets(q);
    AddIncidence(rays[q], newFacet);
    v = q;
    f = next;
  }
  AddIncidence(facets[newFacet], v);
}

namespace {

// The one candidate that passes, -1 when none does; nullopt when several do.
template <class Pass>
std::optional<int32_t> OnlyPassing(const VectInt& candidates, Pass pass) {
  int32_t only = -1;
  for (int32_t g : candidates)
    if (pass(g)) {
      if (only >= 0) return std::nullopt;
      only = g;
    }
  return only;
}

}  // namespace

// The facet other than f through the crossed edge (p, q): the first facet of
// p's list that q's list holds too, which may be a removed facet both still
// list. While no live ray lists a removed facet, the edge's two facets are the
// only candidates, and the spread met the edge in both when it walked them
// from q (the rays of sign 0 or less of a facet follow each other): q's notes
// name f and the other, unless they were lost. p's list, which the notes
// spare, may hold thousands of facets (the polytope's vertex being on as
// many of the user's points).
ENGINE_TEMPLATE
int32_t ENGINE::FacetAcross(int32_t f, int32_t p, int32_t q) {
  if (!referenceEvaluation && !facetRemovedSincePurge)
    if (const Reached* entry = ReachedEntry(q); entry && !entry->crossingsLost) {
      int32_t other = -1, others = 0;
      bool sawF = false;
      for (uint8_t i = 0; i < entry->crossings; ++i) {
        if (entry->crossing[i].first != p) continue;
        const int32_t g = entry->crossing[i].second;
        sawF |= g == f;
        if (g != f) {
          other = g;
          ++others;
        }
      }
      if (sawF && others == 1) return other;
    }
  const VectInt& ofQ = rays[q].incList;
  for (int32_t g : rays[p].incList)
    if (g != f && Contains(ofQ, g)) return g;
  return -1;
}

// The first facet in q's list that the walk has still to rebuild. A zero ray
// may lie on thousands of facets (a facet of the user's polytope through as
// many points) of which the cut changes a few: when only one of those holds q,
// its place in q's list does not matter.
ENGINE_TEMPLATE
int32_t ENGINE::NextCutFacetThrough(int32_t q) const {
  const VectInt& around = rays[q].incList;
  if (!referenceEvaluation && around.size() > 4 * cutFacets.size() + 16)
    if (const auto only =
            OnlyPassing(cutFacets, [&](int32_t g) { return facetStatus[g] == 1 && Contains(facets[g].incList, q); }))
      return *only;
  for (int32_t g : around)
    if (facetStatus[g] == 1) return g;
  return -1;
}

ENGINE_TEMPLATE
void ENGINE::DropRemovedFacets(int32_t r) {
  // A ray of thousands of facets is passed at every cut through it.
  if (!facetRemovedSincePurge && !referenceEvaluation) return;
  std::erase_if(rays[r].incList, [this](int32_t f) { return facetStatus[f] < 0; });
}

// ---------------------------------------------------------------------------
// Collapsing to the face where c vanishes

ENGINE_TEMPLATE
void ENGINE::CollapseToFace() {
  facetRemovedSincePurge = true;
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
  for (int32_t i = 0; i <= facets.high; ++i) {
    AnswerNowAndThen();
    if (facetStatus[i] >= 0)
      std::erase_if(facets[i].incList, [this](int32_t r) { return raySign[r] < 0; });
  }
  for (int32_t j = 0; j <= rays.high; ++j) {
    AnswerNowAndThen();
    if (raySign[j] >= 0)
      std::erase_if(rays[j].incList, [this](int32_t f) { return facetStatus[f] < 0; });
  }
  facetRemovedSincePurge = false;
}

ENGINE_TEMPLATE
void ENGINE::Compact() {
  if (facets.high < 0 && rays.high < 0) return;

  // New index of every survivor, -1 for a removed element. Renumbering a
  // survivor's list through these maps drops the removed elements from it as
  // well, so it purges in the same pass.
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
  // When every element of the other kind survives, its map is the identity
  // and the lists need not be read at all (with point input that is the
  // rule for the rays' lists: every point is a vertex).
  auto move = [this](ElementArray<N>& list, VectInt& status, const VectInt& map, const VectInt& otherMap,
                     bool otherRenumbered, auto moveExtra) {
    for (int32_t i = 0; i <= list.high; ++i) {
      AnswerNowAndThen();
      const int32_t t = map[i];
      if (t < 0) continue;
      if (otherRenumbered) {
        VectInt& inc = list[i].incList;
        auto kept = inc.begin();
        for (int32_t x : inc)
          if (otherMap[x] >= 0) *kept++ = otherMap[x];
        inc.erase(kept, inc.end());
      }
      if (t != i) {
        SwapElements(list[t], list[i]);
        status[t] = status[i];
        moveExtra(t, i);
      }
      list[t].isExtreme = true;
    }
  };
  move(facets, facetStatus, scratchMapFacets, scratchMapRays, rayCount != rays.high + 1, [](int32_t, int32_t) {});
  move(rays, raySign, scratchMapRays, scratchMapFacets, facetCount != facets.high + 1,
       [this](int32_t t, int32_t i) {
         if (static_cast<std::size_t>(i) < rayPlaces.size()) std::swap(rayPlaces[t], rayPlaces[i]);
       });
  landmarks.clear();
  hubCycles.clear();
  lastMinimum = lastMinimum >= 0 && lastMinimum <= rays.high ? scratchMapRays[lastMinimum] : -1;
  facetRemovedSincePurge = false;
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
  // The sets of slots past high belong to no result, and an earlier result's
  // store lives as long as one set holds it: all go before the new store comes.
  for (ElementArray<N>* list : {&facets, &rays})
    for (Element<N>& e : list->items) ClearBigSet(e.incSet);
  for (ElementArray<N>* list : {&facets, &rays}) {
    BigSetBuilder builder;
    for (int32_t i = 0; i <= list->high; ++i) builder.Count((*list)[i].incList);
    for (int32_t i = 0; i <= list->high; ++i) {
      AnswerNowAndThen();
      builder.Fill((*list)[i].incList, (*list)[i].incSet);
    }
  }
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
      [this, &list, &perm](int32_t i, int32_t j) {
        AnswerNowAndThen();
        SwapElements(list[i], list[j]);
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
      AnswerNowAndThen();
      for (int32_t& x : other[r].incList) x = inv[x];  // in place: a facet's cyclic order stays
    }
  };
  sortAndRenumber(facets, rays);
  sortAndRenumber(rays, facets);
  for (RayPlace& place : rayPlaces) place.smallBits = kSmallUnknown;  // the rays moved without them
  BuildIncidenceSets();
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
      if (facetStatus[f] < 0 && !facetRemovedSincePurge)
        return fail("ray ", r, " lists removed facet ", f, " though none was removed since the purge");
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
