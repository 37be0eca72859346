// The main window's logic without a window: the road of a computation for
// every input kind, Stop, failures, the input class, and the project file.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <thread>

#include "ExactBuilders.h"
#include "ModelFixture.h"
#include "ProjectFile.h"

// Allocations can be made to fail as in a full memory: while countdown is
// above 0, every allocation of at least kBigAllocation bytes counts it down,
// and the one that brings it to 0 throws std::bad_alloc.
namespace {
std::atomic<long> countdown{0};
constexpr std::size_t kBigAllocation = std::size_t{1} << 20;
}  // namespace

void* operator new(std::size_t size) {
  if (size >= kBigAllocation && countdown.load() > 0 && --countdown == 0) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

namespace fs = std::filesystem;

TEST_F(MainModelTest, ThreeCoordinatesGoToTheDataWindow) {
  model.OnInputClass(kHyperplanes, 2);
  model.texts.constraints = "{1,0,0} {0,1,0} {0,0,1} {1,1,1}";
  Compute();
  EXPECT_EQ(view.seeDataWindow, 1);
  EXPECT_EQ(view.dataWindowShown, 1);
  EXPECT_EQ(view.picturesShown, 0);
  EXPECT_FALSE(model.graphDrawable);
  EXPECT_EQ(view.graphNotices, 1);
  EXPECT_EQ(view.dataText.rfind("DOUBLE DESCRIPTION OF THE POLYHEDRAL CONE", 0), 0u);
  EXPECT_EQ(model.texts.constraints, "{{1, 0, 0}\r\n{0, 1, 0}\r\n{0, 0, 1}}");  // the redundant form is gone
  ASSERT_EQ(view.pictureTexts.size(), 1u);
  EXPECT_EQ(view.pictureTexts[0].x, 10);
  EXPECT_EQ(view.pictureTexts[0].y, 10);
  EXPECT_EQ(view.pictureTexts[0].text.rfind("time: ", 0), 0u);
  EXPECT_FALSE(model.computing);
  EXPECT_EQ(model.computeButton, ComputeButton::Compute);
}

TEST_F(MainModelTest, DrawablePolytopeHasEdgesAndGraph) {
  model.texts.constraints = kCube;
  Compute();
  EXPECT_EQ(view.picturesShown, 1);
  EXPECT_TRUE(model.polytopeDrawn);
  EXPECT_TRUE(model.graphDrawable);
  EXPECT_EQ(view.graphsDrawn, 1);
  EXPECT_EQ(model.edges.edgesHigh, 11);
  EXPECT_EQ(model.edges.edgeFacets.size(), 12u);
  EXPECT_NE(view.dataText.find("7. ARRAY OF EDGES  (number of edges: 12)"), std::string::npos);
  EXPECT_EQ(view.seeDataWindow, 0);

  // A cut form that misses a ray in floating point: vertices 10^400 away from
  // the origin are beyond any double. Said, nothing new drawn, and the
  // sequence goes on.
  model.OnInputClass(kRays, 3);
  model.texts.constraints = FarSimplexRays();
  Compute();
  EXPECT_TRUE(Said("My error: Bad choice of cut form", true));
  EXPECT_TRUE(model.polytopeDrawn);
  EXPECT_EQ(view.picturesShown, 1);
  EXPECT_NE(view.dataText.find("DOUBLE DESCRIPTION"), std::string::npos);
}

// The index of the facet with 1-form v in the last R^4 result, -1 if none.
int32_t FacetIndex(const MainModel& model, const BigVect<4>& v) {
  for (int32_t f = 0; f <= model.result03.facets->high; ++f)
    if ((*model.result03.facets)[f].vect == v) return f;
  return -1;
}

TEST_F(MainModelTest, TheCubeIsDrawnFacetByFacet) {
  model.texts.constraints = kCube;
  Compute();
  const TRenderSurface& s = model.renderSurface;
  ASSERT_TRUE(s.ready);
  EXPECT_EQ(s.target, &model.pictureCopy);
  EXPECT_EQ(model.pictureCopy.size(), QSize(160, 160));
  EXPECT_EQ(model.picture.triangleList.high, 11);  // two per square
  // the first camera looks from (-3, -6, 5): it sees x = -1, y = -1 and z = 1
  const struct {
    BigVect<4> form;
    Vector3 centre;
    bool seen;
  } faces[] = {{{1, 1, 0, 0}, {-1, 0, 0}, true},   {{1, 0, 1, 0}, {0, -1, 0}, true},
               {{1, 0, 0, -1}, {0, 0, 1}, true},   {{1, -1, 0, 0}, {1, 0, 0}, false},
               {{1, 0, -1, 0}, {0, 1, 0}, false},  {{1, 0, 0, 1}, {0, 0, -1}, false}};
  std::vector<int32_t> seen;
  for (const auto& face : faces) {
    const int32_t f = FacetIndex(model, face.form);
    ASSERT_GE(f, 0);
    if (face.seen) seen.push_back(f);
    const FacetR& facet = model.picture.facetRList[f];
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(facet.centroid[k], face.centre[k], 1e-12);
    PixelPoint p;
    ASSERT_TRUE(s.ProjectToPixel({1, face.centre[0], face.centre[1], face.centre[2]}, p));
    const int32_t found = s.Cell(p.x, p.y).facet;
    if (face.seen) {
      EXPECT_EQ(found, f) << ToText<4>(face.form);
      EXPECT_EQ(model.pictureCopy.pixel(p.x, p.y), facet.shadedColor);
    } else {
      EXPECT_NE(found, f) << ToText<4>(face.form);
    }
  }
  // the hidden faces' centres show the front; the line of sight through the
  // middle enters by y = -1; the corner is background
  for (const auto& face : faces) {
    PixelPoint p;
    s.ProjectToPixel({1, face.centre[0], face.centre[1], face.centre[2]}, p);
    EXPECT_NE(std::find(seen.begin(), seen.end(), s.Cell(p.x, p.y).facet), seen.end());
  }
  EXPECT_EQ(s.Cell(80, 80).facet, FacetIndex(model, {1, 0, 1, 0}));
  EXPECT_EQ(s.Cell(0, 0).facet, -1);
  EXPECT_EQ(model.pictureCopy.pixel(0, 0), 0xFF000000u);
}

TEST_F(MainModelTest, APictureNotDrawnLeavesNothingOfTheOldOne) {
  model.texts.constraints = kCube;
  Compute();
  ASSERT_TRUE(model.renderSurface.ready);
  const QImage before = model.pictureCopy.copy();
  // vertices beyond any double: nothing new is drawn
  model.OnInputClass(kRays, 3);
  model.texts.constraints = FarSimplexRays();
  Compute();
  ASSERT_TRUE(Said("My error: Bad choice of cut form", true));
  EXPECT_TRUE(model.polytopeDrawn);
  EXPECT_FALSE(model.renderSurface.ready);
  EXPECT_FALSE(model.renderSurface.HasData());
  // the cube toggle redraws nothing of the old picture with the new lists
  model.SetDrawCube(true);
  EXPECT_EQ(view.picturesShown, 1);
  EXPECT_EQ(model.pictureCopy, before);
  EXPECT_FALSE(model.renderSurface.ready);
}

TEST_F(MainModelTest, HundredsOfDigitsStillDraw) {
  // the cube's rays with 400-digit coordinates: (k, +-(k - 1), +-(k - 1), +-(k - 1))
  const std::string k = "1" + std::string(400, '0'), m = std::string(400, '9');
  std::string rays;
  for (int i = 0; i < 8; ++i)
    rays += "{" + k + "," + (i & 1 ? "-" : "") + m + "," + (i & 2 ? "-" : "") + m + "," + (i & 4 ? "-" : "") + m + "}\n";
  model.OnInputClass(kRays, 3);
  model.texts.constraints = rays;
  Compute();
  EXPECT_EQ(view.picturesShown, 1);
  ASSERT_TRUE(model.renderSurface.ready);
  for (int32_t j = 0; j <= model.picture.vertList.high; ++j)
    for (int c = 1; c <= 3; ++c) EXPECT_NEAR(std::fabs(model.picture.vertList[j][c]), 1.0, 1e-12);
  // as for the small cube, the middle shows y >= -(k - 1) / k
  EXPECT_EQ(model.renderSurface.Cell(80, 80).facet, FacetIndex(model, BigVect<4>{mpz_class(m), 0, mpz_class(k), 0}));
}

TEST_F(MainModelTest, RaysAreSwappedIntoTheResult) {
  model.OnInputClass(kRays, 3);
  model.texts.constraints = "{1,0,0,0} {0,1,0,0} {0,0,1,0} {0,0,0,1} {1,1,1,1}";
  Compute();
  ASSERT_NE(model.result03.facets, nullptr);
  EXPECT_EQ(model.result03.facets, &engines.polyhedralCone03.rays);
  EXPECT_EQ(model.result03.rays, &engines.polyhedralCone03.facets);
  EXPECT_EQ(model.result03.rays->high, 3);  // the redundant generator (1,1,1,1) is not extreme
}

TEST_F(MainModelTest, ReadingFailures) {
  view.dataText = "old report";
  model.texts.constraints = "";
  Compute();
  EXPECT_TRUE(Said("Failed reading initial data", true));
  EXPECT_EQ(view.dataText, MainModel::kFailedReport);

  view.dataText = "old report";
  model.texts.constraints = "1 2 3";  // no complete vector of four
  Compute();
  EXPECT_TRUE(Said("No complete vector of 4 integers could be read", true));
  EXPECT_EQ(view.dataText, "old report");  // nothing computed, nothing undone
  EXPECT_FALSE(model.computing);
}

// A typo refuses the whole input: nothing is computed from the part before
// it, and the editor keeps every vector the user typed.
TEST_F(MainModelTest, ATypoComputesNothingAndKeepsTheInput) {
  const struct {
    const char* name;
    int32_t kind, coordHigh;
    Editor editor;
    std::string text, message;
  } cases[] = {
      {"the third of six 1-forms", kHyperplanes, 3, Editor::Constraints,
       "{1, 0, 0, 1}\n{0, 1, 0, 1}\n{1, 0, 1.5, 0}\n{0, 0, 1, 1}\n{-1, 0, 0, 1}\n{0, -1, 0, 1}",
       "Line 3 holds text that is not a vector of 4 integers: \"1, 0, 1.\""},
      {"rays of R^4 read in R^3", kRays, 2, Editor::Constraints, "{1,0,0,1}\n{0,1,0,1}\n{0,0,1,1}",
       "Line 1 holds text that is not a vector of 3 integers: \"1}\""},
      {"a generating matrix", kDirichlet, 3, Editor::GenMatrix,
       "{{1,0,0,0},{0,0,1,0},{0,1,0,0},{0,0,0,1}},\n{{1,0,0,0},{0,1.0,0,0},{0,0,0,1},{0,0,1,0}},\n"
       "{{1,0,0,0},{0,1,0,0},{0,0,1,0},{0,0,0,-1}},\n{{2,-1,-1,-1},{1,0,-1,-1},{1,-1,0,-1},{1,-1,-1,0}}",
       "Generating matrix 2, row 2 (line 2) is not a vector of 4 integers: \"0,1.\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    model.OnInputClass(c.kind, c.coordHigh);
    model.texts.qForm = "{{-1,0,0,0},{0,1,0,0},{0,0,1,0},{0,0,0,1}}";
    model.texts.pointQ = "{10,3,2,1}";
    model.texts.wrdLen = "3";
    model.texts[c.editor] = c.text;
    const InputTexts typed = model.texts;
    view.messages.clear();
    view.dataText = "old report";
    Compute();
    EXPECT_EQ(view.messages, (std::vector<RecordingView::Message>{{"", false}, {c.message, true}}));
    EXPECT_EQ(model.texts, typed);
    EXPECT_EQ(view.dataText, "old report");
    EXPECT_EQ(model.computeButton, ComputeButton::Compute);
    EXPECT_FALSE(engines.dirichletPolyhedron03.Running());
  }
}

TEST_F(MainModelTest, StopDuringAConeComputation) {
  std::string many;
  for (int i = 0; i < 3000; ++i)
    many += "{" + std::to_string(50 + i % 7) + "," + std::to_string(i % 13 - 6) + "," + std::to_string(i % 11 - 5) +
            "," + std::to_string(i % 5 - 2) + "}\n";
  model.texts.constraints = many;
  int events = 0;
  view.onEvents = [&] {
    if (++events == 2) {
      model.OnInputClass(kRays, 2);  // ignored while computing
      model.ComputeAndDraw();        // the second click is Stop
    }
  };
  model.ComputeAndDraw();
  EXPECT_FALSE(model.computing);
  EXPECT_TRUE(Said("Terminated by user", false));
  EXPECT_TRUE(Said("Terminated by user", true));
  EXPECT_EQ(view.dataText, MainModel::kFailedReport);
  EXPECT_EQ(model.inputKind, kHyperplanes);
  EXPECT_EQ(model.coordHigh, 3);
  EXPECT_EQ(model.computeButton, ComputeButton::Compute);
  EXPECT_FALSE(model.stopPressed);
}

// The window computes until the result is shown whole: the Compute button
// says "Stop" while the picture, the report, the editor, the time and the
// graph are shown, and "Compute" only after them.
TEST_F(MainModelTest, TheResultIsShownWholeBeforeTheWindowIsIdle) {
  using B = ComputeButton;
  const std::vector<RecordingView::Shown> drawn = {{"button", B::Stop}, {"picture", B::Stop}, {"report", B::Stop},
                                                   {"editor", B::Stop}, {"text", B::Stop},    {"graph", B::Stop},
                                                   {"button", B::Compute}};
  const std::vector<RecordingView::Shown> notDrawn = {
      {"button", B::Stop}, {"report", B::Stop},       {"see data window", B::Stop}, {"editor", B::Stop},
      {"text", B::Stop},   {"graph notice", B::Stop}, {"button", B::Compute}};
  const struct {
    const char* what;
    int32_t kind, coordHigh;
    const std::vector<RecordingView::Shown>& shown;
  } cases[] = {{"a drawable polytope", kHyperplanes, 3, drawn},
               {"three coordinates", kHyperplanes, 2, notDrawn},
               {"a Dirichlet domain in three coordinates", kDirichlet, 2, notDrawn}};
  model.texts.genMatrix = "{{0,0,1},{0,-1,0},{1,0,0}}, {{1,2,1},{0,1,1},{0,0,1}}, {{1,-2,1},{0,1,-1},{0,0,1}}";
  model.texts.qForm = "{{0,0,1},{0,-2,0},{1,0,0}}";
  model.texts.pointQ = "{4,0,1}";
  model.texts.wrdLen = "4";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    model.OnInputClass(c.kind, c.coordHigh);
    model.texts.constraints = c.coordHigh == 3 ? std::string(kCube) + " {3,1,1,1}" : "{1,0,0} {0,1,0} {0,0,1} {1,1,1}";
    view.shown.clear();
    Compute();
    EXPECT_EQ(view.shown, c.shown);
    EXPECT_FALSE(model.computing);
  }
}

// A Stop at any event point of a computation ends it, also while its result
// is being shown (between its steps, and inside them for a large result):
// nothing of that result stays on the screen and the editor
// keeps the input. At the last point, after the result is shown whole,
// there is nothing left to stop.
TEST_F(MainModelTest, AStopWhileTheResultIsShownEndsTheComputation) {
  const struct {
    const char* what;
    int32_t coordHigh;
    std::string input;
  } cases[] = {{"a drawable polytope", 3, std::string(kCube) + " {3,1,1,1}"},
               {"three coordinates", 2, "{1,0,0} {0,1,0} {0,0,1} {1,1,1}"},
               {"a polytope large enough to answer inside its steps", 3, TangentFormsText(600)}};
  std::vector<int> pointsOf;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    model.OnInputClass(kHyperplanes, c.coordHigh);
    // stop: the event point during which Stop is clicked, -1 for none
    int events = 0;
    auto run = [&](int stop) {
      model.texts.constraints = c.input;
      view.messages.clear();
      view.pictureTexts.clear();
      view.shown.clear();
      events = 0;
      view.onEvents = [&] {
        if (events++ == stop) model.ComputeAndDraw();
      };
      model.ComputeAndDraw();
      view.onEvents = nullptr;
      EXPECT_FALSE(model.computing);
      EXPECT_FALSE(model.stopPressed);
      EXPECT_EQ(model.computeButton, ComputeButton::Compute);
      // the click asked to stop and started nothing
      EXPECT_EQ(std::count(view.shown.begin(), view.shown.end(), RecordingView::Shown{"button", ComputeButton::Stop}),
                1);
    };
    run(-1);
    const int points = events;
    ASSERT_GT(points, 1);
    pointsOf.push_back(points);
    for (int stop = 0; stop < points; ++stop) {
      SCOPED_TRACE(stop);
      const int shownBefore = view.picturesShown, clearedBefore = view.pictureCleared;
      run(stop);
      if (stop == points - 1) {
        EXPECT_EQ(view.dataText.rfind("DOUBLE DESCRIPTION OF THE POLYHEDRAL CONE", 0), 0u);
        EXPECT_NE(model.texts.constraints, c.input);
        ASSERT_EQ(view.pictureTexts.size(), 1u);
        EXPECT_EQ(model.polytopeDrawn, c.coordHigh == 3);
        continue;
      }
      EXPECT_TRUE(Said("Terminated by user", true));
      EXPECT_EQ(view.dataText, MainModel::kFailedReport);
      EXPECT_EQ(model.texts.constraints, c.input);
      EXPECT_TRUE(view.pictureTexts.empty());
      EXPECT_FALSE(model.polytopeDrawn);
      EXPECT_FALSE(model.graphDrawable);
      if (view.picturesShown > shownBefore) {
        // the picture of the stopped result went again
        EXPECT_GT(view.pictureCleared, clearedBefore);
        EXPECT_FALSE(model.renderSurface.HasData());
      }
    }
  }
  // the same points between the steps, and more inside them
  EXPECT_GT(pointsOf[2], pointsOf[0]);
}

TEST_F(MainModelTest, DirichletInFourCoordinates) {
  model.OnInputClass(kDirichlet, 3);
  model.texts.qForm = "{{-1,0,0,0},{0,1,0,0},{0,0,1,0},{0,0,0,1}}";
  model.texts.pointQ = "{10,3,2,1}";
  model.texts.wrdLen = "12";
  model.texts.genMatrix =
      "{{1,0,0,0},{0,0,1,0},{0,1,0,0},{0,0,0,1}}, {{1,0,0,0},{0,1,0,0},{0,0,0,1},{0,0,1,0}},"
      "{{1,0,0,0},{0,1,0,0},{0,0,1,0},{0,0,0,-1}}, {{2,-1,-1,-1},{1,0,-1,-1},{1,-1,0,-1},{1,-1,-1,0}}";
  model.texts.conj = " ";
  model.ComputeAndDraw();
  EXPECT_TRUE(Said("Word length too big. Changed to 10", true));
  EXPECT_EQ(model.texts.wrdLen, "10");
  // Stop at once: the words processed so far are merged and shown.
  model.ComputeAndDraw();
  EXPECT_TRUE(model.stopPressed);
  ASSERT_TRUE(gui.PumpUntil([&] { return !model.computing; }));
  EXPECT_EQ(view.picturesShown, 1);
  EXPECT_EQ(model.result03.facets->high, 3);
  ASSERT_EQ(view.pictureTexts.size(), 2u);
  EXPECT_EQ(view.pictureTexts[1].y, 24);
  EXPECT_EQ(view.pictureTexts[1].text, "total hyperplanes: 1398100");  // 4 + 16 + ... + 4^10
  EXPECT_NE(view.dataText.find("NUMBERED LIST OF RAYS AND THEIR ENERGY"), std::string::npos);
  // the extreme forms wait in the hidden editor of 1-forms
  EXPECT_EQ(model.texts.constraints, "{{0, 1, -1, 0}\r\n{0, 0, 1, -1}\r\n{0, 0, 0, 1}\r\n{1, -1, -1, -1}}");
}

// The word length is corrected before the quadratic form is read; a form
// that cannot be read must not leave the field showing the old value.
TEST_F(MainModelTest, WordLengthCorrectionSurvivesAnUnreadableQuadraticForm) {
  const struct {
    std::string typed, shown;
  } cases[] = {{"0", "1"}, {"25", "10"}, {"abc", "2"}};
  model.OnInputClass(kDirichlet, 2);
  model.texts.genMatrix = "{{0,0,1},{0,-1,0},{1,0,0}}, {{1,2,1},{0,1,1},{0,0,1}}";
  model.texts.qForm = "{{0,0,1},{0,-2,0}}";
  model.texts.pointQ = "{4,0,1}";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    model.OnEditorEdited(Editor::WordLength, c.typed);
    view.changedEditors.clear();
    Compute();
    EXPECT_TRUE(Said("Could not read quadratic form", true));
    EXPECT_EQ(view.dataText, MainModel::kFailedReport);
    EXPECT_EQ(model.texts.wrdLen, c.shown);
    EXPECT_EQ(view.changedEditors, std::vector<Editor>{Editor::WordLength});
  }
}

TEST_F(MainModelTest, ElapsedTimeCountsFromTheStartNotFromStop) {
  WorkerCount one(1);
  model.OnInputClass(kDirichlet, 2);
  model.texts.qForm = "{{0,0,1},{0,-2,0},{1,0,0}}";
  model.texts.pointQ = "{4,0,1}";
  model.texts.wrdLen = "10";
  model.texts.genMatrix = "{{0,0,1},{0,-1,0},{1,0,0}}, {{1,2,1},{0,1,1},{0,0,1}}, {{1,-2,1},{0,1,-1},{0,0,1}}";
  model.ComputeAndDraw();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  model.ComputeAndDraw();
  ASSERT_TRUE(gui.PumpUntil([&] { return !model.computing; }));
  EXPECT_GE(model.lastMilliseconds, 60);
  EXPECT_EQ(view.pictureTexts.size(), 1u);  // no "total hyperplanes" in R^3
}

TEST_F(MainModelTest, SortOptionsReachTheEngine) {
  model.sortBefore = true;
  model.texts.constraints = "{1,0,0,1} {1,0,0,-1} {1,-1,0,0} {1,1,0,0} {1,0,1,0} {1,0,-1,0}";
  Compute();
  const auto& order = engines.polyhedralCone03.order;
  for (std::size_t i = 1; i < order.size(); ++i)
    EXPECT_TRUE(LexLess<4>(model.constraints03[order[i - 1]], model.constraints03[order[i]]));
}

TEST_F(MainModelTest, InputClassSwitching) {
  model.saved = true;
  model.OnInputClass(kHyperplanes, 3);  // the current one: nothing
  EXPECT_EQ(view.adjusted, 0);
  EXPECT_TRUE(model.saved);
  model.OnInputClass(kRays, 2);
  EXPECT_EQ(view.adjusted, 1);
  EXPECT_EQ(model.inputKind, kRays);
  EXPECT_EQ(model.coordHigh, 2);
  EXPECT_FALSE(model.saved);  // Save would now write another kind
}

// The model starts as the window does, so a headless run computes what the
// window would: the eight 1-forms in R^4 of both editors, an octahedron.
TEST_F(MainModelTest, StartsWithTheEightFormsOfTheWindow) {
  EXPECT_EQ(model.texts, (InputTexts{.constraints = MainModel::kInitialEditorText,
                                     .genMatrix = MainModel::kInitialEditorText,
                                     .qForm = "",
                                     .pointQ = "",
                                     .wrdLen = "2",
                                     .conj = ""}));
  EXPECT_EQ(model.texts.constraints.substr(0, 27), "{{4940, 4693, 4879, 4080}\r\n");
  EXPECT_EQ(model.inputKind, kHyperplanes);
  EXPECT_EQ(model.coordHigh, 3);
  EXPECT_FALSE(model.saved);
  Compute();
  EXPECT_EQ(model.result03.facets->high, 7);
  EXPECT_EQ(model.result03.rays->high, 5);
  EXPECT_TRUE(model.polytopeDrawn);
}

// Rays of a prism over a 25-gon (50 rays, 27 facets); with apex, one side
// face carries a low pyramid (51 rays, 30 facets).
std::string PrismRays(bool apex) {
  constexpr int kSides = 25;
  int x[kSides], y[kSides];
  std::string rays;
  for (int i = 0; i < kSides; ++i) {
    x[i] = static_cast<int>(std::lround(1000 * std::cos(2 * M_PI * i / kSides)));
    y[i] = static_cast<int>(std::lround(1000 * std::sin(2 * M_PI * i / kSides)));
    const std::string xy = std::to_string(x[i]) + "," + std::to_string(y[i]);
    rays += "{1," + xy + ",0} {1," + xy + ",100}\n";
  }
  // 2 percent beyond the middle of the face between the first two edges: in
  // front of that face only
  if (apex)
    rays += "{100," + std::to_string(51 * (x[0] + x[1])) + "," + std::to_string(51 * (y[0] + y[1])) + ",5000}";
  return rays;
}

TEST_F(MainModelTest, TheGraphIsDrawnForAtMostFiftyRays) {
  const struct {
    bool apex;
    int32_t raysHigh, facetsHigh;
    bool drawable;
  } cases[] = {{false, 49, 26, true}, {true, 50, 29, false}};
  model.OnInputClass(kRays, 3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.apex ? "51 rays" : "50 rays");
    model.texts.constraints = PrismRays(c.apex);
    const int graphs = view.graphsDrawn, notices = view.graphNotices;
    Compute();
    ASSERT_EQ(model.result03.rays->high, c.raysHigh);
    ASSERT_EQ(model.result03.facets->high, c.facetsHigh);
    EXPECT_EQ(model.graphDrawable, c.drawable);
    EXPECT_EQ(model.graphDrawn, c.drawable);
    EXPECT_EQ(view.graphsDrawn - graphs, c.drawable ? 1 : 0);
    EXPECT_EQ(view.graphNotices - notices, c.drawable ? 0 : 1);
    // the graph of any drawn polytope can be printed, also when the window shows the notice
    EXPECT_TRUE(model.CanPrintGraph());
  }
}

TEST_F(MainModelTest, PrintingNeedsTheGraphOfThePictureOnTheScreen) {
  int asked = 0;
  const auto choose = [&]() -> std::optional<std::string> {
    ++asked;
    return std::nullopt;
  };
  model.OnPrintPolyGraph(choose);  // nothing drawn yet
  EXPECT_FALSE(model.CanPrintGraph());
  model.texts.constraints = kCube;
  Compute();
  EXPECT_TRUE(model.CanPrintGraph());
  model.OnPrintPolyGraph(choose);
  EXPECT_EQ(asked, 1);
  // a cut form that misses a ray: the lists are the new result's, the camera
  // the old picture's
  model.OnInputClass(kRays, 3);
  model.texts.constraints = FarSimplexRays();
  Compute();
  ASSERT_TRUE(model.polytopeDrawn);
  EXPECT_FALSE(model.CanPrintGraph());
  model.OnPrintPolyGraph(choose);
  EXPECT_EQ(asked, 1);
}

class ProjectFileTest : public MainModelTest {
 protected:
  ProjectFileTest() : dir(fs::temp_directory_path() / ("quorvel_model_" + std::to_string(::getpid()))) {
    fs::create_directories(dir);
  }
  ~ProjectFileTest() override { fs::remove_all(dir); }
  std::string Write(const std::string& name, const std::string& content) {
    const fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  }
  fs::path dir;
};

TEST_F(ProjectFileTest, FailedOpenChangesNothing) {
  model.texts.constraints = "typed by the user";
  model.texts.conj = "a conjugating matrix";
  const InputTexts before = model.texts;
  for (const std::string& content :
       {std::string("G!S\n160322\n0\n{1,0,0,0}\n"), std::string("g!s\n999999\n0\n"), std::string("g!s\n160322\n7\n"),
        std::string("g!s\n160322\n1\n#0\nq\n#1\np\n")}) {
    view.messages.clear();
    model.OpenProject(Write("bad.g!s", content));
    EXPECT_EQ(model.texts, before) << content;
    EXPECT_EQ(model.fileName, "") << content;
    EXPECT_FALSE(model.saved) << content;
    EXPECT_EQ(model.inputKind, kHyperplanes);
    EXPECT_EQ(view.caption, "");
    ASSERT_EQ(view.messages.size(), 1u) << content;
    EXPECT_TRUE(view.messages[0].beep);
  }
  view.messages.clear();
  model.OpenProject(Write("cube.txt", "g!s\n160322\n0\n"));
  EXPECT_TRUE(Said("Bad file type", false));
  EXPECT_EQ(model.texts, before);
}

TEST_F(ProjectFileTest, OpenEditSave) {
  const std::string path = Write("cube.g!s", "g!s\n160322\n5\n#0\n{{0,0,1},\n{0,-2,0},{1,0,0}}\n#1\n{4,0,1}\n#2\n3\n"
                                             "#3\n{{0,0,1},{0,-1,0},{1,0,0}}\n#4\n \n");
  model.texts.conj = "typed";
  model.OpenProject(path);
  EXPECT_TRUE(model.saved);
  EXPECT_EQ(model.inputKind, kDirichlet);
  EXPECT_EQ(model.coordHigh, 2);
  EXPECT_EQ(model.texts.qForm, "{{0,0,1},{0,-2,0},{1,0,0}}");
  EXPECT_EQ(model.texts.conj, " ");
  EXPECT_EQ(model.fileName, path);
  EXPECT_EQ(view.caption, path);
  EXPECT_EQ(view.adjusted, 1);

  model.OnEditorEdited(Editor::PointQ, "{5,0,1}");
  EXPECT_FALSE(model.saved);
  ASSERT_TRUE(model.SaveToCurrentFile());
  EXPECT_TRUE(model.saved);
  std::vector<std::string> lines;
  std::string error;
  ASSERT_TRUE(LoadTextFile(path, lines, error));
  EXPECT_EQ(lines[6], "{5,0,1}");  // after "#1"

  // Save As gives the extension and the short caption
  ASSERT_TRUE(model.SaveProject((dir / "other").string(), true));
  EXPECT_EQ(model.fileName, (dir / "other.g!s").string());
  EXPECT_EQ(view.caption, "other");
  EXPECT_TRUE(fs::exists(dir / "other.g!s"));
}

TEST_F(ProjectFileTest, FailedSaveKeepsTheInputUnsaved) {
  model.texts.constraints = kCube;
  EXPECT_FALSE(model.SaveProject((dir / "missing" / "cube").string(), true));
  EXPECT_FALSE(model.saved);
  EXPECT_EQ(model.fileName, "");
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_TRUE(view.messages[0].beep);
  EXPECT_EQ(view.messages[0].text.rfind("Could not save", 0), 0u);

  // a save that succeeds takes the failure's message away
  ASSERT_TRUE(model.SaveProject((dir / "cube").string(), true));
  EXPECT_TRUE(model.saved);
  EXPECT_EQ(view.StatusText(), "");

  // but not a message that came after it
  EXPECT_FALSE(model.SaveProject((dir / "missing" / "cube").string(), true));
  model.texts.constraints = "";
  Compute();
  ASSERT_EQ(view.StatusText(), "Failed reading initial data");
  ASSERT_TRUE(model.SaveProject((dir / "cube").string(), true));
  EXPECT_EQ(view.StatusText(), "Failed reading initial data");
}

// Running out of memory anywhere while a file is read says so and changes
// nothing: every large allocation of the reading fails in turn, until the
// file opens.
TEST_F(ProjectFileTest, OutOfMemoryWhileOpeningChangesNothing) {
  std::string content = "g!s\n160322\n4\n";
  for (int i = 0; i < 30000; ++i)
    content += "{" + std::to_string(i) + ", 1234567890123456789, -" + std::to_string(i) + "}\n";
  const std::string path = Write("big.g!s", content);
  model.texts.constraints = "typed by the user";
  const InputTexts typed = model.texts;
  long failing = 1;
  for (;; ++failing) {
    SCOPED_TRACE("failing large allocation " + std::to_string(failing));
    view.messages.clear();
    countdown = failing;
    model.OpenProject(path);
    const bool failed = countdown.exchange(0) == 0;
    if (!failed) break;
    EXPECT_EQ(view.messages, (std::vector<RecordingView::Message>{{"Out of memory", true}}));
    EXPECT_EQ(model.texts, typed);
    EXPECT_FALSE(model.saved);
    EXPECT_EQ(model.fileName, "");
    EXPECT_EQ(model.coordHigh, 3);
  }
  EXPECT_GT(failing, 1);  // the loading allocates
  EXPECT_TRUE(model.saved);
  EXPECT_EQ(model.coordHigh, 2);
  EXPECT_EQ(model.texts.constraints.size() + 1, content.size() - std::string("g!s\n160322\n4\n").size());
}

// An export is busy while the user chooses the file and while it writes;
// whatever happens, the window is idle afterwards, a failure is said with a
// beep and nothing is left under any name.
TEST_F(ProjectFileTest, ExportsAreBusyWhileTheyRunAndSayWhyTheyFail) {
  fs::create_directory(dir / "taken.png");
  const std::string missingFolder = (dir / "missing" / "shot.png").string();
  const struct Case {
    const char* name;
    std::function<std::optional<std::string>()> answer;
    std::string message;  // its start; empty: no message
  } cases[] = {
      {"cancelled", [] { return std::nullopt; }, ""},
      {"missing folder", [&] { return missingFolder; }, "Could not save \"" + missingFolder + "\": No such file"},
      {"a folder of that name", [&] { return (dir / "taken.png").string(); }, "Could not save"},
      {"the dialog fails", []() -> std::optional<std::string> { throw std::runtime_error("no dialog"); },
       "no dialog"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view.messages.clear();
    bool busy = false;
    model.OnSavePolyAsPNG([&] {
      busy = model.computing && model.computeButton == ComputeButton::Busy;
      return c.answer();
    });
    EXPECT_TRUE(busy);
    EXPECT_FALSE(model.computing);
    EXPECT_EQ(model.computeButton, ComputeButton::Compute);
    if (c.message.empty()) {
      EXPECT_TRUE(view.messages.empty());
    } else {
      ASSERT_EQ(view.messages.size(), 1u);
      EXPECT_EQ(view.messages[0].text.rfind(c.message, 0), 0u) << view.messages[0].text;
      EXPECT_TRUE(view.messages[0].beep);
    }
    // nothing written, no temporary file left beside
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"taken.png"});
    EXPECT_TRUE(fs::is_empty(dir / "taken.png"));
  }
  // nothing while a computation runs
  model.computing = true;
  int asked = 0;
  model.OnSavePolyAsPNG([&] {
    ++asked;
    return std::nullopt;
  });
  EXPECT_EQ(asked, 0);
  model.computing = false;
}

// Memory runs out for the export's 3000 x 3000 depths: said, nothing
// written, and the picture on the screen keeps its view and its depths.
TEST_F(ProjectFileTest, AnExportOutOfMemoryLeavesTheScreenAsItWas) {
  model.texts.constraints = kCube;
  Compute();
  const QImage before = model.pictureCopy.copy();
  const TRenderSurface& s = model.renderSurface;
  const int32_t columns = s.DataBufferColumns(), rows = s.DataBufferRows();
  const pixelData middle = s.Cell(80, 80);
  view.messages.clear();
  countdown = 1;
  model.OnSavePolyAsPNG([&] { return (dir / "shot.png").string(); });
  const bool failed = countdown.exchange(0) == 0;
  ASSERT_TRUE(failed);
  EXPECT_EQ(view.messages, (std::vector<RecordingView::Message>{{"Out of memory", true}}));
  EXPECT_FALSE(fs::exists(dir / "shot.png"));
  EXPECT_FALSE(model.computing);
  EXPECT_EQ(s.DataBufferColumns(), columns);
  EXPECT_EQ(s.DataBufferRows(), rows);
  EXPECT_EQ(s.viewport, (ViewRect{0, 0, 160, 160}));
  EXPECT_EQ(s.Cell(80, 80).facet, middle.facet);
  EXPECT_EQ(s.Cell(80, 80).depth, middle.depth);
  EXPECT_EQ(model.pictureCopy, before);
}

TEST_F(ProjectFileTest, OpeningClearsThePictureAndTheGraph) {
  model.texts.constraints = kCube;
  Compute();
  ASSERT_TRUE(model.polytopeDrawn);
  ASSERT_TRUE(model.graphDrawn);
  model.OpenProject(Write("plain.g!s", "g!s\n160322\n4\n{1,0,0}\n"));
  EXPECT_EQ(view.pictureCleared, 1);
  EXPECT_EQ(view.graphCleared, 1);
  EXPECT_FALSE(model.polytopeDrawn);
  EXPECT_FALSE(model.graphDrawn);
  EXPECT_EQ(model.texts.constraints, "{1,0,0}");
}

}  // namespace
