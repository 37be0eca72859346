// The render surface under the mouse: the camera turned, moved and zoomed by
// a drag, and the facet under the pointer read back from the z-buffer.
#include <cmath>

#include "RenderSurface.h"

namespace {

constexpr double kTiny = 1e-12;
// A zoom step multiplies the scale by 1 + (pixels upwards) / 500; the scale
// never shrinks below 1 nor grows beyond 10000 by zooming.
constexpr double kZoomPixels = 500.0;
constexpr double kSmallestZoomScale = 1.0, kLargestZoomScale = 10000.0;

Vector3 Combine(double a, const Vector3& x, double b, const Vector3& y, double c, const Vector3& z) {
  return {a * x[0] + b * y[0] + c * z[0], a * x[1] + b * y[1] + c * z[1], a * x[2] + b * y[2] + c * z[2]};
}

bool Normalise(Vector3& v) {
  const double n = Norm3(v);
  if (!(n > kTiny)) return false;
  for (double& c : v) c /= n;
  return true;
}

}  // namespace

bool TRenderSurface::TrackballRotate(PixelPoint from, PixelPoint to) {
  const double r = viewport.Width() / 2.0;
  const double cx = (viewport.left + viewport.right) / 2.0, cy = (viewport.top + viewport.bottom) / 2.0;
  const Vector3 right = Axis(1), up = Axis(2), view = Axis(3);
  // The inverse stereographic image of the pixel on the sphere of radius r,
  // up to its length: the viewport centre faces the eye, the circle of
  // radius r is the equator.
  auto onSphere = [&](PixelPoint p) {
    const double dx = p.x - cx, dy = p.y - cy;
    return Combine(2 * r * r * dx, right, 2 * r * r * dy, up, r * (dx * dx + dy * dy - r * r), view);
  };
  Vector3 t = onSphere(to), f = onSphere(from);
  if (!Normalise(t) || !Normalise(f)) return false;
  Vector3 m{t[0] + f[0], t[1] + f[1], t[2] + f[2]};
  if (!Normalise(m)) return false;  // opposite points
  // The reflection in the plane normal to t, then the one normal to m: the
  // rotation carrying t to f. Turning the camera by it turns the picture
  // from f to t, with the pointer.
  const double tm = DotProduct3(t, m);
  auto rotate = [&](const Vector3& x) {
    const double mx = DotProduct3(m, x), tx = DotProduct3(t, x);
    return Combine(1.0, x, -2 * mx + 4 * tm * tx, m, -2 * tx, t);
  };
  for (int row = 1; row <= 3; ++row) {
    const Vector3 axis = rotate(Axis(row));
    for (int i = 0; i < 3; ++i) viewMatrix[row][i + 1] = axis[i];
  }
  // the eye orbits the box centre at its distance
  const Vector3 centre{boxCentre[1], boxCentre[2], boxCentre[3]};
  const Vector3 offset = rotate({eyePos[0] - centre[0], eyePos[1] - centre[1], eyePos[2] - centre[2]});
  MoveCameraTo({centre[0] + offset[0], centre[1] + offset[1], centre[2] + offset[2]});
  return true;
}

void TRenderSurface::MouseDrag(std::string& errorText, PixelPoint from, PixelPoint to, ShiftState shift) {
  errorText.clear();
  if (!ready) return;
  if (shift.ctrl) {
    // one pixel is distance / s world units at the depth of the box centre
    const double dx = (from.x - to.x) * distance / screenMatrix[1][1];
    const double dy = (from.y - to.y) * distance / screenMatrix[2][2];
    viewMatrix[1][0] -= dx;
    viewMatrix[2][0] -= dy;
    const Vector3 right = Axis(1), up = Axis(2);
    for (int i = 0; i < 3; ++i) eyePos[i] += dx * right[i] + dy * up[i];
  } else if (shift.shift) {
    const double f = (from.y - to.y) / kZoomPixels + 1.0;  // upwards enlarges
    const double s = std::fabs(screenMatrix[1][1]);
    // a step of 500 pixels or more downwards would make the scale zero or
    // turn the picture over: it is ignored
    if (f > 0.0 && (s > kSmallestZoomScale || f > 1.0) && (s < kLargestZoomScale || f < 1.0)) {
      screenMatrix[1][1] *= f;
      screenMatrix[2][2] *= f;
    }
  } else if (TrackballRotate(from, to)) {
    // the light follows the eye as at the start
    const Vector3 right = Axis(1), up = Axis(2);
    for (int i = 0; i < 3; ++i) lightPos[i] = eyePos[i] - (right[i] + up[i]) * distance;
  }
  worldToScreen = MultiplyMatrices4(screenMatrix, viewMatrix);
  Redraw(errorText);
  if (!errorText.empty()) return;
  Guarded(errorText, [&] {
    if (drawCube) DrawCube();
    ready = true;
  });
}

int32_t TRenderSurface::PickFacet(PixelPoint p, double& depth) const {
  if (!ready) return -1;
  if (!(viewport.left <= p.x && p.x < viewport.right && viewport.top <= p.y && p.y < viewport.bottom)) return -1;
  if (p.x < 0 || p.y < 0 || p.x >= columns_ || p.y >= rows_) return -1;
  const pixelData cell = Cell(p.x, p.y);
  depth = cell.depth;
  return cell.facet;
}
