// A stand-in for the GUI thread where there is no window (tests, headless
// runs, benchmarks): calls queued from any thread run when the owner pumps them.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "DirichletPolyhedron.h"

// The GUI thread of the tests: queued calls run when the test pumps them.
class GuiQueue {
 public:
  GuiPoster Poster() {
    return [this](std::function<void()> call) {
      std::lock_guard lock(mutex_);
      mostWaiting_ = std::max(mostWaiting_, calls_.size());
      calls_.push_back(std::move(call));
      ready_.notify_all();
    };
  }
  // Runs queued calls until done() holds; false when the time runs out first.
  bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds timeout = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      std::function<void()> call;
      {
        std::unique_lock lock(mutex_);
        if (!ready_.wait_until(lock, deadline, [this] { return !calls_.empty(); })) return false;
        call = std::move(calls_.front());
        calls_.pop_front();
      }
      call();
    }
    return true;
  }
  // The most calls that were still waiting when another one was posted.
  std::size_t MostWaiting() {
    std::lock_guard lock(mutex_);
    return mostWaiting_;
  }
  void PumpAll() {
    for (;;) {
      std::function<void()> call;
      {
        std::lock_guard lock(mutex_);
        if (calls_.empty()) return;
        call = std::move(calls_.front());
        calls_.pop_front();
      }
      call();
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> calls_;
  std::size_t mostWaiting_ = 0;
};

