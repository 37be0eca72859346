// The render surface without a window: bounding box, camera, shading,
// projections, the drawing sequences, the scan conversion of triangles into
// the z-buffer and the picture, and the translucent cube.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "RenderSurface.h"

namespace {

constexpr Color32 kBlack = 0xFF000000;

Color32 Pixel(const QImage& image, int x, int y) { return image.pixel(x, y); }

// The tetrahedron with vertices e1, e2, e3 and the origin: four facets, one
// triangle each.
struct Tetrahedron {
  Tetrahedron() {
    vertices.SetHigh(3);
    vertices[0] = {1, 0, 0, 0};
    vertices[1] = {1, 1, 0, 0};
    vertices[2] = {1, 0, 1, 0};
    vertices[3] = {1, 0, 0, 1};
    const double s = 1 / std::sqrt(3.0);
    const struct {
      Vector3 normal;
      std::array<int32_t, 3> verts;
    } faces[] = {{{-1, 0, 0}, {0, 2, 3}}, {{0, -1, 0}, {0, 1, 3}}, {{0, 0, -1}, {0, 1, 2}}, {{s, s, s}, {1, 2, 3}}};
    facets.SetHigh(3);
    for (int f = 0; f < 4; ++f) {
      facets[f].normal = faces[f].normal;
      for (int32_t v : faces[f].verts)
        for (int k = 0; k < 3; ++k) facets[f].centroid[k] += vertices[v][k + 1] / 3;
      facets[f].color = 0xFF000000u + 0x102030u * static_cast<Color32>(f + 1);
      triangles.Append({f, faces[f].verts});
    }
  }
  VertDataList vertices;
  TriangleList triangles;
  FacetRList facets;
};

// The tetrahedron drawn by the first camera into a w x h picture.
struct Scene {
  Scene(int w, int h, bool cube = false) : image(w, h, QImage::Format_ARGB32) {
    s.SetDataAndRender(error, &image, kBlack, t.facets, t.triangles, t.vertices, {0, 0, w, h}, cube);
  }
  Tetrahedron t;
  QImage image;
  TRenderSurface s;
  std::string error;
};

// A surface ready for the rasteriser alone: an empty z-buffer for a w x h
// picture, the given screen points as the projected vertices.
struct Raster {
  Raster(int w, int h, std::vector<Vector3> points) : image(w, h, QImage::Format_ARGB32) {
    image.fill(kBlack);
    surface.target = &image;
    surface.viewport = {0, 0, w, h};
    surface.xMax = w - 1;
    surface.yMax = h - 1;
    surface.AllocateDataBuffer();
    surface.ClearDataBuffer();
    surface.projected = std::move(points);
    facets.SetHigh(0);
    facets[0].shadedColor = 0xFF203040;
    facets[0].normal = {0, 0, 1};
    facets[0].centroid = {0, 0, 0};
    surface.facetRList = &facets;
    surface.eyePos = {0, 0, 10};  // in front of facet 0
  }
  // "#" where the cell holds facet, "." elsewhere, over the whole z-buffer.
  std::vector<std::string> Cells(int32_t facet) const {
    std::vector<std::string> rows;
    for (int y = 0; y < surface.DataBufferRows(); ++y) {
      std::string row;
      for (int x = 0; x < surface.DataBufferColumns(); ++x) row += surface.Cell(x, y).facet == facet ? '#' : '.';
      rows.push_back(row);
    }
    return rows;
  }
  QImage image;
  FacetRList facets;
  TRenderSurface surface;
};

// ---------------------------------------------------------------------------
// Bounding box and camera

TEST(RenderSurface, BoundingBoxWidensFlatAxes) {
  struct Case {
    const char* what;
    std::vector<Vector03> vertices;
    Vector3 min, max;
  } const cases[] = {
      {"one vertex: every axis widened by a tenth of 1e-6",
       {{1, 2, 3, 4}},
       {2 - 1e-7, 3 - 1e-7, 4 - 1e-7},
       {2 + 1e-7, 3 + 1e-7, 4 + 1e-7}},
      {"flat in z only", {{1, 0, 0, 5}, {1, 3, 1, 5}}, {0, 0, 4.7}, {3, 1, 5.3}},
      {"an extent of exactly a hundredth is kept", {{1, 0, 0, 0}, {1, 4, 1, 0.04}}, {0, 0, 0}, {4, 1, 0.04}},
  };
  for (const Case& c : cases) {
    VertDataList vertices;
    for (const Vector03& v : c.vertices) vertices.Append(v);
    TRenderSurface s;
    s.vertList = &vertices;
    s.ComputeBoundingBox();
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(s.boxMin[i], c.min[i], 1e-15) << c.what << " axis " << i;
      EXPECT_NEAR(s.boxMax[i], c.max[i], 1e-15) << c.what << " axis " << i;
      EXPECT_NEAR(s.boxSize[i], c.max[i] - c.min[i], 1e-15) << c.what;
      EXPECT_NEAR(s.boxCentre[i + 1], (c.max[i] + c.min[i]) / 2, 1e-15) << c.what;
    }
    EXPECT_EQ(s.boxCentre[0], 1.0);
    EXPECT_NEAR(s.diagonal, Norm3(s.boxSize), 1e-15);
  }
}

TEST(RenderSurface, FirstCameraLooksAtTheBoxCentre) {
  Scene scene(200, 120);
  auto& [t, image, s, error] = scene;
  ASSERT_EQ(error, "");
  EXPECT_TRUE(s.ready);
  const double d = 4 * std::sqrt(3.0);
  const Vector3 view{3 / std::sqrt(70.0), 6 / std::sqrt(70.0), -5 / std::sqrt(70.0)};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(s.eyePos[i], 0.5 - d * view[i], 1e-12);
  EXPECT_NEAR(s.distance, d, 1e-12);
  // right, up and view are orthonormal and view = right x up
  const Vector3 r = s.Axis(1), u = s.Axis(2), v = s.Axis(3);
  EXPECT_NEAR(DotProduct3(r, u), 0, 1e-15);
  EXPECT_NEAR(r[1] * u[2] - r[2] * u[1], v[0], 1e-15);
  // the box centre lands on the viewport centre, the box fills its height
  double sx, sy, depth;
  s.ProjectVertex(s.boxCentre, sx, sy, depth);
  EXPECT_NEAR(sx, 100, 1e-9);
  EXPECT_NEAR(sy, 60, 1e-9);
  EXPECT_NEAR(depth, d, 1e-12);
  double top = 1e9, bottom = -1e9;
  for (int k = 0; k < 8; ++k) {
    s.ProjectVertex({1, double(k & 1), double((k >> 1) & 1), double(k >> 2)}, sx, sy, depth);
    top = std::min(top, sy);
    bottom = std::max(bottom, sy);
  }
  EXPECT_NEAR(bottom - top, 120, 1e-9);
  // the light sits beside the eye
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(s.lightPos[i], s.eyePos[i] - (r[i] + u[i]) * d, 1e-12);
}

// ---------------------------------------------------------------------------
// Shading and facing

TEST(RenderSurface, ShadingBrightensByTheAnglesToEyeAndLight) {
  struct Case {
    const char* what;
    Vector3 eye, light, normal;
    Color32 color, shaded;
  } const cases[] = {
      {"face-on, light behind the eye: 1.86", {0, 0, 5}, {0, 0, 9}, {0, 0, 1}, 0xFF647850, 0xFFBADF95},
      {"face-on, light on the other side: 1.6", {0, 0, 5}, {0, 0, -9}, {0, 0, 1}, 0xFF640A00, 0xFFA01000},
      {"edge-on: the base colour", {5, 0, 0}, {0, 0, 9}, {0, 0, 1}, 0x80647890, 0x80647890},
      {"eye at 45 degrees, light on the other side: 1 + 0.6 cos 45", {5, 0, 5}, {0, 0, -9}, {0, 0, 1},
       0xFF646464, 0xFF8E8E8E},
  };
  for (const Case& c : cases) {
    TRenderSurface s;
    s.eyePos = c.eye;
    s.lightPos = c.light;
    FacetR f;
    f.normal = c.normal;
    f.color = c.color;
    s.ShadeFacet(f);
    EXPECT_EQ(f.shadedColor, c.shaded) << c.what << std::hex << " got " << f.shadedColor;
  }
}

TEST(RenderSurface, PositiveSideTellsFacing) {
  const Vector3 eye{0, 0, 10}, normal{0, 0, 1}, front{0, 0, 0}, behind{0, 0, 20};
  EXPECT_FALSE(TRenderSurface::PositiveSide(eye, normal, front));   // the facet faces the eye
  EXPECT_TRUE(TRenderSurface::PositiveSide(front, normal, eye));
  EXPECT_TRUE(TRenderSurface::PositiveSide(eye, normal, behind));   // turned away
  EXPECT_FALSE(TRenderSurface::PositiveSide(eye, {1, 0, 0}, front));  // edge-on: strictly
}

// ---------------------------------------------------------------------------
// Drawing sequences

TEST(RenderSurface, AnEmptyListIsDataMissing) {
  for (int empty = 0; empty < 3; ++empty) {
    Tetrahedron t;
    if (empty == 0) t.facets.high = -1;
    if (empty == 1) t.triangles.high = -1;
    if (empty == 2) t.vertices.high = -1;
    QImage image(50, 50, QImage::Format_ARGB32);
    image.fill(0xFF123456);
    const QImage before = image.copy();
    TRenderSurface s;
    s.ready = true;
    std::string error = "old";
    s.SetDataAndRender(error, &image, kBlack, t.facets, t.triangles, t.vertices, {0, 0, 50, 50}, true);
    EXPECT_EQ(error, "Data missing") << empty;
    EXPECT_FALSE(s.ready);
    EXPECT_EQ(s.target, &image);
    EXPECT_EQ(s.backColor, kBlack);
    EXPECT_TRUE(s.drawCube);
    EXPECT_FALSE(s.HasData());
    EXPECT_EQ(image, before);
  }
}

TEST(RenderSurface, ForgottenListsAreNeitherDrawnNorExported) {
  Scene scene(80, 80);
  auto& [t, image, s, error] = scene;
  ASSERT_TRUE(s.ready);
  // the next computation drew nothing and rewrote the lists
  s.Forget();
  t.vertices.SetHigh(40);
  EXPECT_FALSE(s.ready);
  image.fill(0xFF445566);
  const QImage before = image.copy();
  s.Redraw(error);
  EXPECT_EQ(error, "Data missing");
  s.RecentreAndRedraw(error);
  EXPECT_EQ(error, "Data missing");
  s.DrawCube();
  EXPECT_EQ(image, before);
  EXPECT_FALSE(s.ready);
  // an export with nothing stored is the background alone
  QImage png(120, 120, QImage::Format_ARGB32);
  s.target = &png;
  s.backColor = 0xFFFFFFFF;
  s.ResizeViewport({0, 0, 120, 120});
  EXPECT_EQ(png.size(), QSize(120, 120));
  for (int y = 0; y < 120; y += 17)
    for (int x = 0; x < 120; x += 13) EXPECT_EQ(Pixel(png, x, y), 0xFFFFFFFFu);
}

TEST(RenderSurface, RedrawKeepsTheCameraRecentreFollowsTheVertices) {
  Scene scene(100, 100);
  auto& [t, image, s, error] = scene;
  const QImage first = image.copy();
  const Matrix4 camera = s.worldToScreen;
  s.Redraw(error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(s.worldToScreen, camera);
  EXPECT_EQ(image, first);

  // every vertex moved by (1, 2, 3) and the box doubled in x: the camera keeps
  // its axes and its offset from the new centre, four new diagonals away
  const Vector3 oldEye = s.eyePos;
  const double oldDistance = s.distance;
  for (int32_t j = 0; j <= t.vertices.high; ++j) {
    Vector03& v = t.vertices[j];
    v = {1, 2 * v[1] + 1, v[2] + 2, v[3] + 3};
  }
  s.RecentreAndRedraw(error);
  EXPECT_EQ(error, "");
  EXPECT_TRUE(s.ready);
  const double newDistance = 4 * std::sqrt(6.0);
  EXPECT_NEAR(s.distance, newDistance, 1e-12);
  const Vector3 view = s.Axis(3);
  const Vector3 shift{1.5, 2, 3};
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(s.eyePos[i], oldEye[i] + shift[i] - (newDistance - oldDistance) * view[i], 1e-12);
  double sx, sy, depth;
  s.ProjectVertex(s.boxCentre, sx, sy, depth);
  EXPECT_NEAR(sx, 50, 1e-9);
  EXPECT_NEAR(depth, newDistance, 1e-12);
}

TEST(RenderSurface, ResizeDrawsTheSameViewAndKeepsTheLargerZBuffer) {
  Scene scene(100, 100);
  auto& [t, screen, s, error] = scene;
  const QImage before = screen.copy();
  const Matrix4 camera = s.worldToScreen;
  ASSERT_EQ(s.DataBufferColumns(), 102);

  QImage png(3000, 3000, QImage::Format_ARGB32);
  s.target = &png;
  s.backColor = 0xFFFFFFFF;
  s.ResizeViewport({0, 0, 3000, 3000});
  // the margin of the z-buffer is not the picture's
  EXPECT_EQ(png.size(), QSize(3000, 3000));
  EXPECT_EQ(s.DataBufferColumns(), 3002);
  EXPECT_EQ(s.DataBufferRows(), 3002);
  EXPECT_EQ(Pixel(png, 0, 0), 0xFFFFFFFFu);
  // the same view, 30 times larger: each vertex lands 30 times further out
  for (int32_t j = 0; j <= t.vertices.high; ++j) {
    double sx, sy, depth;
    s.ProjectVertex(t.vertices[j], sx, sy, depth);
    const Vector03 p = MultiplyMatrixVector4(camera, t.vertices[j]);
    EXPECT_NEAR(sx, 30 * p[1] / p[3], 1e-6);
    EXPECT_NEAR(sy, 30 * p[2] / p[3], 1e-6);
  }

  s.target = &screen;
  s.backColor = kBlack;
  s.ResizeViewport({0, 0, 100, 100});
  EXPECT_EQ(s.DataBufferColumns(), 3002);
  EXPECT_EQ(screen.size(), QSize(100, 100));
  EXPECT_EQ(screen, before);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(s.worldToScreen[r][c], camera[r][c], 1e-12);
}

TEST(RenderSurface, VertexVisibilityAgainstTheDrawnSurface) {
  Scene scene(100, 100);
  auto& [t, image, s, error] = scene;
  // The eye sees the facet x = 0. A point at its centre is on the drawn
  // surface; one on the same line of sight a little further is behind it.
  const Vector03 onFace{1, 0, 1.0 / 3, 1.0 / 3};
  Vector3 sight;
  for (int i = 0; i < 3; ++i) sight[i] = onFace[i + 1] - s.eyePos[i];
  const double n = Norm3(sight);
  const Vector03 behind{1, onFace[1] + 0.3 * sight[0] / n, onFace[2] + 0.3 * sight[1] / n,
                        onFace[3] + 0.3 * sight[2] / n};
  EXPECT_TRUE(s.VertexIsVisible(onFace, s.viewport));
  EXPECT_FALSE(s.VertexIsVisible(behind, s.viewport));
  // a vertex whose pixel is in the last column or row of the rectangle is not
  PixelPoint p;
  ASSERT_TRUE(s.ProjectToPixel(onFace, p));
  EXPECT_FALSE(s.VertexIsVisible(onFace, {0, 0, p.x + 1, 100}));
  EXPECT_TRUE(s.VertexIsVisible(onFace, {0, 0, p.x + 2, 100}));
  EXPECT_FALSE(s.VertexIsVisible(onFace, {0, 0, 100, p.y + 1}));
  EXPECT_TRUE(s.VertexIsVisible(onFace, {0, 0, 100, p.y + 2}));
  // nor is one outside it: the perspective lets the origin fall just below
  ASSERT_TRUE(s.ProjectToPixel(t.vertices[0], p));
  EXPECT_GE(p.y, 100);
  EXPECT_FALSE(s.VertexIsVisible(t.vertices[0], s.viewport));
  // nothing that does not project is visible or has a pixel: not a number,
  // or at the eye's own depth
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Vector3 right = s.Axis(1);
  const Vector03 besideTheEye{1, s.eyePos[0] + right[0], s.eyePos[1] + right[1], s.eyePos[2] + right[2]};
  const PixelPoint untouched{-7, -7};
  for (const Vector03& v : {Vector03{1, nan, 0, 0}, besideTheEye}) {
    EXPECT_FALSE(s.VertexIsVisible(v, s.viewport));
    p = untouched;
    EXPECT_FALSE(s.ProjectToPixel(v, p));
    EXPECT_EQ(p, untouched);
  }
}

// ---------------------------------------------------------------------------
// The mouse

// The pixel of a world point (1, p) as a Double pair.
std::array<double, 2> Screen(const TRenderSurface& s, const Vector3& p) {
  double sx, sy, depth;
  s.ProjectVertex({1, p[0], p[1], p[2]}, sx, sy, depth);
  return {sx, sy};
}

void ExpectSameMatrix(const Matrix4& got, const Matrix4& want, double tolerance) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[r][c], want[r][c], tolerance) << "entry " << r << ", " << c;
}

TEST(RenderSurfaceMouse, ShiftZoomsWithinItsLimits) {
  const struct {
    int fromY, toY;
    double scale, factor;
  } cases[] = {
      {300, 250, 50, 1.1},      {250, 300, 50, 0.9},
      {250, 300, 1, 1},         {250, 300, 0.5, 1},   // never smaller once at most 1
      {300, 250, 1, 1.1},       {300, 250, 0.5, 1.1},
      {300, 250, 10000, 1},     {300, 250, 20000, 1},  // never larger once at least 10000
      {250, 300, 10000, 0.9},   {0, 499, 50, 0.002},
      {0, 500, 50, 1},          {0, 900, 50, 1},  // a factor of 0 or less is no step
  };
  for (const auto& c : cases) {
    Scene scene(100, 100);
    auto& [t, image, s, error] = scene;
    s.screenMatrix[1][1] = s.screenMatrix[2][2] = c.scale;
    const Matrix4 view = s.viewMatrix;
    const Vector3 eye = s.eyePos;
    s.MouseDrag(error, {300, c.fromY}, {300, c.toY}, {.shift = true, .right = true});
    EXPECT_EQ(error, "");
    EXPECT_NEAR(s.screenMatrix[1][1], c.scale * c.factor, 1e-9 * c.scale) << c.fromY << " -> " << c.toY;
    EXPECT_EQ(s.screenMatrix[2][2], s.screenMatrix[1][1]);
    EXPECT_EQ(s.screenMatrix[1][3], 50);  // the viewport centre stays
    EXPECT_EQ(s.screenMatrix[2][3], 50);
    EXPECT_EQ(s.viewMatrix, view);
    EXPECT_EQ(s.eyePos, eye);
    EXPECT_EQ(s.worldToScreen, MultiplyMatrices4(s.screenMatrix, s.viewMatrix));
  }
}

TEST(RenderSurfaceMouse, CtrlMovesThePictureWithThePointer) {
  Scene scene(100, 100);
  auto& [t, image, s, error] = scene;
  const QImage before = image.copy();
  const Vector3 centre{s.boxCentre[1], s.boxCentre[2], s.boxCentre[3]};
  const Vector3 eye = s.eyePos, light = s.lightPos, right = s.Axis(1), up = s.Axis(2);
  const double step = s.distance / s.screenMatrix[1][1];  // world units per pixel
  s.MouseDrag(error, {50, 50}, {53, 46}, {.ctrl = true, .right = true});
  EXPECT_EQ(error, "");
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(s.eyePos[i], eye[i] - 3 * step * right[i] + 4 * step * up[i], 1e-12);
  EXPECT_EQ(s.lightPos, light);
  EXPECT_EQ(s.Axis(1), right);
  // the box centre, at the depth where a pixel is step units, follows the pointer
  const auto moved = Screen(s, centre);
  EXPECT_NEAR(moved[0], 53, 1e-9);
  EXPECT_NEAR(moved[1], 46, 1e-9);
  // the camera's translation column agrees with the eye
  for (int r = 1; r <= 3; ++r) EXPECT_NEAR(s.viewMatrix[r][0], -DotProduct3(s.Axis(r), s.eyePos), 1e-12);
  EXPECT_NE(image, before);
  EXPECT_TRUE(s.ready);
}

TEST(RenderSurfaceMouse, TheTrackballTurnsThePictureWithThePointer) {
  Scene scene(100, 100);
  auto& [t, image, s, error] = scene;
  const Vector3 centre{s.boxCentre[1], s.boxCentre[2], s.boxCentre[3]};
  const Vector3 light = s.lightPos;
  // the same pixel twice: the identity
  const Matrix4 first = s.viewMatrix;
  EXPECT_TRUE(s.TrackballRotate({30, 40}, {30, 40}));
  ExpectSameMatrix(s.viewMatrix, first, 1e-12);
  const Matrix4 camera = s.viewMatrix;
  // two opposite points of the equator: no rotation, the camera stays, the picture is drawn all the same
  const QImage before = image.copy();
  EXPECT_FALSE(s.TrackballRotate({100, 50}, {0, 50}));
  EXPECT_EQ(s.viewMatrix, camera);
  image.fill(0);
  s.MouseDrag(error, {100, 50}, {0, 50}, {.right = true});
  EXPECT_EQ(error, "");
  EXPECT_EQ(image, before);
  EXPECT_EQ(s.lightPos, light);

  // A point between the box centre and the eye, under the viewport centre,
  // moves right with a drag to the right.
  const Vector3 view = s.Axis(3);
  Vector3 front;
  for (int i = 0; i < 3; ++i) front[i] = centre[i] - 0.5 * s.distance * view[i];
  ASSERT_NEAR(Screen(s, front)[0], 50, 1e-9);
  s.MouseDrag(error, {50, 50}, {60, 50}, {.right = true});
  EXPECT_EQ(error, "");
  EXPECT_NE(image, before);
  const auto turned = Screen(s, front);
  EXPECT_GT(turned[0], 55);
  EXPECT_NEAR(turned[1], 50, 1e-9);
  // still an orthonormal camera four diagonals from the centre, which stays
  // under the viewport centre, with the light beside the eye
  const Vector3 r = s.Axis(1), u = s.Axis(2), v = s.Axis(3);
  EXPECT_NEAR(DotProduct3(r, u), 0, 1e-12);
  EXPECT_NEAR(DotProduct3(u, v), 0, 1e-12);
  EXPECT_NEAR(Norm3(r), 1, 1e-12);
  EXPECT_NEAR(r[1] * u[2] - r[2] * u[1], v[0], 1e-12);
  EXPECT_NEAR(Norm3({s.eyePos[0] - centre[0], s.eyePos[1] - centre[1], s.eyePos[2] - centre[2]}), s.distance, 1e-9);
  const auto middle = Screen(s, centre);
  EXPECT_NEAR(middle[0], 50, 1e-9);
  EXPECT_NEAR(middle[1], 50, 1e-9);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(s.lightPos[i], s.eyePos[i] - (r[i] + u[i]) * s.distance, 1e-12);
}

TEST(RenderSurfaceMouse, NothingMovesOrIsPickedUnlessReady) {
  Scene scene(100, 100);
  auto& [t, image, s, error] = scene;
  // the centre of the facet x = 0, which the eye sees
  PixelPoint p;
  ASSERT_TRUE(s.ProjectToPixel({1, 0, 1.0 / 3, 1.0 / 3}, p));
  double depth = -1;
  const pixelData cell = s.Cell(p.x, p.y);
  EXPECT_EQ(cell.facet, 0);
  EXPECT_EQ(s.PickFacet(p, depth), 0);
  EXPECT_EQ(depth, cell.depth);
  EXPECT_EQ(s.PickFacet({0, 0}, depth), -1);  // background
  for (PixelPoint outside : {PixelPoint{100, 50}, PixelPoint{50, 100}, PixelPoint{-1, 50}, PixelPoint{50, -1}})
    EXPECT_EQ(s.PickFacet(outside, depth), -1) << outside.x << ", " << outside.y;

  s.ready = false;
  EXPECT_EQ(s.PickFacet(p, depth), -1);
  const Matrix4 camera = s.worldToScreen;
  image.fill(kBlack);
  s.MouseDrag(error, {50, 50}, {60, 70}, {.right = true});
  EXPECT_EQ(error, "");
  EXPECT_EQ(s.worldToScreen, camera);
  EXPECT_FALSE(s.ready);
  EXPECT_EQ(Pixel(image, p.x, p.y), kBlack);
}

// ---------------------------------------------------------------------------
// Scan conversion

TEST(Rasteriser, RowsAndSpansOfARightTriangle) {
  Raster r(13, 13, {{0, 0, 0.25}, {10, 0, 0.25}, {0, 10, 0.25}});
  r.surface.FillTriangleWhite({-5, {0, 1, 2}});
  const std::vector<std::string> want = {
      "###########....", "##########.....", "#########......", "########.......", "#######........",
      "######.........", "#####..........", "####...........", "###............", "##.............",
      "#..............", "...............", "...............", "...............", "..............."};
  EXPECT_EQ(r.Cells(-5), want);
  EXPECT_EQ(r.surface.Cell(10, 0).depth, 4.0);
  EXPECT_EQ(r.surface.Cell(0, 10).depth, 4.0);
  EXPECT_EQ(Pixel(r.image, 10, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(r.image, 1, 10), kBlack);
  EXPECT_EQ(r.surface.Cell(11, 0).depth, TRenderSurface::kEmptyDepth);

  // the order of the points does not matter
  for (const std::array<int, 3>& order : {std::array<int, 3>{2, 0, 1}, {1, 2, 0}, {2, 1, 0}}) {
    Raster again(13, 13, {{0, 0, 0.25}, {10, 0, 0.25}, {0, 10, 0.25}});
    again.surface.FillTriangleWhite({-5, {order[0], order[1], order[2]}});
    EXPECT_EQ(again.Cells(-5), want);
  }
}

TEST(Rasteriser, DepthIsInterpolatedAsItsReciprocal) {
  // q = 1 / depth varies linearly: from 1 at x = 0 to 0.1 at x = 10
  Raster r(12, 12, {{0, 0, 1.0}, {10, 0, 0.1}, {0, 10, 1.0}});
  r.surface.FillTriangle({0, {0, 1, 2}});
  for (int x : {0, 5, 9}) EXPECT_NEAR(r.surface.Cell(x, 0).depth, 1.0 / (1.0 - 0.09 * x), 1e-12) << x;
  EXPECT_NEAR(r.surface.Cell(2, 3).depth, 1.0 / (1.0 - 0.09 * 2), 1e-12);
  EXPECT_EQ(r.surface.Cell(2, 3).facet, 0);
}

TEST(Rasteriser, DegenerateAndUnprojectableTrianglesDrawNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    std::vector<Vector3> points;
  } const cases[] = {
      {"one row", {{0, 3, 1}, {9, 3, 1}, {5, 3, 1}}},
      {"collinear", {{0, 0, 1}, {4, 4, 1}, {8, 8, 1}}},
      {"not a number", {{0, 0, 1}, {nan, 9, 1}, {0, 9, 1}}},
      {"infinite", {{0, 0, 1}, {inf, 9, 1}, {0, 9, 1}}},
      {"infinite depth", {{0, 0, 1}, {9, 0, 1}, {0, 9, -inf}}},
      {"wholly left of the picture", {{-30, 0, 1}, {-20, 0, 1}, {-25, 9, 1}}},
      {"wholly below", {{0, 40, 1}, {9, 40, 1}, {5, 60, 1}}},
      {"a sliver thinner than any row", {{0, 3.2, 1}, {9, 3.4, 1}, {5, 3.7, 1}}},
  };
  for (const Case& c : cases) {
    Raster r(10, 10, c.points);
    const QImage before = r.image.copy();
    r.surface.FillTriangle({0, {0, 1, 2}});
    EXPECT_EQ(r.Cells(0), std::vector<std::string>(12, "............")) << c.what;
    EXPECT_EQ(r.image, before) << c.what;
  }
}

TEST(Rasteriser, HugeTrianglesAreClippedToThePicture) {
  // corners far outside: every pixel of the picture, nothing of the margin
  Raster r(10, 8, {{-1e12, -1e12, 1}, {1e12, -1e3, 1}, {-1e3, 1e12, 1}});
  r.surface.FillTriangle({0, {0, 1, 2}});
  std::vector<std::string> want(8, "##########..");
  want.resize(10, "............");
  EXPECT_EQ(r.Cells(0), want);

  // partly left of column 0 and below the last row: row y spans x <= 7 - y
  Raster part(10, 8, {{-4, 2, 1}, {5, 2, 1}, {-4, 11, 1}});
  part.surface.FillTriangle({0, {0, 1, 2}});
  const std::vector<std::string> cut = {"............", "............", "######......", "#####.......",
                                        "####........", "###.........", "##..........", "#...........",
                                        "............", "............"};
  EXPECT_EQ(part.Cells(0), cut);
}

TEST(Rasteriser, NearerWinsTiesKeepTheFirstAndTurnedAwayIsInverted) {
  Raster r(10, 10, {{0, 0, 0.5}, {9, 0, 0.5}, {0, 9, 0.5}, {9, 9, 0.5}});
  r.facets.SetHigh(1);
  r.facets[1] = r.facets[0];
  r.facets[1].shadedColor = 0xFF112233;
  r.surface.FillTriangle({0, {0, 1, 2}});
  r.surface.FillTriangle({1, {1, 2, 3}});  // the same depth on the shared diagonal
  EXPECT_EQ(r.surface.Cell(4, 5).facet, 0);
  EXPECT_EQ(r.surface.Cell(5, 5).facet, 1);
  EXPECT_EQ(Pixel(r.image, 0, 0), 0xFF203040u);

  // a facet turned away from the eye shows the inverted colour
  r.surface.eyePos = {0, 0, -10};
  r.surface.projected[0][2] = 1.0;  // nearer
  r.surface.FillTriangle({0, {0, 1, 2}});
  EXPECT_EQ(Pixel(r.image, 0, 0), 0xFFDFCFBFu);
  EXPECT_NEAR(r.surface.Cell(0, 0).depth, 1.0, 1e-12);
}

// ---------------------------------------------------------------------------
// The cube

TEST(Rasteriser, CubeFacesAreGreyByTheirAngle) {
  TRenderSurface s;
  s.eyePos = {0, 0, 10};
  struct Case {
    Vector3 normal;
    Color32 shaded;
  } const cases[] = {{{0, 0, 1}, 0x44444444}, {{0, 0, -1}, 0x44444444}, {{1, 0, 0}, 0x44888888}};
  for (const Case& c : cases) {
    FacetR face;
    face.normal = c.normal;
    face.color = TRenderSurface::kCubeColor;
    s.ShadeCubeFace(face);
    EXPECT_EQ(face.shadedColor, c.shaded) << std::hex << face.shadedColor;
  }
}

TEST(Rasteriser, BlendingTintsWhatIsBehindAndWritesNoDepth) {
  // a "polytope" at depth 4 over the left half; a face in front (depth 1) and
  // one behind it (depth 10) blended over everything
  Raster r(10, 10, {{0, 0, 0.25}, {4, 0, 0.25}, {0, 9, 0.25}, {4, 9, 0.25}});
  r.surface.FillTriangle({0, {0, 1, 2}});
  r.surface.FillTriangle({0, {1, 2, 3}});
  const std::vector<std::string> cells = r.Cells(0);
  FacetR face;
  face.shadedColor = 0x44888888;
  const Vector3 front[] = {{-1, -1, 1.0}, {30, -1, 1.0}, {-1, 30, 1.0}};
  const Vector3 back[] = {{-1, -1, 0.1}, {30, -1, 0.1}, {-1, 30, 0.1}};
  r.surface.BlendTriangle(front[0], front[1], front[2], face);
  r.surface.BlendTriangle(back[0], back[1], back[2], face);
  EXPECT_EQ(r.Cells(0), cells);
  EXPECT_EQ(r.surface.Cell(2, 2).depth, 4.0);
  // the background twice: 136 x 68 / 255 = 36, then (136 x 68 + 36 x 187) / 255 = 63
  EXPECT_EQ(Pixel(r.image, 8, 2), 0xFF3F3F3Fu);
  // the polytope once: (0x20, 0x30, 0x40) under grey
  auto once = [](int c) { return static_cast<Color32>((136 * 68 + c * 187 + 127) / 255); };
  EXPECT_EQ(Pixel(r.image, 2, 2), 0xFF000000u | once(0x20) << 16 | once(0x30) << 8 | once(0x40));
}

TEST(Rasteriser, TheCubeOverAScene) {
  Scene scene(120, 120);
  auto& [t, image, s, error] = scene;
  const QImage plain = image.copy();
  std::vector<pixelData> cells;
  for (int y = 0; y < 122; ++y)
    for (int x = 0; x < 122; ++x) cells.push_back(s.Cell(x, y));
  s.DrawCube();
  int tintedBackground = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 120; ++x) {
      const pixelData& before = cells[static_cast<std::size_t>(y * 122 + x)];
      EXPECT_EQ(s.Cell(x, y).facet, before.facet);
      EXPECT_EQ(s.Cell(x, y).depth, before.depth);
      const Color32 now = Pixel(image, x, y);
      if (before.facet == -1 && now != kBlack) {
        ++tintedBackground;
        EXPECT_TRUE((now & 0xFF) == ((now >> 8) & 0xFF) && (now & 0xFF) == ((now >> 16) & 0xFF)) << x << "," << y;
      }
    }
  EXPECT_GT(tintedBackground, 1000);
  EXPECT_EQ(Pixel(image, 0, 0), kBlack);  // outside the cube's outline

  // the cube drawn by the sequence itself is the same picture
  const Scene again(120, 120, true);
  EXPECT_EQ(again.image, image);
  EXPECT_NE(again.image, plain);
}

}  // namespace
