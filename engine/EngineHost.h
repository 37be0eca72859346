// What a computation needs from the program around it: the Stop button, the
// sort options, the progress meter and a way to keep the windows alive. The
// main window implements it; tests fake it.
#pragma once

#include <stdexcept>
#include <string>

class EngineHost {
 public:
  virtual ~EngineHost() = default;
  // May be read from any thread (Dirichlet workers poll it).
  virtual bool StopPressed() const = 0;
  virtual bool SortBefore() const = 0;
  virtual bool SortAfter() const = 0;
  // Progress in [0, 1]; the host shows it.
  virtual void UpdateMeter(double value) = 0;
  // Handles every pending event of the windows before returning.
  virtual void ProcessPendingEvents() = 0;
  // The same between and within the steps after the constraint loop, which
  // grow with the result: the windows answer there as they do between
  // constraints.
  virtual void ProcessPendingEventsBetweenSteps() { ProcessPendingEvents(); }
};

// A host that asks for nothing: no stop, no sorting, no display.
class QuietHost : public EngineHost {
 public:
  bool StopPressed() const override { return false; }
  bool SortBefore() const override { return false; }
  bool SortAfter() const override { return false; }
  void UpdateMeter(double) override {}
  void ProcessPendingEvents() override {}
};

// An error inside a computation; its message is what the user reads.
class EngineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
