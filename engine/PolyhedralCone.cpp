/*
 * Runs one cone computation for three or four coordinates. Compute checks the constraint count and
 * fixes a processing order in `order`, sorting it if the host asks. It then feeds each constraint
 * to the engine, runs the engine's finishing passes and sorts the results if the host asks. The
 * host handles pending events and is tested for Stop every kEventInterval constraints and between
 * the finishing passes. A Stop, running out of memory or any other exception ends as the text in
 * errorText instead of leaving Compute.
 */
#include "PolyhedralCone.h"

#include <new>

template <std::size_t N>
void PolyhedralCone<N>::Compute(std::string& errorText, int32_t high, const VectArray& constraints,
                                bool hyperplaneInputArg) {
  errorText.clear();
  hyperplaneInput = hyperplaneInputArg;
  // Every error of the computation ends here as the text the user reads.
  try {
    constraintsHigh = high;
    if (high < 0) throw EngineError("At least one constraint must be passed");
    // high is the index of the last constraint, so the list needs at least high + 1 entries; e.g.
    // high 4 with 3 entries throws.
    if (static_cast<int64_t>(constraints.size()) - 1 < high) throw EngineError("Less constraints than expected");
    constraints_ = &constraints;
    // order starts as the identity; sorting permutes only order and never the caller's list.
    order.resize(static_cast<std::size_t>(high) + 1);
    for (int32_t i = 0; i <= high; ++i) order[i] = i;
    if (host_->SortBefore()) SortConstraints();
    this->InitEngine();
    host_->UpdateMeter(0.0);
    for (int32_t i = 0; i <= high; ++i) {
      if (i % kEventInterval == 0) {
        host_->ProcessPendingEvents();
        if (host_->StopPressed()) throw EngineError("Terminated by user");
      }
      // The meter shows the fraction of constraints already handed over; e.g. i 20 with high 99
      // shows 0.2.
      if (i % kMeterInterval == 0) host_->UpdateMeter(static_cast<double>(i) / (static_cast<double>(high) + 1.0));
      // a constraint equal to its predecessor in the processing order adds nothing
      if (i == 0 || DiffersFromPrevious(i, i - 1)) this->AddConstraint(constraints[order[i]]);
    }
    // Stop is honoured between the steps after the loop as between constraints.
    this->Compact();
    this->ReleaseSearchMemory();
    AnswerWithinStep();
    // With three coordinates, bases are computed only when rank or skeleton is below 2. With four,
    // incidence sets come first, then a cut form is chosen for rank and skeleton 3, and bases are
    // computed otherwise.
    if constexpr (N == 3) {
      if (this->rankHigh < 2 || this->skeletonHigh < 2) this->ComputeBases();
    } else {
      this->BuildIncidenceSets();
      AnswerWithinStep();
      if (this->rankHigh == 3 && this->skeletonHigh == 3)
        this->ChooseCutForm(hyperplaneInput);
      else
        this->ComputeBases();
    }
    if (host_->SortAfter()) {
      AnswerWithinStep();
      this->SortResults();
    }
  } catch (const std::bad_alloc&) {
    errorText = "Out of memory";
  } catch (const std::exception& e) {
    errorText = e.what();
  }
  // Reset on success and on error alike, so the pointer to the caller's list is held only during
  // Compute.
  constraints_ = nullptr;
}

template <std::size_t N>
void PolyhedralCone<N>::AnswerWithinStep() {
  host_->ProcessPendingEventsBetweenSteps();
  if (host_->StopPressed()) throw EngineError("Terminated by user");
}

template <std::size_t N>
void PolyhedralCone<N>::SortConstraints() {
  Vect pivot;
  // Sorts positions 0..constraintsHigh by the vector each position refers to, swapping only
  // entries of order.
  LexQuickSort<N>(
      0, constraintsHigh, [this](int32_t p) -> const Vect& { return (*constraints_)[order[p]]; },
      [this](int32_t i, int32_t j) { std::swap(order[i], order[j]); }, pivot);
}

template class PolyhedralCone<3>;
template class PolyhedralCone<4>;
