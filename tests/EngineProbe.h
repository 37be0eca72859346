// Opens the engine's inner operations to tests, and builds engine states directly.
#pragma once

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "ConeEngine.h"
#include "ExactBuilders.h"

template <std::size_t N, EdgeFacetUpdate U = EdgeFacetUpdate::ReplaceCutRay>
class EngineProbe : public ConeEngine<N, U> {
 public:
  using Base = ConeEngine<N, U>;
  using Base::AppendFacet;
  using Base::AppendRay;
  using Base::ClassifyFacet;
  using Base::CollapseToFace;
  using Base::CutPolygon;
  using Base::CutPolyhedron;
  using Base::CutSegment;
  using Base::NewRayFromPair;
  using Base::RayWritten;
  using Base::pivot;
  using Base::searchReady;

  // What the engine keeps between constraints besides its public state.
  auto Internals() const {
    return std::tuple(this->pivot, this->oldFacetsHigh, this->walkStartRay, this->walkStartFacet,
                      this->facetsAtCompaction, this->raysAtCompaction, this->newFacet);
  }

  // A pointed full-dimensional state from its rays and facets; each facet's
  // list is given, each ray's list follows in facet order.
  void Build(const std::vector<BigVect<N>>& rayVects, const std::vector<BigVect<N>>& facetVects,
             const std::vector<VectInt>& facetLists) {
    this->InitEngine();
    for (const auto& r : rayVects) this->AppendRay(r);
    for (std::size_t f = 0; f < facetVects.size(); ++f) {
      this->AppendFacet(facetVects[f]);
      for (int32_t r : facetLists[f]) this->Link(static_cast<int32_t>(f), r);
    }
    for (int32_t r = 0; r <= this->rays.high; ++r) this->raySign[r] = 0;
    this->rowUsed.fill(true);
    this->rankHigh = this->skeletonHigh = static_cast<int32_t>(N) - 1;
    this->cycle.clear();
    if (N == 3)
      for (int32_t r = 0; r <= this->rays.high; ++r) this->cycle.push_back(r);
  }

  // Signs and values of c on every ray of a built state (none removed).
  void Evaluate(const BigVect<N>& c) {
    this->NextSearchSerial();  // the values are rayValue's, not a search's
    for (int32_t r = 0; r <= this->rays.high; ++r) {
      DotProductBI<N>(c, this->rays[r].vect, this->rayValue[r]);
      this->raySign[r] = sgn(this->rayValue[r]);
    }
  }

  std::vector<BigVect<N>> RayVects() const { return Vects(this->rays); }
  std::vector<BigVect<N>> FacetVects() const { return Vects(this->facets); }
  std::vector<VectInt> RayLists() const { return Lists(this->rays); }
  std::vector<VectInt> FacetLists() const { return Lists(this->facets); }

  void ExpectConsistent() const {
    std::string why;
    EXPECT_TRUE(this->CheckInvariants(&why)) << why;
  }

 private:
  static std::vector<BigVect<N>> Vects(const ElementArray<N>& list) {
    std::vector<BigVect<N>> out;
    for (int32_t i = 0; i <= list.high; ++i) out.push_back(list[i].vect);
    return out;
  }
  static std::vector<VectInt> Lists(const ElementArray<N>& list) {
    std::vector<VectInt> out;
    for (int32_t i = 0; i <= list.high; ++i) out.push_back(list[i].incList);
    return out;
  }
};

using Probe3 = EngineProbe<3>;
using Probe3Append = EngineProbe<3, EdgeFacetUpdate::AppendNewRay>;
using Probe4 = EngineProbe<4>;
