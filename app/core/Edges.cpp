#include "Edges.h"

#include <algorithm>
#include <bit>
#include <tuple>
#include <utility>

#include "AnsweringSteps.h"

namespace {

void AppendSegment(SegsInFacet& segs, Pair segment) {
  ++segs.high;
  if (segs.high >= static_cast<int32_t>(segs.items.size())) segs.items.resize(static_cast<std::size_t>(segs.high) + 1);
  segs.items[segs.high] = segment;
}

// A segment taken into the cycle (or dropped as a repeat) is marked by a
// negative first ray; ray indices are never negative.
bool SegmentUsed(const Pair& segment) { return segment.first < 0; }
void MarkSegmentUsed(Pair& segment) { segment.first = -1; }

}  // namespace

bool GatherEdgesAndOrderRaysInFacets(Element03Array& facets03, int32_t skeletonHigh, EdgeData& edges) {
  if (facets03.high < 1) {
    // Nothing of an earlier result may pass for this one's edges.
    edges.edgesHigh = -1;
    edges.edgeVertices.clear();
    edges.edgeFacets.clear();
    return false;
  }
  if (skeletonHigh < 3) return true;

  std::vector<SegsInFacet> segs(static_cast<std::size_t>(facets03.high) + 1);
  edges.edgesHigh = -1;
  edges.edgeVertices.clear();
  const EdgeFound add = [&](int32_t i, int32_t j, Pair edge) {
    ++edges.edgesHigh;
    edges.edgeVertices.push_back(edge);
    AppendSegment(segs[i], edge);
    AppendSegment(segs[j], edge);
  };
  if (!ScanEdgesThroughRays(facets03, add)) ScanEdgesPairwise(facets03, add);

  for (int32_t i = 0; i <= facets03.high; ++i) {
    AnswerNowAndThen();
    OrderRaysInFacet(facets03[i], segs[i]);
  }
  return true;
}

void ScanEdgesPairwise(const Element03Array& facets03, const EdgeFound& found) {
  for (int32_t i = 0; i < facets03.high; ++i) {
    const VectInt& raysOfI = facets03[i].incList;
    for (int32_t j = i + 1; j <= facets03.high; ++j) {
      AnswerNowAndThen();
      const BigSet& raysOfJ = facets03[j].incSet;
      // Two facets meet in an edge when they share exactly two rays; a third
      // common ray means they lie in one hyperplane, so the walk stops there.
      int32_t common = 0;
      Pair edge;
      for (int32_t r : raysOfI) {
        if (!InBigSet(r, raysOfJ)) continue;
        ++common;
        if (common == 1)
          edge.first = r;
        else if (common == 2)
          edge.second = r;
        else
          break;
      }
      if (common == 2) found(i, j, edge);
    }
  }
}

bool ScanEdgesThroughRays(const Element03Array& facets03, const EdgeFound& found) {
  const int32_t facetCount = facets03.high + 1;
  // The sets must be the lists: every entry in its own set, none twice, and
  // no other member (as many members as entries).
  int32_t rayCount = 0;
  for (int32_t i = 0; i < facetCount; ++i)
    for (int32_t r : facets03[i].incList) {
      if (r < 0) return false;
      rayCount = std::max(rayCount, r + 1);
    }
  VectInt mark(static_cast<std::size_t>(rayCount), -1);
  for (int32_t i = 0; i < facetCount; ++i) {
    AnswerNowAndThen();
    const Element03& f = facets03[i];
    for (int32_t r : f.incList) {
      if (mark[r] == i || !InBigSet(r, f.incSet)) return false;
      mark[r] = i;
    }
    if (static_cast<std::size_t>(BigSetCount(f.incSet)) != f.incList.size()) return false;
  }

  // The facets of every ray, in increasing order.
  VectInt start(static_cast<std::size_t>(rayCount) + 1, 0), facetsOfRay;
  for (int32_t i = 0; i < facetCount; ++i)
    for (int32_t r : facets03[i].incList) ++start[r + 1];
  for (int32_t r = 0; r < rayCount; ++r) start[r + 1] += start[r];
  facetsOfRay.resize(static_cast<std::size_t>(start[rayCount]));
  {
    VectInt next(start.begin(), start.end() - 1);
    for (int32_t i = 0; i < facetCount; ++i)
      for (int32_t r : facets03[i].incList) facetsOfRay[next[r]++] = i;
  }
  auto degree = [&](int32_t r) { return start[r + 1] - start[r]; };

  // For facet i, its later partners sharing a ray with it. Two that share two
  // rays share one besides i's ray of most facets, so that ray (on nearly
  // every facet in some cones) need not be followed.
  VectInt position(static_cast<std::size_t>(rayCount), 0), partners;
  std::fill(mark.begin(), mark.end(), -1);
  VectInt partnerMark(static_cast<std::size_t>(facetCount), -1);
  for (int32_t i = 0; i < facetCount; ++i) {
    AnswerNowAndThen();
    const VectInt& raysOfI = facets03[i].incList;
    std::size_t busiest = 0;
    for (std::size_t k = 0; k < raysOfI.size(); ++k) {
      mark[raysOfI[k]] = i;
      position[raysOfI[k]] = static_cast<int32_t>(k);
      if (degree(raysOfI[k]) > degree(raysOfI[busiest])) busiest = k;
    }
    partners.clear();
    for (std::size_t k = 0; k < raysOfI.size(); ++k) {
      if (k == busiest) continue;
      const int32_t r = raysOfI[k];
      for (int32_t at = start[r]; at < start[r + 1]; ++at) {
        const int32_t j = facetsOfRay[at];
        if (j <= i || partnerMark[j] == i) continue;
        partnerMark[j] = i;
        partners.push_back(j);
      }
    }
    std::sort(partners.begin(), partners.end());
    for (int32_t j : partners) {
      // The common rays, walking the shorter of the two lists; at most three
      // are needed, and the edge takes them in the order of i's list.
      const VectInt& raysOfJ = facets03[j].incList;
      const bool walkJ = raysOfJ.size() < raysOfI.size();
      int32_t common = 0;
      Pair edge;
      for (int32_t r : walkJ ? raysOfJ : raysOfI) {
        if (walkJ ? mark[r] != i : !InBigSet(r, facets03[j].incSet)) continue;
        if (++common > 2) break;
        (common == 1 ? edge.first : edge.second) = r;
      }
      if (common != 2) continue;
      if (position[edge.first] > position[edge.second]) std::swap(edge.first, edge.second);
      found(i, j, edge);
    }
  }
  return true;
}

namespace {

// Facets of many rays (the base of a prism through thousands of points) have
// their segments indexed by ray; the few segments of the others are looked
// through at every step.
constexpr int32_t kIndexedSegments = 64;

// A pair listed twice in the same order would be chained twice: every segment
// equal to an earlier one is marked used.
void DropRepeatedSegments(SegsInFacet& segs) {
  auto& items = segs.items;
  if (segs.high < kIndexedSegments) {
    for (int32_t i = 0; i < segs.high; ++i)
      for (int32_t j = i + 1; j <= segs.high; ++j)
        if (items[j] == items[i]) MarkSegmentUsed(items[j]);
    return;
  }
  std::vector<std::pair<Pair, int32_t>> sorted;
  sorted.reserve(static_cast<std::size_t>(segs.high) + 1);
  for (int32_t k = 0; k <= segs.high; ++k) sorted.push_back({items[k], k});
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    return std::tie(a.first.first, a.first.second, a.second) < std::tie(b.first.first, b.first.second, b.second);
  });
  for (std::size_t k = 1; k < sorted.size(); ++k)
    if (sorted[k].first == sorted[k - 1].first) MarkSegmentUsed(items[sorted[k].second]);
}

// At every step the first unused segment, in segment order, with the last
// ray of the chain at either end gives the next ray. False when none has.
bool ChainSegments(SegsInFacet& segs, VectInt& cycle, int32_t n) {
  auto& items = segs.items;
  int32_t p = 1;
  // Chains the segment on when it is unused and holds the last ray.
  auto take = [&](Pair& segment) {
    const int32_t last = cycle[p];
    if (SegmentUsed(segment) || (segment.first != last && segment.second != last)) return false;
    cycle[++p] = segment.first == last ? segment.second : segment.first;
    MarkSegmentUsed(segment);
    return true;
  };
  if (segs.high < kIndexedSegments) {
    while (p < n) {
      bool found = false;
      for (int32_t k = 1; k <= segs.high && !found; ++k) found = take(items[k]);
      if (!found) return false;
    }
    return true;
  }
  // (ray, segment) for both ends of every unused segment, by ray, then segment.
  std::vector<std::pair<int32_t, int32_t>> ends;
  ends.reserve(2 * static_cast<std::size_t>(segs.high));
  for (int32_t k = 1; k <= segs.high; ++k) {
    if (SegmentUsed(items[k])) continue;
    ends.push_back({items[k].first, k});
    if (items[k].second != items[k].first) ends.push_back({items[k].second, k});
  }
  std::sort(ends.begin(), ends.end());
  while (p < n) {
    const int32_t last = cycle[p];
    bool found = false;
    for (auto at = std::lower_bound(ends.begin(), ends.end(), std::pair<int32_t, int32_t>{last, 0});
         at != ends.end() && at->first == last && !found; ++at)
      found = take(items[at->second]);
    if (!found) return false;
  }
  return true;
}

}  // namespace

void OrderRaysInFacet(Element03& facet, SegsInFacet& segs) {
  const int32_t n = facet.incHigh();
  if (n < 2 || segs.high < n - 1) return;

  // More segments than rays can only come from repeats. The reverse order is
  // a different segment as far as the chaining goes.
  if (segs.high > n) DropRepeatedSegments(segs);

  VectInt cycle(static_cast<std::size_t>(n) + 1, -1);
  cycle[0] = segs.items[0].first;
  cycle[1] = segs.items[0].second;
  MarkSegmentUsed(segs.items[0]);
  if (!ChainSegments(segs, cycle, n)) {
    // A polygon that cannot be closed is not drawn at all rather than drawn wrong.
    facet.incList.clear();
    return;
  }
  // A chain through all n + 1 positions is taken as the cycle; whether it
  // closes onto its start or repeats a ray is not checked.
  facet.incList.assign(cycle.begin(), cycle.end());
}

bool ComputeEdgesI(const Element03Array& facets03, const Element03Array& rays03, EdgeData& edges) {
  // Readers take the number of edges from edgeFacets, so after a failure it is
  // left empty: no pair of this result that was not checked, and none of an
  // earlier result, can reach them.
  edges.edgeFacets.clear();
  if (edges.edgesHigh < 1) return false;

  PairArray edgeFacets(static_cast<std::size_t>(edges.edgesHigh) + 1);
  for (int32_t e = 0; e <= edges.edgesHigh; ++e) {
    AnswerNowAndThen();
    const Pair& rays = edges.edgeVertices[e];
    // The facets of both rays in increasing order, the first three at most,
    // from the blocks the two sets share: a few steps however many facets.
    const auto a = rays03[rays.first].incSet.Blocks(), b = rays03[rays.second].incSet.Blocks();
    int32_t found[3] = {-1, -1, -1};
    int32_t count = 0;
    for (std::size_t i = 0, j = 0; i < a.size() && j < b.size() && count < 3;) {
      if (a[i].index != b[j].index) {
        (a[i].index < b[j].index ? i : j) += 1;
        continue;
      }
      for (int w = 0; w < 4 && count < 3; ++w)
        for (uint64_t both = a[i].bits[w] & b[j].bits[w]; both != 0 && count < 3; both &= both - 1) {
          const int32_t f = a[i].index * kSetBlockBits + w * 64 + std::countr_zero(both);
          if (f > facets03.high) break;  // only facets of the result count
          found[count++] = f;
        }
      ++i;
      ++j;
    }
    if (count != 2) return false;
    edgeFacets[e] = {found[0], found[1]};
  }
  edges.edgeFacets = std::move(edgeFacets);
  return true;
}

bool OppositeFacets(const Element03Array& facets03, int32_t a, int32_t b) {
  const BigVect<4>& u = facets03[a].vect;
  const BigVect<4>& v = facets03[b].vect;
  mpz_class sum;
  for (std::size_t k = 0; k < 4; ++k) {
    sum = u[k] + v[k];
    if (sgn(sum) != 0) return false;
  }
  return true;
}
