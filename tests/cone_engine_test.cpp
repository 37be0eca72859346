// The double-description engine driven constraint by constraint, on small
// cones whose every list and incidence is known.
#include <gtest/gtest.h>

#include "BeepCounter.h"
#include "ConeEngineInternal.h"
#include "EngineProbe.h"

namespace {

using V3 = BigVect<3>;
using V4 = BigVect<4>;

// ---------------------------------------------------------------------------
// State and element lists

TEST(EngineState, InitGivesTheWholeSpaceAndKeepsCapacity) {
  Probe3 e;
  e.InitEngine();
  EXPECT_EQ(e.facets.high, -1);
  EXPECT_EQ(e.rays.high, -1);
  EXPECT_EQ(e.rankHigh, -1);
  EXPECT_EQ(e.skeletonHigh, -1);
  EXPECT_EQ(e.linearityBasis, Mat<3>({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  EXPECT_EQ(e.constraintBasis, Mat<3>({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));

  for (int i = 0; i < 200; ++i) e.AppendFacet(Vec<3>({i, 1, 0}));
  const std::size_t capacity = e.facets.items.size();
  EXPECT_GE(capacity, 200u);
  e.InitEngine();
  EXPECT_EQ(e.facets.high, -1);
  EXPECT_EQ(e.facets.items.size(), capacity);
  EXPECT_EQ(e.rowUsed, (std::array<bool, 3>{false, false, false}));
}

TEST(EngineState, AppendNormalizesRaysButNotFacets) {
  Probe3 e;
  e.InitEngine();
  e.AppendRay(Vec<3>({0, 4, -6}));
  e.AppendFacet(Vec<3>({0, 4, -6}));
  EXPECT_EQ(e.rays[0].vect, Vec<3>({0, 2, -3}));
  EXPECT_EQ(e.raySign[0], 1);
  EXPECT_EQ(e.rayValue[0], 1);
  EXPECT_EQ(e.facets[0].vect, Vec<3>({0, 4, -6}));
  EXPECT_EQ(e.facetStatus[0], 0);
  EXPECT_EQ(e.facets[0].incHigh(), -1);
}

TEST(EngineState, NewRayFromPairIsOnTheHyperplane) {
  struct Case {
    V3 p, q;
    long vp, vq;
    V3 expected;
  } cases[] = {
      {Vec<3>({1, 0, 0}), Vec<3>({0, 1, 0}), 3, -2, Vec<3>({2, 3, 0})},
      {Vec<3>({2, 0, 0}), Vec<3>({0, 2, 0}), 4, -2, Vec<3>({1, 2, 0})},
  };
  for (const auto& c : cases) {
    Probe3 e;
    e.InitEngine();
    e.AppendRay(c.p);
    e.rays[0].vect = c.p;  // keep the unnormalized vector of the example
    e.RayWritten(0);       // and tell the engine, which keeps 64-bit copies of the rays
    e.AppendRay(c.q);
    e.rays[1].vect = c.q;
    e.RayWritten(1);
    e.rayValue[0] = c.vp;
    e.rayValue[1] = c.vq;
    e.NewRayFromPair({0, 1});
    EXPECT_EQ(e.rays.high, 2);
    EXPECT_EQ(e.rays[2].vect, c.expected);
    EXPECT_EQ(e.raySign[2], 0);
    EXPECT_EQ(e.rays[2].incHigh(), -1);
  }
}

// ---------------------------------------------------------------------------
// Adding one constraint: the lineality steps

TEST(Lineality, OrthantInThreeSteps) {
  Probe3 e;
  e.InitEngine();
  for (const V3& c : {Vec<3>({1, 0, 0}), Vec<3>({0, 2, 0}), Vec<3>({0, 0, 1})}) e.AddConstraint(c);
  EXPECT_EQ(e.linearityBasis, Mat<3>({{2, 0, 0}, {0, 1, 0}, {0, 0, 2}}));
  EXPECT_EQ(e.pivot, 2);
  EXPECT_EQ(e.rankHigh, 2);
  EXPECT_EQ(e.skeletonHigh, 2);
  EXPECT_EQ(e.FacetVects(), (std::vector<V3>{Vec<3>({1, 0, 0}), Vec<3>({0, 2, 0}), Vec<3>({0, 0, 1})}));
  EXPECT_EQ(e.RayVects(), (std::vector<V3>{Vec<3>({1, 0, 0}), Vec<3>({0, 1, 0}), Vec<3>({0, 0, 1})}));
  EXPECT_EQ(e.FacetLists(), (std::vector<VectInt>{{1, 2}, {0, 2}, {0, 1}}));
  EXPECT_EQ(e.RayLists(), (std::vector<VectInt>{{1, 2}, {0, 2}, {0, 1}}));
  EXPECT_EQ(e.cycle, (VectInt{0, 1, 2}));
  e.ExpectConsistent();
}

TEST(Lineality, FractionFreeRows) {
  Probe3 e;
  e.InitEngine();
  e.AddConstraint(Vec<3>({2, 1, 0}));
  EXPECT_EQ(e.RayVects(), (std::vector<V3>{Vec<3>({1, 0, 0})}));
  EXPECT_EQ(e.linearityBasis[1], Vec<3>({-1, 2, 0}));
  EXPECT_EQ(e.linearityBasis[2], Vec<3>({0, 0, 2}));
  EXPECT_EQ(e.pivot, 2);

  e.AddConstraint(Vec<3>({0, 1, 0}));
  EXPECT_EQ(e.RayVects(), (std::vector<V3>{Vec<3>({1, 0, 0}), Vec<3>({-1, 2, 0})}));
  EXPECT_EQ(e.FacetLists(), (std::vector<VectInt>{{1}, {0}}));  // (1,0,0) on facet 1, (-1,2,0) on facet 0
  EXPECT_EQ(e.rankHigh, 1);
  EXPECT_EQ(e.skeletonHigh, 1);
  EXPECT_FALSE(e.rowUsed[2]);
  EXPECT_EQ(e.linearityBasis[2], Vec<3>({0, 0, 2}));
  e.ExpectConsistent();
}

TEST(Lineality, NegativeFirstConstraint) {
  Probe3 e;
  e.InitEngine();
  e.AddConstraint(Vec<3>({-1, 0, 0}));
  EXPECT_EQ(e.linearityBasis, Mat<3>({{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  EXPECT_EQ(e.pivot, 1);
  EXPECT_EQ(e.RayVects(), (std::vector<V3>{Vec<3>({-1, 0, 0})}));
}

TEST(Lineality, RedundantConstraintsChangeNoList) {
  Probe3 e;
  e.InitEngine();
  for (const V3& c : {Vec<3>({1, 0, 0}), Vec<3>({0, 2, 0}), Vec<3>({0, 0, 1})}) e.AddConstraint(c);
  const auto rays = e.RayVects();
  const auto facets = e.FacetVects();
  const auto rayLists = e.RayLists();
  const auto facetLists = e.FacetLists();
  for (const V3& c : {Vec<3>({0, 0, 0}), Vec<3>({0, 2, 0}), Vec<3>({0, 6, 0}), Vec<3>({1, 1, 1})}) {
    e.AddConstraint(c);
    EXPECT_EQ(e.RayVects(), rays) << ToText(c);
    EXPECT_EQ(e.FacetVects(), facets) << ToText(c);
    EXPECT_EQ(e.RayLists(), rayLists) << ToText(c);
    EXPECT_EQ(e.FacetLists(), facetLists) << ToText(c);
  }
}

// ---------------------------------------------------------------------------
// Cutting in three coordinates

TEST(Cut, SegmentLosesTheFacetOfItsNegativeRay) {
  Probe3 s;
  s.InitEngine();
  s.AddConstraint(Vec<3>({0, 1, 0}));
  s.AddConstraint(Vec<3>({1, 0, 0}));
  ASSERT_EQ(s.skeletonHigh, 1);
  // rays: 0 = (0,1,0) listed by F1, 1 = (1,0,0) listed by F0
  EXPECT_EQ(s.FacetLists(), (std::vector<VectInt>{{1}, {0}}));
  s.AddConstraint(Vec<3>({1, -1, 0}));  // positive on ray 1, negative on ray 0
  EXPECT_EQ(s.facetStatus[0], 0);
  EXPECT_LT(s.facetStatus[1], 0);  // the facet through the negative ray
  EXPECT_EQ(s.facets.high, 2);
  EXPECT_EQ(s.facets[2].incList, (VectInt{2}));
  EXPECT_EQ(s.rays[2].vect, Vec<3>({1, 1, 0}));
  EXPECT_EQ(s.rays[2].incList, (VectInt{2}));
  s.ExpectConsistent();
}

// The orthant of R^3: rays e0, e1, e2 in the cycle (0, 1, 2); facet i is x_i >= 0.
template <class P>
void BuildOrthant(P& e) {
  e.InitEngine();
  for (const V3& c : {Vec<3>({1, 0, 0}), Vec<3>({0, 1, 0}), Vec<3>({0, 0, 1})}) e.AddConstraint(c);
}

TEST(Cut, PolygonWithTwoCrossedEdges) {
  Probe3 e;
  BuildOrthant(e);
  e.AddConstraint(Vec<3>({1, 1, -1}));  // e2 is cut away
  // new rays: 3 on (e1, e2), 4 on (e0, e2)
  EXPECT_EQ(e.rays[3].vect, Vec<3>({0, 1, 1}));
  EXPECT_EQ(e.rays[4].vect, Vec<3>({1, 0, 1}));
  EXPECT_EQ(e.cycle, (VectInt{0, 1, 3, 4}));
  EXPECT_EQ(e.facets[3].incList, (VectInt{3, 4}));
  EXPECT_EQ(e.facets[0].incList, (VectInt{1, 3}));  // the facet of (e1, e2) took ray 3
  EXPECT_EQ(e.facets[1].incList, (VectInt{0, 4}));
  EXPECT_EQ(e.facets[2].incList, (VectInt{0, 1}));  // the facet of (e0, e1) is unchanged
  EXPECT_EQ(e.rays[3].incList, (VectInt{3, 0}));     // (N, F)
  EXPECT_EQ(e.rays[4].incList, (VectInt{3, 1}));
  e.ExpectConsistent();
}

TEST(Cut, EdgeFacetTakesTheNewRayInPlaceOrAppended) {
  // e0 is cut away; the facet of the edge (e1, e0) is x2 >= 0, listing (0, 1).
  Probe3 replace;
  BuildOrthant(replace);
  replace.AddConstraint(Vec<3>({-1, 1, 1}));
  Probe3Append append;
  BuildOrthant(append);
  append.AddConstraint(Vec<3>({-1, 1, 1}));
  // the new ray on (e1, e0) is 3, on (e2, e0) is 4
  EXPECT_EQ(replace.rays[3].vect, Vec<3>({1, 1, 0}));
  EXPECT_EQ(replace.facets[2].incList, (VectInt{3, 1}));  // written where e0 stood
  EXPECT_EQ(append.facets[2].incList, (VectInt{0, 1, 3}));  // appended, e0 listed until purged
  append.PurgeIncidences();
  EXPECT_EQ(append.facets[2].incList, (VectInt{1, 3}));
  EXPECT_EQ(replace.cycle, append.cycle);
  replace.ExpectConsistent();
  append.ExpectConsistent();
}

TEST(Cut, PolygonThroughAZeroRay) {
  Probe3 e;
  BuildOrthant(e);
  e.AddConstraint(Vec<3>({1, 0, -1}));  // e0 +, e1 on the line, e2 -
  EXPECT_EQ(e.rays.high, 3);             // one new ray only, on (e0, e2)
  EXPECT_EQ(e.rays[3].vect, Vec<3>({1, 0, 1}));
  EXPECT_EQ(e.cycle, (VectInt{0, 1, 3}));
  EXPECT_EQ(e.facets[3].incList, (VectInt{1, 3}));
  EXPECT_EQ(e.rays[1].incList, (VectInt{0, 2, 3}));  // the zero ray gained N
  EXPECT_LT(e.facetStatus[0], 0);                      // facet of (e1, e2) is removed
  e.ExpectConsistent();
}

TEST(Cut, PolygonThroughTwoZeroRays) {
  // The cone over the square with corners (1, +-1, +-1).
  Probe3 e;
  e.InitEngine();
  for (const V3& c : {Vec<3>({1, 1, 0}), Vec<3>({1, -1, 0}), Vec<3>({1, 0, 1}), Vec<3>({1, 0, -1})})
    e.AddConstraint(c);
  ASSERT_EQ(e.cycle.size(), 4u);
  const int32_t raysBefore = e.rays.high;
  e.AddConstraint(Vec<3>({0, 1, -1}));  // zero on (1,1,1) and (1,-1,-1)
  EXPECT_EQ(e.rays.high, raysBefore);    // no new ray
  EXPECT_EQ(e.cycle.size(), 3u);
  const VectInt& n = e.facets[e.facets.high].incList;
  ASSERT_EQ(n.size(), 2u);
  std::vector<V3> onN = {e.rays[n[0]].vect, e.rays[n[1]].vect};
  std::sort(onN.begin(), onN.end());
  EXPECT_EQ(onN, (std::vector<V3>{Vec<3>({1, -1, -1}), Vec<3>({1, 1, 1})}));
  e.ExpectConsistent();
}

// ---------------------------------------------------------------------------
// Collapsing to a face

TEST(Collapse, OrthantToTheFaceOfTwoRays) {
  Probe3 e;
  BuildOrthant(e);
  e.AddConstraint(Vec<3>({-1, 0, 0}));
  EXPECT_EQ(e.skeletonHigh, 1);
  EXPECT_EQ(e.rankHigh, 2);
  EXPECT_LT(e.facetStatus[0], 0);  // names both zero rays
  EXPECT_EQ(e.facets[1].incList, (VectInt{2}));
  EXPECT_EQ(e.facets[2].incList, (VectInt{1}));
  e.ExpectConsistent();
}

TEST(Collapse, ToOneRayKeepsTheFirstFacetMissingIt) {
  Probe3 e;
  BuildOrthant(e);
  e.AddConstraint(Vec<3>({-1, -1, 0}));  // e2 alone is left
  EXPECT_EQ(e.skeletonHigh, 0);
  EXPECT_LT(e.facetStatus[0], 0);
  EXPECT_LT(e.facetStatus[1], 0);
  EXPECT_EQ(e.facetStatus[2], 0);  // x2 >= 0, the apex of the half-line
  EXPECT_TRUE(e.facets[2].incList.empty());
  EXPECT_TRUE(e.rays[2].incList.empty());
  e.ExpectConsistent();
}

TEST(Collapse, ToTheOriginLeavesNoFacet) {
  Probe3 e;
  BuildOrthant(e);
  e.AddConstraint(Vec<3>({-1, -1, -1}));
  EXPECT_EQ(e.skeletonHigh, -1);
  EXPECT_EQ(e.facets.high, -1);
  e.Compact();
  EXPECT_EQ(e.rays.high, -1);
  e.ExpectConsistent();
}

TEST(Collapse, SquarePyramidToItsBase) {
  // Apex (1,0,0,1) over the square (1, +-1, +-1, 0) in x3 = 0.
  Probe4 e;
  e.InitEngine();
  for (const V4& c : {Vec<4>({1, 1, 0, 1}), Vec<4>({1, -1, 0, 1}), Vec<4>({1, 0, 1, 1}), Vec<4>({1, 0, -1, 1}),
                      Vec<4>({0, 0, 0, 1})})
    e.AddConstraint(c);
  e.Compact();
  ASSERT_EQ(e.skeletonHigh, 3);
  ASSERT_EQ(e.rays.high, 4);
  e.ExpectConsistent();
  int32_t base = -1;
  for (int32_t f = 0; f <= e.facets.high; ++f)
    if (e.facets[f].vect == Vec<4>({0, 0, 0, 1})) base = f;
  ASSERT_GE(base, 0);
  const VectInt baseList = e.facets[base].incList;
  const auto before = e.FacetLists();

  e.AddConstraint(Vec<4>({0, 0, 0, -1}));
  EXPECT_EQ(e.skeletonHigh, 2);
  EXPECT_EQ(e.cycle, baseList);
  EXPECT_LT(e.facetStatus[base], 0);
  for (int32_t f = 0; f <= e.facets.high; ++f) {
    if (f == base) continue;
    EXPECT_GE(e.facetStatus[f], 0);
    VectInt kept;  // the side facet's own order, base rays only
    for (int32_t r : before[f])
      if (e.raySign[r] == 0) kept.push_back(r);
    EXPECT_EQ(e.facets[f].incList, kept);
    EXPECT_EQ(kept.size(), 2u);
  }
  e.ExpectConsistent();
}

// ---------------------------------------------------------------------------
// Cutting in four coordinates: the walk

// Tetrahedron A, B, C, D (the unit rays); facets ABC, ABD, CAD, BCD.
enum { A, B, C, D };
enum { ABC, ABD, CAD, BCD, NEW };

void BuildTetrahedron(Probe4& e) {
  e.Build({Vec<4>({1, 0, 0, 0}), Vec<4>({0, 1, 0, 0}), Vec<4>({0, 0, 1, 0}), Vec<4>({0, 0, 0, 1})},
          {Vec<4>({0, 0, 0, 1}), Vec<4>({0, 0, 1, 0}), Vec<4>({0, 1, 0, 0}), Vec<4>({1, 0, 0, 0})},
          {{A, B, C}, {A, B, D}, {C, A, D}, {B, C, D}});
}

TEST(Walk, TetrahedronCutOffAtAVertex) {
  Probe4 e;
  BuildTetrahedron(e);
  e.ExpectConsistent();
  e.AddConstraint(Vec<4>({1, 1, 1, -1}));
  const int32_t x1 = 4, x2 = 5, x3 = 6;
  EXPECT_EQ(e.rays[x1].vect, Vec<4>({0, 1, 0, 1}));  // on (B, D)
  EXPECT_EQ(e.facets[ABC].incList, (VectInt{A, B, C}));
  EXPECT_EQ(e.facets[ABD].incList, (VectInt{A, B, x1, x2}));
  EXPECT_EQ(e.facets[CAD].incList, (VectInt{C, A, x2, x3}));
  EXPECT_EQ(e.facets[BCD].incList, (VectInt{B, C, x3, x1}));
  EXPECT_EQ(e.facets[NEW].incList, (VectInt{x2, x3, x1}));
  EXPECT_EQ(e.rays[x2].incList, (VectInt{CAD, ABD, NEW}));
  EXPECT_EQ(e.rays[x3].incList, (VectInt{BCD, CAD, NEW}));
  EXPECT_EQ(e.rays[x1].incList, (VectInt{ABD, BCD, NEW}));
  e.Compact();
  e.ExpectConsistent();
}

TEST(Walk, ThroughTwoZeroRays) {
  Probe4 e;
  BuildTetrahedron(e);
  e.AddConstraint(Vec<4>({1, -1, 0, 0}));  // A +, B -, C and D on the hyperplane
  const int32_t x = 4;
  EXPECT_EQ(e.rays.high, 4);
  EXPECT_LT(e.facetStatus[BCD], 0);
  EXPECT_EQ(e.facets[ABC].incList, (VectInt{A, x, C}));
  EXPECT_EQ(e.facets[ABD].incList, (VectInt{A, x, D}));
  EXPECT_EQ(e.facets[CAD].incList, (VectInt{C, A, D}));
  EXPECT_EQ(e.facets[NEW].incList, (VectInt{C, D, x}));
  EXPECT_EQ(e.rays[x].incList, (VectInt{ABC, ABD, NEW}));
  EXPECT_EQ(e.rays[C].incList, (VectInt{ABC, CAD, NEW}));
  EXPECT_EQ(e.rays[D].incList, (VectInt{ABD, CAD, NEW}));
  e.Compact();
  e.ExpectConsistent();
}

TEST(Walk, ClassifyFacet) {
  Probe4 e;
  BuildTetrahedron(e);
  e.Evaluate(Vec<4>({1, -1, 0, 0}));
  EXPECT_EQ(e.ClassifyFacet({A, B, C}), 1);   // crossed
  EXPECT_EQ(e.ClassifyFacet({C, A, D}), 1);   // touched along the edge CD
  EXPECT_EQ(e.ClassifyFacet({B, C, D}), -1);  // nothing positive
  e.Evaluate(Vec<4>({1, 1, 0, -1}));
  EXPECT_EQ(e.ClassifyFacet({A, B, C}), 0);   // one zero ray, nothing negative
}

// ---------------------------------------------------------------------------
// Compaction

TEST(Compaction, RenumbersInOrderAndKeepsListOrder) {
  Probe3 e;
  e.InitEngine();
  for (int i = 0; i < 5; ++i) e.AppendFacet(Vec<3>({i, 0, 1}));
  for (int i = 0; i < 8; ++i) e.AppendRay(Vec<3>({1, i, 0}));
  // ray 6 lists facets 4, 3, 1, 0; facet 3 lists rays 7, 6, 2
  e.rays[6].incList = {4, 3, 1, 0};
  e.facets[3].incList = {7, 6, 2};
  e.facetStatus[0] = -1;
  e.facetStatus[2] = -1;
  e.raySign[0] = e.raySign[1] = e.raySign[7] = -2;
  e.skeletonHigh = 2;
  e.cycle = {5, 2, 7, 4};
  e.Compact();
  EXPECT_EQ(e.facets.high, 2);
  EXPECT_EQ(e.FacetVects(), (std::vector<V3>{Vec<3>({1, 0, 1}), Vec<3>({3, 0, 1}), Vec<3>({4, 0, 1})}));
  EXPECT_EQ(e.rays.high, 4);
  EXPECT_EQ(e.rays[4].incList, (VectInt{2, 1, 0}));  // old ray 6: facets 4, 3, 1
  EXPECT_EQ(e.facets[1].incList, (VectInt{4, 0}));   // old facet 3: rays 6, 2
  EXPECT_EQ(e.cycle, (VectInt{3, 0, 2}));
  for (int32_t i = 0; i <= e.facets.high; ++i) EXPECT_TRUE(e.facets[i].isExtreme);
  for (int32_t i = 0; i <= e.rays.high; ++i) EXPECT_TRUE(e.rays[i].isExtreme);
}

TEST(Compaction, NothingRemovedOrNothingThere) {
  Probe3 e;
  BuildOrthant(e);
  const auto lists = e.FacetLists();
  e.Compact();
  EXPECT_EQ(e.FacetLists(), lists);
  EXPECT_EQ(e.cycle, (VectInt{0, 1, 2}));

  Probe3 empty;
  empty.InitEngine();
  empty.AddConstraint(Vec<3>({0, 0, 0}));
  empty.Compact();
  EXPECT_EQ(empty.facets.high, -1);
  EXPECT_EQ(empty.rays.high, -1);
}

TEST(Compaction, CyclicFacetListsSurviveRenumbering) {
  Probe4 e;
  BuildTetrahedron(e);
  e.AddConstraint(Vec<4>({1, 1, 1, -1}));
  e.Compact();
  // D (ray 3) is gone: x1, x2, x3 become 3, 4, 5
  EXPECT_EQ(e.facets[ABD].incList, (VectInt{A, B, 3, 4}));
  EXPECT_EQ(e.facets[CAD].incList, (VectInt{C, A, 4, 5}));
  EXPECT_EQ(e.facets[BCD].incList, (VectInt{B, C, 5, 3}));
  EXPECT_EQ(e.facets[NEW].incList, (VectInt{4, 5, 3}));
  e.ExpectConsistent();
}

// ---------------------------------------------------------------------------
// The machine-integer normalisation of a new ray, against GMP

// Every number of the test is below 2^127 in magnitude.
mpz_class ToMpz(cone_engine_detail::Int128 a) {
  mpz_class z;
  cone_engine_detail::SetFromInt128(z.get_mpz_t(), a);
  return z;
}

TEST(MachineIntegers, GcdAndExactDivisionAgreeWithGmp) {
  using cone_engine_detail::Int128;
  using cone_engine_detail::UInt128;
  const UInt128 two64 = static_cast<UInt128>(1) << 64;
  // Below and above 2^64, one dividing the other, coprime, powers of 2, 0.
  const UInt128 values[] = {0,
                            1,
                            6,
                            1ull << 40,
                            999999999989ull,                  // prime
                            999999999989ull * 1000000007ull,  // its multiple
                            ~0ull,
                            two64 + 1,
                            two64 * 3,
                            (two64 - 1) * 999999999989ull,
                            static_cast<UInt128>(12345678901234567ull) * 98765432109876543ull,
                            (static_cast<UInt128>(1) << 126) + 12};
  for (UInt128 a : values)
    for (UInt128 b : values) {
      mpz_class expected;
      mpz_gcd(expected.get_mpz_t(), ToMpz(a).get_mpz_t(), ToMpz(b).get_mpz_t());
      EXPECT_EQ(ToMpz(cone_engine_detail::Gcd128(a, b)), expected);
      if (b != 0 && b < two64) {
        EXPECT_EQ(ToMpz(cone_engine_detail::Mod128By64(a, static_cast<uint64_t>(b))), ToMpz(a) % ToMpz(b));
      }
    }
  // q g / g = q for divisors even and odd, quotients of either sign, all within 127 bits.
  const UInt128 divisors[] = {1, 2, 3, 1ull << 40, 999999999989ull * 64, two64 + 1, (two64 - 1) * 6};
  const Int128 quotients[] = {0, 1, -1, 7, -123456789012345ll, static_cast<Int128>(two64) * 5 + 3, -static_cast<Int128>(two64) * 77};
  for (UInt128 g : divisors) {
    const cone_engine_detail::ExactDivisor divisor(g);
    for (Int128 q : quotients) {
      const mpz_class product = ToMpz(q) * ToMpz(static_cast<Int128>(g));
      if (mpz_sizeinbase(product.get_mpz_t(), 2) > 126) continue;
      EXPECT_EQ(divisor.Divide(q * static_cast<Int128>(g)), q);
    }
  }
}

TEST(Engine, NoBeepOnConsistentCones) {
  BeepCounter beeps;
  Probe4 e;
  BuildTetrahedron(e);
  e.AddConstraint(Vec<4>({1, 1, 1, -1}));
  e.AddConstraint(Vec<4>({1, -1, 0, 0}));
  Probe3 f;
  BuildOrthant(f);
  f.AddConstraint(Vec<3>({-1, 1, 1}));
  EXPECT_EQ(beeps.count(), 0);
}

}  // namespace
