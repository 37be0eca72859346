/*
 * Runs peer computations and installed programs in forked processes, and times them. RunInChild
 * has the child run the work and write its result as text into a pipe (Encode). The parent reads
 * until end of file or the deadline, kills the child if the deadline came first, reaps it, and
 * rebuilds the result (Decode). RunProgram execs a program in its own process group, polls every
 * millisecond for its end or the time limit, and reads the peak memory from the output file of GNU
 * time.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

const char* const kGnuTime = "/usr/bin/time";

// The result crosses the pipe as text: a header line, the error on a line of
// its own, then one line per vector.
std::string Encode(const PeerResult& r) {
  std::ostringstream out;
  // 17 significant digits bring every double back unchanged on the other side.
  out.precision(17);
  out << r.ok << ' ' << r.seconds << ' ' << r.cpuSeconds << ' ' << r.extremeRays << ' ' << r.facets << ' '
      << r.firstStageSeconds << ' ' << r.rayVectors.size() << ' ' << r.facetVectors.size() << '\n';
  std::string error = r.error;
  // A line break in the error would end the error line early, and Decode would read the rest of it
  // as vectors.
  for (char& c : error)
    if (c == '\n') c = ' ';
  out << error << '\n';
  for (const PeerMatrix* m : {&r.rayVectors, &r.facetVectors})
    for (const auto& v : *m) {
      // Each vector starts with its length, so Decode knows how many numbers to read: {1, -2, 3}
      // goes as "3 1 -2 3".
      out << v.size();
      for (const mpz_class& x : v) out << ' ' << x.get_str();
      out << '\n';
    }
  return out.str();
}

bool Decode(const std::string& text, PeerResult& r) {
  std::istringstream in(text);
  std::size_t rays = 0, facets = 0;
  // The last two header fields say how many vector lines follow for each list; any field that
  // fails to read makes the whole text count as lost.
  if (!(in >> r.ok >> r.seconds >> r.cpuSeconds >> r.extremeRays >> r.facets >> r.firstStageSeconds >> rays >> facets))
    return false;
  // Skips the line break after the header, so getline reads the error line, which may be empty.
  in.ignore(1);
  std::getline(in, r.error);
  for (auto [m, n] : {std::pair{&r.rayVectors, rays}, std::pair{&r.facetVectors, facets}}) {
    m->assign(n, {});
    for (auto& v : *m) {
      std::size_t size = 0;
      if (!(in >> size)) return false;
      v.resize(size);
      std::string digits;
      for (auto& x : v) {
        if (!(in >> digits)) return false;
        x.set_str(digits, 10);
      }
    }
  }
  return true;
}

bool WriteAll(int fd, const std::string& data) {
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    const ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes or a failed write gives up, and the child then exits with status 1.
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

double WallSeconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

PeerResult RunInChild(const std::function<PeerResult()>& work, double timeLimitSeconds) {
  PeerResult result;
  int fds[2];
  if (pipe(fds) != 0) {
    result.error = std::strerror(errno);
    return result;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    result.error = std::strerror(errno);
    close(fds[0]);
    close(fds[1]);
    return result;
  }
  // In the child: the read end is closed, and the encoded result goes into the write end.
  if (pid == 0) {
    close(fds[0]);
    // _exit: the parent's atexit handlers and buffers are not the child's to run.
    _exit(WriteAll(fds[1], Encode(work())) ? 0 : 1);
  }
  // The parent closes its write end; otherwise the read would never see end of file when the child
  // exits.
  close(fds[1]);

  std::string text;
  bool timedOut = false, eof = false;
  const double deadline = WallSeconds() + timeLimitSeconds;
  char buffer[1 << 16];
  while (!eof) {
    const double left = deadline - WallSeconds();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    // Rounded up, so 0.4 ms left becomes a 1 ms wait instead of a 0 ms busy loop.
    const int ready = poll(&p, 1, static_cast<int>(std::ceil(left * 1000)));
    if (ready <= 0) continue;  // EINTR or the deadline: the test above decides
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Zero bytes means the child closed its end, normally by exiting; a read error also ends the
    // reading.
    if (n <= 0)
      eof = true;
    else
      text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  if (timedOut) kill(pid, SIGKILL);
  int status = 0;
  // Reaps the child in every case, so no zombie is left; after a kill this returns once the child
  // is gone.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }

  if (timedOut) {
    result.timedOut = true;
    result.error = "time limit";
  } else if (!Decode(text, result)) {
    result = PeerResult{};
    result.error = "the child process died";
  }
  return result;
}

ProgramRun RunProgram(const std::vector<std::string>& argv, const std::string& stdoutPath, double timeLimitSeconds) {
  ProgramRun run;
  // The peak memory comes from GNU time: wait4's figure for a child of this
  // process would include the pages it shared with this process before exec.
  const bool timed = access(kGnuTime, X_OK) == 0;
  const std::string memoryPath = stdoutPath + ".peak";
  std::vector<std::string> full;
  // -f %M makes GNU time write the peak resident size, in kilobytes, to memoryPath.
  if (timed) full = {kGnuTime, "-f", "%M", "-o", memoryPath};
  full.insert(full.end(), argv.begin(), argv.end());
  std::vector<char*> args;
  for (const std::string& a : full) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  const double start = WallSeconds();
  const pid_t pid = fork();
  if (pid < 0) return run;
  if (pid == 0) {
    // Both parent and child set the group, so the group exists whichever of them runs first.
    setpgid(0, 0);  // its own group, so that a kill reaches the program under GNU time too
    const int out = open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null = open("/dev/null", O_WRONLY);
    // Status 127 marks a start that failed; a program that exits with 127 by itself is also
    // reported as not started.
    if (out < 0 || null < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(null, STDERR_FILENO) < 0) _exit(127);
    execvp(args[0], args.data());
    _exit(127);
  }
  setpgid(pid, pid);
  // Polled: a millisecond is nothing against the runs measured here.
  int status = 0;
  rusage usage{};
  pid_t done = 0;
  while ((done = wait4(pid, &status, WNOHANG, &usage)) == 0 || (done < 0 && errno == EINTR)) {
    if (WallSeconds() - start > timeLimitSeconds) {
      // The negative pid signals the whole group, GNU time and the program under it alike.
      kill(-pid, SIGKILL);
      while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
      }
      run.timedOut = true;
      break;
    }
    const timespec pause{0, 1000000};
    nanosleep(&pause, nullptr);
  }
  run.seconds = WallSeconds() - start;
  run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  if (!run.timedOut && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  run.started = run.exitCode != 127;
  // After a kill, GNU time has written no figure, so the file is not read.
  if (timed && !run.timedOut) {
    std::ifstream peak(memoryPath);
    long kb = -1;
    if (peak >> kb) run.maxRssKb = kb;
  }
  return run;
}

ScratchDirectory::ScratchDirectory() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/peer_bench.XXXXXX";
  // mkdtemp fills in the XXXXXX in place; if it fails, path_ stays empty and the destructor
  // removes nothing.
  if (mkdtemp(pattern.data())) path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing.
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}
