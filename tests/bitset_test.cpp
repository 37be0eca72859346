#include <gtest/gtest.h>

#include "Utilities.h"

namespace {

TEST(BigSet, MembershipAcrossChunkBorders) {
  BigSet s;
  for (int n : {0, 1, 255, 256, 1000}) EXPECT_FALSE(InBigSet(n, s));

  IncludeInBigSet(600, s);
  EXPECT_EQ(s.size(), 3u);
  EXPECT_TRUE(InBigSet(600, s));
  EXPECT_FALSE(InBigSet(599, s));
  EXPECT_FALSE(InBigSet(88, s));

  const BigSet before = s;
  IncludeInBigSet(600, s);
  EXPECT_EQ(s, before);

  for (int n : {0, 63, 64, 127, 128, 255, 256, 511, 512}) IncludeInBigSet(n, s);
  for (int n = 0; n < 800; ++n) {
    const bool member = n == 0 || n == 63 || n == 64 || n == 127 || n == 128 || n == 255 || n == 256 ||
                        n == 511 || n == 512 || n == 600;
    EXPECT_EQ(InBigSet(n, s), member) << n;
  }

  BigSet one;
  IncludeInBigSet(3, one);
  EXPECT_EQ(one.size(), 1u);
  EXPECT_FALSE(InBigSet(256, one));
  EXPECT_FALSE(InBigSet(259, one));
}

TEST(BigSet, ClearSizesForTheHighestIndex) {
  struct Case {
    int n;
    size_t chunks;
  } cases[] = {{-1, 1}, {0, 1}, {255, 1}, {256, 2}, {511, 2}, {512, 3}};
  for (auto c : cases) {
    BigSet s;
    for (int m : {5, 300, 700}) IncludeInBigSet(m, s);
    ClearBigSet(s, c.n);
    EXPECT_EQ(s.size(), c.chunks) << c.n;
    for (int m : {5, 300, 700}) EXPECT_FALSE(InBigSet(m, s)) << c.n;
    // filling up to n never grows the set
    for (int m = 0; m <= c.n; ++m) IncludeInBigSet(m, s);
    EXPECT_EQ(s.size(), c.chunks) << c.n;
  }
}

TEST(BigSet, IntersectionHasTheShorterLength) {
  BigSet a, b, r;
  for (int n : {1, 70, 200, 300, 700}) IncludeInBigSet(n, a);
  for (int n : {70, 199, 200, 201}) IncludeInBigSet(n, b);
  IntersectBigSets(r, a, b);
  EXPECT_EQ(r.size(), 1u);
  for (int n = 0; n < 800; ++n) EXPECT_EQ(InBigSet(n, r), n == 70 || n == 200) << n;

  // a result that was longer before shrinks to the shorter operand
  r.assign(5, ByteSet{~0ull, ~0ull, ~0ull, ~0ull});
  IntersectBigSets(r, b, a);
  EXPECT_EQ(r.size(), 1u);
  EXPECT_FALSE(InBigSet(300, r));

  IntersectBigSets(r, a, BigSet{});
  EXPECT_TRUE(r.empty());
}

}  // namespace
