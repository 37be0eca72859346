// The cut of a polygon (R^3) at the arc of rays where the constraint is 0 or
// less, against the walk of the whole cycle that classifies every facet: the
// two must leave the same facets, rays, lists, liveness and cycle, in the same
// order, whatever the arc's place in the cycle and however degenerate the cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "BeepCounter.h"
#include "EngineProbe.h"

namespace {

template <EdgeFacetUpdate U>
::testing::AssertionResult SameCut(const EngineProbe<3, U>& arc, const EngineProbe<3, U>& whole) {
  auto statuses = [](const EngineProbe<3, U>& e) {
    return VectInt(e.facetStatus.begin(), e.facetStatus.begin() + e.facets.high + 1);
  };
  auto live = [](const EngineProbe<3, U>& e) {
    std::vector<bool> out;
    for (int32_t r = 0; r <= e.rays.high; ++r) out.push_back(e.RayIsLive(r));
    return out;
  };
  const char* differs = arc.skeletonHigh != whole.skeletonHigh ? "skeleton"
                        : arc.cycle != whole.cycle             ? "cycle"
                        : arc.RayVects() != whole.RayVects()   ? "rays"
                        : arc.RayLists() != whole.RayLists()   ? "ray lists"
                        : live(arc) != live(whole)             ? "live rays"
                        : arc.FacetVects() != whole.FacetVects() ? "facets"
                        : arc.FacetLists() != whole.FacetLists() ? "facet lists"
                        : statuses(arc) != statuses(whole)     ? "facet statuses"
                        : arc.Internals() != whole.Internals() ? "internals"
                                                               : nullptr;
  if (!differs) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the " << differs << " differ";
}

// ---------------------------------------------------------------------------
// One cut of a built octagon, by every line through it, with the cycle
// starting at each of its rays and the arc entered at each of its negative rays.

// The octagon (1, +-1, +-2), (1, +-2, +-1) in polygon order; facet i is the
// edge from ray i to ray i + 1.
const std::vector<BigVect<3>> kOctagon = {Vec<3>({1, 2, 1}),   Vec<3>({1, 1, 2}),   Vec<3>({1, -1, 2}),
                                          Vec<3>({1, -2, 1}),  Vec<3>({1, -2, -1}), Vec<3>({1, -1, -2}),
                                          Vec<3>({1, 1, -2}),  Vec<3>({1, 2, -1})};

template <EdgeFacetUpdate U>
void BuildOctagon(EngineProbe<3, U>& e, int32_t rotation) {
  const std::size_t n = kOctagon.size();
  std::vector<BigVect<3>> facetVects;
  std::vector<VectInt> facetLists;
  for (std::size_t i = 0; i < n; ++i) {
    const BigVect<3>&a = kOctagon[i], &b = kOctagon[(i + 1) % n];
    // a x b, positive inside (on (1, 0, 0))
    BigVect<3> f = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    if (sgn(f[0]) < 0)
      for (auto& x : f) x = -x;
    facetVects.push_back(f);
    facetLists.push_back({static_cast<int32_t>(i), static_cast<int32_t>((i + 1) % n)});
  }
  e.Build(kOctagon, facetVects, facetLists);
  std::rotate(e.cycle.begin(), e.cycle.begin() + rotation, e.cycle.end());
}

template <EdgeFacetUpdate U>
void CutOctagonEveryWay() {
  BeepCounter beeps;
  for (long d = -4; d <= 4; ++d)
    for (long a = -2; a <= 2; ++a)
      for (long b = -2; b <= 2; ++b) {
        const BigVect<3> c = Vec<3>({d, a, b});
        for (int32_t rotation = 0; rotation < static_cast<int32_t>(kOctagon.size()); ++rotation) {
          EngineProbe<3, U> whole;
          BuildOctagon(whole, rotation);
          whole.Evaluate(c);
          const auto& sign = whole.raySign;
          if (std::none_of(sign.begin(), sign.begin() + 8, [](int s) { return s > 0; }) ||
              std::none_of(sign.begin(), sign.begin() + 8, [](int s) { return s < 0; }))
            continue;  // not a cut
          whole.CutPolygon(c);
          for (int32_t negative = 0; negative < 8; ++negative) {
            EngineProbe<3, U> arc;
            BuildOctagon(arc, rotation);
            arc.Evaluate(c);
            if (arc.raySign[negative] >= 0) continue;
            SCOPED_TRACE("cut " + ToText<3>(c) + ", cycle from ray " + std::to_string(rotation) +
                         ", arc entered at ray " + std::to_string(negative));
            arc.CutPolygon(c, negative);
            EXPECT_TRUE(SameCut(arc, whole));
            arc.ExpectConsistent();
          }
        }
      }
  EXPECT_EQ(beeps.count(), 0);
}

TEST(PolygonCut, OctagonCutEveryWayAppendingEdgeRays) { CutOctagonEveryWay<EdgeFacetUpdate::AppendNewRay>(); }
TEST(PolygonCut, OctagonCutEveryWayReplacingCutRays) { CutOctagonEveryWay<EdgeFacetUpdate::ReplaceCutRay>(); }

// ---------------------------------------------------------------------------
// Whole streams of constraints, the search finding the arc from three rays on.

using Vects = std::vector<BigVect<3>>;

// Tangent 1-forms of the parabola x2 = x1^2 (x0 = 1) at t = from .. from + count - 1.
Vects Parabola(long from, int count) {
  Vects out;
  for (long t = from; t < from + count; ++t) out.push_back(Vec<3>({t * t, -2 * t, 1}));
  return out;
}

// Tangent 1-forms of the unit circle at its rational points
// ((q^2 - p^2) / (q^2 + p^2), 2pq / (q^2 + p^2)), q fixed, by angle.
Vects Circle(int count) {
  Vects out;
  const long q = count;
  for (long p = -count + 1; p < count; p += 2)
    out.push_back(Vec<3>({q * q + p * p, -(q * q - p * p), -2 * p * q}));
  return out;
}

// 1-forms (d, a, b) of small coefficients with d > 0: lines of a small grid,
// many through the same vertices, repeated, and as multiples.
Vects Grid(std::mt19937_64& rng, int count) {
  std::uniform_int_distribution<long> small(-3, 3), scale(1, 4);
  Vects out;
  for (int i = 0; i < count; ++i) {
    const long k = scale(rng);
    out.push_back(Vec<3>({k * 4, k * small(rng), k * small(rng)}));
  }
  return out;
}

Vects Shuffled(std::mt19937_64& rng, Vects vs) {
  std::shuffle(vs.begin(), vs.end(), rng);
  return vs;
}

// The last coefficient 0: the cone contains the line of (0, 0, 1).
Vects WithoutLast(Vects vs) {
  for (auto& v : vs) v[2] = 0;
  return vs;
}

Vects Reversed(Vects vs) {
  std::reverse(vs.begin(), vs.end());
  return vs;
}

// Zero vectors, repeats and redundant forms (a facet's form plus a constant
// positive form) mixed in; with opposites, forms whose negation is in too,
// which flatten the cone.
Vects Degenerate(std::mt19937_64& rng, const Vects& vs, bool opposites) {
  std::uniform_int_distribution<int> pick(0, 9);
  Vects out;
  for (const auto& v : vs) {
    out.push_back(v);
    const int kind = pick(rng);
    if (kind == 0) out.push_back(BigVect<3>{});
    if (kind == 1) out.push_back(out[rng() % out.size()]);
    if (kind == 2) out.push_back(Vec<3>({v[0].get_si() + 1, v[1].get_si(), v[2].get_si()}));
    if (kind == 3 && opposites) out.push_back(Vec<3>({-v[0].get_si(), -v[1].get_si(), -v[2].get_si()}));
  }
  return out;
}

template <EdgeFacetUpdate U>
void CompareStream(const std::string& what, const Vects& constraints, bool searches) {
  SCOPED_TRACE(what);
  BeepCounter beeps;
  EngineProbe<3, U> arc, whole;
  whole.referencePolygonCut = true;
  for (auto* e : {&arc, &whole}) {
    e->searchMinRays = 3;
    e->InitEngine();
  }
  for (std::size_t i = 0; i < constraints.size(); ++i) {
    arc.AddConstraint(constraints[i]);
    whole.AddConstraint(constraints[i]);
    ASSERT_TRUE(SameCut(arc, whole)) << "after constraint " << i;
  }
  if (searches) EXPECT_TRUE(arc.searchReady) << "the search never ran";
  arc.ExpectConsistent();
  EXPECT_EQ(beeps.count(), 0);
}

template <EdgeFacetUpdate U>
void CompareStreams() {
  std::mt19937_64 rng(20);
  const Vects parabola = Parabola(-40, 80), circle = Circle(90);
  const struct {
    const char* what;
    Vects constraints;
    bool searches;  // the cone gets pointed and full-dimensional early on
  } cases[] = {
      {"parabola, sorted", parabola, true},
      {"parabola, reversed", Reversed(parabola), true},
      {"parabola, shuffled", Shuffled(rng, parabola), true},
      {"parabola from t = 0, sorted", Parabola(0, 80), true},
      {"circle, sorted", circle, true},
      {"circle, reversed", Reversed(circle), true},
      {"circle, shuffled", Shuffled(rng, circle), true},
      {"grid lines", Grid(rng, 300), true},
      {"grid lines with zeros, repeats and redundant forms", Degenerate(rng, Grid(rng, 300), false), true},
      {"parabola with zeros, repeats and redundant forms", Degenerate(rng, Shuffled(rng, parabola), false), true},
      {"parabola with opposites (lower-dimensional)", Degenerate(rng, Shuffled(rng, parabola), true), false},
      {"grid lines with opposites (lower-dimensional)", Degenerate(rng, Grid(rng, 300), true), false},
      {"grid lines along a line (not pointed)", WithoutLast(Grid(rng, 300)), false},
  };
  for (const auto& c : cases) CompareStream<U>(c.what, c.constraints, c.searches);
}

TEST(PolygonCut, StreamsAppendingEdgeRays) { CompareStreams<EdgeFacetUpdate::AppendNewRay>(); }
TEST(PolygonCut, StreamsReplacingCutRays) { CompareStreams<EdgeFacetUpdate::ReplaceCutRay>(); }

}  // namespace
