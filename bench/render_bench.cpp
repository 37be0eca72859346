// The 3-D picture of a large result on one core: one redraw at the window's
// picture size, which every mouse move of a drag costs, and one drawing of the
// same view at 3000 x 3000, which the PNG export costs. The polytope is the
// one of peer_bench's 9800 1-forms near the sphere.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "BenchInputs.h"
#include "Edges.h"
#include "Exports.h"
#include "Layout.h"
#include "PictureData.h"
#include "PolyhedralCone.h"
#include "RenderSurface.h"

namespace {

constexpr Color32 kBlack = TRenderSurface::kBlack, kWhite = TRenderSurface::kWhite;

// The polytope computed, its picture data made and drawn once, as after Compute.
struct Picture {
  Picture() {
    const VectArrayBI03 forms = NearSphereVectors(true);
    std::string error;
    cone.Compute(error, static_cast<int32_t>(forms.size()) - 1, forms, true);
    EdgeData edges;
    if (error.empty() && !GatherEdgesAndOrderRaysInFacets(cone.facets, cone.skeletonHigh, edges))
      error = "no edges";
    if (error.empty() && !picture.MakeFromResult(cone.cutForm, cone.rays, cone.facets, 1)) error = "bad cut form";
    // the picture box of a window 700 pixels high
    const int side = ResizeMainForm(700 - 120, LabelSizes{}).thePaintBox.width;
    box = {0, 0, side, side};
    screen = QImage(side, side, QImage::Format_ARGB32);
    if (error.empty())
      surface.SetDataAndRender(error, &screen, kBlack, picture.facetRList, picture.triangleList, picture.vertList,
                               box, false);
    if (!error.empty()) {
      std::fprintf(stderr, "render_bench: %s\n", error.c_str());
      std::exit(2);
    }
  }
  void Count(benchmark::State& state) const {
    state.counters["facets"] = cone.facets.high + 1;
    state.counters["rays"] = cone.rays.high + 1;
    state.counters["triangles"] = picture.triangleList.high + 1;
    state.counters["side"] = box.Width();
  }
  TPolyhedralCone03 cone;
  PictureData picture;
  TRenderSurface surface;
  QImage screen;
  ViewRect box;
};

Picture& ThePicture() {
  static Picture picture;
  return picture;
}

void BM_Redraw(benchmark::State& state) {
  Picture& p = ThePicture();
  std::string error;
  for (auto _ : state) {
    p.surface.Redraw(error);
    benchmark::ClobberMemory();
  }
  if (!error.empty()) state.SkipWithError(error.c_str());
  p.Count(state);
}
BENCHMARK(BM_Redraw)->Unit(benchmark::kMillisecond);

// The export's drawing: the z-buffer has its 3002 x 3002 cells from an
// earlier export (it never shrinks), as from the second export on.
void BM_ResizeViewport3000(benchmark::State& state) {
  Picture& p = ThePicture();
  QImage png(3000, 3000, QImage::Format_ARGB32);
  auto toScreen = [&p] {
    p.surface.target = &p.screen;
    p.surface.backColor = kBlack;
    p.surface.ResizeViewport(p.box);
  };
  p.surface.target = &png;
  p.surface.ResizeViewport({0, 0, 3000, 3000});
  toScreen();
  for (auto _ : state) {
    p.surface.target = &png;
    p.surface.backColor = kWhite;
    p.surface.ResizeViewport({0, 0, 3000, 3000});
    benchmark::ClobberMemory();
    state.PauseTiming();
    toScreen();
    state.ResumeTiming();
  }
  p.Count(state);
}
BENCHMARK(BM_ResizeViewport3000)->Unit(benchmark::kMillisecond);

// The whole of Save Poly as PNG... after the dialog: the drawing at 3000 x
// 3000, the PNG encoding, the file written and the screen's view drawn back.
void BM_SavePictureAsPng(benchmark::State& state) {
  Picture& p = ThePicture();
  const std::string path = (std::filesystem::temp_directory_path() / "render_bench.png").string();
  std::string error;
  for (auto _ : state) {
    if (!SavePictureAsPng(p.surface, path, error)) state.SkipWithError(error.c_str());
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
  std::filesystem::remove(path);
  p.Count(state);
}
BENCHMARK(BM_SavePictureAsPng)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
