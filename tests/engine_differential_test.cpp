// The engine against its reference: the same constraints go to an engine that
// evaluates every constraint on every ray in GMP, as the engine first did
// (referenceEvaluation), and to one that searches for the negative rays and
// evaluates in machine integers. After every constraint, after the last
// compaction, after the post-processing and after the sorting, the two must
// hold the same state, element for element and in the same order.
//
// Between constraints the two engines may differ only in what raySign holds
// for a live ray (the search leaves 1 where it did not evaluate, and the
// reference the sign of the last constraint), so of raySign only the side of
// 0 (removed or live) is compared; rayValue means nothing between constraints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <sstream>
#include <string>

#include "BeepCounter.h"
#include "EngineProbe.h"
#include "ExactBuilders.h"
#include "FakeHost.h"
#include "PolyhedralCone.h"

namespace {

template <std::size_t N>
using Vects = std::vector<BigVect<N>>;

// ---------------------------------------------------------------------------
// Comparing two engines

template <std::size_t N>
bool SameElements(const ElementArray<N>& a, const ElementArray<N>& b, const VectInt& statusA,
                  const VectInt& statusB, bool raySide, const char* kind, std::ostringstream& why) {
  if (a.high != b.high) {
    why << kind << ".high " << a.high << " against " << b.high;
    return false;
  }
  for (int32_t i = 0; i <= a.high; ++i) {
    const Element<N>&x = a[i], &y = b[i];
    const bool sameStatus =
        raySide ? (statusA[i] >= 0) == (statusB[i] >= 0) : statusA[i] == statusB[i];
    if (x.vect != y.vect || x.incList != y.incList || x.isExtreme != y.isExtreme || x.incSet != y.incSet ||
        !sameStatus) {
      why << kind << " " << i << " differs: vect " << ToText<N>(x.vect) << " / " << ToText<N>(y.vect)
          << ", status " << statusA[i] << " / " << statusB[i] << ", lists of " << x.incList.size() << " / "
          << y.incList.size();
      return false;
    }
  }
  return true;
}

// The state every caller reads: lists, incidences, bases, dimensions, cycle.
template <class Engine>
::testing::AssertionResult SameState(const Engine& a, const Engine& b) {
  constexpr std::size_t N = std::tuple_size_v<typename Engine::Vect>;
  std::ostringstream why;
  if (a.rankHigh != b.rankHigh || a.skeletonHigh != b.skeletonHigh)
    why << "rankHigh/skeletonHigh " << a.rankHigh << "/" << a.skeletonHigh << " against " << b.rankHigh << "/"
        << b.skeletonHigh;
  else if (a.rowUsed != b.rowUsed || a.rowSkeleton != b.rowSkeleton)
    why << "row flags differ";
  else if (a.linearityBasis != b.linearityBasis || a.constraintBasis != b.constraintBasis)
    why << "bases differ";
  else if (a.cutForm != b.cutForm)
    why << "cut forms differ";
  else if (a.cycle != b.cycle)
    why << "cycles differ";
  else if (SameElements<N>(a.facets, b.facets, a.facetStatus, b.facetStatus, false, "facet", why) &&
           SameElements<N>(a.rays, b.rays, a.raySign, b.raySign, true, "ray", why))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << why.str();
}

// ---------------------------------------------------------------------------
// Inputs: random and degenerate, from fixed seeds

// Integer points near the sphere (R^4: points of R^3) or circle (R^3) of the
// given radius, as the 1-forms (scale, p) of the polar of their hull. Small
// radii give lattice points: many repeats, many on one plane or line.
template <std::size_t N>
Vects<N> RoundPoints(std::mt19937_64& rng, int count, double radius, long scale) {
  std::normal_distribution<double> gauss;
  Vects<N> out;
  for (int i = 0; i < count; ++i) {
    std::array<double, N - 1> u;
    double norm = 0;
    for (double& x : u) {
      x = gauss(rng);
      norm += x * x;
    }
    BigVect<N> v;
    v[0] = scale;
    for (std::size_t k = 1; k < N; ++k) v[k] = std::lround(radius * u[k - 1] / std::sqrt(norm));
    out.push_back(v);
  }
  return out;
}

// The same points with about sixty digits: each vector times its own random
// 60-digit factor, plus a small term, so that no two are multiples.
template <std::size_t N>
Vects<N> SixtyDigits(std::mt19937_64& rng, Vects<N> vs) {
  std::uniform_int_distribution<int> digit(0, 9), small(-3, 3);
  for (auto& v : vs) {
    std::string s = "1";
    for (int i = 0; i < 59; ++i) s += char('0' + digit(rng));
    const mpz_class factor(s);
    for (std::size_t k = 0; k < N; ++k) v[k] = v[k] * factor + small(rng);
    v[0] = abs(v[0]) + 1;  // keeps (1, 0, ..) inside the cone, as with the plain points
  }
  return vs;
}

// (1, t, t^2[, t^3]) for t in [from, from + count), in order or shuffled.
template <std::size_t N>
Vects<N> MomentCurve(std::mt19937_64& rng, long from, int count, bool shuffled) {
  Vects<N> out;
  for (long t = from; t < from + count; ++t) {
    BigVect<N> v;
    mpz_class power = 1;
    for (std::size_t k = 0; k < N; ++k, power *= t) v[k] = power;
    out.push_back(v);
  }
  if (shuffled) std::shuffle(out.begin(), out.end(), rng);
  return out;
}

// Mixes in what users type besides: zero vectors, repeats (right after the
// vector and later), positive multiples, and opposite pairs, which make the
// cone lower-dimensional (and collapse it while it is being built).
template <std::size_t N>
Vects<N> WithRepeatsAndZeros(std::mt19937_64& rng, const Vects<N>& vs, bool opposites) {
  std::uniform_int_distribution<int> pick(0, 19);
  Vects<N> out;
  for (const auto& v : vs) {
    out.push_back(v);
    const int kind = pick(rng);
    if (kind == 0) out.push_back(BigVect<N>{});
    if (kind == 1) out.push_back(v);
    if (kind == 2) out.push_back(out[rng() % out.size()]);
    if (kind == 3) {
      BigVect<N> m = v;
      for (auto& x : m) x *= 5;
      out.push_back(m);
    }
    if (kind == 4 && opposites) {
      BigVect<N> m = v;
      for (auto& x : m) x = -x;
      out.push_back(m);
    }
  }
  return out;
}

// The last coordinate left out: it spans a linearity direction of the cone.
template <std::size_t N>
Vects<N> WithoutLastCoordinate(Vects<N> vs) {
  for (auto& v : vs) v[N - 1] = 0;
  return vs;
}

template <std::size_t N>
Vects<N> Sorted(Vects<N> vs) {
  std::sort(vs.begin(), vs.end(), [](const BigVect<N>& a, const BigVect<N>& b) { return LexLess<N>(a, b); });
  return vs;
}

// Small random coefficients: anything at all, mostly not pointed.
template <std::size_t N>
Vects<N> AnyVectors(std::mt19937_64& rng, int count) {
  std::uniform_int_distribution<int> coef(-2, 2);
  Vects<N> out(count);
  for (auto& v : out)
    for (auto& x : v) x = coef(rng);
  return out;
}

// Points of two parallel circles (R^4) as (scale, x, y, +-height): a prism
// whose two bases hold half the points each; exact lattice points of the
// circle when lattice, else rounded points at random angles (then some are
// not extreme). In R^3 a single circle. In the order of their angles.
template <std::size_t N>
Vects<N> Circles(std::mt19937_64& rng, int count, bool lattice) {
  std::vector<std::array<long, 2>> points;
  if (lattice) {
    const long r = 65;  // 65^2 is a sum of two squares in many ways
    for (long x = -r; x <= r; ++x)
      for (long y = -r; y <= r; ++y)
        if (x * x + y * y == r * r) points.push_back({x, y});
  } else {
    std::uniform_real_distribution<double> angle(0, 2 * std::numbers::pi);
    for (int i = 0; i < count; ++i) {
      const double a = angle(rng);
      points.push_back({std::lround(1000 * std::cos(a)), std::lround(1000 * std::sin(a))});
    }
  }
  std::sort(points.begin(), points.end(), [](const auto& p, const auto& q) {
    return std::atan2(p[1], p[0]) < std::atan2(q[1], q[0]);
  });
  Vects<N> out;
  for (std::size_t i = 0; i < points.size(); ++i)
    for (long height : N == 4 ? std::vector<long>{300, -300} : std::vector<long>{0}) {
      if (!lattice && N == 4 && (i % 2 == 0) != (height > 0)) continue;  // random points: each on one circle
      BigVect<N> v;
      v[0] = lattice ? 65 : 1000;
      v[1] = points[i][0];
      v[2] = points[i][1];
      if constexpr (N == 4) v[3] = height;
      out.push_back(v);
    }
  return out;
}

// R^3: the tangent 1-forms (t^2, -2t, 1) of the parabola y = x^2 for t in
// [from, from + count): every one is a facet.
inline Vects<3> ParabolaTangents(int from, int count) {
  Vects<3> out;
  for (long t = from; t < from + count; ++t) out.push_back({mpz_class(t * t), mpz_class(-2 * t), mpz_class(1)});
  return out;
}

template <std::size_t N>
Vects<N> Shuffled(std::mt19937_64& rng, Vects<N> vs) {
  std::shuffle(vs.begin(), vs.end(), rng);
  return vs;
}

template <std::size_t N>
struct Case {
  std::string what;
  Vects<N> constraints;
  bool searches;  // the cone gets pointed, full-dimensional and large enough for the search
  bool hyperplanes = true;  // post-processed as 1-forms (else as rays)
};

// Curves whose points are all (or nearly all) extreme: facets or vertices of
// thousands of rays or facets at full size, the same shapes here at a few
// hundred, in order and shuffled, post-processed as 1-forms and as rays.
template <std::size_t N>
std::vector<Case<N>> CurveCases() {
  std::mt19937_64 rng(2024);
  std::vector<std::pair<std::string, Vects<N>>> curves;
  if constexpr (N == 4) {
    curves.emplace_back("prism: rounded points of two parallel circles", Circles<4>(rng, 300, false));
    curves.emplace_back("prism: lattice points of two parallel circles", Circles<4>(rng, 0, true));
    curves.emplace_back("moment curve, small t", MomentCurve<4>(rng, -100, 200, false));
    curves.emplace_back("moment curve, large t", MomentCurve<4>(rng, 1000000, 150, false));
  } else {
    curves.emplace_back("parabola tangents", ParabolaTangents(-150, 300));
    curves.emplace_back("circle", Circles<3>(rng, 300, false));
    curves.emplace_back("lattice circle", Circles<3>(rng, 0, true));
  }
  std::vector<Case<N>> cases;
  for (const auto& [what, vs] : curves)
    for (bool hyperplanes : {true, false}) {
      const std::string as = hyperplanes ? " as 1-forms" : " as rays";
      cases.push_back({what + ", in order" + as, vs, true, hyperplanes});
      if (Sorted<N>(vs) != vs) cases.push_back({what + ", sorted" + as, Sorted<N>(vs), true, hyperplanes});
      cases.push_back({what + ", shuffled" + as, Shuffled<N>(rng, vs), true, hyperplanes});
    }
  return cases;
}

template <std::size_t N>
std::vector<Case<N>> Cases() {
  std::vector<Case<N>> cases;
  for (unsigned seed = 1; seed <= 10; ++seed) {
    std::mt19937_64 rng(seed);
    const std::string s = " (seed " + std::to_string(seed) + ")";
    const double lattice = 2.0 + seed;  // radii 3..12: points of a small lattice
    const Vects<N> plain = RoundPoints<N>(rng, 250, 1000, 1000);
    const Vects<N> coarse = RoundPoints<N>(rng, 250, lattice, static_cast<long>(lattice));
    cases.push_back({"1-forms of points near a sphere" + s, plain, true});
    cases.push_back({"1-forms of lattice points" + s, coarse, true});
    Vects<N> asRays = RoundPoints<N>(rng, 250, lattice, 1);
    cases.push_back({"rays (1, p) of lattice points" + s, asRays, false});
    cases.push_back({"60-digit 1-forms" + s, SixtyDigits<N>(rng, RoundPoints<N>(rng, 120, 1000, 1000)), true});
    cases.push_back({"moment curve in order" + s, MomentCurve<N>(rng, 1 + 7 * seed, 120, false), true});
    cases.push_back({"moment curve shuffled" + s, MomentCurve<N>(rng, -60, 120, true), true});
    cases.push_back({"repeats, zeros and multiples" + s, WithRepeatsAndZeros<N>(rng, coarse, false), true});
    cases.push_back({"opposite pairs (lower dimension)" + s, WithRepeatsAndZeros<N>(rng, plain, true), false});
    cases.push_back({"a linearity direction" + s, WithoutLastCoordinate<N>(plain), false});
    cases.push_back({"sorted lattice 1-forms" + s, Sorted<N>(coarse), true});
    cases.push_back({"sorted 60-digit 1-forms" + s, Sorted<N>(SixtyDigits<N>(rng, plain)), true});
    cases.push_back({"small random vectors" + s, AnyVectors<N>(rng, 60), false});
  }
  for (Case<N>& c : CurveCases<N>()) cases.push_back(std::move(c));
  return cases;
}

// ---------------------------------------------------------------------------
// Constraint by constraint

template <std::size_t N, EdgeFacetUpdate U>
void CompareOnEveryConstraint(const Case<N>& c, int32_t searchMinRays) {
  SCOPED_TRACE(c.what + ", search from " + std::to_string(searchMinRays) + " rays");
  BeepCounter beeps;
  EngineProbe<N, U> fast, reference;
  reference.referenceEvaluation = true;
  fast.searchMinRays = searchMinRays;
  fast.InitEngine();
  reference.InitEngine();
  for (std::size_t i = 0; i < c.constraints.size(); ++i) {
    fast.AddConstraint(c.constraints[i]);
    reference.AddConstraint(c.constraints[i]);
    ASSERT_TRUE(SameState(fast, reference)) << "after constraint " << i;
    ASSERT_TRUE(fast.Internals() == reference.Internals()) << "after constraint " << i;
  }
  if (c.searches && searchMinRays <= 4) {
    EXPECT_TRUE(fast.searchReady) << "the search never ran";
  }

  fast.Compact();
  reference.Compact();
  ASSERT_TRUE(SameState(fast, reference)) << "after the compaction";
  for (auto* e : {&fast, &reference}) {
    if constexpr (N == 4) {
      e->BuildIncidenceSets();
      if (e->rankHigh == 3 && e->skeletonHigh == 3)
        e->ChooseCutForm(c.hyperplanes);
      else
        e->ComputeBases();
    } else {
      e->ComputeBases();
    }
  }
  ASSERT_TRUE(SameState(fast, reference)) << "after the post-processing";
  fast.SortResults();
  reference.SortResults();
  ASSERT_TRUE(SameState(fast, reference)) << "after the sorting";
  EXPECT_EQ(beeps.count(), 0);
}

TEST(EngineAgainstReference, EveryConstraintInR3AppendingEdgeRays) {
  for (const auto& c : Cases<3>())
    for (int32_t from : {4, 48}) CompareOnEveryConstraint<3, EdgeFacetUpdate::AppendNewRay>(c, from);
}

TEST(EngineAgainstReference, EveryConstraintInR3ReplacingCutRays) {
  for (const auto& c : Cases<3>()) CompareOnEveryConstraint<3, EdgeFacetUpdate::ReplaceCutRay>(c, 4);
}

TEST(EngineAgainstReference, EveryConstraintInR4) {
  for (const auto& c : Cases<4>())
    for (int32_t from : {4, 48}) CompareOnEveryConstraint<4, EdgeFacetUpdate::ReplaceCutRay>(c, from);
}

// One constraint after a cube (eight rays, so the search handles it), where
// the constraint's zero set meets the cube in every degenerate way.
TEST(EngineAgainstReference, DegenerateCutsOfACube) {
  const Vects<4> cube = {Vec<4>({1, 1, 0, 0}),  Vec<4>({1, -1, 0, 0}), Vec<4>({1, 0, 1, 0}),
                         Vec<4>({1, 0, -1, 0}), Vec<4>({1, 0, 0, 1}),  Vec<4>({1, 0, 0, -1})};
  struct Case {
    const char* what;
    BigVect<4> c;
  };
  const Case cases[] = {
      {"a facet again", Vec<4>({2, 2, 0, 0})},
      {"touching a vertex", Vec<4>({3, 1, 1, 1})},
      {"touching an edge", Vec<4>({2, 1, 1, 0})},
      {"through a vertex, cutting", Vec<4>({1, 1, 1, -1})},
      {"through two opposite edges", Vec<4>({0, 1, -1, 0})},
      {"through four vertices, cutting off a corner", Vec<4>({1, 1, 1, 1})},
      {"cutting off one vertex", Vec<4>({5, 2, 2, 2})},
      {"cutting off all but one vertex", Vec<4>({-5, 2, 2, 2})},
      {"leaving one facet", Vec<4>({-1, -1, 0, 0})},
      {"leaving one edge", Vec<4>({-2, -1, -1, 0})},
      {"leaving one vertex", Vec<4>({-3, -1, -1, -1})},
      {"the zero vector", Vec<4>({0, 0, 0, 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BeepCounter beeps;
    Probe4 fast, reference;
    reference.referenceEvaluation = true;
    fast.searchMinRays = 4;
    for (Probe4* e : {&fast, &reference}) {
      e->InitEngine();
      for (const auto& form : cube) e->AddConstraint(form);
      e->AddConstraint(c.c);
    }
    EXPECT_TRUE(fast.searchReady);
    EXPECT_TRUE(SameState(fast, reference));
    EXPECT_TRUE(fast.Internals() == reference.Internals());
    // and one more constraint after it, from whatever state it left
    for (Probe4* e : {&fast, &reference}) e->AddConstraint(Vec<4>({4, -1, 2, 1}));
    EXPECT_TRUE(SameState(fast, reference));
    std::string why;
    EXPECT_TRUE(fast.CheckInvariants(&why)) << why;
    EXPECT_EQ(beeps.count(), 0);
  }
}

// ---------------------------------------------------------------------------
// Whole computations of the cone objects: sorting before and after, the
// meter, the event points and a Stop in the middle.

template <std::size_t N>
struct ConeRun {
  FakeHost host;
  PolyhedralCone<N> cone{&host};
  std::string error;
};

template <std::size_t N>
void CompareComputations(const Vects<N>& cs, bool hyperplanes, bool sortBefore, bool sortAfter, int stopAtEvent,
                         const std::string& what) {
  SCOPED_TRACE(what + (hyperplanes ? " as 1-forms" : " as rays") + (sortBefore ? ", sort before" : "") +
               (sortAfter ? ", sort after" : "") +
               (stopAtEvent >= 0 ? ", Stop at event " + std::to_string(stopAtEvent) : ""));
  BeepCounter beeps;
  ConeRun<N> fast, reference;
  reference.cone.referenceEvaluation = true;
  for (ConeRun<N>* run : {&fast, &reference}) {
    run->host.sortBefore = sortBefore;
    run->host.sortAfter = sortAfter;
    run->host.stopAtEvent = stopAtEvent;
    run->cone.Compute(run->error, static_cast<int32_t>(cs.size()) - 1, cs, hyperplanes);
  }
  EXPECT_EQ(fast.error, reference.error);
  EXPECT_EQ(fast.host.meter, reference.host.meter);
  EXPECT_EQ(fast.host.events, reference.host.events);
  EXPECT_EQ(fast.cone.order, reference.cone.order);
  EXPECT_TRUE(SameState(fast.cone, reference.cone));
  EXPECT_EQ(beeps.count(), 0);
}

TEST(EngineAgainstReference, WholeComputations) {
  std::mt19937_64 rng(99);
  const Vects<4> sphere = WithRepeatsAndZeros<4>(rng, RoundPoints<4>(rng, 2500, 12, 12), false);
  const Vects<3> circle = WithRepeatsAndZeros<3>(rng, RoundPoints<3>(rng, 700, 40, 40), false);
  for (bool sortBefore : {false, true})
    for (bool sortAfter : {false, true}) {
      const bool hyperplanes = sortBefore == sortAfter;  // the cut form differs for rays
      CompareComputations<4>(sphere, hyperplanes, sortBefore, sortAfter, -1, "R^4, lattice points of a sphere");
      CompareComputations<3>(circle, hyperplanes, sortBefore, sortAfter, -1, "R^3, lattice points of a circle");
    }
  CompareComputations<4>(sphere, true, false, false, 2, "R^4, lattice points of a sphere");
  CompareComputations<3>(circle, true, true, false, 2, "R^3, lattice points of a circle");
}

}  // namespace
