// What the controls around the 3-D picture compute, without a window: the
// positions of the scale and speed marks and the values they stand for, the
// vertex or edge of a facet under the pointer, and the status-bar texts that
// describe what the pointer is on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ConeEngine.h"
#include "Layout.h"

// --- The cursors. A scale cursor is kCursorWidth pixels wide and spans the
// scales 0.1 (x = 0) to about 9.9 (x = 196) exponentially, 1.0 at x = 98; the
// speed cursor gives x / 149.
double FromCursorPosToScale(int32_t x);
int32_t FromScaleToCursorPos(double s);
double FromSpeedCursorPosToSpeed(int32_t x);
int32_t FromSpeedToCursorPos(double v);
// A press within this many pixels of a scale mark takes hold of it.
constexpr int32_t kCursorGrab = 4;

// --- Picking. A vertex or an edge is under the pointer when it is less than
// this many pixels away.
constexpr double kPickRadius = 4.0;

// A corner of a facet as the screen shows it: its ray, and its pixel when the
// vertex projects at all.
struct ScreenCorner {
  int32_t ray = -1;
  bool projected = false;
  double x = 0.0, y = 0.0;
};

struct PickHit {
  enum class Kind { None, Vertex, Edge };
  Kind kind = Kind::None;
  int32_t a = -1, b = -1;  // the vertex; or the edge's ends in the order tested
  bool operator==(const PickHit&) const = default;
};

// The vertex or edge of a facet, given as its corners in polygon order, under
// the pointer (mx, my). The last corner and the closing edge are tried first,
// then each corner and the edge that ends there; the first within reach wins.
// An edge counts only where the foot of the perpendicular falls strictly
// between its ends.
PickHit HitOnFacet(const std::vector<ScreenCorner>& corners, double mx, double my);

// What is marked over the picture: on the screen only, never in the picture.
struct PictureMark {
  enum class Kind { None, Disc, Line };
  Kind kind = Kind::None;
  PixelPoint a, b;  // the disc's centre; the line's ends
  bool operator==(const PictureMark&) const = default;
};

// --- Status texts; numbers of facets and vertices count from 1.
std::string FacetStatusText(int32_t f, const Element03Array& facets03);
std::string VertexStatusText(int32_t v, const Element03Array& rays03);
// An edge (a, b) of the picture: between two true vertices, a ray from a true
// vertex towards a false one, or a line where unbounded facets and added
// bounding planes meet.
std::string EdgeStatusText(int32_t a, int32_t b, const Element03Array& rays03, const Element03Array& facets03);
