// Edges and facet cycles of a drawable R^4 result (the pointed part spans four
// dimensions): every edge of the cut polytope as its two rays and as its two
// facets, and every facet's rays in the cyclic order of its polygon.
//
// Indices are 0-based into the result's facet and ray arrays: a facet's
// incList and incSet name rays, a ray's incSet names facets.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "AppTypes.h"

// A facet's edges as ray pairs, while the edges are gathered.
struct SegsInFacet {
  int32_t high = -1;
  std::vector<Pair> items;
};

// Builds edges.edgesHigh and edges.edgeVertices from the facets, numbering the
// edges in the order of their facet pairs (i, j), i < j, lexicographically, then
// puts every facet's incList into polygon order (see OrderRaysInFacet). False
// only when there are fewer than two facets; then the edges are emptied.
// With skeletonHigh < 3 nothing is changed (true).
bool GatherEdgesAndOrderRaysInFacets(Element03Array& facets03, int32_t skeletonHigh, EdgeData& edges);

// The edges of the facets: every pair of facets i < j that share exactly two
// rays, in the order of the pairs (i, j), each as those two rays in the order
// of facet i's incList (the rays of facet j are those of its incSet).
using EdgeFound = std::function<void(int32_t i, int32_t j, Pair rays)>;
// By looking at every pair of facets: quadratic in their number.
void ScanEdgesPairwise(const Element03Array& facets03, const EdgeFound& found);
// The same edges in the same order, through the facets of each ray: only
// pairs that share a ray are looked at. Needs every facet's incSet to hold
// just the rays of its incList, each listed once, as a computation leaves
// them; false, with nothing found, when they do not.
bool ScanEdgesThroughRays(const Element03Array& facets03, const EdgeFound& found);

// Chains the facet's segments into a cycle of its rays and writes it into the
// facet's incList. A facet with fewer than three rays or fewer segments than
// rays minus one is left as it is; one whose segments do not chain into a full
// cycle loses its ray list (incList emptied). segs is used up on the way.
void OrderRaysInFacet(Element03& facet, SegsInFacet& segs);

// Builds edges.edgeFacets from edges.edgeVertices and the rays' incidence sets:
// each edge as its two facets, the smaller index first. False when there are
// fewer than two edges or some edge does not lie in exactly two facets; then
// edgeFacets is left empty.
bool ComputeEdgesI(const Element03Array& facets03, const Element03Array& rays03, EdgeData& edges);

// True when facets a and b are the two sides of one hyperplane (their vectors
// add up to zero).
bool OppositeFacets(const Element03Array& facets03, int32_t a, int32_t b);
