// The cone objects: the engine's entry for 1-form and ray input. One object
// per dimension lives for the whole program; each Compute reuses its lists,
// and its results stay readable in the engine fields until the next Compute.
#pragma once

#include "ConeEngine.h"
#include "EngineHost.h"

template <std::size_t N>
class PolyhedralCone
    : public ConeEngine<N, N == 3 ? EdgeFacetUpdate::AppendNewRay : EdgeFacetUpdate::ReplaceCutRay> {
 public:
  using Engine = ConeEngine<N, N == 3 ? EdgeFacetUpdate::AppendNewRay : EdgeFacetUpdate::ReplaceCutRay>;
  using Vect = typename Engine::Vect;
  using VectArray = std::vector<Vect>;

  // Pending events and the stop test every kEventInterval constraints and
  // between the steps after the loop, the meter every kMeterInterval.
  static constexpr int32_t kEventInterval = N == 3 ? 256 : 1024;
  static constexpr int32_t kMeterInterval = N == 3 ? 20 : 1024;

  explicit PolyhedralCone(EngineHost* host = nullptr) { SetHost(host); }
  void SetHost(EngineHost* host) { host_ = host ? host : &quietHost_; }

  // The cone of constraints[0..high]: 1-forms when hyperplaneInput, else rays
  // (then the engine computes the dual: its facets are the cone's rays).
  // errorText is empty on success, else the message of the error.
  void Compute(std::string& errorText, int32_t high, const VectArray& constraints, bool hyperplaneInput);

  // Processing order: entry i is the index of the i-th constraint to add.
  VectInt order;
  int32_t constraintsHigh = -1;
  bool hyperplaneInput = true;

 protected:
  void SortConstraints();
  // The windows answer within the long passes after the loop (and between
  // them); a Stop there ends the computation.
  void AnswerWithinStep() override;
  bool DiffersFromPrevious(int32_t i, int32_t j) const {
    return (*constraints_)[order[i]] != (*constraints_)[order[j]];
  }

  const VectArray* constraints_ = nullptr;  // the caller's list, during Compute
  EngineHost* host_ = nullptr;
  QuietHost quietHost_;
};

using TPolyhedralCone02 = PolyhedralCone<3>;
using TPolyhedralCone03 = PolyhedralCone<4>;

extern template class PolyhedralCone<3>;
extern template class PolyhedralCone<4>;
