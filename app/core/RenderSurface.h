// The software renderer of the 3-D view: a perspective camera looking at the
// cut polytope, a z-buffer, per-facet shading, the scan conversion of the
// facets' triangles and the translucent bounding cube.
//
// It draws into a QImage of format ARGB32 (pixel value 0xAARRGGBB) that its
// owner hands it and never creates or frees; it uses no widget, so tests,
// benchmarks and the windows drive it alike. Its lists are the main window's
// own (see PictureData), held by pointer: changes made to them in place between
// two redraws are drawn by the next redraw.
//
// Indices of the box, the eye and the light are 0..2 for x, y, z; a vertex is
// a Vector03 (1, x, y, z) whose coordinate 0 is the weight.
#pragma once

#include <QImage>
#include <array>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "Utilities.h"

// A pixel value of the picture: alpha, red, green, blue from the high byte down.
using Color32 = uint32_t;

// A list that keeps its own count: slots 0..high are in use, items may be
// longer so that a repeated computation reuses the storage.
template <class T>
struct PictureList {
  int32_t high = -1;
  std::vector<T> items;
  T& operator[](int32_t i) { return items[static_cast<std::size_t>(i)]; }
  const T& operator[](int32_t i) const { return items[static_cast<std::size_t>(i)]; }
  // Slots 0..newHigh in use; the storage only grows.
  void SetHigh(int32_t newHigh) {
    high = newHigh;
    if (items.size() < static_cast<std::size_t>(newHigh + 1)) items.resize(static_cast<std::size_t>(newHigh + 1));
  }
  void Append(const T& value) {
    ++high;
    if (static_cast<std::size_t>(high) >= items.size()) items.resize(static_cast<std::size_t>(high) + 20);
    items[static_cast<std::size_t>(high)] = value;
  }
};

// One triangle of a facet's fan: the facet's index, or for a facet that is
// not extreme -(index + 2), which draws it white; and three indices into the
// vertex list.
struct Triangle {
  int32_t facet = -1;
  std::array<int32_t, 3> verts{};
};

// A facet as the picture sees it.
struct FacetR {
  Vector3 normal{};          // unit normal pointing out of the polytope
  Vector3 centroid{};
  Color32 color = 0;         // base colour
  Color32 shadedColor = 0;   // written by ShadeFacet
};

using VertDataList = PictureList<Vector03>;
using TriangleList = PictureList<Triangle>;
using FacetRList = PictureList<FacetR>;

// A pixel rectangle; right and bottom are one past the last column and row.
struct ViewRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool operator==(const ViewRect&) const = default;
};

// The modifier keys and mouse buttons held during a mouse event.
struct ShiftState {
  bool shift = false, ctrl = false, left = false, right = false;
};

// One cell of the z-buffer.
struct pixelData {
  int32_t facet = -1;  // the facet whose triangle won the cell, -1 for none
  double depth = 0.0;  // camera depth of the nearest surface drawn there
};

class TRenderSurface {
 public:
  static constexpr double kEmptyDepth = 1.6e21;  // depth of a cell nothing was drawn in
  static constexpr Color32 kWhite = 0xFFFFFFFF;
  static constexpr Color32 kBlack = 0xFF000000;  // the screen's background
  static constexpr Color32 kCubeColor = 0x44888888;

  TRenderSurface() = default;
  TRenderSurface(const TRenderSurface&) = delete;
  TRenderSurface& operator=(const TRenderSurface&) = delete;

  // --- Drawing sequences. Each sets errorText ('' on success).
  // Takes new lists, places the camera afresh and draws; an empty list gives
  // "Data missing", takes nothing and draws nothing.
  void SetDataAndRender(std::string& errorText, QImage* newTarget, Color32 background, FacetRList& facets,
                        const TriangleList& triangles, const VertDataList& vertices, ViewRect rect, bool cube);
  // Draws the stored lists again with the camera as it is; the cube is the
  // caller's (DrawCube afterwards).
  void Redraw(std::string& errorText);
  // After the vertices changed in place: the camera keeps its axes and its
  // offset from the new box centre, and stays four diagonals away.
  void RecentreAndRedraw(std::string& errorText);
  // The same view at another size, the scale following the width.
  void ResizeViewport(ViewRect rect);
  // The view at rect with this screen matrix: one kept from before a resize
  // brings back the very same view, not one scaled there and back.
  void ResizeViewport(ViewRect rect, const Matrix4& screen);
  // A computation drew nothing new: the stored lists are no longer the
  // picture's, so nothing may draw, pick or project with them any more.
  void Forget();
  // Lists stored and none of them empty.
  bool HasData() const;

  // --- The mouse (RenderMouse.cpp).
  // One drag step from one pointer position to the next: Ctrl moves the
  // camera sideways, Shift zooms, otherwise the trackball turns it; then the
  // whole picture is drawn again. Nothing while the surface is not ready.
  void MouseDrag(std::string& errorText, PixelPoint from, PixelPoint to, ShiftState shift);
  // Turns the camera about the box centre so that the point of the virtual
  // sphere under from moves under to; false (camera unchanged) when a point
  // is degenerate or the two are opposite.
  bool TrackballRotate(PixelPoint from, PixelPoint to);
  // The facet recorded in the z-buffer under pixel p and its depth; -1 when
  // the surface is not ready or p is outside the viewport.
  int32_t PickFacet(PixelPoint p, double& depth) const;

  // --- Projections of world points by worldToScreen.
  // Screen point (sx, sy) and camera depth of a vertex.
  void ProjectVertex(const Vector03& v, double& sx, double& sy, double& depth) const;
  // Screen x, y and 1 / depth of the point (1, p).
  Vector3 ProjectPointDepth(const Vector3& p) const;
  // The pixel of a vertex; false (pixel untouched) at the eye's depth or off any pixel.
  bool ProjectToPixel(const Vector03& v, PixelPoint& pixel) const;
  bool ProjectToPixelF(const Vector03& v, double& x, double& y) const;
  // The vertex is in front of the drawn surface (within one percent).
  bool VertexIsVisible(const Vector03& v, ViewRect rect) const;
  // (to - from) . normal > 0: called (eyePos, normal, centroid) it tells a facet
  // turned away from the eye, called (centroid, normal, eyePos) one facing it.
  static bool PositiveSide(const Vector3& from, const Vector3& normal, const Vector3& to);

  // --- The z-buffer: cell (x, y) of pixel (x, y); a margin of two cells
  // beyond the viewport, which the target does not have.
  pixelData Cell(int32_t x, int32_t y) const {
    const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(x);
    return {facets_[i], depths_[i]};
  }
  int32_t DataBufferColumns() const { return columns_; }
  int32_t DataBufferRows() const { return rows_; }

  // --- Steps of the sequences, public for the picture's other handlers.
  void ComputeBoundingBox();
  void InitialCamera();
  void FitToViewport();
  void ResetView();
  void AllocateDataBuffer();
  void ClearDataBuffer();
  void ShadeAndProject();
  void ShadeFacet(FacetR& facet) const;
  // Camera axis r of viewMatrix: 1 right, 2 up, 3 view.
  Vector3 Axis(int r) const { return {viewMatrix[r][1], viewMatrix[r][2], viewMatrix[r][3]}; }
  // Puts the eye at eye, the axes unchanged (worldToScreen is the caller's).
  void MoveCameraTo(const Vector3& eye);

  // --- Rasterising (RenderRaster.cpp).
  // Fills a triangle of facet t.facet >= 0 where it is nearer than the z-buffer.
  void FillTriangle(const Triangle& t);
  // The same in opaque white for a triangle whose facet is negative.
  void FillTriangleWhite(const Triangle& t);
  // Blends the six faces of the bounding cube over the picture.
  void DrawCube();
  void ShadeCubeFace(FacetR& face) const;
  // Blends face.shadedColor over the pixels of the triangle nearer than the
  // z-buffer; each point is screen x, y and 1 / depth.
  void BlendTriangle(const Vector3& a, const Vector3& b, const Vector3& c, const FacetR& face);

  // --- State.
  Vector3 boxMin{}, boxMax{};
  Vector03 boxCentre{};  // (1, centre of the box)
  Vector3 boxSize{};
  double distance = 0.0;  // of the eye from the box centre, four diagonals
  int32_t xMax = 0, yMax = 0;  // last column and row drawing may touch
  Matrix4 viewMatrix{};     // rows 1..3: right, up, view, translated to the eye
  Matrix4 worldToScreen{};  // screenMatrix x viewMatrix
  Matrix4 screenMatrix{};   // scale s and viewport centre (cx, cy)
  std::vector<Vector3> projected;  // per vertex: screen x, y and 1 / depth
  QImage* target = nullptr;
  ViewRect viewport;
  bool ready = false;  // the z-buffer holds the current picture
  bool drawCube = false;
  Vector3 eyePos{}, lightPos{};
  double diagonal = 0.0;
  Color32 backColor = 0;
  // The stored lists (the main window's), or none.
  FacetRList* facetRList = nullptr;
  const TriangleList* triangleList = nullptr;
  const VertDataList* vertList = nullptr;

 private:
  // Runs the drawing steps of a sequence; any failure among them ends them and
  // its message becomes the error text. What was drawn so far stays.
  template <class Steps>
  static bool Guarded(std::string& errorText, Steps&& steps) {
    try {
      steps();
      return true;
    } catch (const std::exception& e) {
      errorText = e.what();
    } catch (...) {
      errorText = "Drawing failed";
    }
    return false;
  }
  void StoreLists(FacetRList& facets, const TriangleList& triangles, const VertDataList& vertices, ViewRect rect);
  void ExtendProjectedBox(const Vector03& corner, double& minX, double& maxX, double& minY, double& maxY) const;
  void SetViewport(ViewRect rect);
  // Clears the z-buffer and the target, shades, projects and fills every triangle.
  void DrawTriangles();
  void ClearTarget();
  // The rows and columns the rasteriser may touch: the viewport, within the
  // target and the z-buffer; -1 when there is nothing to draw into.
  int32_t LastColumn() const;
  int32_t LastRow() const;
  // Fills the triangle in one colour where it is nearer, recording its facet.
  void FillOpaque(const Triangle& t, Color32 color);
  template <class Pixel>
  void ScanTriangle(const Vector3& p0, const Vector3& p1, const Vector3& p2, Pixel&& pixel);

  // The z-buffer, row by row: cell (x, y) at y * columns_ + x.
  std::vector<double> depths_;
  std::vector<int32_t> facets_;
  int32_t columns_ = 0, rows_ = 0;
};
