/*
 * Places a perspective camera around the vertex list's bounding box, keeps the z-buffer and target
 * sized to the viewport, shades facets and projects vertices, and runs the drawing sequences.
 * SetDataAndRender stores the lists, sizes the buffers, then ResetView (InitialCamera,
 * FitToViewport, composing worldToScreen) and DrawTriangles. Redraw keeps the camera,
 * RecentreAndRedraw moves only the eye, and ResizeViewport rescales screenMatrix. After any change
 * to viewMatrix or screenMatrix, worldToScreen must be composed again before anything projects,
 * because projection and visibility read only worldToScreen.
 */
#include "RenderSurface.h"

#include <algorithm>
#include <cmath>

namespace {

Vector3 Minus(const Vector3& a, const Vector3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// Multiplies a colour channel (bits shift..shift+7) by k, rounding halves to even.
Color32 ScaledChannel(Color32 color, int shift, double k) {
  const double v = std::nearbyint(static_cast<double>((color >> shift) & 0xFF) * k);
  // The clamp caps a brightened channel before the cast, e.g. 200 * 1.6 = 320 gives 255.
  return static_cast<Color32>(std::clamp(v, 0.0, 255.0)) << shift;
}

}  // namespace

// ---------------------------------------------------------------------------
// Bounding box and camera

void TRenderSurface::ComputeBoundingBox() {
  // Sentinels, so the first vertex sets both bounds on every axis.
  boxMin.fill(1e200);
  boxMax.fill(-1e200);
  for (int32_t j = 0; j <= vertList->high; ++j) {
    const Vector03& v = (*vertList)[j];
    for (int i = 0; i < 3; ++i) {
      // v[i + 1] skips coordinate 0, the weight.
      boxMin[i] = std::min(boxMin[i], v[i + 1]);
      boxMax[i] = std::max(boxMax[i], v[i + 1]);
    }
  }
  // A flat axis is widened by a tenth of the largest extent, so the camera
  // always sees a box.
  double a = 1e-6;
  // a starts at 1e-6, so a single point still gets a box: each axis widens by 1e-7 on both sides.
  // For extents 10, 0.05 and 4, a is 10; y is below 0.1 and becomes 2.05 wide.
  for (int i = 0; i < 3; ++i) a = std::max(a, boxMax[i] - boxMin[i]);
  for (int i = 0; i < 3; ++i) {
    if (boxMax[i] - boxMin[i] < a / 100) {
      boxMin[i] -= a / 10;
      boxMax[i] += a / 10;
    }
    boxSize[i] = boxMax[i] - boxMin[i];
    boxCentre[i + 1] = (boxMax[i] + boxMin[i]) * 0.5;
  }
  boxCentre[0] = 1.0;
  // The diagonal sets the camera distance in InitialCamera and RecentreAndRedraw.
  diagonal = Norm3(boxSize);
}

void TRenderSurface::MoveCameraTo(const Vector3& eye) {
  eyePos = eye;
  viewMatrix[0] = {1.0, 0.0, 0.0, 0.0};
  // Row r then gives axis · p - axis · eye, the point's coordinate along camera axis r measured
  // from the eye; row 0 keeps the weight.
  for (int r = 1; r <= 3; ++r) viewMatrix[r][0] = -DotProduct3(Axis(r), eyePos);
}

void TRenderSurface::InitialCamera() {
  distance = 4.0 * diagonal;
  const double s5 = std::sqrt(5.0), s14 = std::sqrt(14.0), s70 = std::sqrt(70.0);
  // The three axes are orthonormal: right · up = (-2 + 2) / ..., right · view = (6 - 6) / ... and
  // up · view = (-3 - 12 + 15) / ... are all 0, and each squared length is 1.
  const Vector3 right{2 / s5, -1 / s5, 0.0}, up{-1 / s14, -2 / s14, -3 / s14}, view{3 / s70, 6 / s70, -5 / s70};
  const Vector3* axes[] = {&right, &up, &view};
  for (int r = 1; r <= 3; ++r)
    for (int i = 0; i < 3; ++i) viewMatrix[r][i + 1] = (*axes[r - 1])[i];
  Vector3 eye;
  // The eye backs off along view, so the box centre projects to screen (0, 0), which screenMatrix
  // maps to the viewport centre.
  for (int i = 0; i < 3; ++i) eye[i] = boxCentre[i + 1] - distance * view[i];
  MoveCameraTo(eye);
  // the light beside the eye, towards the upper left of the picture
  for (int i = 0; i < 3; ++i) lightPos[i] = eyePos[i] - (right[i] + up[i]) * distance;
}

void TRenderSurface::ExtendProjectedBox(const Vector03& corner, double& minX, double& maxX, double& minY,
                                        double& maxY) const {
  const Vector03 p = MultiplyMatrixVector4(viewMatrix, corner);
  // Perspective divide by p[3], the corner's depth along the view axis.
  const double x = p[1] / p[3], y = p[2] / p[3];
  minX = std::min(minX, x);
  maxX = std::max(maxX, x);
  minY = std::min(minY, y);
  maxY = std::max(maxY, y);
}

void TRenderSurface::FitToViewport() {
  double minX = 1e200, maxX = -1e200, minY = 1e200, maxY = -1e200;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      for (int k = 0; k < 2; ++k)
        ExtendProjectedBox({1.0, boxMin[0] + i * boxSize[0], boxMin[1] + j * boxSize[1], boxMin[2] + k * boxSize[2]},
                           minX, maxX, minY, maxY);
  const double w = viewport.Width(), h = viewport.Height();
  const double sh = h / (maxY - minY), sw = w / (maxX - minX);
  // The smaller ratio fits the projected box both ways: for an 800 x 600 viewport and a box 2 wide
  // and 1 high, sh is 600 and sw is 400, so s is 400.
  const double s = sh <= sw ? sh : sw;  // the height ratio when both are equal
  screenMatrix = Matrix4{};
  screenMatrix[0][0] = 1.0;
  screenMatrix[1][1] = s;
  screenMatrix[1][3] = (viewport.left + viewport.right) / 2.0;
  screenMatrix[2][2] = s;
  // Row 1 gives s * x + cx * depth, so after the divide by depth the screen x is s * x / depth +
  // cx; row 2 does the same for y.
  screenMatrix[2][3] = (viewport.top + viewport.bottom) / 2.0;
  screenMatrix[3][3] = 1.0;
}

void TRenderSurface::ResetView() {
  InitialCamera();
  FitToViewport();
  // Composed only after both matrices are set.
  worldToScreen = MultiplyMatrices4(screenMatrix, viewMatrix);
}

// ---------------------------------------------------------------------------
// Buffers

void TRenderSurface::SetViewport(ViewRect rect) {
  viewport = rect;
  xMax = rect.right - rect.left - 1;
  // Relative to the rect's width: left 10 and right 810 give xMax 799.
  yMax = rect.bottom - rect.top - 1;
}

void TRenderSurface::StoreLists(FacetRList& facets, const TriangleList& triangles, const VertDataList& vertices,
                                ViewRect rect) {
  facetRList = &facets;
  triangleList = &triangles;
  vertList = &vertices;
  projected.resize(static_cast<std::size_t>(vertices.high + 1));
  SetViewport(rect);
  ComputeBoundingBox();
}

void TRenderSurface::AllocateDataBuffer() {
  // A rect with right before left counts as size 0.
  const int32_t w = std::max(0, viewport.Width()), h = std::max(0, viewport.Height());
  // The target needs the viewport's pixels only: the margin of two cells is
  // the z-buffer's, so a 3000 x 3000 picture stays 3000 x 3000.
  if (target) {
    if (target->format() != QImage::Format_ARGB32) *target = target->convertToFormat(QImage::Format_ARGB32);
    if (target->width() < w || target->height() < h) {
      *target = QImage(std::max(target->width(), w), std::max(target->height(), h), QImage::Format_ARGB32);
      target->fill(backColor);
    }
  }
  // The z-buffer also only grows, and a reallocation resets every cell to empty.
  if (columns_ < w + 2 || rows_ < h + 2) {
    columns_ = std::max(columns_, w + 2);
    rows_ = std::max(rows_, h + 2);
    const std::size_t cells = static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_);
    depths_.assign(cells, kEmptyDepth);
    facets_.assign(cells, -1);
  }
}

void TRenderSurface::ClearDataBuffer() {
  // Covers rows and columns from 0 through the viewport's bottom and right plus one, in absolute
  // coordinates, clipped to the buffer.
  const int32_t lastRow = std::min(rows_ - 1, viewport.bottom + 1);
  const int32_t width = std::min(columns_, viewport.right + 2);
  if (width <= 0) return;
  for (int32_t y = 0; y <= lastRow; ++y) {
    const std::size_t start = static_cast<std::size_t>(y) * static_cast<std::size_t>(columns_);
    std::fill_n(depths_.begin() + static_cast<std::ptrdiff_t>(start), width, kEmptyDepth);
    std::fill_n(facets_.begin() + static_cast<std::ptrdiff_t>(start), width, -1);
  }
}

int32_t TRenderSurface::LastColumn() const {
  if (!target || target->isNull()) return -1;
  return std::min({xMax, static_cast<int32_t>(target->width()) - 1, columns_ - 1});
}

int32_t TRenderSurface::LastRow() const {
  if (!target || target->isNull()) return -1;
  return std::min({yMax, static_cast<int32_t>(target->height()) - 1, rows_ - 1});
}

void TRenderSurface::ClearTarget() {
  if (target) target->fill(backColor);
}

// ---------------------------------------------------------------------------
// Shading and projection

void TRenderSurface::ShadeFacet(FacetR& facet) const {
  const Vector3& n = facet.normal;
  const Vector3 e = Minus(eyePos, facet.centroid), l = Minus(lightPos, facet.centroid);
  const double normE = Norm3(e), normL = Norm3(l);
  // Cosines of the eye and light directions with the normal; a zero distance gives NaN, caught
  // below.
  const double cE = DotProduct3(e, n) / normE, cL = DotProduct3(l, n) / normL;
  // t > 0 exactly when eye and light lie on the same side of the facet.
  const double t = 2.0 * cL * cE;
  double highlight = 0.0;
  if (t > 0.0) {
    // eye and light on the same side: a highlight where the mirrored light meets the eye
    const double h = (1.0 + t - DotProduct3(e, l) / (normE * normL)) / 2.0;
    highlight = ((std::fabs(cE) + 1.0) * 0.3 + h * h * 0.7) * std::fabs(cL) * 0.5;
  }
  float brighten = static_cast<float>(0.6 * std::fabs(cE) + 0.4 * highlight);
  if (!(brighten >= 0.0f)) brighten = 0.0f;  // a degenerate facet keeps its colour
  brighten = std::min(brighten, 1.0f);
  // k stays within 1..2, so shading only brightens; a facet seen square-on with no highlight gets
  // brighten 0.6 and k 1.6.
  const float k = 1.0f + brighten;
  facet.shadedColor = (facet.color & 0xFF000000u) | ScaledChannel(facet.color, 16, k) |
                      ScaledChannel(facet.color, 8, k) | ScaledChannel(facet.color, 0, k);
}

void TRenderSurface::ShadeCubeFace(FacetR& face) const {
  const Vector3 e = Minus(eyePos, face.centroid);
  double cosine = DotProduct3(e, face.normal) / Norm3(e);
  if (!std::isfinite(cosine)) cosine = 0.0;
  // k runs from 0.5 for a face seen square-on to 1 for one seen edge-on; alpha is kept.
  const double k = 1.0 - std::fabs(cosine) * 0.5;
  face.shadedColor = (face.color & 0xFF000000u) | ScaledChannel(face.color, 16, k) | ScaledChannel(face.color, 8, k) |
                     ScaledChannel(face.color, 0, k);
}

void TRenderSurface::ShadeAndProject() {
  for (int32_t f = 0; f <= facetRList->high; ++f) ShadeFacet((*facetRList)[f]);
  if (projected.size() < static_cast<std::size_t>(vertList->high + 1))
    projected.resize(static_cast<std::size_t>(vertList->high + 1));
  for (int32_t j = 0; j <= vertList->high; ++j) {
    const Vector03 p = MultiplyMatrixVector4(worldToScreen, (*vertList)[j]);
    // Rows 0 of screenMatrix and viewMatrix keep the weight 1, so p[0] / p[3] is 1 / depth, which
    // is linear across the screen and is what the rasteriser steps.
    projected[static_cast<std::size_t>(j)] = {p[1] / p[3], p[2] / p[3], p[0] / p[3]};
  }
}

bool TRenderSurface::PositiveSide(const Vector3& from, const Vector3& normal, const Vector3& to) {
  return DotProduct3(Minus(to, from), normal) > 0.0;
}

void TRenderSurface::ProjectVertex(const Vector03& v, double& sx, double& sy, double& depth) const {
  const Vector03 p = MultiplyMatrixVector4(worldToScreen, v);
  sx = p[1] / p[3];
  sy = p[2] / p[3];
  depth = p[3] / p[0];
}

Vector3 TRenderSurface::ProjectPointDepth(const Vector3& point) const {
  const Vector03 q{1.0, point[0], point[1], point[2]};
  // w is the depth row and h the weight row, so h / w is 1 / depth as in ShadeAndProject.
  const double w = DotProduct03(worldToScreen[3], q), h = DotProduct03(worldToScreen[0], q);
  return {DotProduct03(worldToScreen[1], q) / w, DotProduct03(worldToScreen[2], q) / w, h / w};
}

bool TRenderSurface::ProjectToPixel(const Vector03& v, PixelPoint& pixel) const {
  const Vector03 p = MultiplyMatrixVector4(worldToScreen, v);
  if (p[3] == 0.0) return false;
  PixelPoint result;
  // The pixel is written only when both coordinates round.
  if (!RoundToPixel(p[1] / p[3], result.x) || !RoundToPixel(p[2] / p[3], result.y)) return false;
  pixel = result;
  return true;
}

bool TRenderSurface::ProjectToPixelF(const Vector03& v, double& x, double& y) const {
  PixelPoint pixel;
  if (!ProjectToPixel(v, pixel)) return false;
  // These are the rounded pixel coordinates, not the subpixel point.
  x = pixel.x;
  y = pixel.y;
  return true;
}

bool TRenderSurface::VertexIsVisible(const Vector03& v, ViewRect rect) const {
  double sx, sy, depth;
  ProjectVertex(v, sx, sy, depth);
  int px, py;
  if (!RoundToPixel(sx, px) || !RoundToPixel(sy, py)) return false;
  // The bounds end one short of right and bottom so that the right and lower neighbours stay
  // inside rect.
  if (!(rect.left <= px && px < rect.right - 1 && rect.top <= py && py < rect.bottom - 1)) return false;
  // the plane through this cell and its right and lower neighbours
  if (px < 0 || py < 0 || px + 1 >= columns_ || py + 1 >= rows_) return false;
  const double d = Cell(px, py).depth;
  // Linear interpolation from the cell's depth by the fractional offsets; at sx - px = 0.25 a
  // quarter of the step to the right neighbour is added.
  const double plane = d + (Cell(px + 1, py).depth - d) * (sx - px) + (Cell(px, py + 1).depth - d) * (sy - py);
  // Empty cells hold kEmptyDepth, so a vertex over the background is visible.
  return depth < 1.01 * plane;
}

// ---------------------------------------------------------------------------
// Drawing sequences

bool TRenderSurface::HasData() const {
  return facetRList && triangleList && vertList && facetRList->high >= 0 && triangleList->high >= 0 &&
         vertList->high >= 0;
}

void TRenderSurface::Forget() {
  facetRList = nullptr;
  triangleList = nullptr;
  vertList = nullptr;
  ready = false;
}

void TRenderSurface::DrawTriangles() {
  // The z-buffer is cleared before any triangle tests against it, and every facet is shaded and
  // every vertex projected before the fills read shadedColor and projected.
  ClearDataBuffer();
  ShadeAndProject();
  ClearTarget();
  for (int32_t i = 0; i <= triangleList->high; ++i) {
    const Triangle& t = (*triangleList)[i];
    // A negative facet marks a triangle drawn white.
    if (t.facet < 0)
      FillTriangleWhite(t);
    else
      FillTriangle(t);
  }
}

void TRenderSurface::SetDataAndRender(std::string& errorText, QImage* newTarget, Color32 background,
                                      FacetRList& facets, const TriangleList& triangles,
                                      const VertDataList& vertices, ViewRect rect, bool cube) {
  drawCube = cube;
  errorText.clear();
  target = newTarget;
  backColor = background;
  // The target and background are replaced even when the lists are rejected; ready stays false
  // until the guarded steps finish.
  ready = false;
  if (facets.high < 0 || triangles.high < 0 || vertices.high < 0) {
    // the lists stored before belong to another picture
    Forget();
    errorText = "Data missing";
    return;
  }
  // StoreLists sets the viewport, which AllocateDataBuffer sizes from.
  StoreLists(facets, triangles, vertices, rect);
  AllocateDataBuffer();
  // A throw in any step ends the rest, leaves ready false and puts its message in errorText.
  Guarded(errorText, [&] {
    ResetView();
    DrawTriangles();
    if (drawCube) DrawCube();
    ready = true;
  });
}

void TRenderSurface::Redraw(std::string& errorText) {
  errorText.clear();
  if (!HasData()) {
    errorText = "Data missing";
    return;
  }
  Guarded(errorText, [&] {
    DrawTriangles();
    ready = true;
  });
}

void TRenderSurface::RecentreAndRedraw(std::string& errorText) {
  errorText.clear();
  ready = false;
  if (!HasData()) {
    errorText = "Data missing";
    return;
  }
  const Vector03 oldCentre = boxCentre;
  const double oldDistance = distance;
  ComputeBoundingBox();
  distance = 4.0 * diagonal;
  const Vector3 view = Axis(3);
  Vector3 eye;
  for (int i = 0; i < 3; ++i)
    eye[i] = eyePos[i] + (boxCentre[i + 1] - oldCentre[i + 1]) - (distance - oldDistance) * view[i];
  MoveCameraTo(eye);
  // screenMatrix is kept, so the scale and viewport centre stay as they were.
  worldToScreen = MultiplyMatrices4(screenMatrix, viewMatrix);
  Guarded(errorText, [&] {
    DrawTriangles();
    if (drawCube) DrawCube();
    ready = true;
  });
}

void TRenderSurface::ResizeViewport(ViewRect rect) {
  const int32_t oldWidth = viewport.Width();
  SetViewport(rect);
  if (oldWidth > 0) {
    const double f = static_cast<double>(rect.Width()) / oldWidth;
    for (int r = 1; r <= 2; ++r)
      for (double& entry : screenMatrix[r]) entry *= f;
  } else if (HasData()) {
    FitToViewport();  // no size to scale from
  }
  worldToScreen = MultiplyMatrices4(screenMatrix, viewMatrix);
  // The buffers must match the new viewport before anything is drawn.
  AllocateDataBuffer();
  if (!HasData()) {
    // nothing stored: the picture is the background alone
    ClearDataBuffer();
    ClearTarget();
    return;
  }
  DrawTriangles();
  if (drawCube) DrawCube();
}
