// The peers' command-line programs, lrs and normaliz, each run on a file
// written for it, as a user would run them; counts are read from the output.
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "ChildProcess.h"
#include "PeerRunners.h"

namespace {

// The number in front of `label` on the first line that ends with it, as
// normaliz writes "7675 support hyperplanes"; -1 when there is none.
long CountBefore(const std::string& text, const std::string& label) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() <= label.size() || line.compare(line.size() - label.size(), label.size(), label) != 0) continue;
    std::istringstream words(line);
    long n = -1;
    if (words >> n) return n;
  }
  return -1;
}

// The number after `key` (as in "vertices=8") on lrs's totals line; -1 when absent.
long CountAfter(const std::string& text, const std::string& key) {
  const std::size_t totals = text.find("*Totals:");
  if (totals == std::string::npos) return -1;
  const std::size_t at = text.find(key, totals);
  if (at == std::string::npos) return -1;
  return std::atol(text.c_str() + at + key.size());
}

PeerResult FromRun(const ProgramRun& run, const char* program) {
  PeerResult r;
  r.seconds = run.seconds;
  r.cpuSeconds = run.cpuSeconds;
  r.maxRssKb = run.maxRssKb;
  r.timedOut = run.timedOut;
  if (run.timedOut)
    r.error = "time limit";
  else if (!run.started)
    r.error = std::string(program) + " could not be started";
  else if (run.exitCode != 0)
    r.error = std::string(program) + " exited with " + std::to_string(run.exitCode);
  return r;
}

// Writes `input` into a scratch file named inputName, runs the program on it
// (arguments, then the file), and hands the text of the file outputName of the
// same directory ("" for its standard output) to `read` for the counts.
PeerResult RunOnFile(const char* program, std::vector<std::string> arguments, const char* inputName,
                     const std::string& input, const char* outputName, double timeLimitSeconds,
                     const std::function<void(const std::string&, PeerResult&)>& read) {
  ScratchDirectory dir;
  if (dir.path().empty()) {
    PeerResult r;
    r.error = "no scratch directory";
    return r;
  }
  const std::string path = dir.File(inputName), stdoutPath = dir.File("stdout");
  std::ofstream(path) << input;
  arguments.insert(arguments.begin(), program);
  arguments.push_back(path);
  PeerResult r = FromRun(RunProgram(arguments, stdoutPath, timeLimitSeconds), program);
  if (r.error.empty()) read(ReadFile(*outputName ? dir.File(outputName) : stdoutPath), r);
  return r;
}

}  // namespace

bool ProgramAvailable(const char* name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
  return false;
}

PeerResult RunLrs(const PeerMatrix& rows, bool hyperplanes, double timeLimitSeconds) {
  const std::size_t d = rows.empty() ? 0 : rows[0].size();
  std::ostringstream body;
  bool fractions = false;
  for (const auto& v : rows) {
    if (hyperplanes) {
      // b + a.x >= 0 with b = c0: the 1-form on the point (1, x).
      for (std::size_t k = 0; k < d; ++k) body << (k ? " " : "") << v[k].get_str();
    } else {
      if (sgn(v[0]) < 0) {
        PeerResult r;
        r.error = "a ray with x0 < 0 has no place in the cut x0 = 1";
        return r;
      }
      // A point (1, x/x0), or a ray (0, x) when x0 = 0.
      body << (sgn(v[0]) > 0 ? "1" : "0");
      for (std::size_t k = 1; k < d; ++k) {
        mpq_class x(v[k], sgn(v[0]) > 0 ? v[0] : mpz_class(1));
        x.canonicalize();
        fractions |= x.get_den() != 1;
        body << ' ' << x.get_str();
      }
    }
    body << '\n';
  }
  std::ostringstream input;
  input << "cone\n" << (hyperplanes ? "H" : "V") << "-representation\nbegin\n"
        << rows.size() << ' ' << d << (fractions ? " rational\n" : " integer\n") << body.str() << "end\n";
  return RunOnFile("lrs", {}, "cone.ine", input.str(), "", timeLimitSeconds, [&](const std::string& text, PeerResult& r) {
    if (hyperplanes) {
      const long vertices = CountAfter(text, "vertices="), rays = CountAfter(text, "rays=");
      if (vertices >= 0 && rays >= 0) r.extremeRays = vertices + rays;
    } else {
      r.facets = CountAfter(text, "facets=");
    }
    r.ok = r.extremeRays >= 0 || r.facets >= 0;
    if (!r.ok) r.error = "no totals in the output of lrs";
  });
}

PeerResult RunNormalizProgram(const PeerMatrix& rows, bool hyperplanes, double timeLimitSeconds) {
  std::ostringstream input;
  input << "amb_space " << (rows.empty() ? 0 : rows[0].size()) << '\n'
        << (hyperplanes ? "inequalities " : "cone ") << rows.size() << '\n';
  for (const auto& v : rows) {
    for (std::size_t k = 0; k < v.size(); ++k) input << (k ? " " : "") << v[k].get_str();
    input << '\n';
  }
  return RunOnFile("normaliz", {"-s", "-x=1"}, "cone.in", input.str(), "cone.out", timeLimitSeconds,
                   [](const std::string& text, PeerResult& r) {
                     r.extremeRays = CountBefore(text, " extreme rays");
                     r.facets = CountBefore(text, " support hyperplanes");
                     r.ok = r.extremeRays >= 0 && r.facets >= 0;
                     if (!r.ok) r.error = "no counts in the output of normaliz";
                   });
}
