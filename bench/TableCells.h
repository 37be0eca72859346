// The cells of the benchmarks' tables and the figures behind them.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

// The median; 0 for no values.
inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

inline std::string Seconds(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, s < 10 ? "%.3f" : "%.1f", s);
  return buf;
}

// "facets/rays", "?" for a count not known.
inline std::string Counts(long facets, long rays) {
  auto count = [](long n) { return n < 0 ? std::string("?") : std::to_string(n); };
  return count(facets) + "/" + count(rays);
}

// Kilobytes as whole megabytes, "-" when not known (negative).
inline std::string Megabytes(long kb) {
  if (kb < 0) return "-";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(kb) / 1024.0);
  return buf;
}

// The machine's load average over the last minute.
inline double LoadAverage() {
  double load = 0;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = 0;
    std::fclose(f);
  }
  return load;
}
