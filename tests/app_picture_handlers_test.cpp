// The main window's picture controls without a window: the cut-form buttons
// and their timer, the scale and speed cursors, dragging in the picture box,
// and picking with its status texts and marks.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "ExactBuilders.h"
#include "ModelFixture.h"

namespace {

constexpr ShiftState kLeft{.left = true};
constexpr ShiftState kRight{.right = true};

class PictureHandlers : public MainModelTest {
 protected:
  PictureHandlers() {
    model.texts.constraints = kCube;
    Compute();
  }
  // The ray whose picture vertex is (1, x, y, z).
  int32_t VertexAt(double x, double y, double z) const {
    for (int32_t v = 0; v <= model.picture.vertList.high; ++v) {
      const Vector03& p = model.picture.vertList[v];
      if (std::fabs(p[1] - x) + std::fabs(p[2] - y) + std::fabs(p[3] - z) < 1e-9) return v;
    }
    return -1;
  }
  PixelPoint PixelOf(int32_t v) const {
    PixelPoint p;
    EXPECT_TRUE(model.renderSurface.ProjectToPixel(model.picture.vertList[v], p));
    return p;
  }
  // All rays meet the cut hyperplane on its positive side in the current frame.
  bool FrameCutsEveryRay() const {
    for (int32_t i = 0; i <= model.picture.rayList.high; ++i)
      if (!(MultiplyMatrixVector4(model.picture.mRot, model.picture.rayList[i])[0] > 0)) return false;
    return true;
  }
  std::string Status() const { return view.StatusText(); }
};

// ---------------------------------------------------------------------------
// Cut-form buttons

TEST_F(PictureHandlers, TwentyTicksOfAMinusButtonTurnTheCutFormByTheirAngle) {
  ASSERT_TRUE(model.polytopeDrawn);
  ASSERT_EQ(model.picture.speed, 0.1);
  const Matrix4 frame = model.picture.mRot;
  const QImage clean = model.pictureCopy.copy();
  const int graphs = view.graphsDrawn;
  model.OnMouseDownPM(1);
  EXPECT_TRUE(view.timerOn);
  for (int tick = 0; tick < 20; ++tick) model.OnTimerEvent();
  // 20 steps of 0.1 x 0.02 radians in the plane of rows 0 and 1 of the frame
  const double c = std::cos(0.04), s = std::sin(0.04);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(model.picture.mRot[0][k], c * frame[0][k] - s * frame[1][k], 1e-12);
    EXPECT_NEAR(model.picture.mRot[1][k], s * frame[0][k] + c * frame[1][k], 1e-12);
    EXPECT_NEAR(model.picture.mRot[2][k], frame[2][k], 1e-12);
    EXPECT_NEAR(model.picture.mRot[3][k], frame[3][k], 1e-12);
  }
  EXPECT_EQ(view.graphsDrawn, graphs + 20);
  // the box shows the turned picture; the clean copy follows at the release
  EXPECT_NE(view.box, clean);
  EXPECT_EQ(model.pictureCopy, clean);
  EXPECT_EQ(model.renderSurface.target, &view.box);
  model.OnMouseUpPM();
  EXPECT_FALSE(view.timerOn);
  EXPECT_EQ(model.pictureCopy, view.box);
  EXPECT_EQ(model.buttonPressed, (std::array<bool, 6>{}));
}

TEST_F(PictureHandlers, MinusButtonsWinOverPlusAndLowerOverHigher) {
  const Matrix4 frame = model.picture.mRot;
  model.OnMouseDownPM(5);
  model.OnMouseDownPM(2);
  model.OnTimerEvent();
  EXPECT_EQ(model.picture.mRot, MultiplyMatrices4(model.picture.elemRot[1], frame));
  model.OnMouseUpPM();
  model.OnTimerEvent();  // a late tick after the release
  EXPECT_EQ(model.picture.mRot, MultiplyMatrices4(model.picture.elemRot[1], frame));
}

TEST_F(PictureHandlers, AHeldButtonTurnsNoPictureThatIsGoneOrGoing) {
  const struct {
    const char* what;
    std::function<void()> act;
  } cases[] = {
      {"Ctrl+R", [&] { model.OnPictureCleared(); }},
      {"a computation", [&] { Compute(); }},
  };
  for (const auto& c : cases) {
    model.OnMouseDownPM(3);
    ASSERT_TRUE(view.timerOn);
    c.act();
    EXPECT_FALSE(view.timerOn) << c.what;
    EXPECT_FALSE(model.timerOn) << c.what;
    // a tick that was already on its way changes nothing
    const Matrix4 frame = model.picture.mRot;
    const QImage box = view.box.copy();
    model.OnTimerEvent();
    EXPECT_EQ(model.picture.mRot, frame) << c.what;
    EXPECT_EQ(view.box, box) << c.what;
  }
  // without a drawn polytope a held button only runs the timer
  model.OnPictureCleared();
  const Matrix4 frame = model.picture.mRot;
  model.OnMouseDownPM(1);
  EXPECT_TRUE(view.timerOn);
  model.OnTimerEvent();
  EXPECT_EQ(model.picture.mRot, frame);
}

// ---------------------------------------------------------------------------
// Scale and speed cursors

TEST_F(PictureHandlers, AScaleCursorRescalesItsAxis) {
  ASSERT_EQ(model.cursorPos, (std::array<int32_t, 3>{98, 98, 98}));
  std::vector<Vector03> before(model.picture.vertList.items.begin(),
                               model.picture.vertList.items.begin() + model.picture.vertList.high + 1);
  const QImage clean = model.pictureCopy.copy();
  // 5 pixels from the mark takes no hold of it
  model.OnMouseDownInCursors(1, 103);
  model.OnMouseMoveInCursors(1, kLeft, 120);
  EXPECT_EQ(model.cursorPos[0], 98);
  // 4 pixels does; the end positions and moves without the left button are ignored
  model.OnMouseDownInCursors(1, 102);
  for (int32_t x : {0, 196, 250, -3}) model.OnMouseMoveInCursors(1, kLeft, x);
  model.OnMouseMoveInCursors(1, kRight, 60);
  EXPECT_EQ(model.cursorPos[0], 98);
  EXPECT_EQ(view.box, clean);
  const int painted = view.cursorsPainted, graphs = view.graphsDrawn;
  model.OnMouseMoveInCursors(1, kLeft, 1);
  EXPECT_EQ(model.cursorPos[0], 1);
  EXPECT_NEAR(model.picture.scale[0], 0.1024, 5e-5);
  EXPECT_EQ(model.picture.scale[1], 1.0);
  for (std::size_t v = 0; v < before.size(); ++v) {
    const Vector03& now = model.picture.vertList[static_cast<int32_t>(v)];
    EXPECT_NEAR(now[1], before[v][1] * model.picture.scale[0], 1e-12);
    EXPECT_NEAR(now[2], before[v][2], 1e-12);
  }
  EXPECT_EQ(view.cursorsPainted, painted + 1);
  EXPECT_EQ(view.graphsDrawn, graphs + 1);
  EXPECT_NE(view.box, clean);
  EXPECT_EQ(model.pictureCopy, clean);
  // another axis is its own
  model.OnMouseMoveInCursors(2, kLeft, 150);
  EXPECT_EQ(model.cursorPos[1], 98);
  model.OnMouseUpInCursors();
  EXPECT_EQ(model.cursorGrabbed, (std::array<bool, 3>{}));
  EXPECT_EQ(model.pictureCopy, view.box);
  model.OnMouseMoveInCursors(1, kLeft, 50);
  EXPECT_EQ(model.cursorPos[0], 1);
}

TEST_F(PictureHandlers, AScaleCursorSaysWhenTheTurnedCutFormMissesARay) {
  // the fastest speed, and "-" of the first axis until the cut form misses a ray
  model.OnMouseMoveInSpeedCrs(kLeft, 147);
  model.OnMouseDownPM(1);
  int ticks = 0;
  while (FrameCutsEveryRay() && ticks < 400) {
    model.OnTimerEvent();
    ++ticks;
  }
  ASSERT_FALSE(FrameCutsEveryRay());
  model.OnMouseUpPM();
  // the tick that turned too far drew nothing and said nothing
  const QImage turned = view.box.copy();
  const std::size_t messages = view.messages.size();
  model.OnMouseDownPM(1);
  model.OnTimerEvent();
  model.OnMouseUpPM();
  EXPECT_EQ(view.box, turned);
  EXPECT_EQ(view.messages.size(), messages);

  model.OnMouseDownInCursors(1, 98);
  model.OnMouseMoveInCursors(1, kLeft, 120);
  EXPECT_TRUE(Said("My error: bad choice of cut form", true));
  EXPECT_EQ(model.cursorPos[0], 120);  // the new scale stays
  EXPECT_DOUBLE_EQ(model.picture.scale[0], FromCursorPosToScale(120));
  EXPECT_EQ(view.box, turned);
}

TEST_F(PictureHandlers, TheSpeedCursorNeedsNoHoldOfItsMark) {
  ASSERT_EQ(model.speedCursorPos, 15);
  model.OnMouseMoveInSpeedCrs(kLeft, 100);
  model.OnMouseMoveInSpeedCrs(kLeft, 120);
  EXPECT_EQ(model.speedCursorPos, 120);
  EXPECT_DOUBLE_EQ(model.picture.speed, 120.0 / 149);
  EXPECT_DOUBLE_EQ(model.picture.elemRot[0][0][0], std::cos(120.0 / 149 * 0.02));
  for (int32_t x : {148, 1, 0, 149}) model.OnMouseMoveInSpeedCrs(kLeft, x);
  model.OnMouseMoveInSpeedCrs(kRight, 60);
  EXPECT_EQ(model.speedCursorPos, 120);
  model.OnMouseMoveInSpeedCrs(kLeft, 147);
  EXPECT_EQ(model.speedCursorPos, 147);
}

TEST_F(PictureHandlers, AfterAnOpenTheScalesAreOneAgainAndTheSpeedStays) {
  model.OnMouseDownInCursors(3, 98);
  model.OnMouseMoveInCursors(3, kLeft, 150);
  model.OnMouseMoveInSpeedCrs(kLeft, 60);
  ASSERT_EQ(model.cursorPos[2], 150);
  const std::string path = testing::TempDir() + "picture_handlers.g!s";
  ASSERT_TRUE(model.SaveProject(path, false));
  model.OnMouseDownPM(4);
  const int painted = view.cursorsPainted;
  model.OpenProject(path);
  std::filesystem::remove(path);
  EXPECT_EQ(model.cursorPos, (std::array<int32_t, 3>{98, 98, 98}));
  EXPECT_EQ(model.picture.scale, (Vector3{1, 1, 1}));
  EXPECT_EQ(view.cursorsPainted, painted + 1);
  EXPECT_EQ(model.speedCursorPos, 60);
  EXPECT_FALSE(view.timerOn);
  EXPECT_FALSE(model.polytopeDrawn);
}

// ---------------------------------------------------------------------------
// Dragging in the picture box

TEST_F(PictureHandlers, ARightDragRedrawsTheBoxAndTheReleaseKeepsIt) {
  const QImage clean = model.pictureCopy.copy();
  const int graphs = view.graphsDrawn;
  model.MouseDownInBox(kRight, 80, 80);
  ASSERT_TRUE(model.dragging);
  model.MouseMoveInBox(kRight, 95, 80);
  EXPECT_NE(view.box, clean);
  EXPECT_EQ(model.pictureCopy, clean);
  EXPECT_EQ(model.mousePos, (PixelPoint{95, 80}));
  EXPECT_EQ(model.prevMousePos, (PixelPoint{80, 80}));
  // Shift zooms, Ctrl moves, every step draws the whole picture and the graph
  const double scale = model.renderSurface.screenMatrix[1][1];
  model.MouseMoveInBox({.shift = true, .right = true}, 95, 70);
  EXPECT_NEAR(model.renderSurface.screenMatrix[1][1], scale * 1.02, 1e-9 * scale);
  const Vector3 eye = model.renderSurface.eyePos;
  model.MouseMoveInBox({.ctrl = true, .right = true}, 99, 70);
  EXPECT_NE(model.renderSurface.eyePos, eye);
  EXPECT_EQ(view.graphsDrawn, graphs + 3);
  // a move with the right button no longer held draws nothing
  const QImage moved = view.box.copy();
  model.MouseMoveInBox({}, 120, 120);
  EXPECT_EQ(view.box, moved);
  model.MouseUpInBox();
  EXPECT_FALSE(model.dragging);
  EXPECT_EQ(model.pictureCopy, view.box);
  EXPECT_EQ(view.graphsDrawn, graphs + 4);
}

TEST_F(PictureHandlers, OnlyTheRightButtonOnADrawnPictureDrags) {
  model.MouseDownInBox(kLeft, 80, 80);
  EXPECT_FALSE(model.dragging);
  const QImage clean = view.box.copy();
  model.MouseMoveInBox(kLeft, 90, 80);
  EXPECT_EQ(view.box, clean);
  model.OnPictureCleared();
  model.MouseDownInBox(kRight, 80, 80);
  EXPECT_FALSE(model.dragging);
}

// ---------------------------------------------------------------------------
// Picking

TEST_F(PictureHandlers, HoveringNamesFacetsVerticesAndEdges) {
  const Element03Array& rays = *model.result03.rays;
  // the first camera looks from (-3, -6, 5): the corner (-1, -1, 1) is inside
  // the outline, and so is the middle of its edge to (1, -1, 1)
  const int32_t v = VertexAt(-1, -1, 1), w = VertexAt(1, -1, 1);
  ASSERT_GE(v, 0);
  ASSERT_GE(w, 0);
  const PixelPoint pv = PixelOf(v), pw = PixelOf(w);

  model.MouseMoveInBox({}, 80, 80);
  const int32_t facet = model.renderSurface.Cell(80, 80).facet;
  EXPECT_EQ(Status(), FacetStatusText(facet, *model.result03.facets));
  EXPECT_EQ(Status(), "Facet[" + std::to_string(facet + 1) + "] = ( 1 , 0 , 1 , 0 )");
  EXPECT_TRUE(view.shownMarks.empty());

  // within 3 pixels of the vertex
  model.MouseMoveInBox({}, pv.x + 2, pv.y - 2);
  EXPECT_EQ(Status(), "Vertex[" + std::to_string(v + 1) + "] = " + ToText<4>(rays[v].vect) + ".");
  EXPECT_EQ(model.hiVertex, v);
  ASSERT_FALSE(view.shownMarks.empty());
  EXPECT_EQ(view.shownMarks.back(), (PictureMark{PictureMark::Kind::Disc, pv, pv}));

  // on the edge's middle: the edge, and the vertex's mark goes first
  model.MouseMoveInBox({}, (pv.x + pw.x) / 2, (pv.y + pw.y) / 2);
  const std::string vw = EdgeStatusText(v, w, rays, *model.result03.facets);
  const std::string wv = EdgeStatusText(w, v, rays, *model.result03.facets);
  EXPECT_TRUE(Status() == vw || Status() == wv) << Status();
  EXPECT_EQ(model.hiVertex, -1);
  EXPECT_EQ(model.hiEdge, (std::array<int32_t, 2>{std::min(v, w), std::max(v, w)}));
  ASSERT_GE(view.shownMarks.size(), 3u);
  EXPECT_EQ(view.shownMarks[view.shownMarks.size() - 2], PictureMark{});
  const PictureMark line = view.shownMarks.back();
  EXPECT_EQ(line.kind, PictureMark::Kind::Line);
  EXPECT_TRUE((line.a == pv && line.b == pw) || (line.a == pw && line.b == pv));

  // the background: the mark goes, the status text stays empty, and the box
  // is the clean picture; the marks were never in it
  EXPECT_EQ(view.box, model.pictureCopy);
  model.MouseMoveInBox({}, 0, 0);
  EXPECT_EQ(Status(), "");
  EXPECT_EQ(view.shownMarks.back(), PictureMark{});
  EXPECT_EQ(model.hiVertex, -1);
  EXPECT_EQ(model.hiEdge, (std::array<int32_t, 2>{-1, -1}));
  EXPECT_EQ(view.box, model.pictureCopy);
  // nothing picks while the picture is cleared
  model.OnPictureCleared();
  model.MouseMoveInBox({}, 80, 80);
  EXPECT_EQ(Status(), "");
}

TEST_F(PictureHandlers, PickingNeverReadsAnEarlierPicture) {
  // a computation that draws nothing new: the old z-buffer is not picked from
  model.OnInputClass(kRays, 3);
  model.texts.constraints = FarSimplexRays();
  Compute();
  ASSERT_TRUE(Said("My error: Bad choice of cut form", true));
  ASSERT_TRUE(model.polytopeDrawn);
  model.MouseMoveInBox({}, 80, 80);
  EXPECT_EQ(Status(), "");
  EXPECT_TRUE(view.shownMarks.empty());
}

TEST_F(PictureHandlers, AFacetNumberBeyondTheResultIsNoFacet) {
  // the cube's picture with a simplex's result of four facets
  const PictureData cube = model.picture;
  model.OnInputClass(kRays, 3);
  model.texts.constraints = "{1,0,0,0} {1,1,0,0} {1,0,1,0} {1,0,0,1}";
  Compute();
  ASSERT_EQ(model.result03.facets->high, 3);
  PictureData stale = cube;
  std::string error;
  model.renderSurface.SetDataAndRender(error, &model.pictureCopy, 0xFF000000, stale.facetRList, stale.triangleList,
                                       stale.vertList, model.boxRect, false);
  ASSERT_EQ(error, "");
  int beyond = 0;
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 160; ++x) {
      const int32_t f = model.renderSurface.Cell(x, y).facet;
      if (f <= 3) continue;
      ++beyond;
      model.MouseMoveInBox({}, x, y);
      ASSERT_EQ(Status(), "") << "facet " << f << " at " << x << ", " << y;
    }
  EXPECT_GT(beyond, 0);
}

}  // namespace
