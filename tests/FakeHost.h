// A host for computations in tests: records the meter and the event points,
// and presses Stop at a chosen event point.
#pragma once

#include <atomic>
#include <vector>

#include "EngineHost.h"

class FakeHost : public EngineHost {
 public:
  bool StopPressed() const override { return stop.load(); }
  bool SortBefore() const override { return sortBefore; }
  bool SortAfter() const override { return sortAfter; }
  void UpdateMeter(double value) override { meter.push_back(value); }
  void ProcessPendingEvents() override {
    if (events++ == stopAtEvent) stop = true;
  }
  void ProcessPendingEventsBetweenSteps() override {
    if (stepEvents++ == stopAtStep) stop = true;
  }

  bool sortBefore = false;
  bool sortAfter = false;
  std::atomic<bool> stop{false};
  int stopAtEvent = -1;  // Stop is pressed during this event point (0 = the first)
  int events = 0;
  // The same for the event points between and within the steps after the
  // loop (and within its compactions).
  int stopAtStep = -1;
  int stepEvents = 0;
  std::vector<double> meter;
};
