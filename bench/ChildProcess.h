// Peers run in forked children: the only way to stop cddlib, and the only
// safe way to stop multi-threaded Normaliz (raising its interrupt flag can
// leave its OpenMP threads waiting on each other for good). A fresh child
// also starts Normaliz's thread pool from scratch, so the parent must never
// enter an OpenMP parallel region itself: libgomp does not survive a fork
// after that.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "PeerRunners.h"

// Runs work() in a child process and returns the result it sends back; a
// child still running after timeLimitSeconds is killed, and the result then
// only says timedOut.
PeerResult RunInChild(const std::function<PeerResult()>& work, double timeLimitSeconds);

// One run of an installed program.
struct ProgramRun {
  bool started = false;   // the program could be started
  bool timedOut = false;  // killed at the time limit
  int exitCode = -1;      // when it ended by itself
  double seconds = 0;     // wall clock from start to end
  double cpuSeconds = 0;  // its user + system time
  long maxRssKb = -1;     // its peak resident memory; -1 without GNU time (Debian package time)
};

// Runs argv[0] (found on PATH) with the given arguments, its standard output
// into stdoutPath and its standard error discarded; kills it after
// timeLimitSeconds. Runs it under GNU time, when installed, for its peak memory.
ProgramRun RunProgram(const std::vector<std::string>& argv, const std::string& stdoutPath, double timeLimitSeconds);

// The whole content of a file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it
// when the object goes.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

double WallSeconds();
double ProcessCpuSeconds();
