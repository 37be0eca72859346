// The engine against the exact peers, Normaliz, cddlib and lrs, on the same
// inputs in one run: a table of times and ratios, a check that all of them
// find the same extreme rays and facets, the peak memory of each program, a
// table of whole runs from a file for the inputs marked so, then the engine
// alone under Google Benchmark.
//
// Options (flags win over the environment, which is how scripts/bench.sh
// passes them, since it gives its arguments to every benchmark binary):
//   --inputs=1a,3        QUORVEL_BENCH_INPUTS     which inputs (default: all)
//   --runs=N             QUORVEL_BENCH_RUNS       timed runs per program (default 3)
//   --cdd_limit=SECONDS  QUORVEL_BENCH_CDD_LIMIT  per input; 0 skips cddlib (default 30)
//   --nmz_limit=SECONDS  QUORVEL_BENCH_NMZ_LIMIT  per Normaliz computation (default 60)
//   --lrs_limit=SECONDS  QUORVEL_BENCH_LRS_LIMIT  per lrs run; 0 skips lrs (default 60)
//   --mode=M             QUORVEL_BENCH_MODE       all | table | gbench | engine
//     table: only the comparison; gbench: only Google Benchmark; engine: only
//     the engine's timed runs and its peak memory, no peers (for profilers).
// Normaliz's default thread count follows OMP_NUM_THREADS like any OpenMP
// program's.
// Remaining arguments go to Google Benchmark.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <filesystem>
#include <fstream>

#include "BenchInputs.h"
#include "ChildProcess.h"
#include "Parsing.h"
#include "PeerRunners.h"
#include "PolyhedralCone.h"
#include "TableCells.h"

namespace {

// ---------------------------------------------------------------------------
// Options

struct Options {
  std::vector<std::string> inputs;  // empty: all
  int runs = 3;
  double cddLimit = 30;
  double nmzLimit = 60;
  double lrsLimit = 60;
  std::string mode = "all";
};

std::vector<std::string> SplitList(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream in(s);
  std::string item;
  while (std::getline(in, item, ','))
    if (!item.empty()) out.push_back(item);
  return out;
}

void ApplyOption(Options& o, const std::string& key, const std::string& value) {
  if (key == "inputs") o.inputs = SplitList(value);
  if (key == "runs") o.runs = std::max(1, std::atoi(value.c_str()));
  if (key == "cdd_limit") o.cddLimit = std::max(0.0, std::atof(value.c_str()));
  if (key == "nmz_limit") o.nmzLimit = std::max(1.0, std::atof(value.c_str()));
  if (key == "lrs_limit") o.lrsLimit = std::max(0.0, std::atof(value.c_str()));
  if (key == "mode") o.mode = value;
}

// Reads the environment, then takes our flags out of argv for Google Benchmark.
Options ParseOptions(int& argc, char** argv) {
  Options o;
  const std::pair<const char*, const char*> env[] = {{"QUORVEL_BENCH_INPUTS", "inputs"},
                                                     {"QUORVEL_BENCH_RUNS", "runs"},
                                                     {"QUORVEL_BENCH_CDD_LIMIT", "cdd_limit"},
                                                     {"QUORVEL_BENCH_NMZ_LIMIT", "nmz_limit"},
                                                     {"QUORVEL_BENCH_LRS_LIMIT", "lrs_limit"},
                                                     {"QUORVEL_BENCH_MODE", "mode"}};
  for (const auto& [var, key] : env)
    if (const char* v = std::getenv(var)) ApplyOption(o, key, v);
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    bool ours = false;
    for (const char* key : {"inputs", "runs", "cdd_limit", "nmz_limit", "lrs_limit", "mode"}) {
      const std::string prefix = std::string("--") + key + "=";
      if (arg.rfind(prefix, 0) == 0) {
        ApplyOption(o, key, arg.substr(prefix.size()));
        ours = true;
      }
    }
    if (!ours) argv[kept++] = argv[i];
  }
  argc = kept;
  return o;
}

// ---------------------------------------------------------------------------
// Inputs, from fixed seeds (BenchInputs.h).

using Point2 = std::array<double, 2>;

// The same in the plane: `outer` jittered equally spaced points on the circle.
std::vector<Point2> CirclePoints(Random& rng, int count, int outer, double rhoLo, double rhoHi) {
  std::vector<Point2> points;
  for (int i = 0; i < outer; ++i) {
    const double phi = 2.0 * std::numbers::pi * (i + 0.2 * rng.Uniform()) / outer;
    points.push_back({std::cos(phi), std::sin(phi)});
  }
  for (int i = outer; i < count; ++i) {
    const double phi = 2.0 * std::numbers::pi * rng.Uniform(), rho = rng.Uniform(rhoLo, rhoHi);
    points.push_back({rho * std::cos(phi), rho * std::sin(phi)});
  }
  rng.Shuffle(points);
  return points;
}


struct Input {
  std::string id;
  std::string what;
  bool hyperplanes = true;
  std::size_t dim = 4;
  VectArrayBI03 v4;
  VectArrayBI02 v3;
  bool fromFile = false;  // also timed as whole runs from a file, text reading included
  std::size_t size() const { return dim == 4 ? v4.size() : v3.size(); }
};

template <std::size_t N>
PeerMatrix ToRows(const std::vector<BigVect<N>>& v) {
  PeerMatrix rows;
  rows.reserve(v.size());
  for (const auto& x : v) rows.emplace_back(x.begin(), x.end());
  return rows;
}

// The same vectors for the peers, made when they are needed.
PeerMatrix PeerRows(const Input& in) { return in.dim == 4 ? ToRows<4>(in.v4) : ToRows<3>(in.v3); }

// 1a / 1b: NearSphereVectors.
Input MakeSphereInput(bool hyperplanes) {
  Input in;
  in.id = hyperplanes ? "1a" : "1b";
  in.what = hyperplanes ? "9800 1-forms (R,p), p near sphere" : "9800 rays (1,p), p near sphere";
  in.hyperplanes = hyperplanes;
  in.v4 = NearSphereVectors(hyperplanes);
  return in;
}

// 2: 10000 1-forms (c, a), a an integer point of the ball of radius 12, c in
// 1..4: the polytope is the polar of the hull of the points a/c, so only the
// outermost lattice points with c = 1 matter and most 1-forms repeat or are
// multiples of others. Lattice points make it very degenerate.
Input MakeSmallInput() {
  Random rng(2002);
  Input in;
  in.id = "2";
  in.what = "10000 1-forms, |coefficients| <= 12";
  const int64_t b = 12;
  while (in.v4.size() < 10000) {
    const int64_t x = int64_t(rng.Below(2 * b + 1)) - b, y = int64_t(rng.Below(2 * b + 1)) - b,
                  z = int64_t(rng.Below(2 * b + 1)) - b;
    if (x * x + y * y + z * z > b * b) continue;
    in.v4.push_back({mpz_class(1 + int64_t(rng.Below(4))), mpz_class(x), mpz_class(y), mpz_class(z)});
  }
  return in;
}

// 3: the geometry of 1a, but every 1-form (c, p) has a random 60-digit c and
// p = c.rho.u to full precision, so all coefficients have about 60 digits and
// no common factor.
Input MakeBigInput() {
  Random rng(3003);
  Input in;
  in.id = "3";
  in.what = "10000 1-forms, 60-digit coefficients";
  for (const Point3& p : SpherePoints(rng, 10000, 300, 0.90, 0.98)) {
    VectBI03 v;
    v[0] = rng.Digits(60);
    for (int k = 0; k < 3; ++k) {
      const mpz_class q(std::lround(std::ldexp(p[k], 62)));
      mpz_mul(v[k + 1].get_mpz_t(), v[0].get_mpz_t(), q.get_mpz_t());
      mpz_fdiv_q_2exp(v[k + 1].get_mpz_t(), v[k + 1].get_mpz_t(), 62);
    }
    in.v4.push_back(v);
  }
  return in;
}

// 4a / 4b: R^3, 10000 points near the circle of radius 10^6, 400 extreme.
Input MakePlaneInput(bool hyperplanes) {
  Random rng(4004);
  const int64_t radius = 1000000;
  Input in;
  in.id = hyperplanes ? "4a" : "4b";
  in.what = hyperplanes ? "R^3: 10000 1-forms (R,p), p near circle" : "R^3: 10000 rays (1,p), p near circle";
  in.hyperplanes = hyperplanes;
  in.dim = 3;
  for (const Point2& p : CirclePoints(rng, 10000, 400, 0.90, 0.99))
    in.v3.push_back(
        {hyperplanes ? mpz_class(radius) : mpz_class(1), Round(radius * p[0]), Round(radius * p[1])});
  return in;
}

// R^4: RoundedSphereForms; R^3: the same made of points of the circle.
Input MakeRoundPointsInput(const std::string& id, std::size_t dim, int count, uint64_t seed) {
  Input in;
  in.id = id;
  in.dim = dim;
  in.what = (dim == 4 ? "R^4: " + std::to_string(count) + " 1-forms (R,p), p on sphere"
                      : "R^3: " + std::to_string(count) + " 1-forms (R,p), p on circle");
  if (dim == 4) {
    in.v4 = RoundedSphereForms(count, seed);
    return in;
  }
  Random rng(seed);
  const double radius = 1000;
  for (int i = 0; i < count; ++i) {
    const double phi = 2.0 * std::numbers::pi * rng.Uniform();
    in.v3.push_back({mpz_class(1000), Round(radius * std::cos(phi)), Round(radius * std::sin(phi))});
  }
  return in;
}

// R^3: the rays (1, t, t^2) for the integers t of [-20000, 20000), shuffled:
// the cone over a polygon with every one of them a vertex.
Input MakeParabolaInput() {
  Random rng(7007);
  Input in;
  in.id = "7";
  in.dim = 3;
  in.hyperplanes = false;
  in.what = "R^3: 40000 rays (1,t,t^2), shuffled";
  std::vector<int64_t> ts;
  for (int64_t t = -20000; t < 20000; ++t) ts.push_back(t);
  rng.Shuffle(ts);
  for (int64_t t : ts) in.v3.push_back({mpz_class(1), mpz_class(t), mpz_class(t * t)});
  return in;
}

// R^4: MomentCurve.
Input MakeMomentInput(const std::string& id, int count, bool hyperplanes) {
  Input in;
  in.id = id;
  in.hyperplanes = hyperplanes;
  in.what = "R^4: " + std::to_string(count) + (hyperplanes ? " 1-forms" : " rays") + " (1,t,t^2,t^3), moment curve";
  in.v4 = MomentCurve(count);
  return in;
}

// ---------------------------------------------------------------------------
// The engine

std::atomic<int> beeps{0};
void CountBeep() { ++beeps; }

// One cone object per dimension for the whole run, as in the program: its
// lists keep their capacity from one computation to the next.
TPolyhedralCone02& Cone3() {
  static TPolyhedralCone02 cone;
  return cone;
}
TPolyhedralCone03& Cone4() {
  static TPolyhedralCone03 cone;
  return cone;
}

struct EngineResult {
  std::string error;
  double seconds = 0;
  long extremeRays = -1;
  long facets = -1;
  PeerMatrix rayVectors, facetVectors;
};

template <std::size_t N>
void CollectPrimitive(const ElementArray<N>& list, PeerMatrix& out) {
  out.clear();
  for (int32_t i = 0; i <= list.high; ++i) {
    BigVect<N> v = list[i].vect;
    NormalizeBI<N>(v);
    out.emplace_back(v.begin(), v.end());
  }
}

template <std::size_t N>
EngineResult RunEngineOn(PolyhedralCone<N>& cone, const std::vector<BigVect<N>>& v, bool hyperplanes,
                         bool keepVectors) {
  EngineResult r;
  const double start = WallSeconds();
  cone.Compute(r.error, static_cast<int32_t>(v.size()) - 1, v, hyperplanes);
  r.seconds = WallSeconds() - start;
  // For ray input the engine computed the dual: its facets are the cone's rays.
  const ElementArray<N>& rays = hyperplanes ? cone.rays : cone.facets;
  const ElementArray<N>& facets = hyperplanes ? cone.facets : cone.rays;
  r.extremeRays = rays.high + 1;
  r.facets = facets.high + 1;
  if (r.error.empty() && (cone.rankHigh != static_cast<int32_t>(N) - 1 || cone.skeletonHigh != cone.rankHigh))
    r.error = "not a pointed full-dimensional cone";
  if (keepVectors) {
    CollectPrimitive<N>(rays, r.rayVectors);
    CollectPrimitive<N>(facets, r.facetVectors);
  }
  return r;
}

EngineResult RunEngine(const Input& in, bool keepVectors) {
  return in.dim == 4 ? RunEngineOn<4>(Cone4(), in.v4, in.hyperplanes, keepVectors)
                     : RunEngineOn<3>(Cone3(), in.v3, in.hyperplanes, keepVectors);
}

// ---------------------------------------------------------------------------
// Measuring and comparing

bool SameVectors(PeerMatrix a, PeerMatrix b) {
  auto less = [](const std::vector<mpz_class>& x, const std::vector<mpz_class>& y) {
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
  };
  std::sort(a.begin(), a.end(), less);
  std::sort(b.begin(), b.end(), less);
  return a == b;
}

// One program's timed runs on one input.
struct Timing {
  int runs = 0;
  double median = 0;
  double cpuMedian = 0;
  bool timedOut = false;
  bool skipped = true;
};

struct Row {
  std::string id, what;
  std::size_t count = 0, dim = 0;
  EngineResult ours;
  double oursFirst = 0;  // the first computation, before the lists have grown
  Timing oursTiming, nmz1, nmzDefault, cdd, lrs;
  PeerResult nmz1Result, nmzDefaultResult, cddResult, lrsResult;  // first run of each
  // Peak resident memory of a fresh process that makes the input and runs the
  // engine once, and the same process's peak before the computation.
  long oursPeakKb = -1, oursInputKb = -1;
  // Whole runs from a file: ours reads and parses the text and computes,
  // normaliz (the program) reads its input file and writes its output.
  bool fromFile = false;
  Timing oursFile, nmzProgram;
  PeerResult nmzProgramResult;
  std::vector<std::string> problems;
};

// Repetitions stop early once a program has used this much time on an input.
// Every peer run is a fresh process (see ChildProcess.h), as a user's run of
// Normaliz or cddlib would be; the engine keeps its cone objects, as the
// program does.
constexpr double kRunBudgetSeconds = 20;

// Runs `once` up to `runs` times; the first result is kept for the checks.
template <class Once>
Timing Repeat(int runs, Once once, PeerResult& first) {
  Timing t;
  t.skipped = false;
  std::vector<double> wall, cpu;
  double spent = 0;
  for (int i = 0; i < runs && spent < kRunBudgetSeconds; ++i) {
    PeerResult r = once(i == 0);
    if (r.timedOut) {
      t.timedOut = true;
      if (i == 0) first = std::move(r);
      break;
    }
    wall.push_back(r.seconds);
    cpu.push_back(r.cpuSeconds);
    spent += r.seconds;
    const bool ok = r.ok;
    if (i == 0) first = std::move(r);
    if (!ok) break;
  }
  t.runs = static_cast<int>(wall.size());
  if (!wall.empty()) {
    t.median = Median(wall);
    t.cpuMedian = Median(cpu);
  }
  return t;
}

// A peer's time for the table; `limit` is what a stopped run is known to exceed.
std::string TimeCell(const Timing& t, const PeerResult& r, double limit) {
  if (t.skipped) return "skipped";
  if (t.timedOut) return ">" + Seconds(limit);
  if (!r.ok) return "failed";
  return Seconds(t.median);
}

std::string RatioCell(const Timing& t, const PeerResult& r, double limit, double ours) {
  if (t.skipped || ours <= 0 || (!t.timedOut && !r.ok)) return "-";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%.1fx", t.timedOut ? ">" : "", (t.timedOut ? limit : t.median) / ours);
  return buf;
}

void Loud(const std::string& message) {
  std::printf("\n*** MISMATCH *** %s\n\n", message.c_str());
  std::fprintf(stderr, "*** MISMATCH *** %s\n", message.c_str());
  std::fflush(stdout);
}

// OpenMP programs slow down badly when other processes hold the cores.
void WarnIfLoaded(const char* when) {
  const double load = LoadAverage();
  if (load > 1.5)
    std::printf("Note (%s): load average %.1f, other processes are running; the timings of multi-threaded "
                "Normaliz are unreliable.\n",
                when, load);
}

// This process's peak resident memory so far (VmHWM), -1 when unknown.
long PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// The child side of the memory measurement (option --peak_memory_of=ID):
// makes the one input, prints the peak so far, computes once, and leaves the
// rest of the figure to the parent's wait4.
const char* const kPeakMemoryFlag = "--peak_memory_of=";

// Runs this program again as that child, so that the figure is a fresh
// process's, not one that has computed other inputs before.
void MeasurePeakMemory(const Input& in, Row& row) {
  ScratchDirectory dir;
  const std::string out = dir.File("stdout");
  std::error_code error;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
  const ProgramRun run = RunProgram({self, kPeakMemoryFlag + in.id}, out, 3600);
  std::ifstream text(out);
  if (run.exitCode == 0 && (text >> row.oursInputKb)) row.oursPeakKb = run.maxRssKb;
  else row.problems.push_back("the memory measurement failed");
}

// The input as the program's editor holds it.
std::string InputText(const Input& in) {
  std::string text;
  if (in.dim == 4) AppendVectors(text, in.v4);
  else AppendVectors(text, in.v3);
  return text;
}

// One whole run from a file: read, parse with the program's own reader, compute.
template <std::size_t N>
PeerResult RunFromFileOn(PolyhedralCone<N>& cone, const std::string& path, bool hyperplanes, std::size_t expected) {
  PeerResult r;
  const double start = WallSeconds();
  std::ifstream file(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<BigVect<N>> constraints;
  int32_t high = -1;
  std::string message;
  const bool read = ReadHyperplanes<N>(text, constraints, high, [&](const std::string& m, bool) { message = m; });
  if (!read || static_cast<std::size_t>(high + 1) != expected) {
    r.error = "the text was not read back: " + message;
    return r;
  }
  cone.Compute(r.error, high, constraints, hyperplanes);
  r.seconds = r.cpuSeconds = WallSeconds() - start;
  r.ok = r.error.empty();
  return r;
}

Row Measure(const Input& in, const Options& o) {
  Row row;
  row.id = in.id;
  row.what = in.what;
  row.count = in.size();
  row.dim = in.dim;
  row.fromFile = in.fromFile;
  const bool peers = o.mode != "engine";

  // Ours: a first computation keeps the vectors for the comparison, then the timed runs.
  row.ours = RunEngine(in, peers);
  row.oursFirst = row.ours.seconds;
  if (!row.ours.error.empty()) row.problems.push_back("engine: " + row.ours.error);
  PeerResult unused;
  row.oursTiming = Repeat(
      o.runs,
      [&](bool) {
        PeerResult r;
        r.ok = true;
        r.seconds = r.cpuSeconds = RunEngine(in, false).seconds;
        return r;
      },
      unused);
  MeasurePeakMemory(in, row);
  std::printf("  %-3s ours %s s (first %s s)  facets/rays %s  peak %s MB (input alone %s MB)\n", in.id.c_str(),
              Seconds(row.oursTiming.median).c_str(), Seconds(row.oursFirst).c_str(),
              Counts(row.ours.facets, row.ours.extremeRays).c_str(), Megabytes(row.oursPeakKb).c_str(),
              Megabytes(row.oursInputKb).c_str());
  std::fflush(stdout);
  if (!peers) return row;

  const PeerMatrix rows = PeerRows(in);
  auto normaliz = [&](int threads, PeerResult& first) {
    return Repeat(
        o.runs, [&](bool keep) { return RunNormaliz(rows, in.hyperplanes, threads, keep, o.nmzLimit); }, first);
  };
  row.nmz1 = normaliz(1, row.nmz1Result);
  row.nmzDefault = normaliz(0, row.nmzDefaultResult);
  std::printf("  %-3s Normaliz 1 thread %s s, default %s s (CPU %s s)  facets/rays %s\n", in.id.c_str(),
              TimeCell(row.nmz1, row.nmz1Result, o.nmzLimit).c_str(),
              TimeCell(row.nmzDefault, row.nmzDefaultResult, o.nmzLimit).c_str(),
              Seconds(row.nmzDefault.cpuMedian).c_str(),
              Counts(row.nmz1Result.facets, row.nmz1Result.extremeRays).c_str());
  std::fflush(stdout);

  if (o.cddLimit > 0) {
    row.cdd = Repeat(1, [&](bool) { return RunCdd(rows, in.hyperplanes, o.cddLimit); }, row.cddResult);
    if (row.cdd.timedOut)
      std::printf("  %-3s cddlib stopped after %s s\n", in.id.c_str(), Seconds(o.cddLimit).c_str());
    else
      std::printf("  %-3s cddlib %s s (first conversion %s s)  facets/rays %s\n", in.id.c_str(),
                  TimeCell(row.cdd, row.cddResult, o.cddLimit).c_str(),
                  Seconds(row.cddResult.firstStageSeconds).c_str(),
                  Counts(row.cddResult.facets, row.cddResult.extremeRays).c_str());
    std::fflush(stdout);
  }

  // lrs gets the cut x0 = 1, which is the whole cone only when no ray of it
  // (for ray input: no input ray) has x0 < 0.
  const PeerMatrix& coneRays = in.hyperplanes ? row.ours.rayVectors : rows;
  const bool inHalfSpace =
      std::all_of(coneRays.begin(), coneRays.end(), [](const std::vector<mpz_class>& v) { return sgn(v[0]) >= 0; });
  if (o.lrsLimit > 0 && ProgramAvailable("lrs") && !inHalfSpace)
    std::printf("  %-3s lrs skipped: the cone has rays with x0 < 0, which its cut x0 = 1 misses\n", in.id.c_str());
  if (o.lrsLimit > 0 && ProgramAvailable("lrs") && inHalfSpace) {
    row.lrs = Repeat(o.runs, [&](bool) { return RunLrs(rows, in.hyperplanes, o.lrsLimit); }, row.lrsResult);
    std::printf("  %-3s lrs %s s  facets/rays %s  peak %s MB\n", in.id.c_str(),
                TimeCell(row.lrs, row.lrsResult, o.lrsLimit).c_str(),
                Counts(row.lrsResult.facets, row.lrsResult.extremeRays).c_str(),
                Megabytes(row.lrsResult.maxRssKb).c_str());
    std::fflush(stdout);
  }

  if (in.fromFile) {
    ScratchDirectory dir;
    const std::string path = dir.File("input.txt");
    std::ofstream(path, std::ios::binary) << InputText(in);
    PeerResult first;
    row.oursFile = Repeat(
        o.runs,
        [&](bool) {
          return in.dim == 4 ? RunFromFileOn<4>(Cone4(), path, in.hyperplanes, in.size())
                             : RunFromFileOn<3>(Cone3(), path, in.hyperplanes, in.size());
        },
        first);
    if (!first.ok) row.problems.push_back("ours from the file: " + first.error);
    if (ProgramAvailable("normaliz"))
      row.nmzProgram = Repeat(
          o.runs, [&](bool) { return RunNormalizProgram(rows, in.hyperplanes, o.nmzLimit); }, row.nmzProgramResult);
    std::printf("  %-3s from a file: ours %s s, normaliz -x=1 %s s  peak %s MB\n", in.id.c_str(),
                Seconds(row.oursFile.median).c_str(),
                TimeCell(row.nmzProgram, row.nmzProgramResult, o.nmzLimit).c_str(),
                Megabytes(row.nmzProgramResult.maxRssKb).c_str());
    std::fflush(stdout);
  }

  // Agreement: counts with every peer that finished (those it reports), and
  // the vectors themselves with Normaliz.
  auto check = [&](const char* which, const Timing& t, const PeerResult& r, bool vectors) {
    if (t.skipped || t.timedOut) return;
    if (!r.ok) {
      row.problems.push_back(std::string(which) + " failed: " + r.error);
    } else if ((r.facets >= 0 && r.facets != row.ours.facets) ||
               (r.extremeRays >= 0 && r.extremeRays != row.ours.extremeRays)) {
      row.problems.push_back(std::string(which) + " counts facets/rays " + Counts(r.facets, r.extremeRays) +
                             ", ours " + Counts(row.ours.facets, row.ours.extremeRays));
    } else if (vectors && (!SameVectors(r.facetVectors, row.ours.facetVectors) ||
                           !SameVectors(r.rayVectors, row.ours.rayVectors))) {
      row.problems.push_back(std::string(which) + " has the same counts but other vectors");
    }
  };
  check("Normaliz (1 thread)", row.nmz1, row.nmz1Result, true);
  check("Normaliz (default threads)", row.nmzDefault, row.nmzDefaultResult, true);
  check("cddlib", row.cdd, row.cddResult, false);
  check("lrs", row.lrs, row.lrsResult, false);
  check("normaliz (the program)", row.nmzProgram, row.nmzProgramResult, false);
  for (const std::string& p : row.problems) Loud(in.id + ": " + p);
  return row;
}

void PrintTable(const std::vector<Row>& rows, const Options& o) {
  std::printf("\nExact cone computation: the engine vs Normaliz, cddlib and lrs, same inputs\n");
  std::printf("Times are wall-clock medians of up to %d runs (fewer once a program has spent %.0f s on an input); "
              "cddlib runs once.\n",
              o.runs, kRunBudgetSeconds);
  std::printf("Ratios are peer time / our time: above 1 the engine is faster.\n");
  std::printf("Nmz1 = Normaliz limited to 1 thread; NmzDef = libnormaliz's own thread limit (%d OpenMP threads "
              "here). The engine is single-threaded.\n",
              NormalizDefaultThreads());
  std::printf("Normaliz is stopped after %s s per computation (--nmz_limit=SECONDS or QUORVEL_BENCH_NMZ_LIMIT).\n",
              Seconds(o.nmzLimit).c_str());
  if (o.cddLimit > 0)
    std::printf("cddlib: GMP rationals, both conversions (input side -> other side -> irredundant input side), "
                "stopped after %s s per input (--cdd_limit=SECONDS or QUORVEL_BENCH_CDD_LIMIT; 0 skips it).\n",
                Seconds(o.cddLimit).c_str());
  else
    std::printf("cddlib: skipped (--cdd_limit=0 / QUORVEL_BENCH_CDD_LIMIT=0).\n");
  if (o.lrsLimit > 0 && !ProgramAvailable("lrs"))
    std::printf("lrs: not installed (Debian package lrslib), skipped.\n");
  else if (o.lrsLimit > 0)
    std::printf("lrs: the program on a file of the cone cut by x0 = 1 (its reading and writing included), "
                "stopped after %s s (--lrs_limit=SECONDS or QUORVEL_BENCH_LRS_LIMIT; 0 skips it).\n",
                Seconds(o.lrsLimit).c_str());
  std::printf("Counts and agreement: ours against Normaliz (counts and the vectors), cddlib (counts) and lrs "
              "(the rays of 1-forms, the facets of rays).\n");
  std::printf("\n%-3s %-44s %3s %-13s %8s %8s %8s %8s %8s %8s %8s %8s %8s %s\n", "in", "input", "dim",
              "facets/rays", "ours s", "Nmz1 s", "NmzDef s", "cdd s", "lrs s", "Nmz1/us", "NmzD/us", "cdd/us",
              "lrs/us", "agree");
  for (const Row& r : rows) {
    const double ours = r.oursTiming.median;
    std::printf("%-3s %-44s %3zu %-13s %8s %8s %8s %8s %8s %8s %8s %8s %8s %s\n", r.id.c_str(), r.what.c_str(), r.dim,
                Counts(r.ours.facets, r.ours.extremeRays).c_str(), Seconds(ours).c_str(),
                TimeCell(r.nmz1, r.nmz1Result, o.nmzLimit).c_str(),
                TimeCell(r.nmzDefault, r.nmzDefaultResult, o.nmzLimit).c_str(),
                TimeCell(r.cdd, r.cddResult, o.cddLimit).c_str(), TimeCell(r.lrs, r.lrsResult, o.lrsLimit).c_str(),
                RatioCell(r.nmz1, r.nmz1Result, o.nmzLimit, ours).c_str(),
                RatioCell(r.nmzDefault, r.nmzDefaultResult, o.nmzLimit, ours).c_str(),
                RatioCell(r.cdd, r.cddResult, o.cddLimit, ours).c_str(),
                RatioCell(r.lrs, r.lrsResult, o.lrsLimit, ours).c_str(), r.problems.empty() ? "yes" : "NO ***");
  }

  std::printf("\nPeak resident memory, MB (a fresh process each; ours: making the input and computing once, "
              "and in brackets the same process before computing)\n");
  std::printf("%-3s %-44s %16s %8s %12s\n", "in", "input", "ours (input)", "lrs", "normaliz");
  for (const Row& r : rows)
    std::printf("%-3s %-44s %16s %8s %12s\n", r.id.c_str(), r.what.c_str(),
                (Megabytes(r.oursPeakKb) + " (" + Megabytes(r.oursInputKb) + ")").c_str(),
                Megabytes(r.lrsResult.maxRssKb).c_str(), Megabytes(r.nmzProgramResult.maxRssKb).c_str());

  bool anyFile = false;
  for (const Row& r : rows) anyFile |= r.fromFile && !r.oursFile.skipped;
  if (anyFile) {
    std::printf("\nWhole runs from a file, reading included: ours reads the text file and parses it with the "
                "program's own reader, then computes; normaliz -s -x=1 is the program on its input file\n");
    std::printf("%-3s %-44s %8s %10s %10s\n", "in", "input", "ours s", "Nmz1 s", "Nmz1/us");
    for (const Row& r : rows) {
      if (!r.fromFile || r.oursFile.skipped) continue;
      std::printf("%-3s %-44s %8s %10s %10s\n", r.id.c_str(), r.what.c_str(), Seconds(r.oursFile.median).c_str(),
                  TimeCell(r.nmzProgram, r.nmzProgramResult, o.nmzLimit).c_str(),
                  RatioCell(r.nmzProgram, r.nmzProgramResult, o.nmzLimit, r.oursFile.median).c_str());
    }
  }
  std::printf("\n");
  std::fflush(stdout);
}

std::vector<Input> MakeInputs(const std::vector<std::string>& wanted) {
  auto fromFile = [](Input in) {
    in.fromFile = true;
    return in;
  };
  const std::vector<std::pair<std::string, std::function<Input()>>> makers = {
      {"1a", [&] { return fromFile(MakeSphereInput(true)); }},
      {"1b", [&] { return fromFile(MakeSphereInput(false)); }},
      {"2", MakeSmallInput},
      {"3", MakeBigInput},
      {"4a", [] { return MakePlaneInput(true); }},
      {"4b", [] { return MakePlaneInput(false); }},
      {"5a", [] { return MakeRoundPointsInput("5a", 4, 10000, 5005); }},
      {"5b", [] { return MakeRoundPointsInput("5b", 4, 100000, 5006); }},
      {"6a", [&] { return fromFile(MakeRoundPointsInput("6a", 3, 100000, 6006)); }},
      {"6b", [&] { return fromFile(MakeRoundPointsInput("6b", 3, 1000000, 6007)); }},
      {"7", MakeParabolaInput},
      {"8a", [] { return MakeMomentInput("8a", 10000, true); }},
      {"8b", [] { return MakeMomentInput("8b", 30000, false); }}};
  std::vector<Input> inputs;
  for (const auto& [id, make] : makers)
    if (wanted.empty() || std::find(wanted.begin(), wanted.end(), id) != wanted.end()) inputs.push_back(make());
  return inputs;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind(kPeakMemoryFlag, 0) != 0) continue;
    const std::vector<Input> one = MakeInputs({arg.substr(std::strlen(kPeakMemoryFlag))});
    if (one.size() != 1) return 1;
    std::printf("%ld\n", PeakResidentKb());
    std::fflush(stdout);
    return RunEngine(one[0], false).error.empty() ? 0 : 1;
  }

  const Options options = ParseOptions(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SetBeepHook(&CountBeep);

  static const std::vector<Input> inputs = MakeInputs(options.inputs);
  bool failed = false;

  if (options.mode == "all" || options.mode == "table" || options.mode == "engine") {
    if (options.mode != "engine") WarnIfLoaded("start");
    std::printf("Measuring (up to %d timed runs per program)...\n", options.runs);
    std::vector<Row> rows;
    for (const Input& in : inputs) {
      rows.push_back(Measure(in, options));
      failed |= !rows.back().problems.empty();
    }
    if (options.mode != "engine") {
      PrintTable(rows, options);
      WarnIfLoaded("end");
    }
  }
  if (beeps > 0) {
    Loud("the engine beeped " + std::to_string(beeps.load()) + " times (internal consistency failures)");
    failed = true;
  }

  if (options.mode == "all" || options.mode == "gbench") {
    for (const Input& in : inputs)
      benchmark::RegisterBenchmark(("BM_Engine/" + in.id).c_str(),
                                   [&in](benchmark::State& state) {
                                     EngineResult r;
                                     for (auto _ : state) {
                                       r = RunEngine(in, false);
                                       benchmark::DoNotOptimize(r.facets);
                                     }
                                     state.counters["facets"] = double(r.facets);
                                     state.counters["rays"] = double(r.extremeRays);
                                   })
          ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
  }
  benchmark::Shutdown();
  return failed ? 2 : 0;
}
