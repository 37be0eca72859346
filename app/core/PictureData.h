// What the 3-D picture is made of: an exact R^4 result (pointed and
// full-dimensional) cut by the hyperplane f = 1 of its cut form f, in floating
// point. The rays become vertices, each facet a fan of triangles with a unit
// normal, a centroid and a random dark colour; the frame mRot, the per-axis
// scales and the six elementary rotations of the cut-form buttons place it.
//
// A ray r maps to p = mRot . r; p0 = f . r must be positive, and the picture
// point is (p1, p2, p3) / p0, the point of the hyperplane f = 1 in the frame of
// rows 1..3 of mRot, scaled per axis.
//
// Exact numbers too large for a double are scaled by a power of two first:
// the picture is projective, so the scaled vector stands for the same point.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "ConeEngine.h"
#include "RenderSurface.h"

struct PictureData {
  PictureData();

  // f as doubles, of unit length (left as it is when it is nearly zero).
  Vector03 cutForm{1.0, 0.0, 0.0, 0.0};
  // The frame: row 0 is the current cut form, rows 1..3 span its orthogonal
  // complement; the cut-form buttons turn it.
  Matrix4 mRot = IdentityMatrix4();
  Vector3 scale{1.0, 1.0, 1.0};  // picture axes x, y, z
  Matrix4 scaleMatrix{}, invScaleMatrix{};
  double speed = 0.1;  // of the cut-form buttons
  // elemRot[i - 1] is the rotation of the button with Tag i: Tags 1..3 turn
  // the cut form by speed x 0.02 radians towards minus row i, Tags 4..6 back.
  std::array<Matrix4, 6> elemRot{};
  VertDataList rayList;   // the rays as doubles, in ray order
  VertDataList vertList;  // the picture vertices (1, x, y, z), one per ray
  TriangleList triangleList;
  FacetRList facetRList;  // per facet, by facet index

  // The whole picture of a drawable R^4 result whose facets list their rays in
  // polygon order: cut form, rays, triangles and colours, scales, rotations,
  // frame, then the vertices and facets in that frame. False as for
  // ApplySpaceMatrix.
  bool MakeFromResult(const BigVect<4>& exactCutForm, const Element03Array& rays03, const Element03Array& facets03,
                      uint64_t seed);

  // The exact cut form as doubles, normalised.
  void SetCutForm(const BigVect<4>& exact);
  void MRotFromCutForm();
  void SetScaleMatrix();
  void BuildElemRot();
  // rayList := the rays; vertList sized like it (and equal to it until
  // ApplySpaceMatrix). With no ray vertList is empty and rayList unchanged.
  void StoreExtremeRaysAsDouble(const Element03Array& rays03);
  // facetRList gets one entry per facet; a fan of triangles for each facet of
  // at least three rays (in their polygon order), white for a facet that is
  // not extreme, and a random dark colour drawn from seed.
  void StoreTrianglesData(const Element03Array& facets03, uint64_t seed);
  // The vertices in the current frame and scales, then each facet's normal
  // and centroid. False, with the vertices and facets as they were, when a
  // ray does not meet the hyperplane on its positive side.
  bool ApplySpaceMatrix(const Element03Array& facets03);

 private:
  std::vector<Vector03> scratchVerts_;
};

// The coordinates of v as doubles (truncated towards zero), all scaled by one
// power of two when the largest would not fit comfortably in a double, its
// square included.
Vector03 ToDoublesScaled(const BigVect<4>& v);
