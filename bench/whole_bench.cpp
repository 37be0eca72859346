// Whole computations as a user makes them: every input is a project file, and
// each run is a fresh process of the headless program compute_report (open
// the project, compute, write the Data window's report and the rewritten
// editor text), timed by its CPU time (user + system, from wait4) and its
// peak resident memory (GNU time), medians of a few runs. Beside it, where
// a row names them, the programs normaliz (-s -x=1, one thread) and lrs on the
// same vectors; ratios are taken after each program's start-up (a run on 4
// rays of a simplex) is subtracted. Each row ends with its target and PASS or
// FAIL. The computation is single-threaded; CPU time keeps the figures
// meaningful while other processes load the machine, though caches and
// memory bandwidth still make them noisy.
//
// Options, by environment or as flags (--inputs=s10k,1a ...); other
// arguments, such as Google Benchmark's from scripts/bench.sh, are ignored:
//   QUORVEL_BENCH_INPUTS    --inputs=ID,...     the rows to measure (default: all): s10k s100k
//                           bigf bigr 1a prism4 prism5 momr momfs momfx parab ball
//   QUORVEL_BENCH_RUNS      --runs=N            timed runs per program and input (default 5)
//   QUORVEL_BENCH_PEERS     --peers=0|1         run normaliz and lrs (default 1)
//   QUORVEL_BENCH_LIMIT     --limit=SECONDS     any run is stopped after this (default 60)
//   QUORVEL_BENCH_BALL_BASELINE  --ball_baseline=SECONDS
//                           the whole run of `ball` that the target divides by 1.5
//                           (default kBallBaselineSeconds)
//   QUORVEL_BENCH_RUNNER    --runner=PATH       another compute_report to time
//                           (default: the one built beside this program)
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "BenchInputs.h"
#include "ChildProcess.h"
#include "PeerRunners.h"
#include "TableCells.h"

namespace {

// CPU seconds of the whole run of `ball` (10^6 rays) by the code this
// benchmark was written against (commit 18dfff0, Release build): the median
// of eight series of runs, 3.7 to 8.5 s, on an 8-core machine at load
// averages of 10 to 25. Under such noise a figure taken beside the new one
// is worth more: time the older compute_report with --runner.
constexpr double kBallBaselineSeconds = 5.2;

// Repetitions of one program on one input stop once it has spent this much.
constexpr double kRunBudgetSeconds = 20;

// ---------------------------------------------------------------------------
// Options

struct Options {
  std::vector<std::string> inputs;  // empty: all
  int runs = 5;
  bool peers = true;
  double limit = 60;
  double ballBaseline = kBallBaselineSeconds;
  std::string runner = COMPUTE_REPORT;
};

void ApplyOption(Options& o, const std::string& key, const std::string& value) {
  if (key == "inputs") {
    o.inputs.clear();
    std::stringstream in(value);
    std::string item;
    while (std::getline(in, item, ','))
      if (!item.empty()) o.inputs.push_back(item);
  }
  if (key == "runs") o.runs = std::max(1, std::atoi(value.c_str()));
  if (key == "peers") o.peers = value != "0";
  if (key == "limit") o.limit = std::max(1.0, std::atof(value.c_str()));
  if (key == "ball_baseline") o.ballBaseline = std::max(0.0, std::atof(value.c_str()));
  if (key == "runner" && !value.empty()) o.runner = value;
}

Options ParseOptions(int argc, char** argv) {
  static const std::pair<const char*, const char*> kKeys[] = {
      {"inputs", "QUORVEL_BENCH_INPUTS"}, {"runs", "QUORVEL_BENCH_RUNS"},
      {"peers", "QUORVEL_BENCH_PEERS"},   {"limit", "QUORVEL_BENCH_LIMIT"},
      {"ball_baseline", "QUORVEL_BENCH_BALL_BASELINE"}, {"runner", "QUORVEL_BENCH_RUNNER"}};
  Options o;
  for (const auto& [key, var] : kKeys)
    if (const char* v = std::getenv(var)) ApplyOption(o, key, v);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    for (const auto& [key, var] : kKeys) {
      const std::string prefix = std::string("--") + key + "=";
      if (arg.rfind(prefix, 0) == 0) ApplyOption(o, key, arg.substr(prefix.size()));
    }
  }
  return o;
}

// ---------------------------------------------------------------------------
// Inputs

// Project kind codes: 4 x (1 for R^3) + (0 for 1-forms, 2 for rays).
struct Input {
  std::string id, what;
  bool hyperplanes = true;
  VectArrayBI03 v4;
  VectArrayBI02 v3;
  bool normaliz = false, lrs = false;  // the peers this row is measured against
  // The counts of the cone's facets and rays known when this benchmark was
  // written: computed, except prism5's, which follow from its making (every
  // ray extreme). The peers check them where they finish; -1 unknown.
  long facets = -1, rays = -1;
  int kindCode() const { return (v3.empty() ? 0 : 4) + (hyperplanes ? 0 : 2); }
};

// 100 000 well-spread points of the sphere of radius 10^6 (a jittered
// Fibonacci lattice, rounded): all of them extreme, no four coplanar, so the
// polar has 100 000 facets and 199 996 rays.
VectArrayBI03 LargeSphere(bool hyperplanes) {
  Random rng(1906);
  const double radius = 1e6;
  VectArrayBI03 v;
  for (const Point3& p : SpherePoints(rng, 100000, 100000, 0, 0, 0.001))
    v.push_back({mpz_class(hyperplanes ? 1000000 : 1), Round(radius * p[0]), Round(radius * p[1]),
                 Round(radius * p[2])});
  return v;
}

// The rays (1, R cos phi, R sin phi, +-R), R = 10^10, at `count` / 2 angles
// phi spread round the circle with a random shift each, shuffled: a prism
// over a polygon, every ray extreme, whose two bases are facets of thousands
// of rays. (R is large enough that rounding leaves every point extreme.)
VectArrayBI03 Prism(int count) {
  Random rng(2010);
  const int sides = count / 2;
  const double radius = 1e10;
  VectArrayBI03 v;
  for (int i = 0; i < sides; ++i) {
    const double phi = 2.0 * std::numbers::pi * (i + 0.2 * rng.Uniform()) / sides;
    const mpz_class x = Round(radius * std::cos(phi)), y = Round(radius * std::sin(phi)), h(10000000000L);
    v.push_back({mpz_class(1), x, y, h});
    v.push_back({mpz_class(1), x, y, -h});
  }
  rng.Shuffle(v);
  return v;
}

// R^3: the 1-forms (1, t, t^2) for the integers t of [-count/2, count/2) in
// increasing order; every one is a facet.
VectArrayBI02 SortedParabola(int count) {
  VectArrayBI02 v;
  for (int64_t t = -count / 2; t < count - count / 2; ++t) v.push_back({mpz_class(1), mpz_class(t), mpz_class(t * t)});
  return v;
}

// 10^6 rays (1, p), p uniform in the ball of radius 10^6, rounded: a few
// thousand of them extreme.
VectArrayBI03 BallRays() {
  Random rng(2011);
  VectArrayBI03 v;
  v.reserve(1000000);
  for (int i = 0; i < 1000000; ++i) {
    const Point3 u = Normalized({rng.Gauss(), rng.Gauss(), rng.Gauss()});
    const double r = 1e6 * std::cbrt(rng.Uniform());
    v.push_back({mpz_class(1), Round(r * u[0]), Round(r * u[1]), Round(r * u[2])});
  }
  return v;
}

VectArrayBI03 Shuffled(VectArrayBI03 v, uint64_t seed) {
  Random rng(seed);
  rng.Shuffle(v);
  return v;
}

struct InputMaker {
  std::string id;
  std::function<Input()> make;
};

struct Peers {
  bool normaliz = false, lrs = false;
};

Input Make(std::string id, std::string what, bool hyperplanes, VectArrayBI03 v4, long facets, long rays,
           Peers peers = {}) {
  Input in;
  in.id = std::move(id);
  in.what = std::move(what);
  in.hyperplanes = hyperplanes;
  in.v4 = std::move(v4);
  in.normaliz = peers.normaliz;
  in.lrs = peers.lrs;
  in.facets = facets;
  in.rays = rays;
  return in;
}

const std::vector<InputMaker>& Makers() {
  static const std::vector<InputMaker> makers = {
      {"s10k",
       [] {
         return Make("s10k", "R^4 1-forms (1000, round(1000 p)), sphere 10^4", true, RoundedSphereForms(10000, 5005),
                     7655, 15249);
       }},
      {"s100k",
       [] { return Make("s100k", "R^4 the same, 10^5", true, RoundedSphereForms(100000, 5006), 22683, 44289); }},
      {"bigf",
       [] {
         return Make("bigf", "R^4 10^5 1-forms, sphere R=10^6, all extreme", true, LargeSphere(true), 100000, 199996);
       }},
      {"bigr",
       [] {
         return Make("bigr", "R^4 10^5 rays, sphere R=10^6, all extreme", false, LargeSphere(false), 199996, 100000);
       }},
      {"1a",
       [] {
         return Make("1a", "R^4 9800 1-forms near sphere (peer_bench 1a)", true, NearSphereVectors(true), 300, 596,
                     {.normaliz = true});
       }},
      {"prism4",
       [] {
         return Make("prism4", "R^4 prism rays, two circles, 10^4", false, Prism(10000), 5002, 10000,
                     {.normaliz = true, .lrs = true});
       }},
      {"prism5",
       [] { return Make("prism5", "R^4 prism rays, two circles, 10^5", false, Prism(100000), 50002, 100000); }},
      {"momr",
       [] {
         return Make("momr", "R^4 moment curve rays, t = 1..10^4", false, MomentCurve(10000), 19996, 10000,
                     {.normaliz = true, .lrs = true});
       }},
      {"momfs",
       [] {
         return Make("momfs", "R^4 moment curve 1-forms, t = 1..10^4 sorted", true, MomentCurve(10000), 10000, 19996);
       }},
      {"momfx",
       [] {
         return Make("momfx", "R^4 the same shuffled", true, Shuffled(MomentCurve(10000), 2012), 10000, 19996);
       }},
      {"parab",
       [] {
         Input in;
         in.id = "parab";
         in.what = "R^3 1-forms (1, t, t^2), sorted, 10^5";
         in.v3 = SortedParabola(100000);
         in.facets = in.rays = 100000;
         return in;
       }},
      {"ball",
       [] { return Make("ball", "R^4 10^6 rays (1, p), p in ball R=10^6", false, BallRays(), 8822, 4413); }}};
  return makers;
}

// The project file of the input, as the program saves it.
std::string ProjectText(const Input& in) {
  std::string text = "g!s\n160322\n" + std::to_string(in.kindCode()) + "\n";
  AppendVectors(text, in.v4);
  AppendVectors(text, in.v3);
  return text;
}

PeerMatrix PeerRows(const Input& in) {
  PeerMatrix rows;
  for (const auto& v : in.v4) rows.emplace_back(v.begin(), v.end());
  for (const auto& v : in.v3) rows.emplace_back(v.begin(), v.end());
  return rows;
}

// ---------------------------------------------------------------------------
// Runs

// One program's timed runs on one input.
struct Timing {
  bool measured = false;  // at least one run ended by itself and succeeded
  bool timedOut = false;
  bool failed = false;
  std::string error;
  std::vector<double> runs;  // CPU seconds (user + system) of each run
  double cpu = 0;            // their median
  long peakKb = -1;          // the median peak resident memory
  long facets = -1, rays = -1;  // counts of the first run
};

// The number of numbered vectors ("  12. {...}") between two headings of the report.
long CountNumbered(const std::string& report, const std::string& from, const std::string& to) {
  const std::size_t begin = report.find(from);
  if (begin == std::string::npos) return -1;
  const std::size_t end = std::min(report.find(to, begin), report.size());
  long n = 0;
  for (std::size_t at = report.find(". {", begin); at < end; at = report.find(". {", at + 3)) ++n;
  return n;
}

// Round after round, up to `runs` rounds and fewer once the budget is spent,
// one run for each timing in turn, so that the timings taken side by side see
// the same load. once(k, first, seconds, peakKb) makes the run of timing k;
// false when it stopped (timed out or failed; it says so in the timing).
template <class Once>
void RepeatRounds(int runs, std::vector<Timing>& ts, Once once) {
  std::vector<std::vector<double>> peak(ts.size());
  double spent = 0;
  for (int i = 0; i < runs && spent < kRunBudgetSeconds; ++i) {
    bool any = false;
    for (std::size_t k = 0; k < ts.size(); ++k) {
      if (ts[k].timedOut || ts[k].failed) continue;
      double seconds = 0;
      long peakKb = -1;
      if (!once(k, i == 0, seconds, peakKb)) continue;
      any = true;
      ts[k].runs.push_back(seconds);
      peak[k].push_back(static_cast<double>(peakKb));
      spent += seconds;
    }
    if (!any) break;
  }
  for (std::size_t k = 0; k < ts.size(); ++k) {
    Timing& t = ts[k];
    t.measured = !t.runs.empty() && !t.failed;
    t.cpu = Median(t.runs);
    t.peakKb = peak[k].empty() ? -1 : std::lround(Median(peak[k]));
  }
}

// compute_report on project files, in rounds: expectExit 0 for a whole run
// with the counts read from its report, 1 for a run whose reading refuses
// the text.
struct Project {
  std::string path;
  int expectExit = 0;
};

std::vector<Timing> RunOurs(const Options& o, const std::vector<Project>& projects, int runs) {
  ScratchDirectory dir;
  const std::string out = dir.File("report.txt");
  std::vector<Timing> ts(projects.size());
  RepeatRounds(runs, ts, [&](std::size_t k, bool first, double& seconds, long& peakKb) {
    Timing& t = ts[k];
    const ProgramRun run = RunProgram({o.runner, "--workers", "1", projects[k].path}, out, o.limit);
    if (run.timedOut) {
      t.timedOut = true;
      return false;
    }
    if (!run.started || run.exitCode != projects[k].expectExit) {
      t.failed = true;
      t.error = run.started ? "compute_report exited with " + std::to_string(run.exitCode) : "no compute_report";
      return false;
    }
    if (first && projects[k].expectExit == 0) {
      const std::string report = ReadFile(out);
      t.facets = CountNumbered(report, "2. NUMBERED LIST OF FACETS", "3. ARRAY OF RAYS");
      t.rays = CountNumbered(report, "4. NUMBERED LIST OF RAYS", "5. IN EACH LINE");
    }
    seconds = run.cpuSeconds;
    peakKb = run.maxRssKb;
    return true;
  });
  return ts;
}

Timing RunPeer(int runs, const std::function<PeerResult()>& once) {
  std::vector<Timing> ts(1);
  Timing& t = ts[0];
  RepeatRounds(runs, ts, [&](std::size_t, bool first, double& seconds, long& peakKb) {
    const PeerResult r = once();
    if (r.timedOut) {
      t.timedOut = true;
      return false;
    }
    if (!r.ok) {
      t.failed = true;
      t.error = r.error;
      return false;
    }
    if (first) {
      t.facets = r.facets;
      t.rays = r.extremeRays;
    }
    seconds = r.cpuSeconds;
    peakKb = r.maxRssKb;
    return true;
  });
  return t;
}

std::string WriteProject(const ScratchDirectory& dir, const std::string& name, const std::string& text) {
  const std::string path = dir.File(name);
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// ---------------------------------------------------------------------------
// The table

struct Startup {
  double ours = 0, normaliz = 0, lrs = 0;  // 0 when not measured
};

struct Row {
  Input in;  // without its vectors once measured
  Timing ours, read, normaliz, lrs;
  std::vector<std::string> problems;
};

std::string TimeCell(const Timing& t, const Options& o, bool asked) {
  if (!asked) return "-";
  if (t.timedOut) return ">" + Seconds(o.limit);
  if (t.failed) return "failed";
  return t.measured ? Seconds(t.cpu) : "-";
}

// How many times the peer's computation takes ours, each net of start-up;
// empty when unknown. A stopped peer gives a lower bound.
std::optional<double> NetRatio(const Timing& peer, double peerStartup, const Timing& ours, double oursStartup,
                               const Options& o) {
  if (!ours.measured || !(peer.measured || peer.timedOut)) return std::nullopt;
  const double p = (peer.timedOut ? o.limit : peer.cpu) - peerStartup;
  return p / std::max(ours.cpu - oursStartup, 1e-3);
}

std::string RatioCell(const Timing& peer, double peerStartup, const Timing& ours, double oursStartup,
                      const Options& o) {
  const std::optional<double> r = NetRatio(peer, peerStartup, ours, oursStartup, o);
  if (!r) return "-";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%.1fx", peer.timedOut ? ">" : "", *r);
  return buf;
}

// The reading's share of the whole run, both net of start-up; not given for
// runs so short that start-up and noise would make the figure.
std::optional<double> ReadShare(const Row& r, const Startup& s) {
  if (!r.read.measured || !r.ours.measured || r.ours.cpu - s.ours < 0.5) return std::nullopt;
  return std::max(0.0, r.read.cpu - s.ours) / std::max(r.ours.cpu - s.ours, 1e-3);
}

struct Verdict {
  std::string target;
  std::string result;  // PASS, FAIL, or ? when a figure it needs is missing
};

Verdict Judge(const Row& r, const std::map<std::string, const Row*>& byId, const Startup& s, const Options& o) {
  std::vector<std::pair<std::string, std::optional<bool>>> checks;
  const Timing& us = r.ours;
  auto within = [&](double seconds) -> std::optional<bool> {
    if (us.timedOut && o.limit >= seconds) return false;
    if (!us.measured) return std::nullopt;
    return us.cpu < seconds;
  };
  auto memory = [&](double mb) -> std::optional<bool> {
    if (us.timedOut) return false;
    if (!us.measured || us.peakKb < 0) return std::nullopt;
    return us.peakKb < mb * 1024;
  };
  auto faster = [&](double times) -> std::optional<bool> {
    if (us.timedOut) return false;
    const std::optional<double> ratio = NetRatio(r.normaliz, s.normaliz, us, s.ours, o);
    if (!ratio) return std::nullopt;
    if (*ratio >= times) return true;
    return r.normaliz.timedOut ? std::nullopt : std::optional<bool>(false);
  };
  const std::string& id = r.in.id;
  if (id == "s10k") checks = {{"< 0.25 s", within(0.25)}};
  if (id == "s100k") checks = {{"< 3 s", within(3)}, {"< 250 MB", memory(250)}};
  if (id == "bigf" || id == "bigr") checks = {{"< 10 s", within(10)}, {"< 1 GB", memory(1024)}};
  if (id == "1a" || id == "prism4") checks = {{">= 10x normaliz", faster(10)}};
  if (id == "prism5") checks = {{"< 10 s", within(10)}};
  if (id == "momr" || id == "parab") checks = {{"< 2 s", within(2)}};
  if (id == "momfs") {
    std::optional<bool> ok;
    const auto shuffled = byId.find("momfx");
    if (us.timedOut) ok = false;
    else if (shuffled != byId.end() && us.measured && shuffled->second->ours.measured)
      ok = us.cpu <= 2 * shuffled->second->ours.cpu;
    checks = {{"<= 2x momfx", ok}};
  }
  if (id == "ball") {
    const std::optional<double> share = ReadShare(r, s);
    checks = {{"read < 20%", share ? std::optional<bool>(*share < 0.2) : std::nullopt},
              {"<= " + Seconds(o.ballBaseline / 1.5) + " s (" + Seconds(o.ballBaseline) + " / 1.5)",
               within(o.ballBaseline / 1.5)}};
  }
  Verdict v;
  bool pass = true, known = true;
  for (const auto& [text, ok] : checks) {
    v.target += (v.target.empty() ? "" : ", ") + text;
    known &= ok.has_value();
    pass &= ok.value_or(true);
  }
  v.result = checks.empty() ? "" : !pass ? "FAIL" : known ? "PASS" : "?";
  return v;
}

std::string Percent(std::optional<double> share) {
  if (!share) return "-";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f%%", 100 * *share);
  return buf;
}

// Our counts against each peer that finished: normaliz reports both, lrs the
// rays of 1-forms and the facets of rays.
void CheckCounts(Row& row) {
  auto check = [&](const char* who, const Timing& t) {
    if (t.failed) row.problems.push_back(std::string(who) + ": " + t.error);
    if (!t.measured || !row.ours.measured) return;
    if ((t.facets >= 0 && t.facets != row.ours.facets) || (t.rays >= 0 && t.rays != row.ours.rays))
      row.problems.push_back(std::string(who) + " counts " + Counts(t.facets, t.rays) + ", ours " +
                             Counts(row.ours.facets, row.ours.rays));
  };
  if (row.ours.failed) row.problems.push_back("ours: " + row.ours.error);
  if (row.ours.measured && (row.ours.facets != row.in.facets || row.ours.rays != row.in.rays))
    row.problems.push_back("ours counts " + Counts(row.ours.facets, row.ours.rays) + ", before " +
                           Counts(row.in.facets, row.in.rays));
  if (row.read.failed) row.problems.push_back("reading alone: " + row.read.error);
  check("normaliz", row.normaliz);
  check("lrs", row.lrs);
}

Row Measure(Input in, const Options& o) {
  Row row;
  ScratchDirectory dir;
  const std::string text = ProjectText(in);
  const std::string whole = WriteProject(dir, "whole.g!s", text);
  // The same file with a vector that cannot be read at its end: the program
  // reads every vector and then refuses the text, computing nothing.
  const std::string readOnly = WriteProject(dir, "read.g!s", text + "{1, 2, x, 4}\n");
  std::vector<Timing> ours = RunOurs(o, {{whole, 0}, {readOnly, 1}}, o.runs);
  row.ours = std::move(ours[0]);
  row.read = std::move(ours[1]);
  auto each = [](const Timing& t) {
    std::string text;
    for (double seconds : t.runs) text += " " + Seconds(seconds);
    return text;
  };
  std::printf("  %-6s ours %s s CPU (runs:%s; reading alone:%s), peak %s MB, facets/rays %s\n", in.id.c_str(),
              TimeCell(row.ours, o, true).c_str(), each(row.ours).c_str(), each(row.read).c_str(),
              Megabytes(row.ours.peakKb).c_str(), Counts(row.ours.facets, row.ours.rays).c_str());
  std::fflush(stdout);
  if (o.peers && (in.normaliz || in.lrs)) {
    const PeerMatrix rows = PeerRows(in);
    if (in.normaliz && ProgramAvailable("normaliz"))
      row.normaliz = RunPeer(o.runs, [&] { return RunNormalizProgram(rows, in.hyperplanes, o.limit); });
    if (in.lrs && ProgramAvailable("lrs"))
      row.lrs = RunPeer(o.runs, [&] { return RunLrs(rows, in.hyperplanes, o.limit); });
    std::printf("  %-6s normaliz %s s, lrs %s s\n", in.id.c_str(), TimeCell(row.normaliz, o, in.normaliz).c_str(),
                TimeCell(row.lrs, o, in.lrs).c_str());
    std::fflush(stdout);
  }
  in.v4.clear();
  in.v3.clear();
  row.in = std::move(in);
  CheckCounts(row);
  for (const std::string& p : row.problems) std::printf("  *** %s: %s\n", row.in.id.c_str(), p.c_str());
  return row;
}

// The fixed cost of a run: each program on the 4 rays of a simplex.
Startup MeasureStartup(const Options& o) {
  const Input simplex = Make("start", "4 rays of a simplex", false,
                             {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 0, 1, 0}, {1, 0, 0, 1}}, 4, 4);
  ScratchDirectory dir;
  const std::string path = WriteProject(dir, "start.g!s", ProjectText(simplex));
  const int runs = std::max(5, o.runs);
  Startup s;
  s.ours = RunOurs(o, {{path, 0}}, runs)[0].cpu;
  if (o.peers) {
    const PeerMatrix rows = PeerRows(simplex);
    if (ProgramAvailable("normaliz"))
      s.normaliz = RunPeer(runs, [&] { return RunNormalizProgram(rows, false, o.limit); }).cpu;
    if (ProgramAvailable("lrs")) s.lrs = RunPeer(runs, [&] { return RunLrs(rows, false, o.limit); }).cpu;
  }
  return s;
}

void PrintTable(const std::vector<Row>& rows, const Startup& s, const Options& o) {
  std::map<std::string, const Row*> byId;
  for (const Row& r : rows) byId[r.in.id] = &r;
  std::printf("\nWhole runs from a project file, a fresh process each: %s --workers 1 FILE\n", o.runner.c_str());
  std::printf("CPU seconds (user + system), medians of up to %d runs (fewer once %.0f s are spent); runs stopped "
              "after %s s.\n",
              o.runs, kRunBudgetSeconds, Seconds(o.limit).c_str());
  std::printf("Peers: normaliz -s -x=1 (one thread) and lrs on the same vectors, reading and writing included.\n");
  auto startup = [](double seconds) { return seconds > 0 ? Seconds(seconds) : std::string("-"); };
  std::printf("Start-up (4 rays of a simplex): ours %s s, normaliz %s s, lrs %s s; ratios are peer / ours, each "
              "net of its start-up.\n",
              startup(s.ours).c_str(), startup(s.normaliz).c_str(), startup(s.lrs).c_str());
  std::printf("read: a run of the same file with an unreadable last vector (open and read every vector, no "
              "computation), as a share of the whole run, net of start-up.\n");
  std::printf("Timings are noisy while other processes load the machine (load average %.1f now).\n\n", LoadAverage());
  std::printf("%-6s %-46s %-15s %8s %7s %5s %8s %8s %7s %7s  %-36s %s\n", "id", "input", "facets/rays", "ours s",
              "peak MB", "read", "nmz s", "lrs s", "nmz/us", "lrs/us", "target", "result");
  bool anyProblem = false;
  for (const Row& r : rows) {
    const Verdict v = Judge(r, byId, s, o);
    anyProblem |= !r.problems.empty();
    std::printf("%-6s %-46s %-15s %8s %7s %5s %8s %8s %7s %7s  %-36s %s%s\n", r.in.id.c_str(), r.in.what.c_str(),
                Counts(r.ours.facets, r.ours.rays).c_str(), TimeCell(r.ours, o, true).c_str(),
                Megabytes(r.ours.peakKb).c_str(), Percent(ReadShare(r, s)).c_str(),
                TimeCell(r.normaliz, o, o.peers && r.in.normaliz).c_str(),
                TimeCell(r.lrs, o, o.peers && r.in.lrs).c_str(),
                RatioCell(r.normaliz, s.normaliz, r.ours, s.ours, o).c_str(),
                RatioCell(r.lrs, s.lrs, r.ours, s.ours, o).c_str(), v.target.c_str(), v.result.c_str(),
                r.problems.empty() ? "" : "  *** see above");
  }
  if (anyProblem) std::printf("\n*** Some runs failed or the counts disagree (see the lines marked ***).\n");
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = ParseOptions(argc, argv);
  struct stat st {};
  if (stat(o.runner.c_str(), &st) != 0) {
    std::fprintf(stderr, "whole_bench: no program %s\n", o.runner.c_str());
    return 1;
  }
  // The list of inputs may name peer_bench's too (scripts/bench.sh gives the
  // same environment to both): those are not ours, and are passed over.
  std::vector<const InputMaker*> chosen;
  for (const InputMaker& m : Makers())
    if (o.inputs.empty() || std::find(o.inputs.begin(), o.inputs.end(), m.id) != o.inputs.end()) chosen.push_back(&m);
  if (chosen.empty()) {
    std::printf("whole_bench: none of its inputs chosen; they are:");
    for (const InputMaker& m : Makers()) std::printf(" %s", m.id.c_str());
    std::printf("\n");
    return 0;
  }
  std::printf("Whole runs (load average %.1f)...\n", LoadAverage());
  std::fflush(stdout);
  const Startup startup = MeasureStartup(o);
  std::vector<Row> rows;
  bool problems = false;
  for (const InputMaker* m : chosen) {
    rows.push_back(Measure(m->make(), o));
    problems |= !rows.back().problems.empty();
  }
  PrintTable(rows, startup, o);
  return problems ? 2 : 0;
}
