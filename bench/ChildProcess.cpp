#include "ChildProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <sstream>

namespace {

// The result crosses the pipe as text: a header line, the error on a line of
// its own, then one line per vector.
std::string Encode(const PeerResult& r) {
  std::ostringstream out;
  out.precision(17);
  out << r.ok << ' ' << r.seconds << ' ' << r.cpuSeconds << ' ' << r.extremeRays << ' ' << r.facets << ' '
      << r.firstStageSeconds << ' ' << r.rayVectors.size() << ' ' << r.facetVectors.size() << '\n';
  std::string error = r.error;
  for (char& c : error)
    if (c == '\n') c = ' ';
  out << error << '\n';
  for (const PeerMatrix* m : {&r.rayVectors, &r.facetVectors})
    for (const auto& v : *m) {
      out << v.size();
      for (const mpz_class& x : v) out << ' ' << x.get_str();
      out << '\n';
    }
  return out.str();
}

bool Decode(const std::string& text, PeerResult& r) {
  std::istringstream in(text);
  std::size_t rays = 0, facets = 0;
  if (!(in >> r.ok >> r.seconds >> r.cpuSeconds >> r.extremeRays >> r.facets >> r.firstStageSeconds >> rays >> facets))
    return false;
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
  if (pid == 0) {
    close(fds[0]);
    // _exit: the parent's atexit handlers and buffers are not the child's to run.
    _exit(WriteAll(fds[1], Encode(work())) ? 0 : 1);
  }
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
    const int ready = poll(&p, 1, static_cast<int>(std::ceil(left * 1000)));
    if (ready <= 0) continue;  // EINTR or the deadline: the test above decides
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      eof = true;
    else
      text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  if (timedOut) kill(pid, SIGKILL);
  int status = 0;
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
