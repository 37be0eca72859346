// The picture made of an exact R^4 result: cut form and frame, scales and the
// cut-form buttons' rotations, vertices, fans of triangles, normals,
// centroids and colours.
#include <gtest/gtest.h>

#include <cmath>

#include "ElementBuilders.h"
#include "ExactBuilders.h"
#include "PictureData.h"

namespace {

void ExpectNear(const Vector03& got, const Vector03& want, double tolerance = 1e-12) {
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], tolerance) << "coordinate " << k;
}

void ExpectNear(const Vector3& got, const Vector3& want, double tolerance = 1e-12) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tolerance) << "coordinate " << k;
}

TEST(PictureData, CutFormFrameAndVertex) {
  PictureData p;
  const Element03Array rays = MakeArray({MakeElement(Vec<4>({3, 3, 0, 6}))});
  const Element03Array facets = MakeArray({MakeElement(Vec<4>({0, 1, 1, 0}), {0})});
  ASSERT_TRUE(p.MakeFromResult(Vec<4>({2, 0, 0, 0}), rays, facets, 7));
  EXPECT_EQ(p.cutForm, (Vector03{1, 0, 0, 0}));
  EXPECT_EQ(p.mRot, IdentityMatrix4());
  EXPECT_EQ(p.rayList[0], (Vector03{3, 3, 0, 6}));
  EXPECT_EQ(p.vertList.high, 0);
  EXPECT_EQ(p.vertList[0], (Vector03{1, 1, 0, 2}));

  // a scale of 2 on x: the vertex doubles its x, the 1-form (0, 1, 1, 0) is
  // divided by the scales before its normal is taken
  p.scale = {2, 1, 1};
  p.SetScaleMatrix();
  ASSERT_TRUE(p.ApplySpaceMatrix(facets));
  EXPECT_EQ(p.vertList[0], (Vector03{1, 2, 0, 2}));
  ExpectNear(p.facetRList[0].normal, {-1 / std::sqrt(5.0), -2 / std::sqrt(5.0), 0});
  ExpectNear(p.facetRList[0].centroid, {2, 0, 2});
}

TEST(PictureData, FrameIsOrthogonalWithTheCutFormFirst) {
  PictureData p;
  p.SetCutForm(Vec<4>({1, 2, -2, 4}));  // length 5
  ExpectNear(p.cutForm, {0.2, 0.4, -0.4, 0.8});
  p.MRotFromCutForm();
  const Matrix4& m = p.mRot;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(DotProduct03(m[i], m[j]), i == j ? 1.0 : 0.0, 1e-15) << i << j;
  EXPECT_EQ(m[0], p.cutForm);

  // a cut form too short to normalise is kept as it is
  p.SetCutForm(Vec<4>({0, 0, 0, 0}));
  EXPECT_EQ(p.cutForm, (Vector03{0, 0, 0, 0}));
}

TEST(PictureData, ElementaryRotationsOfTheButtons) {
  PictureData p;
  p.speed = 0.5;
  p.BuildElemRot();
  const double t = 0.5 * 0.02;
  p.SetCutForm(Vec<4>({1, 2, -2, 4}));
  p.MRotFromCutForm();
  for (int i = 1; i <= 3; ++i) {
    // "-" (Tag i) turns the cut form towards minus row i, "+" (Tag i + 3) undoes it
    const Matrix4 turned = MultiplyMatrices4(p.elemRot[i - 1], p.mRot);
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(turned[0][k], std::cos(t) * p.mRot[0][k] - std::sin(t) * p.mRot[i][k], 1e-15);
    const Matrix4 back = MultiplyMatrices4(p.elemRot[i + 2], turned);
    for (int r = 0; r < 4; ++r) ExpectNear(back[r], p.mRot[r], 1e-15);
  }
}

TEST(PictureData, FansOfTrianglesAndColours) {
  PictureData p;
  const Element03Array facets = MakeArray({
      MakeElement(Vec<4>({1, 0, 0, 0}), {4, 5, 6, 7}),       // four rays: two triangles
      MakeElement(Vec<4>({1, 0, 0, 0}), {1, 2, 3}),          // three rays: one
      MakeElement(Vec<4>({1, 0, 0, 0}), {}),                 // failed cycle: none
      MakeElement(Vec<4>({1, 0, 0, 0}), {0, 1, 2, 3}, false),  // not extreme: white
      MakeElement(Vec<4>({1, 0, 0, 0}), {8, 9}),             // two rays: none
  });
  p.facetRList.SetHigh(9);
  p.facetRList[2].color = 0x12345678;  // from an earlier picture
  p.StoreTrianglesData(facets, 42);
  EXPECT_EQ(p.facetRList.high, 4);
  struct Want {
    int32_t facet;
    std::array<int32_t, 3> verts;
  } const want[] = {{0, {4, 5, 6}}, {0, {4, 6, 7}}, {1, {1, 2, 3}}, {-5, {0, 1, 2}}, {-5, {0, 2, 3}}};
  ASSERT_EQ(p.triangleList.high, 4);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(p.triangleList[i].facet, want[i].facet) << i;
    EXPECT_EQ(p.triangleList[i].verts, want[i].verts) << i;
  }
  // an opaque dark colour for every facet with triangles, none for the others
  for (int f : {0, 1, 3}) {
    const Color32 c = p.facetRList[f].color;
    EXPECT_EQ(c >> 24, 0xFFu) << f;
    for (int shift : {0, 8, 16}) {
      EXPECT_GE((c >> shift) & 0xFF, 24u) << f;
      EXPECT_LE((c >> shift) & 0xFF, 123u) << f;
    }
  }
  EXPECT_EQ(p.facetRList[2].color, 0x12345678u);

  // the same seed, the same colours; the list is rebuilt, not appended to
  PictureData again;
  again.StoreTrianglesData(facets, 42);
  again.StoreTrianglesData(facets, 42);
  EXPECT_EQ(again.triangleList.high, 4);
  for (int f : {0, 1, 3}) EXPECT_EQ(again.facetRList[f].color, p.facetRList[f].color);
}

TEST(PictureData, AMissedRayLeavesThePictureWhole) {
  // a triangle x + y + z = 1 seen from the cut form (1, 0, 0, 0)
  const Element03Array rays = MakeArray({MakeElement(Vec<4>({1, 1, 0, 0})), MakeElement(Vec<4>({1, 0, 1, 0})),
                                         MakeElement(Vec<4>({1, 0, 0, 1}))});
  const Element03Array facets = MakeArray({MakeElement(Vec<4>({0, 1, 0, 0}), {1, 2}),
                                           MakeElement(Vec<4>({1, -1, -1, -1}), {0, 1, 2})});
  PictureData p;
  ASSERT_TRUE(p.MakeFromResult(Vec<4>({1, 0, 0, 0}), rays, facets, 7));
  const std::vector<Vector03> vertices(p.vertList.items.begin(), p.vertList.items.begin() + 3);
  const FacetR facet = p.facetRList[1];
  ExpectNear(facet.centroid, {1.0 / 3, 1.0 / 3, 1.0 / 3});

  // a cut form on which the last ray is 0 (and one on which it is negative)
  for (const BigVect<4>& cut : {Vec<4>({1, 0, 0, -1}), Vec<4>({1, 0, 0, -2})}) {
    p.SetCutForm(cut);
    p.MRotFromCutForm();
    EXPECT_FALSE(p.ApplySpaceMatrix(facets)) << ToText<4>(cut);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p.vertList[i], vertices[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(p.facetRList[1].normal, facet.normal);
    EXPECT_EQ(p.facetRList[1].centroid, facet.centroid);
  }
}

TEST(PictureData, NoRaysNoVertices) {
  PictureData p;
  const Element03Array rays = MakeArray({MakeElement(Vec<4>({2, 1, 1, 1}))});
  p.StoreExtremeRaysAsDouble(rays);
  p.StoreExtremeRaysAsDouble(Element03Array{});
  EXPECT_EQ(p.vertList.high, -1);
  EXPECT_EQ(p.rayList.high, 0);
  EXPECT_EQ(p.rayList[0], (Vector03{2, 1, 1, 1}));
  EXPECT_TRUE(p.ApplySpaceMatrix(Element03Array{}));
}

TEST(PictureData, FacetNormalsAndCentroids) {
  // the unit cube as the cut of the cone over it: rays (1, x, y, z) with x, y, z in {0, 1}
  std::vector<Element03> rays;
  for (int i = 0; i < 8; ++i) rays.push_back(MakeElement(Vec<4>({1, i & 1, (i >> 1) & 1, (i >> 2) & 1})));
  const Element03Array facets = MakeArray({
      MakeElement(Vec<4>({0, 0, 0, 1}), {0, 1, 3, 2}),    // z >= 0
      MakeElement(Vec<4>({1, 0, -1, 0}), {2, 3, 7, 6}),   // y <= 1
      MakeElement(Vec<4>({5, 0, 0, 0}), {0, 1}),          // parallel to the cut: no normal
  });
  PictureData p;
  p.facetRList.SetHigh(2);
  p.facetRList[2].normal = {0.25, 0.5, 0.75};
  ASSERT_TRUE(p.MakeFromResult(Vec<4>({1, 0, 0, 0}), MakeArray(rays), facets, 7));
  ExpectNear(p.facetRList[0].normal, {0, 0, -1});
  ExpectNear(p.facetRList[0].centroid, {0.5, 0.5, 0});
  ExpectNear(p.facetRList[1].normal, {0, 1, 0});
  ExpectNear(p.facetRList[1].centroid, {0.5, 1, 0.5});
  EXPECT_EQ(p.facetRList[2].normal, (Vector3{3.0, 0.5, 0.75}));  // marked, the rest kept
}

TEST(PictureData, NumbersBeyondDoublesStillDraw) {
  // 400-digit coordinates: each vector is scaled by one power of two, the
  // point it stands for stays the same
  const mpz_class k = mpz_class("1" + std::string(400, '0'));
  BigVect<4> ray{k, k - 1, 0, 2 * k};
  BigVect<4> cut{3 * k, 0, 0, 4 * k};
  const Vector03 scaled = ToDoublesScaled(ray);
  for (double c : scaled) EXPECT_TRUE(std::isfinite(c));
  EXPECT_NEAR(scaled[1] / scaled[0], 1.0, 1e-15);
  EXPECT_DOUBLE_EQ(scaled[3] / scaled[0], 2.0);
  // ordinary numbers are not scaled, and converting truncates towards zero
  const mpz_class big53 = (mpz_class(1) << 60) + 255;
  const Vector03 plain = ToDoublesScaled(BigVect<4>{-7, big53, 0, -big53});
  EXPECT_EQ(plain, (Vector03{-7, std::ldexp(1.0, 60), 0, -std::ldexp(1.0, 60)}));

  PictureData p;
  const Element03Array rays = MakeArray({MakeElement(ray)});
  const Element03Array facets = MakeArray({MakeElement(BigVect<4>{k, -k, 0, 0}, {0})});
  ASSERT_TRUE(p.MakeFromResult(cut, rays, facets, 7));
  ExpectNear(p.cutForm, {0.6, 0, 0, 0.8});
  // r / (f . r) in the frame of mRot: f . r = (3k + 8k) / 5 with f of unit length
  const Vector03 expected = MultiplyMatrixVector4(p.mRot, Vector03{1.0, 1.0, 0.0, 2.0});
  ExpectNear(p.vertList[0], {1, expected[1] / expected[0], expected[2] / expected[0], expected[3] / expected[0]});
  for (double c : p.facetRList[0].normal) EXPECT_TRUE(std::isfinite(c));
  EXPECT_NEAR(Norm3(p.facetRList[0].normal), 1.0, 1e-15);
}

}  // namespace
