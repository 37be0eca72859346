// The cone objects: errors, the meter and Stop, skipping repeats, the
// post-processing (bases, incidence sets, cut form) and the sorting.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>

#include "ExactBuilders.h"
#include "FakeHost.h"
#include "PolyhedralCone.h"

namespace {

using V3 = BigVect<3>;
using V4 = BigVect<4>;

std::vector<V3> Orthant3() { return {Vec<3>({1, 0, 0}), Vec<3>({0, 1, 0}), Vec<3>({0, 0, 1})}; }

template <std::size_t N>
std::vector<BigVect<N>> Vects(const ElementArray<N>& list) {
  std::vector<BigVect<N>> out;
  for (int32_t i = 0; i <= list.high; ++i) out.push_back(list[i].vect);
  return out;
}

TEST(ConeCompute, ErrorsLeaveThePreviousResult) {
  TPolyhedralCone02 cone;
  std::string error;
  cone.Compute(error, 2, Orthant3(), true);
  ASSERT_EQ(error, "");
  const auto rays = Vects(cone.rays);

  cone.Compute(error, -1, Orthant3(), true);
  EXPECT_EQ(error, "At least one constraint must be passed");
  EXPECT_EQ(Vects(cone.rays), rays);

  cone.Compute(error, 3, Orthant3(), true);
  EXPECT_EQ(error, "Less constraints than expected");
  EXPECT_EQ(Vects(cone.rays), rays);
}

TEST(ConeCompute, UsesOnlyConstraintsUpToHigh) {
  std::vector<V3> cs = Orthant3();
  cs.push_back(Vec<3>({-1, 0, 0}));  // would collapse the orthant
  TPolyhedralCone02 cone;
  std::string error;
  cone.Compute(error, 2, cs, true);
  EXPECT_EQ(error, "");
  EXPECT_EQ(cone.rays.high, 2);
}

TEST(ConeCompute, MeterAndEventPoints) {
  FakeHost host;
  TPolyhedralCone02 cone3(&host);
  std::vector<V3> cs3(100, Vec<3>({1, 0, 0}));
  std::string error;
  cone3.Compute(error, 99, cs3, true);
  EXPECT_EQ(error, "");
  EXPECT_EQ(host.meter, (std::vector<double>{0.0, 0.0, 0.2, 0.4, 0.6, 0.8}));
  EXPECT_EQ(host.events, 1);

  FakeHost host4;
  TPolyhedralCone03 cone4(&host4);
  std::vector<V4> cs4(3000, Vec<4>({1, 0, 0, 0}));
  cone4.Compute(error, 2999, cs4, true);
  EXPECT_EQ(error, "");
  EXPECT_EQ(host4.meter, (std::vector<double>{0.0, 0.0, 1024.0 / 3000, 2048.0 / 3000}));
  EXPECT_EQ(host4.events, 3);
}

TEST(ConeCompute, StopEndsAtTheNextEventPoint) {
  std::vector<V3> cs;
  for (int i = 0; i < 600; ++i) cs.push_back(Vec<3>({1, i % 7 - 3, i % 5 - 2}));
  FakeHost host;
  host.stopAtEvent = 1;  // pressed while the events of i = 256 are handled
  TPolyhedralCone02 cone(&host);
  std::string error;
  cone.Compute(error, 599, cs, true);
  EXPECT_EQ(error, "Terminated by user");
  EXPECT_EQ(host.events, 2);
  EXPECT_GE(cone.facets.high, 0);  // the constraints before that point were added

  FakeHost pressed;
  pressed.stop = true;
  TPolyhedralCone02 other(&pressed);
  other.Compute(error, 599, cs, true);
  EXPECT_EQ(error, "Terminated by user");
  EXPECT_EQ(other.facets.high, -1);  // not one constraint added
  EXPECT_EQ(other.rays.high, -1);
}

// The steps after the loop answer events too, and a Stop pressed there ends
// the computation as one pressed in the loop; nothing else changes.
TEST(ConeCompute, StopBetweenTheStepsAfterTheLoop) {
  const std::vector<V4> cube = {Vec<4>({1, 1, 0, 0}), Vec<4>({1, -1, 0, 0}), Vec<4>({1, 0, 1, 0}),
                                Vec<4>({1, 0, -1, 0}), Vec<4>({1, 0, 0, 1}), Vec<4>({1, 0, 0, -1})};
  // dimension, sort after, event points between the steps
  const struct {
    int n;
    bool sortAfter;
    int steps;
  } cases[] = {{3, false, 1}, {3, true, 2}, {4, false, 2}, {4, true, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + (c.sortAfter ? ", sort after" : ""));
    // stop: -1 for none, else the step point during which Stop is pressed
    auto run = [&](int stop, auto& cone, const auto& cs) {
      FakeHost host;
      host.sortAfter = c.sortAfter;
      host.stopAtStep = stop;
      cone.SetHost(&host);
      std::string error;
      cone.Compute(error, static_cast<int32_t>(cs.size()) - 1, cs, true);
      EXPECT_EQ(host.events, 1);  // the loop's own point, at its first constraint
      EXPECT_EQ(host.stepEvents, stop < 0 ? c.steps : stop + 1);
      cone.SetHost(nullptr);
      return error;
    };
    for (int stop = -1; stop < c.steps; ++stop) {
      SCOPED_TRACE(stop);
      const std::string expected = stop < 0 ? "" : "Terminated by user";
      if (c.n == 3) {
        TPolyhedralCone02 cone;
        EXPECT_EQ(run(stop, cone, Orthant3()), expected);
        if (stop < 0) EXPECT_EQ(cone.rays.high, 2);
      } else {
        TPolyhedralCone03 cone;
        EXPECT_EQ(run(stop, cone, cube), expected);
        if (stop < 0) EXPECT_EQ(cone.rays.high, 7);
      }
    }
  }
}

// The passes over every element after the loop (compaction, incidence sets,
// sorting) answer every so many elements too, and a Stop at any of these
// points ends the computation there.
TEST(ConeCompute, TheLongStepsAfterTheLoopAnswerWithinThemselves) {
  // Counts the answers of the passes themselves, without a host.
  struct CountingCone : TPolyhedralCone03 {
    int answers = 0;
    void AnswerWithinStep() override { ++answers; }
  };
  const std::vector<V4> forms = TangentForms(600);
  CountingCone counting;
  std::string error;
  counting.Compute(error, static_cast<int32_t>(forms.size()) - 1, forms, true);
  ASSERT_EQ(error, "");
  EXPECT_EQ(counting.facets.high, 599);
  const std::pair<const char*, std::function<void()>> passes[] = {
      {"compaction", [&] { counting.Compact(); }},
      {"incidence sets", [&] { counting.BuildIncidenceSets(); }},
      {"sorting", [&] { counting.SortResults(); }}};
  for (const auto& [what, pass] : passes) {
    SCOPED_TRACE(what);
    counting.answers = 0;
    pass();
    EXPECT_GT(counting.answers, 0);
  }

  for (const bool sortAfter : {false, true}) {
    SCOPED_TRACE(sortAfter ? "sort after" : "no sort");
    // stop: -1 for none, else the step point during which Stop is pressed
    auto run = [&](int stop, FakeHost& host, TPolyhedralCone03& cone) {
      host.sortAfter = sortAfter;
      host.stopAtStep = stop;
      cone.SetHost(&host);
      std::string text;
      cone.Compute(text, static_cast<int32_t>(forms.size()) - 1, forms, true);
      cone.SetHost(nullptr);
      return text;
    };
    FakeHost whole;
    TPolyhedralCone03 reference;
    ASSERT_EQ(run(-1, whole, reference), "");
    // more points than the ones between the steps: the steps answer inside
    const int points = whole.stepEvents;
    EXPECT_GT(points, sortAfter ? 3 : 2);
    for (int stop = 0; stop < points; ++stop) {
      SCOPED_TRACE(stop);
      FakeHost host;
      TPolyhedralCone03 cone;
      EXPECT_EQ(run(stop, host, cone), "Terminated by user");
      EXPECT_EQ(host.stepEvents, stop + 1);
    }
  }
}

TEST(ConeCompute, RepeatsAndSortBefore) {
  // c, d, c: without sorting the second c is offered (and found redundant)
  const std::vector<V3> cs = {Vec<3>({1, 0, 0}), Vec<3>({0, 1, 0}), Vec<3>({1, 0, 0})};
  FakeHost host;
  TPolyhedralCone02 cone(&host);
  std::string error;
  cone.Compute(error, 2, cs, true);
  EXPECT_EQ(cone.order, (VectInt{0, 1, 2}));
  EXPECT_EQ(cone.facets.high, 1);
  host.sortBefore = true;
  cone.Compute(error, 2, cs, true);
  EXPECT_EQ(cone.facets.high, 1);
  // the two equal vectors become neighbours; the partition puts 2 before 0
  EXPECT_EQ(cone.order, (VectInt{1, 2, 0}));

  // equal keys land where the quicksort's exchanges put them
  const std::vector<V3> same(3, Vec<3>({0, 1, 0}));
  cone.Compute(error, 2, same, true);
  EXPECT_EQ(cone.order, (VectInt{2, 1, 0}));
}

TEST(ConeCompute, BasesRunOnlyWhenNotPointedAndFull) {
  TPolyhedralCone02 cone;
  std::string error;
  cone.Compute(error, 2, Orthant3(), true);
  EXPECT_EQ(cone.rankHigh, 2);
  EXPECT_EQ(cone.skeletonHigh, 2);
  EXPECT_EQ(cone.rowSkeleton, (std::array<bool, 3>{false, false, false}));

  cone.Compute(error, 1, Orthant3(), true);
  EXPECT_EQ(cone.rankHigh, 1);
  EXPECT_EQ(cone.skeletonHigh, 1);
  EXPECT_EQ(cone.rowSkeleton, (std::array<bool, 3>{true, true, false}));
}

TEST(Bases, HalfSpaceAndHalfPlane) {
  TPolyhedralCone02 cone;
  std::string error;
  // x0 >= 0: one skeleton row, two rows spanning the linearity subspace
  cone.Compute(error, 0, {Vec<3>({1, 0, 0})}, true);
  EXPECT_EQ(cone.rankHigh, 0);
  EXPECT_EQ(cone.rowUsed, (std::array<bool, 3>{true, false, false}));
  EXPECT_EQ(cone.rowSkeleton, (std::array<bool, 3>{true, false, false}));
  EXPECT_EQ(cone.linearityBasis, Mat<3>({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));

  // x0 = 0, x1 >= 0: (1, 0, 0) is an implicit equation
  cone.Compute(error, 2, {Vec<3>({1, 0, 0}), Vec<3>({-1, 0, 0}), Vec<3>({0, 1, 0})}, true);
  EXPECT_EQ(error, "");
  EXPECT_EQ(cone.rankHigh, 1);
  EXPECT_EQ(cone.skeletonHigh, 0);
  EXPECT_EQ(cone.rowUsed, (std::array<bool, 3>{true, true, false}));
  EXPECT_EQ(cone.rowSkeleton, (std::array<bool, 3>{false, true, false}));
  EXPECT_EQ(cone.constraintBasis[0], Vec<3>({1, 0, 0}));
  EXPECT_EQ(cone.linearityBasis[1], Vec<3>({0, 1, 0}));
  EXPECT_EQ(cone.linearityBasis[2], Vec<3>({0, 0, 1}));
  EXPECT_EQ(cone.rays.high, 0);
  EXPECT_EQ(cone.rays[0].vect, Vec<3>({0, 1, 0}));
}

TEST(Bases, SkeletonRowsVanishOnTheOtherSkeletonRays) {
  // A wedge in R^4 with a line of linearity: rows read back as the Parts say.
  TPolyhedralCone03 cone;
  std::string error;
  cone.Compute(error, 2, {Vec<4>({1, 1, 0, 0}), Vec<4>({1, -1, 0, 0}), Vec<4>({0, 0, 2, 0})}, true);
  ASSERT_EQ(error, "");
  EXPECT_EQ(cone.rankHigh, 2);
  EXPECT_EQ(cone.skeletonHigh, 2);
  int skeleton = 0;
  mpz_class v;
  for (std::size_t i = 0; i < 4; ++i) {
    if (!cone.rowSkeleton[i]) continue;
    ++skeleton;
    for (std::size_t j = 0; j < 4; ++j) {
      if (!cone.rowSkeleton[j]) continue;
      DotProductBI03(cone.constraintBasis[i], cone.linearityBasis[j], v);
      if (i == j)
        EXPECT_NE(v, 0);
      else
        EXPECT_EQ(v, 0);
    }
  }
  EXPECT_EQ(skeleton, 3);
  EXPECT_FALSE(cone.rowUsed[3]);
  EXPECT_EQ(cone.linearityBasis[3], Vec<4>({0, 0, 0, 1}));
}

TEST(CutForm, ChosenForPointedFullCones) {
  TPolyhedralCone03 cone;
  std::string error;
  const std::vector<V4> cube = {Vec<4>({1, 1, 0, 0}), Vec<4>({1, -1, 0, 0}), Vec<4>({1, 0, 1, 0}),
                                Vec<4>({1, 0, -1, 0}), Vec<4>({1, 0, 0, 1}), Vec<4>({1, 0, 0, -1})};
  cone.Compute(error, 5, cube, true);
  EXPECT_EQ(cone.rays.high, 7);
  EXPECT_EQ(cone.cutForm, Vec<4>({1, 0, 0, 0}));

  const std::vector<V4> orthant = {Vec<4>({1, 0, 0, 0}), Vec<4>({0, 1, 0, 0}), Vec<4>({0, 0, 1, 0}),
                                   Vec<4>({0, 0, 0, 1})};
  cone.Compute(error, 3, orthant, true);
  EXPECT_EQ(cone.cutForm, Vec<4>({1, 1, 1, 1}));
  cone.Compute(error, 3, orthant, false);
  EXPECT_EQ(cone.cutForm, Vec<4>({1, 1, 1, 1}));
  EXPECT_EQ(cone.rowSkeleton, (std::array<bool, 4>{true, true, true, true}));
}

TEST(Sorting, LexLess) {
  EXPECT_TRUE(LexLess<3>(Vec<3>({-1, 5, 0}), Vec<3>({0, -7, 2})));
  EXPECT_TRUE(LexLess<3>(Vec<3>({0, -7, 2}), Vec<3>({0, -7, 3})));
  EXPECT_FALSE(LexLess<3>(Vec<3>({0, -7, 3}), Vec<3>({0, -7, 3})));
  EXPECT_FALSE(LexLess<3>(Vec<3>({0, -7, 3}), Vec<3>({-1, 5, 0})));
}

TEST(Sorting, SortAfterRenumbersEveryIncidence) {
  // The cube of side 2 around (1, 0, 0, 0), given out of order.
  const std::vector<V4> cube = {Vec<4>({1, 0, 0, -1}), Vec<4>({1, 1, 0, 0}), Vec<4>({1, 0, -1, 0}),
                                Vec<4>({1, -1, 0, 0}), Vec<4>({1, 0, 1, 0}), Vec<4>({1, 0, 0, 1})};
  TPolyhedralCone03 plain, sorted;
  FakeHost host;
  host.sortAfter = true;
  sorted.SetHost(&host);
  std::string error;
  plain.Compute(error, 5, cube, true);
  sorted.Compute(error, 5, cube, true);
  ASSERT_EQ(error, "");
  for (int32_t i = 0; i < sorted.facets.high; ++i)
    EXPECT_TRUE(LexLess<4>(sorted.facets[i].vect, sorted.facets[i + 1].vect));
  for (int32_t i = 0; i < sorted.rays.high; ++i) EXPECT_TRUE(LexLess<4>(sorted.rays[i].vect, sorted.rays[i + 1].vect));
  // the same incidences under the new numbers, in the same (cyclic) order
  for (int32_t f = 0; f <= plain.facets.high; ++f) {
    int32_t g = 0;
    while (sorted.facets[g].vect != plain.facets[f].vect) ++g;
    std::vector<V4> before, after;
    for (int32_t r : plain.facets[f].incList) before.push_back(plain.rays[r].vect);
    for (int32_t r : sorted.facets[g].incList) after.push_back(sorted.rays[r].vect);
    EXPECT_EQ(before, after);
    for (int32_t r = 0; r <= sorted.rays.high; ++r)
      EXPECT_EQ(InBigSet(r, sorted.facets[g].incSet),
                std::count(sorted.facets[g].incList.begin(), sorted.facets[g].incList.end(), r) == 1);
  }
  std::string why;
  EXPECT_TRUE(sorted.CheckInvariants(&why)) << why;

  // an empty list and a single element are left alone
  TPolyhedralCone02 one(&host);
  one.Compute(error, 0, {Vec<3>({0, 1, 0})}, true);
  EXPECT_EQ(one.facets.high, 0);
  EXPECT_EQ(one.rays.high, 0);
}

// Every element's set holds just the numbers of its list, however far apart
// they lie; as computed and after sorting, for
// the 1-forms and the rays of the moment curve (300 and 596 elements over
// three blocks), then for a small result of the same object.
TEST(IncidenceSets, HoldJustTheListsOfEveryElementInR4) {
  auto expectSetsAreLists = [](const Element03Array& list, const char* what) {
    for (int32_t i = 0; i <= list.high; ++i) {
      const Element03& e = list[i];
      EXPECT_TRUE(e.incSet.OK()) << what << " " << i;
      const std::set<int32_t> numbers(e.incList.begin(), e.incList.end());
      EXPECT_EQ(BigSetCount(e.incSet), static_cast<int32_t>(numbers.size())) << what << " " << i;
      for (int32_t x : numbers) EXPECT_TRUE(InBigSet(x, e.incSet)) << what << " " << i << ": " << x;
    }
  };
  std::vector<V4> curve;
  for (long t = 1; t <= 300; ++t) curve.push_back(Vec<4>({1, t, t * t, t * t * t}));
  for (bool sortAfter : {false, true})
    for (bool hyperplanes : {false, true}) {
      SCOPED_TRACE(std::string(hyperplanes ? "1-forms" : "rays") + (sortAfter ? ", sorted after" : ""));
      FakeHost host;
      host.sortAfter = sortAfter;
      TPolyhedralCone03 cone(&host);
      std::string error;
      cone.Compute(error, static_cast<int32_t>(curve.size()) - 1, curve, hyperplanes);
      ASSERT_EQ(error, "");
      ASSERT_EQ(cone.facets.high, 299);
      ASSERT_EQ(cone.rays.high, 595);
      expectSetsAreLists(cone.facets, "facet");
      expectSetsAreLists(cone.rays, "ray");

      cone.Compute(error, 1, {Vec<4>({1, 0, 0, 0}), Vec<4>({0, 1, 0, 0})}, true);
      ASSERT_EQ(error, "");
      expectSetsAreLists(cone.facets, "facet");
      expectSetsAreLists(cone.rays, "ray");
    }
}

// The first and the last of the moment curve's rays (1, t, t^2, t^3) lie on
// nearly every facet of the cone they span, so the walk rebuilds lists of
// thousands of entries among lists of three or four; a small list must not
// keep the room of a large one.
TEST(ListCapacity, StaysNearTheSizeOnTheMomentCurve) {
  std::vector<V4> rays;
  for (long t = 1; t <= 3000; ++t) rays.push_back(Vec<4>({1, t, t * t, t * t * t}));
  TPolyhedralCone03 cone;
  std::string error;
  cone.Compute(error, 2999, rays, false);
  ASSERT_EQ(error, "");
  ASSERT_EQ(cone.facets.high, 2999);
  ASSERT_EQ(cone.rays.high, 2 * 3000 - 5);
  std::size_t largest = 0;
  for (int32_t f = 0; f <= cone.facets.high; ++f) {
    const VectInt& list = cone.facets[f].incList;
    largest = std::max(largest, list.size());
    EXPECT_LE(list.capacity(), 2 * list.size() + 8) << "facet " << f << " lists " << list.size() << " rays";
  }
  EXPECT_GT(largest, 2900u);
}

}  // namespace
