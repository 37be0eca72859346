// Opening a project file of 10^6 rays in R^4 on one core: the file read,
// its vectors taken as the editor text and read into exact integers, as a
// click on Open and then on Compute does before the engine starts. Beside
// it the engine's computation of the same cone, to see what share of a whole
// run the reading is. The rays (1000, p) are points p of the integer ball of
// radius 1000, uniform, from a fixed seed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "BenchInputs.h"
#include "Parsing.h"
#include "PolyhedralCone.h"
#include "ProjectFile.h"

namespace {

constexpr int kRays = 1000000;

class BallFile {
 public:
  BallFile()
      : path_(std::filesystem::temp_directory_path() / ("reading_bench_" + std::to_string(::getpid()) + ".g!s")) {
    Random rng(20);
    const int64_t r = 1000;
    std::string text = "g!s\n160322\n2\n";
    for (int written = 0; written < kRays;) {
      const int64_t x = int64_t(rng.Below(2 * r + 1)) - r, y = int64_t(rng.Below(2 * r + 1)) - r,
                    z = int64_t(rng.Below(2 * r + 1)) - r;
      if (x * x + y * y + z * z > r * r) continue;
      text += "{1000, " + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(z) + "}\n";
      ++written;
    }
    std::ofstream(path_, std::ios::binary) << text;
    bytes_ = text.size();
  }
  ~BallFile() { std::filesystem::remove(path_); }
  std::string Path() const { return path_.string(); }
  std::size_t Bytes() const { return bytes_; }

 private:
  std::filesystem::path path_;
  std::size_t bytes_ = 0;
};

const BallFile& TheFile() {
  static const BallFile file;
  return file;
}

// What Open and Compute read: the vectors of the file, into a list that is
// new as at the first Compute of a session.
bool ReadFile(const std::string& path, VectArrayBI03& vectors, int32_t& high) {
  std::string text, error;
  if (!LoadTextFile(path, text, error)) {
    std::fprintf(stderr, "reading_bench: %s\n", error.c_str());
    std::exit(2);
  }
  const ProjectRead read = ReadProjectText(std::move(text));
  return read.ok && ReadHyperplanes<4>(read.input.texts.constraints, vectors, high, nullptr);
}

void BM_ReadVectors(benchmark::State& state) {
  const BallFile& file = TheFile();
  int32_t high = -1;
  for (auto _ : state) {
    auto vectors = std::make_unique<VectArrayBI03>();
    if (!ReadFile(file.Path(), *vectors, high)) state.SkipWithError("the file does not read");
    state.PauseTiming();
    vectors.reset();
    state.ResumeTiming();
  }
  state.counters["vectors"] = high + 1;
  state.counters["bytes"] = static_cast<double>(file.Bytes());
}
BENCHMARK(BM_ReadVectors)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ComputeAfterReading(benchmark::State& state) {
  VectArrayBI03 vectors;
  int32_t high = -1;
  if (!ReadFile(TheFile().Path(), vectors, high)) state.SkipWithError("the file does not read");
  TPolyhedralCone03 cone;
  for (auto _ : state) {
    std::string error;
    cone.Compute(error, high, vectors, false);
    if (!error.empty()) state.SkipWithError(error.c_str());
  }
  state.counters["rays"] = cone.facets.high + 1;
  state.counters["facets"] = cone.rays.high + 1;
}
BENCHMARK(BM_ComputeAfterReading)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
