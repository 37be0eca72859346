// Edges and facet cycles of drawable R^4 results: the edge numbering, the
// polygon order of each facet's rays, the facet pairs of the edges, and what
// happens to results whose incidences do not make a polytope.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>

#include "Edges.h"
#include "ExactBuilders.h"
#include "FakeHost.h"
#include "PolyhedralCone.h"

namespace {

using V4 = BigVect<4>;

// A facet or ray with the given incidence list and its incSet.
Element03 MakeElement(const VectInt& incList, const V4& vect = V4{}) {
  Element03 e;
  e.isExtreme = true;
  e.vect = vect;
  e.incList = incList;
  for (int32_t i : incList) IncludeInBigSet(i, e.incSet);
  return e;
}

Element03Array MakeArray(const std::vector<VectInt>& lists) {
  Element03Array a;
  for (const auto& list : lists) a.items.push_back(MakeElement(list));
  a.high = static_cast<int32_t>(lists.size()) - 1;
  return a;
}

std::set<int32_t> AsSet(const VectInt& list) { return {list.begin(), list.end()}; }

// The facets of the edges as first enumerated: every facet number looked up in
// both rays' sets, the first two taken. The reference for ComputeEdgesI.
bool EdgeFacetsByScan(const Element03Array& facets03, const Element03Array& rays03, const EdgeData& edges,
                      PairArray& edgeFacets) {
  edgeFacets.clear();
  if (edges.edgesHigh < 1) return false;
  PairArray found(static_cast<std::size_t>(edges.edgesHigh) + 1);
  for (int32_t e = 0; e <= edges.edgesHigh; ++e) {
    const Pair& rays = edges.edgeVertices[e];
    int32_t count = 0;
    for (int32_t f = 0; f <= facets03.high && count < 3; ++f) {
      if (!InBigSet(f, rays03[rays.first].incSet) || !InBigSet(f, rays03[rays.second].incSet)) continue;
      ++count;
      (count == 1 ? found[e].first : found[e].second) = f;
    }
    if (count != 2) return false;
  }
  edgeFacets = std::move(found);
  return true;
}

void ExpectEdgeFacetsAsByScan(const Element03Array& facets03, const Element03Array& rays03, EdgeData edges) {
  PairArray byScan;
  const bool scanned = EdgeFacetsByScan(facets03, rays03, edges, byScan);
  EXPECT_EQ(ComputeEdgesI(facets03, rays03, edges), scanned);
  EXPECT_EQ(edges.edgeFacets, byScan);
}

// A computed pointed full-dimensional cone, its edges gathered and numbered.
struct ComputedCut {
  TPolyhedralCone03 cone;
  EdgeData edges;
  std::vector<std::set<int32_t>> raysBefore;  // each facet's rays before ordering
  bool gathered = false;
  bool enumerated = false;

  explicit ComputedCut(const std::vector<V4>& forms) {
    std::string error;
    cone.Compute(error, static_cast<int32_t>(forms.size()) - 1, forms, true);
    EXPECT_EQ(error, "");
    EXPECT_EQ(cone.rankHigh, 3);
    EXPECT_EQ(cone.skeletonHigh, 3);
    for (int32_t f = 0; f <= cone.facets.high; ++f) raysBefore.push_back(AsSet(cone.facets[f].incList));
    gathered = GatherEdgesAndOrderRaysInFacets(cone.facets, cone.skeletonHigh, edges);
    enumerated = ComputeEdgesI(cone.facets, cone.rays, edges);
  }

  // Each facet's list is a closed polygon over its own rays: consecutive rays,
  // the last and the first included, are the two ends of an edge.
  void ExpectPolygons(std::size_t corners) const {
    std::set<std::pair<int32_t, int32_t>> edgeSet;
    for (int32_t e = 0; e <= edges.edgesHigh; ++e) {
      const Pair& p = edges.edgeVertices[e];
      edgeSet.insert({std::min(p.first, p.second), std::max(p.first, p.second)});
    }
    for (int32_t f = 0; f <= cone.facets.high; ++f) {
      const VectInt& list = cone.facets[f].incList;
      ASSERT_EQ(list.size(), corners) << "facet " << f;
      EXPECT_EQ(AsSet(list), raysBefore[f]) << "facet " << f;
      for (std::size_t k = 0; k < list.size(); ++k) {
        const int32_t a = list[k], b = list[(k + 1) % list.size()];
        EXPECT_TRUE(edgeSet.count({std::min(a, b), std::max(a, b)})) << "facet " << f << ": " << a << "-" << b;
      }
    }
  }

  // Every edge's two rays lie in exactly its two facets.
  void ExpectEdgesMatchFacets() const {
    ASSERT_EQ(edges.edgeFacets.size(), static_cast<std::size_t>(edges.edgesHigh) + 1);
    for (int32_t e = 0; e <= edges.edgesHigh; ++e) {
      const Pair& r = edges.edgeVertices[e];
      const Pair& f = edges.edgeFacets[e];
      for (int32_t facet : {f.first, f.second}) {
        EXPECT_TRUE(InBigSet(r.first, cone.facets[facet].incSet)) << "edge " << e;
        EXPECT_TRUE(InBigSet(r.second, cone.facets[facet].incSet)) << "edge " << e;
      }
    }
  }
};

std::vector<V4> CubeForms() {
  return {Vec<4>({1, 1, 0, 0}), Vec<4>({1, -1, 0, 0}), Vec<4>({1, 0, 1, 0}),
          Vec<4>({1, 0, -1, 0}), Vec<4>({1, 0, 0, 1}), Vec<4>({1, 0, 0, -1})};
}

TEST(EdgesOfComputedCuts, TetrahedronHasSixEdgesInFacetPairOrder) {
  ComputedCut cut({Vec<4>({0, 1, 0, 0}), Vec<4>({0, 0, 1, 0}), Vec<4>({0, 0, 0, 1}), Vec<4>({1, -1, -1, -1})});
  ASSERT_EQ(cut.cone.facets.high, 3);
  EXPECT_TRUE(cut.gathered);
  EXPECT_TRUE(cut.enumerated);
  EXPECT_EQ(cut.edges.edgesHigh, 5);
  EXPECT_EQ(cut.edges.edgeFacets, (PairArray{{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}));
  cut.ExpectEdgesMatchFacets();
  cut.ExpectPolygons(3);
}

TEST(EdgesOfComputedCuts, CubeHasTwelveEdgesAndSquareCycles) {
  ComputedCut cut(CubeForms());
  ASSERT_EQ(cut.cone.facets.high, 5);
  ASSERT_EQ(cut.cone.rays.high, 7);
  EXPECT_TRUE(cut.gathered);
  EXPECT_TRUE(cut.enumerated);
  EXPECT_EQ(cut.edges.edgesHigh, 11);
  // Opposite sides (0 and 1, 2 and 3, 4 and 5) share no edge.
  EXPECT_EQ(cut.edges.edgeFacets, (PairArray{{0, 2}, {0, 3}, {0, 4}, {0, 5}, {1, 2}, {1, 3}, {1, 4}, {1, 5},
                                             {2, 4}, {2, 5}, {3, 4}, {3, 5}}));
  cut.ExpectEdgesMatchFacets();
  cut.ExpectPolygons(4);
}

TEST(GatherEdges, AnEdgeNeedsExactlyTwoCommonRays) {
  struct Case {
    const char* what;
    VectInt a, b;
    PairArray edgeVertices;
  };
  const Case cases[] = {
      {"no common ray", {0, 1, 2}, {3, 4, 5}, {}},
      {"one common ray", {0, 1, 2}, {2, 3, 4}, {}},
      // the pair comes in the order of the lower facet's list
      {"two common rays", {5, 2, 7}, {2, 5, 9}, {{5, 2}}},
      {"three common rays", {0, 1, 2, 3}, {1, 2, 3, 4}, {}},
      {"all rays common", {0, 1, 2}, {2, 1, 0}, {}},
  };
  for (const Case& c : cases) {
    Element03Array facets = MakeArray({c.a, c.b});
    EdgeData edges;
    EXPECT_TRUE(GatherEdgesAndOrderRaysInFacets(facets, 3, edges)) << c.what;
    EXPECT_EQ(edges.edgesHigh, static_cast<int32_t>(c.edgeVertices.size()) - 1) << c.what;
    EXPECT_EQ(edges.edgeVertices, c.edgeVertices) << c.what;
  }
}

TEST(GatherEdges, FewerThanTwoFacetsFailsAndEmptiesTheEdges) {
  for (int32_t count : {0, 1}) {
    Element03Array facets = MakeArray(std::vector<VectInt>(count, VectInt{0, 1, 2}));
    EdgeData edges{5, PairArray(6, Pair{0, 1}), PairArray(6, Pair{0, 1})};
    EXPECT_FALSE(GatherEdgesAndOrderRaysInFacets(facets, 3, edges)) << count;
    EXPECT_EQ(edges.edgesHigh, -1);
    EXPECT_TRUE(edges.edgeVertices.empty());
    EXPECT_TRUE(edges.edgeFacets.empty());
  }
}

TEST(GatherEdges, LowSkeletonChangesNothing) {
  Element03Array facets = MakeArray({{0, 1, 2}, {1, 2, 3}});
  const EdgeData before{0, PairArray{{7, 8}}, PairArray{{1, 2}}};
  EdgeData edges = before;
  EXPECT_TRUE(GatherEdgesAndOrderRaysInFacets(facets, 2, edges));
  EXPECT_EQ(edges.edgesHigh, before.edgesHigh);
  EXPECT_EQ(edges.edgeVertices, before.edgeVertices);
  EXPECT_EQ(edges.edgeFacets, before.edgeFacets);
}

TEST(GatherEdges, FacetWhoseEdgesDoNotChainLosesItsRays) {
  // Facet 0 meets facet 1 in (0, 1) and facets 2 and 3 both in (2, 3): its
  // three segments do not form one chain from ray 1 on.
  Element03Array facets = MakeArray({{0, 1, 2, 3}, {0, 1, 4}, {2, 3, 5}, {3, 2, 6}});
  EdgeData edges;
  EXPECT_TRUE(GatherEdgesAndOrderRaysInFacets(facets, 3, edges));
  EXPECT_EQ(edges.edgeVertices, (PairArray{{0, 1}, {2, 3}, {2, 3}, {2, 3}}));
  EXPECT_TRUE(facets[0].incList.empty());
  EXPECT_EQ(facets[0].incHigh(), -1);
  // Facet 1 has a single segment, too few to order its three rays: kept as is.
  EXPECT_EQ(facets[1].incList, (VectInt{0, 1, 4}));
}

TEST(OrderRaysInFacet, ChainsSegmentsIntoTheFacetsList) {
  struct Case {
    const char* what;
    VectInt rays;
    std::vector<Pair> segments;
    VectInt expected;
  };
  const Case cases[] = {
      {"in order", {0, 1, 2, 3}, {{0, 1}, {2, 3}, {1, 2}, {3, 0}}, {0, 1, 2, 3}},
      {"direction of segment 0, segments met either way round",
       {0, 1, 2, 3},
       {{1, 0}, {2, 3}, {1, 2}, {0, 3}},
       {1, 0, 3, 2}},
      {"match in the last segment", {4, 5, 6}, {{4, 5}, {4, 6}, {5, 6}}, {4, 5, 6}},
      {"open chain accepted without closing", {0, 1, 2, 3}, {{0, 1}, {2, 3}, {1, 2}}, {0, 1, 2, 3}},
      {"fewer than three rays", {0, 1}, {{1, 0}}, {0, 1}},
      {"fewer segments than rays minus one", {0, 1, 2, 3}, {{0, 1}, {2, 3}}, {0, 1, 2, 3}},
      {"segments that break off", {0, 1, 2, 3}, {{0, 1}, {2, 3}, {3, 2}}, {}},
      // More segments than rays: a same-order repeat is dropped before chaining...
      {"same-order repeat dropped", {0, 1, 2}, {{0, 1}, {0, 1}, {1, 2}, {2, 0}}, {0, 1, 2}},
      // ... a reverse-order one is not, and is chained like any other segment ...
      {"reverse repeat chained", {0, 1, 2}, {{0, 1}, {1, 0}, {1, 2}, {2, 0}}, {0, 1, 0}},
      // ... and with no more segments than rays nothing is dropped.
      {"same-order repeat kept, chain breaks", {0, 1, 2, 3}, {{0, 1}, {0, 1}, {1, 2}, {2, 3}}, {}},
  };
  for (const Case& c : cases) {
    Element03 facet = MakeElement(c.rays);
    SegsInFacet segs{static_cast<int32_t>(c.segments.size()) - 1, c.segments};
    OrderRaysInFacet(facet, segs);
    EXPECT_EQ(facet.incList, c.expected) << c.what;
  }
}

// The chaining as first written: at every step a look through all segments.
// Facets of many rays take an index instead, which must choose alike.
void OrderRaysByScanning(Element03& facet, SegsInFacet& segs) {
  const int32_t n = facet.incHigh();
  if (n < 2 || segs.high < n - 1) return;
  auto& items = segs.items;
  if (segs.high > n)
    for (int32_t i = 0; i < segs.high; ++i)
      for (int32_t j = i + 1; j <= segs.high; ++j)
        if (items[j] == items[i]) items[j].first = -1;
  VectInt cycle(static_cast<std::size_t>(n) + 1, -1);
  cycle[0] = items[0].first;
  cycle[1] = items[0].second;
  items[0].first = -1;
  for (int32_t p = 1; p < n;) {
    bool found = false;
    for (int32_t k = 1; k <= segs.high && !found; ++k) {
      Pair& segment = items[k];
      if (segment.first < 0) continue;
      if (segment.first == cycle[p]) {
        cycle[++p] = segment.second;
        found = true;
      } else if (segment.second == cycle[p]) {
        cycle[++p] = segment.first;
        found = true;
      }
      if (found) segment.first = -1;
    }
    if (!found) {
      facet.incList.clear();
      return;
    }
  }
  facet.incList.assign(cycle.begin(), cycle.end());
}

TEST(OrderRaysInFacet, LargeFacetsChainAsByScanning) {
  // Polygons of 40 to 400 rays with far-apart numbers, their edges shuffled
  // and turned at random, then spoilt in the ways the small table shows.
  enum Spoil { kNone, kRepeatSameOrder, kRepeatReversed, kOpen, kBroken, kForeignRay, kSelfSegment, kChord };
  std::mt19937 rng(77);
  int chained = 0, emptied = 0;
  for (int round = 0; round < 400; ++round) {
    const int32_t n = 40 + static_cast<int32_t>(rng() % 361);
    VectInt rays;
    for (int32_t k = 0; k < n; ++k) rays.push_back(k * 1000 + static_cast<int32_t>(rng() % 997));
    std::shuffle(rays.begin(), rays.end(), rng);
    std::vector<Pair> segments;
    for (int32_t k = 0; k < n; ++k) segments.push_back({rays[k], rays[(k + 1) % n]});
    const auto spoil = static_cast<Spoil>(round % 8);
    const auto pick = [&] { return segments[rng() % segments.size()]; };
    switch (spoil) {
      case kNone: break;
      case kRepeatSameOrder: for (int k = 0; k < 3; ++k) segments.push_back(pick()); break;
      case kRepeatReversed: { const Pair s = pick(); segments.push_back({s.second, s.first}); break; }
      case kOpen: segments.erase(segments.begin() + static_cast<long>(rng() % segments.size())); break;
      case kBroken: segments[rng() % segments.size()].second = rays[rng() % rays.size()]; break;
      case kForeignRay: segments.push_back({rays[rng() % rays.size()], 999999}); break;
      case kSelfSegment: segments.push_back({rays[0], rays[0]}); segments.push_back({rays[1], rays[1]}); break;
      case kChord: segments.push_back({rays[0], rays[n / 2]}); break;
    }
    std::shuffle(segments.begin(), segments.end(), rng);
    for (Pair& s : segments)
      if (rng() % 2) std::swap(s.first, s.second);

    Element03 fast = MakeElement(rays), reference = MakeElement(rays);
    SegsInFacet fastSegs{static_cast<int32_t>(segments.size()) - 1, segments};
    SegsInFacet referenceSegs = fastSegs;
    OrderRaysInFacet(fast, fastSegs);
    OrderRaysByScanning(reference, referenceSegs);
    ASSERT_EQ(fast.incList, reference.incList) << "round " << round << ", n " << n << ", spoil " << spoil;
    chained += !fast.incList.empty() && AsSet(fast.incList) == AsSet(rays);
    emptied += fast.incList.empty();
  }
  // Both outcomes were met often: chains through every ray, and chains that break off.
  EXPECT_GT(chained, 100);
  EXPECT_GT(emptied, 20);
}

TEST(ComputeEdgesI, FailsWithFewerThanTwoEdgesOrABadIncidence) {
  // Rays 0..3 and the facets they lie in.
  const Element03Array rays = MakeArray({{0, 1}, {0, 1, 2}, {1, 2}, {0, 1, 2}});
  const Element03Array facets = MakeArray({{0, 1, 3}, {0, 1, 2, 3}, {1, 2, 3}});
  struct Case {
    const char* what;
    PairArray edgeVertices;
    bool ok;
    PairArray edgeFacets;
  };
  const Case cases[] = {
      {"no edge", {}, false, {}},
      {"one edge", {{0, 1}}, false, {}},
      {"two good edges", {{0, 1}, {1, 2}}, true, {{0, 1}, {1, 2}}},
      {"second edge in three facets", {{0, 1}, {1, 3}}, false, {}},
      {"first edge in one facet", {{0, 2}, {0, 1}}, false, {}},
  };
  for (const Case& c : cases) {
    // Stale pairs from an earlier result must not survive a failure.
    EdgeData edges{static_cast<int32_t>(c.edgeVertices.size()) - 1, c.edgeVertices, PairArray(9, Pair{5, 6})};
    EXPECT_EQ(ComputeEdgesI(facets, rays, edges), c.ok) << c.what;
    EXPECT_EQ(edges.edgeFacets, c.edgeFacets) << c.what;
  }
}

TEST(OppositeFacets, OnlyVectorsThatAddUpToZero) {
  Element03Array facets;
  for (const V4& v : {Vec<4>({1, 1, 0, 0}), Vec<4>({-1, -1, 0, 0}), Vec<4>({1, -1, 0, 0}), Vec<4>({-1, -1, 0, 1}),
                      VecS<4>({"123456789012345678901234567890", "0", "-7", "0"}),
                      VecS<4>({"-123456789012345678901234567890", "0", "7", "0"}),
                      VecS<4>({"-123456789012345678901234567891", "0", "7", "0"})})
    facets.items.push_back(MakeElement({}, v));
  facets.high = static_cast<int32_t>(facets.items.size()) - 1;
  struct Case {
    int32_t a, b;
    bool opposite;
  };
  const Case cases[] = {{0, 1, true}, {1, 0, true}, {0, 2, false}, {0, 3, false},
                        {0, 0, false}, {4, 5, true}, {4, 6, false}};
  for (const Case& c : cases) EXPECT_EQ(OppositeFacets(facets, c.a, c.b), c.opposite) << c.a << ", " << c.b;
}

// The edges found through the rays' facets against the pairwise scan, on
// computed results: generic and degenerate polytopes, cyclic ones whose first
// and last rays lie on nearly every facet, and facet lists sorted after the
// computation and ordered into polygons.
struct FoundEdgeList {
  std::vector<std::pair<int32_t, int32_t>> facets;
  PairArray rays;
  EdgeFound Collector() {
    return [this](int32_t i, int32_t j, Pair r) {
      facets.push_back({i, j});
      rays.push_back(r);
    };
  }
};

std::vector<V4> CutPolytopeForms(unsigned seed, int count, double radius) {
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> gauss;
  std::vector<V4> forms;
  for (int i = 0; i < count; ++i) {
    const double x = gauss(rng), y = gauss(rng), z = gauss(rng), n = std::sqrt(x * x + y * y + z * z);
    forms.push_back(Vec<4>({std::lround(radius), std::lround(radius * x / n), std::lround(radius * y / n),
                            std::lround(radius * z / n)}));
  }
  return forms;
}

std::vector<V4> MomentCurve(int count) {
  std::vector<V4> v;
  for (long t = 1; t <= count; ++t) v.push_back(Vec<4>({1, t, t * t, t * t * t}));
  return v;
}

TEST(EdgeScans, ThroughTheRaysAsPairwiseOnComputedResults) {
  struct Case {
    std::string what;
    std::vector<V4> vectors;
    bool hyperplanes;
  };
  std::vector<Case> cases;
  for (unsigned seed = 1; seed <= 4; ++seed) {
    cases.push_back({"points near a sphere", CutPolytopeForms(seed, 300, 1000), true});
    cases.push_back({"lattice points (degenerate)", CutPolytopeForms(seed, 300, 2 + seed), true});
    cases.push_back({"lattice points as rays", CutPolytopeForms(seed, 300, 2 + seed), false});
  }
  cases.push_back({"moment curve, 1-forms", MomentCurve(150), true});
  cases.push_back({"moment curve, rays", MomentCurve(150), false});
  for (const Case& c : cases)
    for (bool sortAfter : {false, true}) {
      SCOPED_TRACE(c.what + (sortAfter ? ", sorted after" : ""));
      FakeHost host;
      host.sortAfter = sortAfter;
      TPolyhedralCone03 cone(&host);
      std::string error;
      cone.Compute(error, static_cast<int32_t>(c.vectors.size()) - 1, c.vectors, c.hyperplanes);
      ASSERT_EQ(error, "");
      ASSERT_EQ(cone.skeletonHigh, 3);
      // The window reads the engine's rays as facets for ray input.
      Element03Array& facets = c.hyperplanes ? cone.facets : cone.rays;
      for (int pass = 0; pass < 2; ++pass) {  // as computed, then in polygon order
        FoundEdgeList pairwise, throughRays;
        ScanEdgesPairwise(facets, pairwise.Collector());
        ASSERT_TRUE(ScanEdgesThroughRays(facets, throughRays.Collector()));
        EXPECT_FALSE(pairwise.facets.empty());
        EXPECT_EQ(throughRays.facets, pairwise.facets);
        EXPECT_EQ(throughRays.rays, pairwise.rays);
        EdgeData edges;
        EXPECT_TRUE(GatherEdgesAndOrderRaysInFacets(facets, cone.skeletonHigh, edges));
        ExpectEdgeFacetsAsByScan(facets, c.hyperplanes ? cone.rays : cone.facets, edges);
      }
    }
}

// Hand-made rays whose facets lie far apart, some edges in one or three
// facets or in a facet past the last one: the facets of the edges, or the
// failure, as the scan finds them.
TEST(ComputeEdgesI, AsTheScanOnRaysWithFacetsFarApart) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE(trial);
    const int32_t facetCount = 1 + static_cast<int32_t>(rng() % 1200);
    auto anyFacet = [&] { return static_cast<int32_t>(rng() % static_cast<uint32_t>(facetCount + 300)); };
    std::vector<VectInt> raysOfEdges;
    EdgeData edges;
    for (int32_t e = 0; e < 12; ++e) {
      // two facets shared, and now and then one more, one fewer or one past the last
      VectInt a, b;
      for (int k = 0; k < 2; ++k) {
        const int32_t f = static_cast<int32_t>(rng() % static_cast<uint32_t>(facetCount));
        a.push_back(f);
        b.push_back(f);
      }
      const unsigned odd = rng() % 40;
      if (odd == 0) b.pop_back();
      if (odd == 1 || odd == 2) {
        const int32_t f = odd == 1 ? anyFacet() : facetCount + static_cast<int32_t>(rng() % 300);
        a.push_back(f);
        b.push_back(f);
      }
      for (VectInt* list : {&a, &b})
        for (unsigned k = rng() % 6; k > 0; --k) list->push_back(anyFacet());
      edges.edgeVertices.push_back({2 * e, 2 * e + 1});
      raysOfEdges.push_back(a);
      raysOfEdges.push_back(b);
    }
    edges.edgesHigh = static_cast<int32_t>(edges.edgeVertices.size()) - 1;
    const Element03Array rays = MakeArray(raysOfEdges);
    Element03Array facets = MakeArray(std::vector<VectInt>(static_cast<std::size_t>(facetCount)));
    ExpectEdgeFacetsAsByScan(facets, rays, edges);
  }
}

TEST(EdgeScans, ThroughTheRaysNeedsSetsThatAreTheLists) {
  struct Case {
    const char* what;
    std::vector<VectInt> lists;
    int32_t extraMember;  // added to facet 1's set only, when not negative
    bool emptyFirstSet;
  };
  const Case cases[] = {
      {"a ray listed twice", {{0, 1, 2, 1}, {1, 2, 3}}, -1, false},
      {"a set member not in the list", {{0, 1, 2}, {1, 2, 3}}, 7, false},
      {"a listed ray not in the set", {{0, 1, 2}, {1, 2, 3}}, -1, true},
  };
  for (const Case& c : cases) {
    Element03Array facets = MakeArray(c.lists);
    if (c.extraMember >= 0) IncludeInBigSet(c.extraMember, facets[1].incSet);
    if (c.emptyFirstSet) ClearBigSet(facets[0].incSet);
    FoundEdgeList found;
    EXPECT_FALSE(ScanEdgesThroughRays(facets, found.Collector())) << c.what;
    EXPECT_TRUE(found.facets.empty()) << c.what;
    // The gathering still finds what the pairwise scan finds.
    FoundEdgeList pairwise;
    ScanEdgesPairwise(facets, pairwise.Collector());
    EdgeData edges;
    EXPECT_TRUE(GatherEdgesAndOrderRaysInFacets(facets, 3, edges)) << c.what;
    EXPECT_EQ(edges.edgeVertices, pairwise.rays) << c.what;
  }
}

}  // namespace
