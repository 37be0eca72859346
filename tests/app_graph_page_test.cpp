// The edges graph as a flat drawing, without a window: its lines, labelled
// boxes and their colours for the cube seen from two sides, what it draws
// when the picture or the edges are missing, its sizes and the notice.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "Edges.h"
#include "ExactBuilders.h"
#include "Fonts.h"
#include "GraphPage.h"
#include "PictureData.h"
#include "PolyhedralCone.h"
#include "RecordingPainter.h"

namespace {

// Text needs the fonts of a GUI application; no window is opened.
class GuiApplication : public testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app_ = std::make_unique<QGuiApplication>(argc_, argv_);
  }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[16] = "graph_page_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QGuiApplication> app_;
};
testing::Environment* const kGuiApplication = testing::AddGlobalTestEnvironment(new GuiApplication);

// The six faces of the cube [-1, 1]^3 as 1-forms in R^4.
const BigVect<4> kMinusX = Vec<4>({1, 1, 0, 0}), kPlusX = Vec<4>({1, -1, 0, 0});
const BigVect<4> kMinusY = Vec<4>({1, 0, 1, 0}), kPlusY = Vec<4>({1, 0, -1, 0});
const BigVect<4> kPlusZ = Vec<4>({1, 0, 0, -1}), kMinusZ = Vec<4>({1, 0, 0, 1});

// The cube computed, its edges and picture made and drawn into a 160 x 160
// picture box by the first camera, as after Compute.
struct CubeGraph {
  CubeGraph() : image(160, 160, QImage::Format_ARGB32) {
    const VectArrayBI03 forms{kMinusX, kPlusX, kMinusY, kPlusY, kPlusZ, kMinusZ};
    std::string error;
    cone.Compute(error, 5, forms, true);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(GatherEdgesAndOrderRaysInFacets(cone.facets, cone.skeletonHigh, edges));
    EXPECT_TRUE(ComputeEdgesI(cone.facets, cone.rays, edges));
    EXPECT_TRUE(picture.MakeFromResult(cone.cutForm, cone.rays, cone.facets, 1));
    surface.SetDataAndRender(error, &image, 0xFF000000, picture.facetRList, picture.triangleList, picture.vertList,
                             box, false);
    EXPECT_EQ(error, "");
  }
  GraphData Data() const {
    return {.renderSurface = &surface,
            .boxRect = box,
            .facetRList = &picture.facetRList,
            .vertList = &picture.vertList,
            .edges = &edges,
            .facets03 = &cone.facets,
            .rays03 = &cone.rays};
  }
  // The camera moved to look along view from four diagonals away, with the
  // given right and up axes, and the picture drawn again.
  void LookAlong(const Vector3& right, const Vector3& up, const Vector3& view) {
    const Vector3* axes[] = {&right, &up, &view};
    for (int r = 1; r <= 3; ++r)
      for (int i = 0; i < 3; ++i) surface.viewMatrix[r][i + 1] = (*axes[r - 1])[i];
    Vector3 eye;
    for (int i = 0; i < 3; ++i) eye[i] = surface.boxCentre[i + 1] - surface.distance * view[i];
    surface.MoveCameraTo(eye);
    surface.worldToScreen = MultiplyMatrices4(surface.screenMatrix, surface.viewMatrix);
    std::string error;
    surface.Redraw(error);
    EXPECT_EQ(error, "");
  }

  TPolyhedralCone03 cone;
  EdgeData edges;
  PictureData picture;
  ViewRect box{0, 0, 160, 160};
  QImage image;
  TRenderSurface surface;
};

// The window's page of 547 x 449 pixels.
std::vector<Primitive> DrawWindowPage(const GraphData& data) {
  RecordingDevice device(547, 449);
  QPainter painter(&device);
  const GraphPageStyle style{.scale = static_cast<float>(GraphScale(547, 449, data.boxRect)),
                             .colors = kWindowGraphColors,
                             .penWidth = 1,
                             .font = PixelFont("Sans", FontKind::Sans, GraphFontHeight(547))};
  DrawGraphPage(painter, data, QRect(0, 0, 547, 449), style);
  painter.end();
  return device.primitives();
}

std::vector<Primitive> OfKind(const std::vector<Primitive>& all, Primitive::Kind kind) {
  std::vector<Primitive> some;
  std::copy_if(all.begin(), all.end(), std::back_inserter(some), [kind](const Primitive& p) { return p.kind == kind; });
  return some;
}

bool Near(const QPoint& a, const QPoint& b, int tolerance = 1) {
  return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

TEST(GraphPage, LinesAndLabelsOfTheCubeFollowWhatFacesTheEye) {
  const double r5 = std::sqrt(5.0), r14 = std::sqrt(14.0), r70 = std::sqrt(70.0);
  const struct Case {
    const char* name;
    bool turn;  // look from below instead of the first camera's place above
    std::vector<BigVect<4>> seen;
    Vector3 front, back;  // the vertex nearest to the eye and the one hidden behind the cube
  } cases[] = {
      {"first camera", false, {kMinusX, kMinusY, kPlusZ}, {-1, -1, 1}, {1, 1, -1}},
      // the top turns away and the bottom towards the eye; the four edges of
      // the top along x = -1 and y = -1 stay strong, the other two go pale
      {"from below", true, {kMinusX, kMinusY, kMinusZ}, {-1, -1, -1}, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CubeGraph cube;
    if (c.turn) cube.LookAlong({2 / r5, -1 / r5, 0}, {1 / r14, 2 / r14, -3 / r14}, {3 / r70, 6 / r70, 5 / r70});
    const std::vector<Primitive> page = DrawWindowPage(cube.Data());
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(page[0].kind, Primitive::Fill);
    EXPECT_EQ(page[0].rect, QRect(0, 0, 547, 449));
    EXPECT_EQ(page[0].color, QColor(Qt::white));

    auto seen = [&](int32_t f) {
      return std::find(c.seen.begin(), c.seen.end(), cube.cone.facets[f].vect) != c.seen.end();
    };
    const float s = static_cast<float>(0.95 * 449 / 160);
    auto pixel = [&](const Vector03& v) {
      double sx, sy, depth;
      cube.surface.ProjectVertex(v, sx, sy, depth);
      return QPoint(static_cast<int>(std::nearbyint(s * sx)), static_cast<int>(std::nearbyint(s * sy)));
    };

    // the twelve edges first, each from its first ray to its second, strong
    // when one of its two facets faces the eye
    const std::vector<Primitive> lines = OfKind(page, Primitive::Line);
    ASSERT_EQ(lines.size(), 12u);
    int strong = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(page[k + 1].kind, Primitive::Line);
      const Pair& f = cube.edges.edgeFacets[k];
      const Pair& r = cube.edges.edgeVertices[k];
      const bool front = seen(f.first) || seen(f.second);
      strong += front;
      EXPECT_EQ(lines[k].color, front ? QColor(0, 200, 0) : QColor(100, 255, 100));
      EXPECT_EQ(lines[k].penWidth, 1);
      EXPECT_TRUE(Near(lines[k].rect.topLeft(), pixel(cube.picture.vertList[r.first])));
      EXPECT_TRUE(Near(lines[k].rect.bottomRight(), pixel(cube.picture.vertList[r.second])));
    }
    EXPECT_EQ(strong, 9);

    // then the numbers of the eight vertices and of the six facets, 1-based,
    // each on a white box of its own size centred where its point lands
    std::vector<std::string> texts;
    bool frontFound = false, backFound = false;
    for (std::size_t i = 13; i + 1 < page.size(); i += 2) {
      const Primitive& box = page[i];
      const Primitive& text = page[i + 1];
      ASSERT_EQ(box.kind, Primitive::Fill);
      ASSERT_EQ(text.kind, Primitive::Text);
      EXPECT_EQ(box.color, QColor(Qt::white));
      EXPECT_EQ(text.rect.left(), box.rect.left());
      texts.push_back(text.text);
      const int32_t index = std::stoi(text.text) - 1;
      SCOPED_TRACE(text.text);
      if (texts.size() <= 8) {
        const Vector03& v = cube.picture.vertList[index];
        EXPECT_TRUE(Near(box.rect.center(), pixel(v), 2));
        // the others stand on the outline, where visibility is a matter of rounding
        const Vector3 corner{v[1], v[2], v[3]};
        if (corner == c.front) {
          frontFound = true;
          EXPECT_EQ(text.color, QColor(200, 0, 0));
        } else if (corner == c.back) {
          backFound = true;
          EXPECT_EQ(text.color, QColor(255, 100, 100));
        } else {
          EXPECT_TRUE(text.color == QColor(200, 0, 0) || text.color == QColor(255, 100, 100));
        }
      } else {
        const Vector3& centre = cube.picture.facetRList[index].centroid;
        EXPECT_TRUE(Near(box.rect.center(), pixel({1, centre[0], centre[1], centre[2]}), 2));
        EXPECT_EQ(text.color, seen(index) ? QColor(0, 0, 200) : QColor(100, 100, 255));
      }
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "1", "2", "3", "4", "5", "6"}));
    EXPECT_TRUE(frontFound);
    EXPECT_TRUE(backFound);
  }
}

// Only what belongs to the picture on the screen is drawn.
TEST(GraphPage, NothingStaleIsDrawn) {
  const struct Case {
    const char* name;
    std::function<void(CubeGraph&, GraphData&)> spoil;
    std::size_t lines, labels;
  } cases[] = {
      {"whole", [](CubeGraph&, GraphData&) {}, 12, 14},
      // the edge enumeration failed: no facet pairs, no edge can be coloured
      {"edges failed", [](CubeGraph& c, GraphData&) { c.edges.edgeFacets.clear(); }, 0, 14},
      // a cut form missed a ray: the surface forgot the lists
      {"picture forgotten", [](CubeGraph& c, GraphData&) { c.surface.Forget(); }, 0, 0},
      // the surface draws other lists than these
      {"other lists", [](CubeGraph&, GraphData& d) { d.vertList = nullptr; }, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CubeGraph cube;
    GraphData data = cube.Data();
    c.spoil(cube, data);
    const std::vector<Primitive> page = DrawWindowPage(data);
    EXPECT_EQ(OfKind(page, Primitive::Line).size(), c.lines);
    EXPECT_EQ(OfKind(page, Primitive::Text).size(), c.labels);
    // the page is white in every case
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(page[0].rect, QRect(0, 0, 547, 449));
  }
}

TEST(GraphPage, PagesPrintedAndOnTheScreenAreOneDrawingAtTheirOwnSizes) {
  // the window: 95 percent of its smaller side over the picture box
  EXPECT_EQ(static_cast<float>(GraphScale(547, 449, {0, 0, 600, 600})), static_cast<float>(0.95 * 449 / 600));
  EXPECT_EQ(GraphFontHeight(1000), 16);
  EXPECT_EQ(GraphFontHeight(500), 10);
  // an A4 page at 300 dpi: margins of 62, pen 7, numbers 50 pixels high
  const PrintedPage a4 = PrintedPageLayout(2480, 3508);
  EXPECT_EQ(a4.printRect, QRect(62, 62, 2356, 3384));
  EXPECT_EQ(a4.penWidth, 7);
  EXPECT_EQ(a4.fontHeight, 50);

  // printed, the page keeps its place inside the margins and its pen
  CubeGraph cube;
  RecordingDevice device(2480, 3508);
  QPainter painter(&device);
  const GraphPageStyle style{.scale = GraphScale(a4.printRect.width(), a4.printRect.height(), cube.box),
                             .colors = kPrintedGraphColors,
                             .penWidth = a4.penWidth,
                             .font = PixelFont("Sans", FontKind::Sans, a4.fontHeight)};
  DrawGraphPage(painter, cube.Data(), a4.printRect, style);
  painter.end();
  const std::vector<Primitive>& page = device.primitives();
  ASSERT_FALSE(page.empty());
  EXPECT_EQ(page[0].rect, a4.printRect);
  const std::vector<Primitive> lines = OfKind(page, Primitive::Line);
  ASSERT_EQ(lines.size(), 12u);
  const double s = 0.95 * 2356 / 160;
  for (const Primitive& line : lines) {
    EXPECT_EQ(line.penWidth, 7);
    EXPECT_TRUE(line.color == QColor(0, 0xEE, 0) || line.color == QColor(0xAA, 0xFF, 0xAA));
    // the picture box scaled, shifted by the margins
    EXPECT_GE(line.rect.left(), 62);
    EXPECT_LE(line.rect.left(), 62 + s * 160);
  }
}

TEST(GraphPage, NoticeOfAResultTooLargeForTheGraph) {
  QImage image(547, 449, QImage::Format_RGB32);
  image.fill(Qt::red);
  QPainter painter(&image);
  DrawUselessGraphNotice(painter, image.rect());
  painter.end();
  // black writing from x = 30 in the band of 12 pixels below the middle, white elsewhere
  int black = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (p == qRgb(255, 255, 255)) continue;
      ASSERT_GE(x, 30);
      ASSERT_GE(y, 449 / 2);
      ASSERT_LT(y, 449 / 2 + 16);
      ASSERT_EQ(qRed(p), qGreen(p));  // grey levels of anti-aliased black
      black += qRed(p) < 64;
    }
  EXPECT_GT(black, 50);
}

}  // namespace
