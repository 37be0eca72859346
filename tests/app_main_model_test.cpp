// The main window's logic without a window: the road of a computation for
// every input kind, Stop, failures, the input class, and the project file.
#include <gtest/gtest.h>

#include <atomic>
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
  EXPECT_GT(failing, 3);  // the loading, the lines and the joined text each allocate
  EXPECT_TRUE(model.saved);
  EXPECT_EQ(model.coordHigh, 2);
  EXPECT_EQ(model.texts.constraints.size() + 1, content.size() - std::string("g!s\n160322\n4\n").size());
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
