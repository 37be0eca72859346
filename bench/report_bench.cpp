// The texts of a large result on one core: the Data window's report and the
// rewritten input editor, written from the result as after Compute (edges
// enumerated, facets' rays in polygon order). The cone is the one of
// `points` 1-forms (1000, round(1000 p)) with p uniform on the unit sphere.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "BenchInputs.h"
#include "EditorRewrite.h"
#include "Edges.h"
#include "PolyhedralCone.h"
#include "Report.h"

namespace {

struct SphereResult {
  explicit SphereResult(int points) {
    const VectArrayBI03 forms = RoundedSphereForms(points, 2024);
    std::string error;
    cone.Compute(error, points - 1, forms, true);
    if (error.empty() && !GatherEdgesAndOrderRaysInFacets(cone.facets, cone.skeletonHigh, edges))
      error = "no edges";
    if (error.empty() && !ComputeEdgesI(cone.facets, cone.rays, edges)) error = "failed enumeration of edges";
    if (!error.empty()) {
      std::fprintf(stderr, "report_bench: %s\n", error.c_str());
      std::exit(2);
    }
    result = {&cone.facets, &cone.rays, cone.constraintBasis, cone.linearityBasis, cone.rowUsed, cone.rowSkeleton};
  }
  void Count(benchmark::State& state, std::size_t bytes) const {
    state.counters["facets"] = cone.facets.high + 1;
    state.counters["rays"] = cone.rays.high + 1;
    state.counters["bytes"] = static_cast<double>(bytes);
  }
  TPolyhedralCone03 cone;
  EdgeData edges;
  ConeResult<4> result;
};

const SphereResult& TheResult(int points) {
  static std::map<int, SphereResult> results;
  return results.try_emplace(points, points).first->second;
}

void BM_Report(benchmark::State& state) {
  const SphereResult& r = TheResult(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    const ReportOutput out = WriteReport<4>(kHyperplanes, r.cone.rankHigh, r.cone.skeletonHigh, r.result, nullptr,
                                            &r.edges);
    bytes = out.text.size();
    benchmark::DoNotOptimize(out.text.data());
  }
  r.Count(state, bytes);
}
BENCHMARK(BM_Report)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_EditorRewrite(benchmark::State& state) {
  const SphereResult& r = TheResult(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = WriteEditor<4>(kHyperplanes, r.cone.rankHigh, r.cone.skeletonHigh, r.result);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  r.Count(state, bytes);
}
BENCHMARK(BM_EditorRewrite)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
