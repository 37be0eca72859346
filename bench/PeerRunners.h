// The exact peers the engine is measured against: Normaliz (libnormaliz) and
// cddlib (GMP build). Each sits behind this plain interface in its own
// translation unit, so cddlib's macros and libnormaliz's templates never meet
// each other or the engine's headers.
#pragma once

#include <gmpxx.h>

#include <string>
#include <vector>

// Rows of integers: the cone's 1-forms, or its generators.
using PeerMatrix = std::vector<std::vector<mpz_class>>;

struct PeerResult {
  bool ok = false;
  bool timedOut = false;
  std::string error;
  double seconds = 0;     // wall clock of the computation
  double cpuSeconds = 0;  // process CPU time over the same span (all threads)
  long extremeRays = -1;
  long facets = -1;
  double firstStageSeconds = 0;  // cddlib: its first conversion alone
  // Primitive integer vectors, filled on request (Normaliz only).
  PeerMatrix rayVectors, facetVectors;
};

// Both run in a child process, killed after timeLimitSeconds: then timedOut
// is set and nothing else is known.

// The cone {x : a.x >= 0 for every row a} when hyperplanes, else the cone the
// rows generate; its extreme rays and facets. threads <= 0: libnormaliz's
// own default.
PeerResult RunNormaliz(const PeerMatrix& rows, bool hyperplanes, int threads, bool keepVectors,
                       double timeLimitSeconds);
// The number of threads libnormaliz uses by default, asked in a child too.
int NormalizDefaultThreads();

PeerResult RunCdd(const PeerMatrix& rows, bool hyperplanes, double timeLimitSeconds);
