// Counts the beeps that internal consistency checks sound while a test runs.
#pragma once

#include <atomic>

#include "Utilities.h"

class BeepCounter {
 public:
  BeepCounter() {
    count_ = 0;
    SetBeepHook(&BeepCounter::OnBeep);
  }
  ~BeepCounter() { SetBeepHook(nullptr); }
  BeepCounter(const BeepCounter&) = delete;
  BeepCounter& operator=(const BeepCounter&) = delete;
  int count() const { return count_.load(); }

 private:
  static void OnBeep() { ++count_; }
  static inline std::atomic<int> count_{0};
};
