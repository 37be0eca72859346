// Sets the number of Dirichlet workers for one test and restores it.
#pragma once

#include "Utilities.h"

class WorkerCount {
 public:
  explicit WorkerCount(int count) : saved_(ProcessorCount) { ProcessorCount = count; }
  ~WorkerCount() { ProcessorCount = saved_; }
  WorkerCount(const WorkerCount&) = delete;
  WorkerCount& operator=(const WorkerCount&) = delete;

 private:
  int saved_;
};
