#include "ConeEngineInternal.h"

using namespace cone_engine_detail;

// ---------------------------------------------------------------------------
// The search for the negative rays
//
// The section of the pointed full-dimensional cone by searchForm = 1 is a
// polytope (a polygon in R^3), and c / searchForm is a linear function on it.
// A vertex of that polytope with no neighbour of smaller value is a minimum,
// so a descent along the edges ends at a negative ray exactly when there is
// one. The rays where c is negative are connected through edges, and every
// ray where c is 0 has a negative neighbour when c is negative somewhere; so
// spreading from one negative ray along the edges of the negative rays (R^4)
// or along the polygon (R^3) evaluates every ray of sign 0 or less and the
// positive rays next to a negative one, which are all the values a cut reads.
// The rays left unevaluated are positive, and raySign holds 1 for them: the
// cut reads these signs too (when it classifies and rebuilds a facet) and
// finds them right.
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
  entry.small = SmallValue(constraintShortcut, r, entry.value);
  if (entry.small) return raySign[r] = (entry.value > 0) - (entry.value < 0);
  DotProductBI<N>(c, rays[r].vect, rayValue[r]);
  return raySign[r] = sgn(rayValue[r]);
}

ENGINE_TEMPLATE
const typename ENGINE::SectionPoint* ENGINE::Point(int32_t r) {
  SectionPoint* kept = nullptr;
  if constexpr (N == 4) {
    kept = &rayPlaces[r].point;
    if (!std::isnan((*kept)[0])) return kept;
  }
  SectionPoint& point = kept ? *kept : pointScratch;
  mpz_class& w = searchTmp0;
  ValueOnRay(searchForm, searchFormShortcut, r, w);
  if (sgn(w) <= 0) {
    searchBroken = true;  // not positive on the cone after all: no way to trust a descent
    return nullptr;
  }
  // r / w, times 2^searchFormScale so that it neither overflows nor vanishes
  // in doubles whatever the size of the form's coefficients.
  long we;
  const double wm = mpz_get_d_2exp(&we, w.get_mpz_t());
  for (std::size_t k = 0; k < N; ++k) {
    long e;
    const double m = mpz_get_d_2exp(&e, rays[r].vect[k].get_mpz_t());
    point[k] = m == 0 ? 0.0 : std::ldexp(m / wm, static_cast<int>(e - we + searchFormScale));
  }
  return &point;
}

ENGINE_TEMPLATE
double ENGINE::ApproxValue(int32_t r) {
  if constexpr (N == 3) {
    // The ray's 64-bit coordinates against both directions.
    int bits;
    if (const std::array<int64_t, N>* x = SmallRay(r, bits)) {
      double value = 0, weight = 0;
      for (std::size_t k = 0; k < N; ++k) {
        value += constraintShortcut.direction[k] * static_cast<double>((*x)[k]);
        weight += searchFormShortcut.direction[k] * static_cast<double>((*x)[k]);
      }
      return value / weight;
    }
  }
  const SectionPoint* p = Point(r);
  return p ? ApproxValue(*p) : std::numeric_limits<double>::quiet_NaN();
}

ENGINE_TEMPLATE
double ENGINE::ApproxValue(const SectionPoint& point) const {
  double value = 0;
  for (std::size_t k = 0; k < N; ++k) value += constraintShortcut.direction[k] * point[k];
  return value;
}

// Whether c(u) / w(u) < c(v) / w(v), for the search form w and rays where c
// is 0 or more and evaluated. Doubles decide when they clearly can.
ENGINE_TEMPLATE
bool ENGINE::ValueRatioLess(int32_t u, int32_t v) {
  mpz_class &wu = searchTmp0, &wv = searchTmp1;
  ValueOnRay(searchForm, searchFormShortcut, u, wu);
  ValueOnRay(searchForm, searchFormShortcut, v, wv);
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
  const int32_t n = static_cast<int32_t>(cycle.size());
  auto isAt = [&](int32_t p) { return p >= 0 && p < n && cycle[p] == r; };
  if (static_cast<std::size_t>(r) < cyclePosition.size() && cyclePosition[r] >= 0) {
    // A cut that changes the cycle's length shifts the entries after it by a
    // step or two, and leaves them where they were in the map when many
    // follow: the ray is near its old place, unless many cuts went before it.
    constexpr int32_t kReach = 32;
    const int32_t p = cyclePosition[r];
    for (int32_t d = 0; d <= kReach; ++d) {
      if (isAt(p + d)) return cyclePosition[r] = p + d;
      if (isAt(p - d)) return cyclePosition[r] = p - d;
    }
  }
  cyclePosition.assign(static_cast<std::size_t>(rays.high) + 1, -1);
  for (int32_t i = 0; i < n; ++i)
    if (cycle[i] >= 0 && cycle[i] <= rays.high) cyclePosition[cycle[i]] = i;
  return isAt(cyclePosition[r]) ? cyclePosition[r] : -1;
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

// A descent steps to its lowest lower neighbour, but onto a ray of many
// facets only when no other neighbour is lower: there the next step needs the
// cycle of its facets (or, without one, looks at every facet). Such a ray (in
// R^4 the vertex of a facet of the user's polytope through thousands of
// points, which is often 0 on the next point) would draw every descent to it
// from the rays around it.
ENGINE_TEMPLATE
bool ENGINE::IsHub(int32_t r) const {
  return rays[r].incList.size() > kHubFacets;
}

namespace {

template <std::size_t N>
double Det4(const std::array<double, N>& a, const std::array<double, N>& b, const std::array<double, N>& c,
            const std::array<double, N>& d) {
  if constexpr (N != 4) {
    return 0;
  } else {
    const double m01 = a[0] * b[1] - a[1] * b[0], m02 = a[0] * b[2] - a[2] * b[0], m03 = a[0] * b[3] - a[3] * b[0];
    const double m12 = a[1] * b[2] - a[2] * b[1], m13 = a[1] * b[3] - a[3] * b[1], m23 = a[2] * b[3] - a[3] * b[2];
    const double n01 = c[0] * d[1] - c[1] * d[0], n02 = c[0] * d[2] - c[2] * d[0], n03 = c[0] * d[3] - c[3] * d[0];
    const double n12 = c[1] * d[2] - c[2] * d[1], n13 = c[1] * d[3] - c[3] * d[1], n23 = c[2] * d[3] - c[3] * d[2];
    return m01 * n23 - m02 * n13 + m03 * n12 + m12 * n03 - m13 * n02 + m23 * n01;
  }
}

}  // namespace

// Around a ray v the facets through it follow each other over the edges from
// v: the facet after f is the other one through v and the neighbour of v in
// f's polygon that the facet before does not hold. An edge in more than two
// facets leaves no such order (null). A cut replaces an arc of the cycle by
// the constraint's facet, so the previous cycle is kept where its steps
// still hold and walked anew only across the replaced arcs.
ENGINE_TEMPLATE
const typename ENGINE::HubCycle* ENGINE::CycleAroundHub(int32_t v) {
  if constexpr (N != 4) {
    return nullptr;
  } else {
    const VectInt& around = rays[v].incList;
    if (around.empty()) return nullptr;
    HubCycle& cycle = hubCycles[v];
    if (cycle.listSize == around.size() && cycle.listLast == around.back())
      return cycle.facets.empty() ? nullptr : &cycle;
    cycle.listSize = around.size();
    cycle.listLast = around.back();
    std::size_t live = 0;
    int32_t first = -1;
    for (int32_t f : around)
      if (facetStatus[f] >= 0) {
        ++live;
        if (first < 0) first = f;
      }
    // The neighbour of v in f's polygon other than back; -1 when back is not one.
    auto forward = [&](int32_t f, int32_t back) {
      const VectInt& list = facets[f].incList;
      const std::size_t n = list.size();
      const auto at = std::find(list.begin(), list.end(), v);
      if (n < 3 || at == list.end()) return -1;
      const std::size_t k = static_cast<std::size_t>(at - list.begin());
      const int32_t a = list[(k + n - 1) % n], b = list[(k + 1) % n];
      return a == back ? b : b == back ? a : back < 0 ? b : -1;
    };
    // The live facet other than f through v and u; -1 when none or several.
    auto across = [&](int32_t f, int32_t u) {
      int32_t next = -1;
      for (int32_t g : rays[u].incList)
        if (g != f && facetStatus[g] >= 0 && Contains(facets[g].incList, v)) {
          if (next >= 0) return -1;
          next = g;
        }
      return next;
    };
    VectInt& order = scratchCycleFacets;
    VectInt& between = scratchCycleNeighbours;
    order.clear();
    between.clear();
    // From f (entered over back) on to the facet stop, or back to f when stop < 0.
    auto walk = [&](int32_t f, int32_t back, int32_t stop, int32_t newerThan) {
      const int32_t start = f;
      while (true) {
        const int32_t u = forward(f, back);
        if (u < 0) return false;
        order.push_back(f);
        between.push_back(u);
        const int32_t next = across(f, u);
        if (next < 0 || order.size() > live) return false;
        if (next == stop || (stop < 0 && next == start)) return true;
        if (next <= newerThan) return false;  // an older facet out of place
        back = u;
        f = next;
      }
    };
    bool made = false;
    const std::size_t m = cycle.facets.size();
    auto holds = [&](std::size_t i) {
      const int32_t u = cycle.neighbours[i];
      return facetStatus[cycle.facets[i]] >= 0 && facetStatus[cycle.facets[(i + 1) % m]] >= 0 && u <= rays.high &&
             raySign[u] >= 0;
    };
    std::size_t s = 0;
    while (s < m && !holds(s)) ++s;
    if (s < m && live >= 3) {
      made = true;
      std::size_t i = s;
      do {
        if (holds(i)) {
          order.push_back(cycle.facets[i]);
          between.push_back(cycle.neighbours[i]);
          i = (i + 1) % m;
          continue;
        }
        std::size_t k = (i + 1) % m;
        while (facetStatus[cycle.facets[k]] < 0) k = (k + 1) % m;
        if (!walk(cycle.facets[i], between.back(), cycle.facets[k], cycle.newestFacet)) {
          made = false;
          break;
        }
        i = k;
      } while (i != s);
      made = made && order.size() == live;
    }
    if (!made) {
      order.clear();
      between.clear();
      made = live >= 3 && walk(first, -1, -1, -1) && order.size() == live;
    }
    cycle.newestFacet = facets.high;
    if (!made) {
      cycle.facets.clear();
      cycle.neighbours.clear();
      return nullptr;
    }
    cycle.facets.swap(order);
    cycle.neighbours.swap(between);
    return &cycle;
  }
}

// A facet's form scaled into doubles, its largest coordinate in [1/2, 1).
ENGINE_TEMPLATE
std::array<double, N> ENGINE::ScaledForm(int32_t f) const {
  return ScaledDirection<N>(facets[f].vect);
}

// The facets around the hub, seen from the first, turn one way: the side of c
// against the plane of facets 0 and k changes once along the cycle.
ENGINE_TEMPLATE
std::size_t ENGINE::WedgeOf(const HubCycle& cycle) const {
  const std::size_t m = cycle.facets.size();
  const auto& w = searchFormShortcut.direction;
  const auto& c = constraintShortcut.direction;
  const std::array<double, N> g0 = ScaledForm(cycle.facets[0]);
  const double turn =
      Det4<N>(g0, ScaledForm(cycle.facets[m / 3]), ScaledForm(cycle.facets[2 * m / 3]), w) < 0 ? -1.0 : 1.0;
  auto before = [&](std::size_t k) { return turn * Det4<N>(g0, ScaledForm(cycle.facets[k]), c, w) >= 0; };
  if (!before(1)) return 0;
  std::size_t lo = 1, hi = m;  // before(lo); hi: m or not before(hi)
  while (hi - lo > 1) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (before(mid))
      lo = mid;
    else
      hi = mid;
  }
  return lo;
}

ENGINE_TEMPLATE
bool ENGINE::NonnegativeOnCone(const Vect& c, int32_t f, int32_t g, int32_t h) {
  if constexpr (N != 4) {
    return false;
  } else {
    if (f == g || g == h || f == h) return false;
    for (int32_t x : {f, g, h})
      if (x < 0 || x > facets.high || facetStatus[x] < 0) return false;
    // x . M = c for the rows M = (f, g, h, searchForm): x = c . adj(M) / det.
    BigMatrix<N>& m = hubMatrix;
    BigMatrix<N>& adj = hubAdjugate;
    mpz_class& det = hubDet;
    mpz_class& x = hubX;
    for (std::size_t k = 0; k < N; ++k) {
      m[0][k] = facets[f].vect[k];
      m[1][k] = facets[g].vect[k];
      m[2][k] = facets[h].vect[k];
      m[3][k] = searchForm[k];
    }
    if (!AdjugateBI<N>(m, adj, det)) return false;
    const int sign = sgn(det);
    for (std::size_t j = 0; j < N; ++j) {
      x = 0;
      for (std::size_t k = 0; k < N; ++k) x += c[k] * adj[k][j];
      if (sgn(x) * sign < 0) return false;
    }
    return true;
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
  ++descentsCounted;
  for (int32_t steps = 0; steps <= rays.high; ++steps, ++descentStepsCounted) {
    StepChoice next(bestValue);
    auto offer = [&](int32_t u) {
      if (raySign[u] >= 0) next.Offer(u, ApproxValue(u), IsHub(u));
    };
    const HubCycle* cycle = IsHub(best) ? CycleAroundHub(best) : nullptr;
    if (cycle) {
      // The neighbours around the place where c leaves the cone of the
      // hub's facets: lower than the hub when any is.
      const std::size_t m = cycle->neighbours.size(), i = WedgeOf(*cycle);
      for (std::size_t d : {m - 1, std::size_t{0}, std::size_t{1}}) {
        const int32_t u = cycle->neighbours[(i + d) % m];
        if (u <= rays.high) offer(u);
      }
    } else {
      ForEachEdgeNeighbour(best, offer);
    }
    if (next.Ray() < 0) break;
    best = next.Ray();
    bestValue = next.Value();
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
    int32_t negative = -1;
    StepChoice next;
    // Where c is 0, only a negative neighbour is lower.
    const bool zero = raySign[v] == 0;
    if (zero && IsHub(v))
      if (const HubCycle* cycle = CycleAroundHub(v)) {
        // A negative neighbour lies where c leaves the cone of the hub's
        // facets; inside it, c is a nonnegative combination of three of them.
        const std::size_t m = cycle->neighbours.size(), i = WedgeOf(*cycle);
        for (std::size_t d : {std::size_t{0}, m - 1, std::size_t{1}}) {
          const int32_t u = cycle->neighbours[(i + d) % m];
          if (u <= rays.high && (ReachedEntry(u) || raySign[u] >= 0) && EvaluateOnce(c, u) < 0) return u;
        }
        const VectInt& around = cycle->facets;
        if (NonnegativeOnCone(c, around[0], around[i], around[(i + 1) % m]) ||
            NonnegativeOnCone(c, around[0], around[(i + m - 1) % m], around[i])) {
          start = v;
          return -1;
        }
      }
    ForEachEdgeNeighbour(v, [&](int32_t u) {
      if (negative >= 0 || (!ReachedEntry(u) && raySign[u] < 0)) return;
      if (EvaluateOnce(c, u) < 0) {
        negative = u;
        return;
      }
      if (zero || !ValueRatioLess(u, v)) return;
      next.Offer(u, ApproxValue(u), IsHub(u));
    });
    if (negative >= 0) return negative;
    if (next.Ray() < 0) {
      start = v;
      return -1;
    }
    v = next.Ray();
  }
  return -2;
}

// Evaluates every ray of sign 0 or less and the edge neighbours of the
// negative ones, starting from a negative ray; hit gets (R^4) the live facets
// a cut may change, in the order reached. False when no ray is positive: the
// cone collapses.
ENGINE_TEMPLATE
bool ENGINE::SpreadFromNegative(const Vect& c, int32_t negative, VectInt& hit) {
  bool somePositive = false;
  if constexpr (N == 4) {
    // The negative rays are connected through edges among themselves (from
    // each, a path of falling values leads to the least), and every ray where
    // c is 0 is the neighbour of a negative one. In a facet the rays of sign
    // 0 or less follow each other in its polygon order; so walking each facet
    // of a negative ray from it both ways, up to the first positive ray,
    // evaluates every ray of sign 0 or less and the positive ends of the
    // crossed edges, and no other ray of the facet. A facet may hold thousands
    // of rays, of which a cut changes a few.
    searchQueue.clear();  // per entry of hit: the negative ray it was reached through
    bool someZero = false;
    auto reach = [&](int32_t r) {
      const int s = EvaluateOnce(c, r);
      somePositive |= s > 0;
      someZero |= s == 0;
      if (s >= 0) return s;
      Reached* entry = ReachedEntry(r);
      if (entry->expanded) return s;
      entry->expanded = true;
      // A facet a cut changes either holds a negative ray...
      for (int32_t f : rays[r].incList)
        if (facetStatus[f] >= 0 && facetHit[f] != searchSerial) {
          facetHit[f] = searchSerial;
          hit.push_back(f);
          searchQueue.push_back(r);
        }
      return s;
    };
    reach(negative);
    for (std::size_t i = 0; i < hit.size(); ++i) {
      const VectInt& list = facets[hit[i]].incList;
      const int32_t n = static_cast<int32_t>(list.size());
      const int32_t at = static_cast<int32_t>(std::find(list.begin(), list.end(), searchQueue[i]) - list.begin());
      if (at == n) continue;
      // Returns false at a positive ray (or a removed one, which no live facet lists).
      auto goOn = [&](int32_t r) { return (ReachedEntry(r) || raySign[r] >= 0) && reach(r) <= 0; };
      int32_t ahead = 1, back = 1;
      while (ahead < n && goOn(list[(at + ahead) % n])) ++ahead;
      if (ahead < n)
        while (back < n && goOn(list[(at + n - back) % n])) ++back;
      // Where a run ends at a negative ray the edge to the positive one is
      // crossed: the walk of the cut leaves one facet of the edge for the
      // other there, and finds the other here.
      auto noteCrossing = [&](int32_t q, int32_t p) {
        if (raySign[q] != -1) return;
        Reached& entry = *ReachedEntry(q);
        if (entry.crossings == entry.crossing.size())
          entry.crossingsLost = true;
        else
          entry.crossing[entry.crossings++] = {p, hit[i]};
      };
      if (ahead < n) {
        noteCrossing(list[(at + ahead - 1) % n], list[(at + ahead) % n]);
        if (back < n) noteCrossing(list[(at + n - back + 1) % n], list[(at + n - back) % n]);
      }
    }
    // ...or, with no negative ray, has c = 0 along one of its edges: the other
    // facet of that edge has a negative ray (c being 0 or more on both would
    // make it so on the whole cone), and there the edge's ends are neighbours.
    if (someZero) {
      const std::size_t throughNegative = hit.size();
      for (std::size_t i = 0; i < throughNegative; ++i) {
        const VectInt& list = facets[hit[i]].incList;
        const std::size_t n = list.size();
        for (std::size_t k = 0; k < n && n >= 2; ++k)
          if (raySign[list[k]] == 0 && raySign[list[(k + 1) % n]] == 0)
            HitFacetsOfEdge(list[k], list[(k + 1) % n], hit);
      }
    }
    // Every live ray the spread did not reach is positive (raySign holds 1
    // for it), though none next to a negative ray may be.
    if (!somePositive)
      for (int32_t r = 0; r <= rays.high && !somePositive; ++r) somePositive = raySign[r] > 0;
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

// Adds to hit the live facets through the edge (a, b) not in it yet, looking
// through the facets of the end that has fewer.
ENGINE_TEMPLATE
void ENGINE::HitFacetsOfEdge(int32_t a, int32_t b, VectInt& hit) {
  if (rays[b].incList.size() < rays[a].incList.size()) std::swap(a, b);
  for (int32_t f : rays[a].incList)
    if (facetStatus[f] >= 0 && facetHit[f] != searchSerial && Contains(facets[f].incList, b)) {
      facetHit[f] = searchSerial;
      hit.push_back(f);
    }
}

ENGINE_TEMPLATE
void ENGINE::RefreshLandmarks() {
  const int32_t count = rays.high + 1;
  // A descent step reads the facet lists of a ray and its neighbours, which
  // costs as much as looking at a hundred or two landmarks. Where descents
  // stay long (rays along the edges of a long prism, whose values change
  // little from one to the next) the landmarks grow denser, as long as the
  // steps saved are worth the landmarks looked at (descents long even from
  // many landmarks do not make them grow further), up to a quarter of the
  // rays; where descents are short, or short against the landmarks, they
  // thin out again.
  constexpr int64_t kLongDescent = 16, kShortDescent = 2, kLandmarksPerStep = 128;
  constexpr int32_t kDescentsPerLook = 256;
  const int32_t plain = std::max<int32_t>(8, static_cast<int32_t>(std::sqrt(static_cast<double>(count))));
  if (descentsCounted >= kDescentsPerLook) {
    const int64_t steps = descentStepsCounted / descentsCounted;
    const int64_t looked = static_cast<int64_t>(plain) * landmarkDensity;
    if (steps > std::max(kLongDescent, looked / kLandmarksPerStep) && 8 * looked <= count) {
      landmarkDensity *= 2;
      landmarks.clear();
    } else if ((steps < kShortDescent || steps < looked / (8 * kLandmarksPerStep)) && landmarkDensity > 1) {
      landmarkDensity /= 2;
      landmarks.clear();
    }
    descentsCounted = 0;
    descentStepsCounted = 0;
  }
  const int32_t wanted = plain * landmarkDensity;
  int32_t live = 0;
  for (const Landmark& mark : landmarks) live += mark.ray <= rays.high && raySign[mark.ray] >= 0;
  if (2 * live >= wanted) return;
  landmarks.clear();
  const int32_t step = std::max<int32_t>(1, count / wanted);
  for (int32_t r = 0; r < count; r += step)
    for (int32_t q = r; q < std::min(count, r + step); ++q)
      if (raySign[q] >= 0) {
        if (const SectionPoint* point = Point(q)) landmarks.push_back({q, *point});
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
  StepChoice first;
  if (lastMinimum >= 0 && lastMinimum <= rays.high && raySign[lastMinimum] >= 0)
    first.Offer(lastMinimum, ApproxValue(lastMinimum), IsHub(lastMinimum));
  for (const Landmark& mark : landmarks)
    if (mark.ray <= rays.high && raySign[mark.ray] >= 0) first.Offer(mark.ray, ApproxValue(mark.point), IsHub(mark.ray));
  const int32_t start = first.Ray();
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
    CutPolygon(c, negative);
  // Back to the marks between constraints: cut-away rays removed, the others live.
  for (const Reached& entry : reached) raySign[entry.ray] = raySign[entry.ray] < 0 ? -2 : 1;
  for (int32_t r = raysBefore + 1; r <= rays.high; ++r) raySign[r] = 1;
  lastMinimum = rays.high;  // a ray of the new facet: where a similar next constraint cuts
  return true;
}

template class ConeEngine<3, EdgeFacetUpdate::AppendNewRay>;
template class ConeEngine<3, EdgeFacetUpdate::ReplaceCutRay>;
template class ConeEngine<4, EdgeFacetUpdate::ReplaceCutRay>;
