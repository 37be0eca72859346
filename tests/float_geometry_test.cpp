/*
 * Checks the double-precision geometry helpers: dot products over three and four coordinates, the
 * norm, 4x4 matrix products, the distance from a point to a segment, and the projection of points
 * to pixels with rounding. A projection reads the pixel x and y from rows 1 and 2 of a Matrix4 and
 * the divisor from row 3. It returns false and leaves the pixel as it was for a divisor that is
 * zero, negative or tiny, for NaN or infinity, and for a result too far away.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Utilities.h"

namespace {

TEST(FloatGeometry, DotProductsAndNorm) {
  EXPECT_DOUBLE_EQ(DotProduct3({1, 2, 3}, {4, -5, 6}), 12.0);
  // The first of the four coordinates is skipped: 1 + 2 + 3 = 6.
  EXPECT_DOUBLE_EQ(DotProduct3With03({1, 2, 3}, {100, 1, 1, 1}), 6.0);
  // 1 + 2 + 3 - 4 = 2.
  EXPECT_DOUBLE_EQ(DotProduct03({1, 2, 3, 4}, {1, 1, 1, -1}), 2.0);
  EXPECT_DOUBLE_EQ(Norm3({3, 4, 12}), 13.0);
}

TEST(FloatGeometry, MatrixProducts) {
  const Matrix4 a{{{1, 2, 0, 0}, {0, 1, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}}};
  const Matrix4 b{{{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 3}, {0, 0, 0, 1}}};
  const Matrix4 ab = MultiplyMatrices4(a, b);
  const Matrix4 want{{{2, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 2, 6}, {0, 0, 0, 1}}};
  EXPECT_EQ(ab, want);
  const Vector03 v = MultiplyMatrixVector4(ab, {1, 2, 3, 4});
  // Row by row: 2 + 2 = 4, then 1, then 2*3 + 6*4 = 30, then 4.
  EXPECT_EQ(v, (Vector03{4, 1, 30, 4}));
}

TEST(FloatGeometry, DistanceToSegment) {
  struct Case {
    std::vector<double> p, q, r;
    double dist;
    bool inside;
  } cases[] = {
      {{0, 0}, {-1, 1}, {1, 1}, 1.0, true},    // foot in the middle (t = 0.5)
      {{3, 0}, {-1, 1}, {1, 1}, 1.0, false},   // distance to the line, foot beyond r (t = 2)
      {{-1, 5}, {-1, 1}, {1, 1}, 4.0, false},  // foot exactly on q (t = 0)
      {{1, -2}, {-1, 1}, {1, 1}, 3.0, false},  // foot exactly on r (t = 1)
      {{3, 4}, {0, 0}, {0, 0}, 5.0, true},     // q = r: distance to the point
  };
  for (const auto& c : cases) {
    double dist = -1;
    // The second argument is dimHigh. The result is true only when the foot lies strictly between
    // q and r (t = 0 or t = 1 gives false), or when q equals r; the distance is measured to the
    // line even when the foot falls beyond r.
    EXPECT_EQ(DistanceToSegment(dist, 1, c.p.data(), c.q.data(), c.r.data()), c.inside);
    EXPECT_NEAR(dist, c.dist, 1e-12);
  }
  // only coordinates 0..dimHigh count
  const double p[] = {0, 0, 100}, q[] = {-1, 1, -7}, r[] = {1, 1, 9};
  double dist = -1;
  // The third coordinates (100, -7, 9) are never read.
  EXPECT_TRUE(DistanceToSegment(dist, 1, p, q, r));
  EXPECT_NEAR(dist, 1.0, 1e-12);
}

TEST(FloatGeometry, ProjectionsRoundHalvesToEven) {
  // rows 1 and 2 give x and y before division, row 3 the divisor
  Matrix4 m{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}}};
  struct Case {
    double x, y;
    PixelPoint px;
  } cases[] = {{2.5, 3.5, {2, 4}}, {-2.5, -3.5, {-2, -4}}, {0.5, 1.5, {0, 2}}, {2.4, -2.6, {2, -3}}};
  for (auto c : cases) {
    PixelPoint px{99, 99};
    EXPECT_TRUE(ProjectVector03(m, {1, c.x, c.y, 0}, px));
    EXPECT_EQ(px, c.px) << c.x << " " << c.y;
    px = {99, 99};
    EXPECT_TRUE(ProjectVector3(m, {c.x, c.y, 0}, px));
    EXPECT_EQ(px, c.px) << c.x << " " << c.y;
  }
  // the divisor halves the coordinates: 5 / 2 = 2.5 -> 2, 7 / 2 = 3.5 -> 4
  PixelPoint px;
  EXPECT_TRUE(ProjectVector03(m, {2, 5, 7, 0}, px));
  EXPECT_EQ(px, (PixelPoint{2, 4}));
}

TEST(FloatGeometry, ProjectionsBehindTheEyeFail) {
  Matrix4 m{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  PixelPoint px{7, 8};
  // With the identity, coordinate 3 is the divisor, and 0 or -2 is refused.
  EXPECT_FALSE(ProjectVector03(m, {1, 3, 3, 0}, px));   // divisor 0
  EXPECT_FALSE(ProjectVector03(m, {1, 3, 3, -2}, px));  // divisor negative
  EXPECT_EQ(px, (PixelPoint{7, 8}));
  // A divisor as small as 1e-13 is refused even though it is positive.
  EXPECT_FALSE(ProjectVector3(m, {3, 3, 1e-13}, px));
  EXPECT_TRUE(ProjectVector3(m, {3, 3, -1}, px));  // only |w| matters here
  EXPECT_EQ(px, (PixelPoint{-3, -3}));
}

TEST(FloatGeometry, NoPixelForWhatIsNotANumberOrTooFar) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  Matrix4 m{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  // 3e9 is larger than any int, and a divisor of 1e-300 turns y = 1 into 1e300.
  for (const Vector03& v : {Vector03{1, nan, 0, 1}, Vector03{1, 0, inf, 1}, Vector03{1, 3e9, 0, 1},
                            Vector03{1, 0, 1, 1e-300}}) {
    PixelPoint px{7, 8};
    EXPECT_FALSE(ProjectVector03(m, v, px)) << v[1] << " " << v[2] << " " << v[3];
    EXPECT_FALSE(ProjectVector3(m, {v[1], v[2], v[3]}, px));
    EXPECT_EQ(px, (PixelPoint{7, 8}));
  }
  int out = 5;
  // When rounding is refused, out keeps its old value.
  EXPECT_FALSE(RoundToPixel(nan, out));
  EXPECT_FALSE(RoundToPixel(-inf, out));
  EXPECT_EQ(out, 5);
  EXPECT_TRUE(RoundToPixel(-2.5, out));
  EXPECT_EQ(out, -2);
}

}  // namespace
