// The pixel work of the render surface: scan conversion of a triangle into
// the z-buffer and the target with perspective-correct depth, and the
// translucent bounding cube.
#include <algorithm>
#include <cmath>

#include "RenderSurface.h"

namespace {

// The colour blended over the pixel with weight alpha / 255, the pixel with
// the rest; an opaque pixel stays opaque.
Color32 BlendOver(Color32 pixel, Color32 color) {
  const uint32_t alpha = color >> 24, rest = 255 - alpha;
  auto mix = [&](int shift) {
    return ((((color >> shift) & 0xFF) * alpha + ((pixel >> shift) & 0xFF) * rest + 127) / 255) << shift;
  };
  const uint32_t outAlpha = alpha + ((pixel >> 24) * rest + 127) / 255;
  return (outAlpha << 24) | mix(16) | mix(8) | mix(0);
}

// The whole rows or columns from..to (ceil and floor) within 0..last; false
// when there is none, also when a bound is not a number.
bool WholeRange(double from, double to, int32_t last, int32_t& first, int32_t& final) {
  double lo = std::ceil(from), hi = std::floor(to);
  if (!(lo <= hi)) return false;
  lo = std::max(lo, 0.0);
  hi = std::min(hi, static_cast<double>(last));
  if (lo > hi) return false;
  first = static_cast<int32_t>(lo);
  final = static_cast<int32_t>(hi);
  return true;
}

}  // namespace

// Rows are scanned from the top; A, B, C are the points ordered by y (ties
// keep their order). Edges, the plane of 1 / depth and the depth along a row
// are stepped by one addition each, from one row or pixel before the first.
// pixel(row, cell, x, depth) handles one pixel: its scan line, its z-buffer
// index and its depth.
template <class Pixel>
void TRenderSurface::ScanTriangle(const Vector3& p0, const Vector3& p1, const Vector3& p2, Pixel&& pixel) {
  for (const Vector3* p : {&p0, &p1, &p2})
    for (double v : *p)
      if (!std::isfinite(v)) return;
  const int32_t lastColumn = LastColumn(), lastRow = LastRow();
  if (lastColumn < 0 || lastRow < 0) return;

  const Vector3 *pa = &p0, *pb = &p1, *pc = &p2;
  if ((*pb)[1] < (*pa)[1]) std::swap(pa, pb);
  if ((*pa)[1] > (*pc)[1]) {
    const Vector3* third = pc;
    pc = pb;
    pb = pa;
    pa = third;
  } else if ((*pb)[1] > (*pc)[1]) {
    std::swap(pb, pc);
  }
  const double ax = (*pa)[0], ay = (*pa)[1], aq = (*pa)[2];
  const double bx = (*pb)[0], by = (*pb)[1], bq = (*pb)[2];
  const double cx = (*pc)[0], cy = (*pc)[1], cq = (*pc)[2];
  if (ay >= cy) return;
  const double det = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
  if (std::fabs(det) < 1e-9) return;
  const double qx = ((bq - aq) * (cy - ay) - (cq - aq) * (by - ay)) / det;
  const double qy = ((cq - aq) * (bx - ax) - (bq - aq) * (cx - ax)) / det;
  const double sAC = (cx - ax) / (cy - ay);

  auto span = [&](int32_t y, double left, double right, double qRow) {
    int32_t xL, xR;
    if (!WholeRange(left, right, lastColumn, xL, xR)) return;
    auto* row = reinterpret_cast<Color32*>(target->scanLine(y));
    const std::size_t cells = static_cast<std::size_t>(y) * static_cast<std::size_t>(columns_);
    double q = qRow + (xL - ax - 1.0) * qx;
    for (int32_t x = xL; x <= xR; ++x) {
      q += qx;
      pixel(row, cells + static_cast<std::size_t>(x), x, 1.0 / q);
    }
  };

  int32_t first, last;
  if (by > ay) {
    const double sAB = (bx - ax) / (by - ay);
    const bool abRight = sAB > sAC;
    if (WholeRange(ay, by, lastRow, first, last)) {
      const double t = (first - 1) - ay;
      double xAC = ax + t * sAC, xAB = ax + t * sAB, qRow = aq + t * qy;
      for (int32_t y = first; y <= last; ++y) {
        xAC += sAC;
        xAB += sAB;
        qRow += qy;
        span(y, abRight ? xAC : xAB, abRight ? xAB : xAC, qRow);
      }
    }
  }
  if (by < cy) {
    const double sBC = (cx - bx) / (cy - by);
    if (WholeRange(by, cy, lastRow, first, last)) {
      const double t = (first - 1) - ay;
      double xAC = ax + t * sAC, qRow = aq + t * qy;
      double xBC = bx + ((first - 1) - by) * sBC;
      for (int32_t y = first; y <= last; ++y) {
        xAC += sAC;
        xBC += sBC;
        qRow += qy;
        const bool bcRight = xBC > xAC;
        span(y, bcRight ? xAC : xBC, bcRight ? xBC : xAC, qRow);
      }
    }
  }
}

namespace {
bool VertsIn(const Triangle& t, std::size_t count) {
  return std::all_of(t.verts.begin(), t.verts.end(),
                     [count](int32_t v) { return v >= 0 && static_cast<std::size_t>(v) < count; });
}
}  // namespace

void TRenderSurface::FillOpaque(const Triangle& t, Color32 color) {
  const int32_t f = t.facet;
  ScanTriangle(projected[static_cast<std::size_t>(t.verts[0])], projected[static_cast<std::size_t>(t.verts[1])],
               projected[static_cast<std::size_t>(t.verts[2])],
               [&](Color32* row, std::size_t cell, int32_t x, double depth) {
                 if (depth < depths_[cell]) {
                   depths_[cell] = depth;
                   facets_[cell] = f;
                   row[x] = color;
                 }
               });
}

void TRenderSurface::FillTriangle(const Triangle& t) {
  if (!facetRList || t.facet < 0 || t.facet > facetRList->high || !VertsIn(t, projected.size())) return;
  const FacetR& facet = (*facetRList)[t.facet];
  Color32 color = facet.shadedColor;
  // a facet turned away from the eye shows its inside in the inverted colour
  if (PositiveSide(eyePos, facet.normal, facet.centroid)) color = 0xFF000000u | (~color & 0x00FFFFFFu);
  FillOpaque(t, color);
}

void TRenderSurface::FillTriangleWhite(const Triangle& t) {
  if (VertsIn(t, projected.size())) FillOpaque(t, kWhite);
}

void TRenderSurface::BlendTriangle(const Vector3& a, const Vector3& b, const Vector3& c, const FacetR& face) {
  const Color32 color = face.shadedColor;
  ScanTriangle(a, b, c, [&](Color32* row, std::size_t cell, int32_t x, double depth) {
    if (depth < depths_[cell]) row[x] = BlendOver(row[x], color);
  });
}

void TRenderSurface::DrawCube() {
  if (!HasData()) return;  // no box of the current picture
  Vector3 lo, hi;
  for (int k = 0; k < 3; ++k) {
    const double margin = boxSize[k] / 1000;  // the cube stands a little off the box
    lo[k] = boxMin[k] - margin;
    hi[k] = boxMax[k] + margin;
  }
  // the low faces of x, y, z, then the high ones; each as two triangles
  for (const bool low : {true, false})
    for (int a = 0; a < 3; ++a) {
      const int b = (a + 1) % 3, c = (b + 1) % 3;
      FacetR face;
      face.normal[a] = low ? 1.0 : -1.0;  // into the box
      Vector3 corner[4];
      for (int i = 0; i < 4; ++i) {
        corner[i][a] = low ? lo[a] : hi[a];
        corner[i][c] = (i & 1) ? hi[c] : lo[c];
        corner[i][b] = (i & 2) ? hi[b] : lo[b];
      }
      for (int k = 0; k < 3; ++k) face.centroid[k] = (corner[1][k] + corner[2][k]) / 2;
      face.color = kCubeColor;
      ShadeCubeFace(face);
      Vector3 screen[4];
      for (int i = 0; i < 4; ++i) screen[i] = ProjectPointDepth(corner[i]);
      BlendTriangle(screen[0], screen[1], screen[2], face);
      BlendTriangle(screen[3], screen[1], screen[2], face);
    }
}
