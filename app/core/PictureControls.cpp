/*
 * Converts between scale or speed values and the pixel positions of their cursor marks, finds
 * which vertex or edge of a facet lies near the pointer, and builds the status-bar texts for
 * facets, vertices and edges. A scale position maps to a scale through an exponential and back
 * through a logarithm, while both directions of the speed cursor are linear. The status texts read
 * only the exact vectors, extremeness flags and incidence data of the result arrays, and they
 * number items from 1.
 */
#include "PictureControls.h"

#include <algorithm>
#include <cmath>

namespace {

// scale = exp(x . k) . a + b, and its inverse x = ln(d . s + e) . c
constexpr long double kA = 0.10125L, kB = -0.00125L;
constexpr long double kK = 4.58282L / kCursorWidth;
constexpr double kC = 42.7684, kD = 9.87654, kE = 0.0123457;

// A mark position: the nearest pixel (halves to even), kept inside its box.
int32_t MarkPosition(double x, int32_t width) {
  // Negative values, zero and NaN all fail x > 0, so the result is never below 0; the min caps it
  // at width.
  if (!(x > 0.0)) return 0;  // also not a number
  return static_cast<int32_t>(std::min(std::nearbyint(x), static_cast<double>(width)));
}

std::string Coordinates(const BigVect<4>& v, const char* separator) {
  std::string out;
  for (std::size_t k = 0; k < 4; ++k) {
    if (k > 0) out += separator;
    out += BigIntToStr(v[k]);
  }
  return out;
}

// Widened before adding 1 so that the largest int32_t index cannot overflow; index 0 reads "1".
std::string Number(int32_t index) { return std::to_string(static_cast<int64_t>(index) + 1); }

}  // namespace

// Computed in long double; at x = 0 this gives 1 · 0.10125 − 0.00125 = 0.1.
double FromCursorPosToScale(int32_t x) {
  return static_cast<double>(std::exp(static_cast<long double>(x) * kK) * kA + kB);
}

// At s = 0.1 the logarithm's argument is 0.987654 + 0.0123457 ≈ 1, so x is a hair below 0 and the
// mark sits at 0, matching FromCursorPosToScale(0).
int32_t FromScaleToCursorPos(double s) { return MarkPosition(std::log(kD * s + kE) * kC, kCursorWidth); }

double FromSpeedCursorPosToSpeed(int32_t x) { return static_cast<double>(x) / kSpeedCursorWidth; }

// The product is rounded and clamped to 0..kSpeedCursorWidth, so a speed outside 0..1 puts the
// mark at an end.
int32_t FromSpeedToCursorPos(double v) { return MarkPosition(v * kSpeedCursorWidth, kSpeedCursorWidth); }

// ---------------------------------------------------------------------------
// Picking

PickHit HitOnFacet(const std::vector<ScreenCorner>& corners, double mx, double my) {
  if (corners.empty()) return {};
  // A corner whose vertex does not project never counts, neither as a vertex nor as the end of an
  // edge.
  auto vertexHit = [&](const ScreenCorner& c) { return c.projected && std::hypot(mx - c.x, my - c.y) < kPickRadius; };
  auto edgeHit = [&](const ScreenCorner& p, const ScreenCorner& q) {
    if (!p.projected || !q.projected) return false;
    const double m[2] = {mx, my}, a[2] = {p.x, p.y}, b[2] = {q.x, q.y};
    double dist = 0.0;
    return DistanceToSegment(dist, 1, m, a, b) && dist < kPickRadius;
  };
  const ScreenCorner& first = corners.front();
  const ScreenCorner& last = corners.back();
  // For corners A, B, C the tests run C, A, edge C–A, then B, edge A–B, C, edge B–C, so in the
  // loop each vertex is tried before the edge that ends at it.
  if (vertexHit(last)) return {PickHit::Kind::Vertex, last.ray, -1};
  if (vertexHit(first)) return {PickHit::Kind::Vertex, first.ray, -1};
  if (edgeHit(last, first)) return {PickHit::Kind::Edge, last.ray, first.ray};
  for (std::size_t i = 1; i < corners.size(); ++i) {
    if (vertexHit(corners[i])) return {PickHit::Kind::Vertex, corners[i].ray, -1};
    if (edgeHit(corners[i - 1], corners[i])) return {PickHit::Kind::Edge, corners[i - 1].ray, corners[i].ray};
  }
  return {};
}

// ---------------------------------------------------------------------------
// Status texts

std::string FacetStatusText(int32_t f, const Element03Array& facets03) {
  return "Facet[" + Number(f) + "] = ( " + Coordinates(facets03[f].vect, " , ") + " )";
}

std::string VertexStatusText(int32_t v, const Element03Array& rays03) {
  // A ray not flagged extreme gets this fixed text, without a number.
  if (!rays03[v].isExtreme) return "False vertex, intersection of some true or false edge with an added bounding plane";
  return "Vertex[" + Number(v) + "] = (" + Coordinates(rays03[v].vect, ", ") + ").";
}

std::string EdgeStatusText(int32_t a, int32_t b, const Element03Array& rays03, const Element03Array& facets03) {
  const Element03& ra = rays03[a];
  const Element03& rb = rays03[b];
  if (ra.isExtreme && rb.isExtreme)
    return "Edge from vertex[" + Number(a) + "] = (" + Coordinates(ra.vect, ", ") + ")  to vertex[" + Number(b) +
           "] = (" + Coordinates(rb.vect, ", ") + ").";
  if (ra.isExtreme || rb.isExtreme) {
    // from the true vertex towards the false one
    const int32_t start = ra.isExtreme ? a : b;
    const Element03& from = ra.isExtreme ? ra : rb;
    const Element03& towards = ra.isExtreme ? rb : ra;
    BigVect<4> direction;
    // The exact difference towards − from; from (1,0,0,0) towards (1,2,0,0) the direction is
    // (0,2,0,0).
    for (std::size_t k = 0; k < 4; ++k) direction[k] = towards.vect[k] - from.vect[k];
    return "Ray starting at vertex [" + Number(start) + "] = (" + Coordinates(from.vect, ", ") + ")  with direction (" +
           Coordinates(direction, ", ") + ")";
  }
  // the true facets through both ends, at most two
  int32_t found[2] = {-1, -1};
  int count = 0;
  // Candidates come from rb's incidence list and are kept only when in range, also incident to ra
  // and extreme; the scan stops at the second, so found never overflows.
  for (int32_t g : rb.incList) {
    if (g < 0 || g > facets03.high || !InBigSet(g, ra.incSet) || !facets03[g].isExtreme) continue;
    found[count++] = g;
    if (count == 2) break;
  }
  // Two shared extreme facets name the edge by both, one means the other side is an added plane,
  // and none means both are.
  if (count == 2)
    return "Intersection of two unbounded facets, number " + Number(found[0]) + " and number " + Number(found[1]);
  if (count == 1)
    return "Line of intersection of unbounded facet number " + Number(found[0]) + " with some added bounding plane";
  return "Line of intersection of two added bounding planes";
}
