// A Dirichlet computation in R^4 large enough to show what the worker
// threads buy: the Bianchi group PSL(2, Z[i]) acting on 2x2 Hermitian forms
// [[a, b + ci], [b - ci, d]] = (a, b, c, d) by H -> g H g*, with the
// invariant form 2 det = 2(ad - b^2 - c^2), six generators (S, T, T^-1, U,
// U^-1 and the rotation L) and a generic positive definite base point.
//
//   dirichlet_bench [WORD_LENGTH]   (default 7: 335 922 words)
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "DirichletPolyhedron.h"
#include "GuiQueue.h"
#include "PolyhedralCone.h"

namespace {

using Matrix = BigMatrix<4>;

Matrix M(std::initializer_list<std::initializer_list<long>> rows) {
  Matrix m;
  int i = 0;
  for (auto row : rows) {
    int j = 0;
    for (long x : row) m[i][j++] = x;
    ++i;
  }
  return m;
}

struct Outcome {
  double seconds = 0;
  int32_t facets = -1, rays = -1;
  std::vector<BigVect<4>> published;  // every worker's forms, for timing the merge alone
};

Outcome Run(int workers, int wordLength) {
  const std::vector<Matrix> generators = {
      M({{0, 0, 0, 1}, {0, -1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}}),   // S
      M({{1, 2, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0}, {0, 0, 0, 1}}),    // T
      M({{1, -2, 0, 1}, {0, 1, 0, -1}, {0, 0, 1, 0}, {0, 0, 0, 1}}),  // T^-1
      M({{1, 0, 2, 1}, {0, 1, 0, 0}, {0, 0, 1, 1}, {0, 0, 0, 1}}),    // U
      M({{1, 0, -2, 1}, {0, 1, 0, 0}, {0, 0, 1, -1}, {0, 0, 0, 1}}),  // U^-1
      M({{1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}}),  // L
  };
  const Matrix form = M({{0, 0, 0, 1}, {0, -2, 0, 0}, {0, 0, -2, 0}, {1, 0, 0, 0}});
  const BigVect<4> base = {5, 1, 2, 3};

  ProcessorCount = workers;
  GuiQueue gui;
  TDirichletPolyhedron03 driver(nullptr, gui.Poster());
  std::string error, doneError;
  bool done = false;
  const auto start = std::chrono::steady_clock::now();
  driver.Compute(error, generators, 5, wordLength, base, Matrix{}, Matrix{}, form, 1, false,
                 [&](const std::string& e) {
                   doneError = e;
                   done = true;
                 });
  if (!error.empty() || !gui.PumpUntil([&] { return done; }, std::chrono::hours(1)) || !doneError.empty()) {
    std::fprintf(stderr, "computation failed: %s%s\n", error.c_str(), doneError.c_str());
    std::exit(1);
  }
  Outcome out;
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  out.facets = driver.facets.high + 1;
  out.rays = driver.rays.high + 1;
  for (const auto& slot : driver.threadSlots)
    for (int32_t j = 0; j <= slot.formsHigh; ++j) out.published.push_back(slot.forms[j]);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // other benchmarks' options (--benchmark_...) are not ours
  const int wordLength = argc > 1 && argv[1][0] != '-' ? std::atoi(argv[1]) : 7;
  const int all = GetProcessorCount();
  std::printf("Dirichlet polyhedron of PSL(2, Z[i]) in R^4, word length %d: %lld words\n", wordLength,
              static_cast<long long>(WordTotal(5, wordLength)));
  const Outcome one = Run(1, wordLength);
  std::printf("  1 worker:   %8.3f s   (%d facets, %d rays)\n", one.seconds, one.facets, one.rays);
  const Outcome many = Run(all, wordLength);
  std::printf("  %d workers: %8.3f s   (%d facets, %d rays)\n", all, many.seconds, many.facets, many.rays);
  std::printf("  speed-up:   %8.2f\n", one.seconds / many.seconds);

  // The merge is one engine pass over the published forms: time that alone.
  TPolyhedralCone03 merge;
  std::string error;
  const auto start = std::chrono::steady_clock::now();
  merge.Compute(error, static_cast<int32_t>(many.published.size()) - 1, many.published, true);
  const double mergeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("  merge of %zu published forms: %.4f s (%.1f%% of the run with %d workers)\n", many.published.size(),
              mergeSeconds, 100.0 * mergeSeconds / many.seconds, all);
  if (one.facets != many.facets || one.rays != many.rays) {
    std::fprintf(stderr, "the worker counts disagree\n");
    return 1;
  }
  return 0;
}
