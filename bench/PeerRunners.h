// The exact peers the engine is measured against: Normaliz (libnormaliz, and
// its command-line program on a file), cddlib (GMP build) and lrs (its
// command-line program on a file). Each sits behind this plain interface in
// its own translation unit, so cddlib's macros and libnormaliz's templates
// never meet each other or the engine's headers.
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
  long maxRssKb = -1;            // programs run from a file: their peak resident memory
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

// The command-line programs, each on a file written for it in a scratch
// directory; the time includes reading that file and writing the output, as
// a user's run would. lrs gets the cone cut by x0 = 1, which describes it
// when the cone lies in x0 >= 0: 1-forms as inequalities, rays as points (or
// rays when x0 = 0).
// From 1-forms it reports the extreme rays only, from rays the facets only;
// the other count stays -1.
PeerResult RunLrs(const PeerMatrix& rows, bool hyperplanes, double timeLimitSeconds);
// `normaliz -s -x=1`: support hyperplanes and extreme rays, one thread.
PeerResult RunNormalizProgram(const PeerMatrix& rows, bool hyperplanes, double timeLimitSeconds);
// Whether the program is installed (found on PATH).
bool ProgramAvailable(const char* name);
