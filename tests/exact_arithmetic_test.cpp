/*
 * Checks the exact big-integer helpers against cases worked by hand: normalizing a vector by the
 * gcd of its coordinates, the gcd itself, decimal text of integers of any length, dot,
 * matrix-vector and matrix-matrix products, and adjugates with their determinants. Vec<N> and
 * Mat<N> build the BigVect and BigMatrix values from small literals. Every adjugate check creates
 * a BeepCounter before the call and expects its count to stay 0.
 */
#include <gtest/gtest.h>

#include "BeepCounter.h"
#include "ExactBuilders.h"

namespace {

TEST(Normalize, KeepsSignsAndDividesByGcd) {
  // ok is what normalizing returns: false only for the zero vector, which stays zero.
  struct Case {
    BigVect<3> in;
    bool ok;
    BigVect<3> out;
  } cases[] = {
      {Vec<3>({0, 0, 0}), false, Vec<3>({0, 0, 0})},
      {Vec<3>({0, -6, 4}), true, Vec<3>({0, -3, 2})},
      {Vec<3>({5, 0, 0}), true, Vec<3>({1, 0, 0})},
      {Vec<3>({-1, 0, 0}), true, Vec<3>({-1, 0, 0})},
      {Vec<3>({0, 7, -1}), true, Vec<3>({0, 7, -1})},
      {Vec<3>({-9, -3, -6}), true, Vec<3>({-3, -1, -2})},
  };
  for (auto& c : cases) {
    BigVect<3> v = c.in;
    // Signs stay as they are: {-9, -3, -6} has gcd 3 and becomes {-3, -1, -2}, and {-1, 0, 0} is
    // not flipped.
    EXPECT_EQ(NormalizeBI02(v), c.ok) << ToText(c.in);
    EXPECT_EQ(v, c.out) << ToText(c.in);
  }
  BigVect<4> v = Vec<4>({-4, -6, 0, 8});
  EXPECT_TRUE(NormalizeBI03(v));
  EXPECT_EQ(v, Vec<4>({-2, -3, 0, 4}));
}

TEST(Normalize, HugeCoordinatesWithCommonFactor) {
  // f has 39 digits, so every coordinate is far beyond machine integers; the gcd of 6f, -10f, 0
  // and 14f is 2f, which leaves {3, -5, 0, 7}.
  const mpz_class f("123456789012345678901234567890123456789");
  BigVect<4> v = {f * 6, f * -10, mpz_class(0), f * 14};
  EXPECT_TRUE(NormalizeBI03(v));
  EXPECT_EQ(v, Vec<4>({3, -5, 0, 7}));
}

TEST(Gcd, OfVectors) {
  mpz_class g;
  GcdBI02(Vec<3>({0, 0, 12}), g);
  EXPECT_EQ(g, 12);
  // An all-zero vector gives gcd 0.
  GcdBI02(Vec<3>({0, 0, 0}), g);
  EXPECT_EQ(g, 0);
  // Signs and zeros do not change the gcd: gcd(12, 18, 30) = 6.
  GcdBI03(Vec<4>({-12, 18, 0, -30}), g);
  EXPECT_EQ(g, 6);
  // the scan stops once the running gcd is 1: the fourth coordinate is not needed
  GcdBI03(Vec<4>({12, 18, 5, 7}), g);
  EXPECT_EQ(g, 1);
}

TEST(BigIntToStr, AnyLength) {
  EXPECT_EQ(BigIntToStr(0), "0");
  EXPECT_EQ(BigIntToStr(-7), "-7");
  std::string digits = "9";
  // The text is "9" followed by the digits 1 to 9 and 0 repeated, 300 characters in all; the
  // negative form adds one sign character, giving 301.
  for (int i = 1; i < 300; ++i) digits += char('0' + i % 10);
  EXPECT_EQ(BigIntToStr(mpz_class(digits)), digits);
  EXPECT_EQ(BigIntToStr(mpz_class("-" + digits)).size(), 301u);
}

TEST(Products, DotMatrixVectorAndMatrixMatrix) {
  mpz_class r;
  // 1*(-1) + 2*0 + 3*5 + 4*2 = -1 + 15 + 8 = 22.
  DotProductBI03(Vec<4>({1, 2, 3, 4}), Vec<4>({-1, 0, 5, 2}), r);
  EXPECT_EQ(r, 22);

  // hundreds of digits stay exact
  const mpz_class big("1" + std::string(200, '0') + "7");
  // big is 10^201 + 7, so big*big - big*big + 1*5 = 5 only if the two huge products cancel
  // exactly.
  DotProductBI02(BigVect<3>{big, big, mpz_class(1)}, BigVect<3>{big, -big, mpz_class(5)}, r);
  EXPECT_EQ(r, 5);
  DotProductBI02(BigVect<3>{big, mpz_class(0), mpz_class(0)}, BigVect<3>{big, mpz_class(0), mpz_class(0)}, r);
  EXPECT_EQ(r, big * big);

  BigVect<3> mv;
  // Row by row: 1 - 2 + 6 = 5, then -1, then -1 + 0 + 4 = 3.
  MultiplyMatrixVectorBI02(Mat<3>({{1, 2, 3}, {0, 1, 0}, {-1, 0, 2}}), Vec<3>({1, -1, 2}), mv);
  EXPECT_EQ(mv, Vec<3>({5, -1, 3}));

  BigMatrix<4> prod;
  const auto swap01 = Mat<4>({{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
  const auto a = Mat<4>({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}});
  MultiplyMatricesBI03(prod, swap01, a);  // swaps rows 0 and 1
  EXPECT_EQ(prod, Mat<4>({{5, 6, 7, 8}, {1, 2, 3, 4}, {9, 10, 11, 12}, {13, 14, 15, 16}}));
  MultiplyMatricesBI03(prod, a, swap01);  // swaps columns 0 and 1
  EXPECT_EQ(prod, Mat<4>({{2, 1, 3, 4}, {6, 5, 7, 8}, {10, 9, 11, 12}, {14, 13, 15, 16}}));
}

// Asserts that the adjugate succeeds, then compares the determinant and the adjugate with the
// expected values and requires that no beep sounded.
template <std::size_t N>
void ExpectAdjugate(const BigMatrix<N>& m, long det, const BigMatrix<N>& adj) {
  BeepCounter beeps;
  BigMatrix<N> got;
  mpz_class d;
  ASSERT_TRUE(AdjugateBI<N>(m, got, d));
  EXPECT_EQ(d, det);
  EXPECT_EQ(got, adj);
  EXPECT_EQ(beeps.count(), 0);
}

TEST(Adjugate, ThreeByThreeExamples) {
  ExpectAdjugate<3>(Mat<3>({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), 1, Mat<3>({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  // zero top left corner: a column other than the first becomes the pivot
  ExpectAdjugate<3>(Mat<3>({{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}), -1, Mat<3>({{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}));
  ExpectAdjugate<3>(Mat<3>({{0, 0, 1}, {0, 1, 0}, {1, 0, 0}}), -1, Mat<3>({{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}));
  ExpectAdjugate<3>(Mat<3>({{0, 2, 0}, {3, 0, 0}, {0, 0, 5}}), -30, Mat<3>({{0, -10, 0}, {-15, 0, 0}, {0, 0, -6}}));
  ExpectAdjugate<3>(Mat<3>({{2, 1, 0}, {1, 1, 0}, {0, 0, 3}}), 3, Mat<3>({{3, -3, 0}, {-3, 6, 0}, {0, 0, 1}}));
  // det = 1*(50-48) - 2*(40-42) + 3*(32-35) = 2 + 4 - 9 = -3; each row of the adjugate holds the
  // transposed cofactors.
  ExpectAdjugate<3>(Mat<3>({{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}), -3, Mat<3>({{2, 4, -3}, {2, -11, 6}, {-3, 6, -3}}));
}

TEST(Adjugate, FourByFour) {
  const auto swaps = Mat<4>({{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 1, 0}});
  // Two swaps give determinant 1, and the matrix is its own inverse, so its adjugate equals
  // itself.
  ExpectAdjugate<4>(swaps, 1, swaps);
  // a dense matrix with several sign changes: adj checked through m.adj = det.I
  const auto m = Mat<4>({{0, 3, -2, 7}, {5, 0, 1, -1}, {2, -4, 0, 3}, {1, 1, 1, 0}});
  BigMatrix<4> adj, prod;
  mpz_class det;
  BeepCounter beeps;
  ASSERT_TRUE(AdjugateBI03(m, adj, det));
  // Both m*adj and adj*m must equal det times the identity, so both orders are checked.
  MultiplyMatricesBI03(prod, m, adj);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(prod[i][j], i == j ? det : 0) << i << "," << j;
  MultiplyMatricesBI03(prod, adj, m);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(prod[i][j], i == j ? det : 0) << i << "," << j;
  EXPECT_NE(det, 0);
  EXPECT_EQ(beeps.count(), 0);
}

TEST(Adjugate, SingularLeavesOutputAloneWithoutBeep) {
  BeepCounter beeps;
  auto adj = Mat<3>({{9, 9, 9}, {9, 9, 9}, {9, 9, 9}});
  const auto before = adj;
  mpz_class det;
  // The second row is twice the first, so the determinant is 0; the call returns false and leaves
  // adj untouched.
  EXPECT_FALSE(AdjugateBI02(Mat<3>({{1, 2, 3}, {2, 4, 6}, {0, 0, 1}}), adj, det));
  EXPECT_EQ(adj, before);
  BigMatrix<4> adj4;
  // The first row is all zero, so this matrix is singular too.
  EXPECT_FALSE(AdjugateBI03(Mat<4>({{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}), adj4, det));
  EXPECT_EQ(beeps.count(), 0);
}

}  // namespace
