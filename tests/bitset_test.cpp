/*
 * Tests BigSet, a set of int32 values kept as ordered blocks, each with an index. Membership,
 * block order, counts, intersection and equality are checked against expected contents, and in the
 * last test against an array of flags. Sets are made either one value at a time with
 * IncludeInBigSet or by a BigSetBuilder. A builder first counts every list and only then fills
 * sets from them.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Utilities.h"

namespace {

// Indices come out in the order Blocks() yields them, so comparisons also check that blocks are
// sorted.
std::vector<int32_t> BlockIndices(const BigSet& s) {
  std::vector<int32_t> indices;
  for (const SetBlock& block : s.Blocks()) indices.push_back(block.index);
  return indices;
}

TEST(BigSet, MembershipAcrossBlockBorders) {
  BigSet s;
  for (int n : {-1, 0, 1, 255, 256, 1000}) EXPECT_FALSE(InBigSet(n, s));

  IncludeInBigSet(600, s);
  EXPECT_EQ(BlockIndices(s), (std::vector<int32_t>{2}));  // no room for 0..599
  EXPECT_TRUE(InBigSet(600, s));
  EXPECT_FALSE(InBigSet(599, s));
  // 600 is offset 88 in block 2; 88 and 856 have the same offset in blocks 0 and 3, so a lookup
  // must match the block index too.
  EXPECT_FALSE(InBigSet(88, s));
  EXPECT_FALSE(InBigSet(856, s));

  const BigSet before = s;
  // Including a member again must leave the set unchanged.
  IncludeInBigSet(600, s);
  EXPECT_EQ(s, before);

  // blocks come in before, between and after the ones there
  for (int n : {2000, 0, 63, 64, 127, 128, 255, 256, 511, 512}) IncludeInBigSet(n, s);
  // The expected indices imply 256 values per block, so 0..255 fall in block 0, 256 and 511 in
  // block 1, 512 joins 600 in block 2, and 2000 / 256 = 7 makes block 7.
  EXPECT_EQ(BlockIndices(s), (std::vector<int32_t>{0, 1, 2, 7}));
  EXPECT_TRUE(s.OK());
  // Ten new values plus 600 give 11 members.
  EXPECT_EQ(BigSetCount(s), 11);
  for (int n = -1; n < 2100; ++n) {
    const bool member = n == 0 || n == 63 || n == 64 || n == 127 || n == 128 || n == 255 || n == 256 ||
                        n == 511 || n == 512 || n == 600 || n == 2000;
    EXPECT_EQ(InBigSet(n, s), member) << n;
  }
}

// Sets made together share one store: changing or clearing one of them, or a
// copy, leaves every other as it was.
TEST(BigSet, SetsOfOneBuilderStayApart) {
  const std::vector<VectInt> lists = {{700, 3, 3, 260}, {}, {5, 4}, {1023, 0, 512}};
  BigSetBuilder builder;
  // Every list is counted before any set is filled.
  for (const VectInt& list : lists) builder.Count(list);
  std::vector<BigSet> sets(lists.size());
  for (std::size_t i = 0; i < lists.size(); ++i) builder.Fill(lists[i], sets[i]);

  auto expectList = [](const BigSet& s, const VectInt& list, const char* what) {
    EXPECT_TRUE(s.OK()) << what;
    BigSet included;
    for (int32_t n : list) IncludeInBigSet(n, included);
    EXPECT_EQ(s, included) << what;
  };
  for (std::size_t i = 0; i < lists.size(); ++i) expectList(sets[i], lists[i], "as built");
  // 3 lies in block 0, 260 in block 1 and 700 in block 2; the repeated 3 counts once, giving 3.
  EXPECT_EQ(BlockIndices(sets[0]), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(BigSetCount(sets[0]), 3);

  BigSet copy = sets[2];
  IncludeInBigSet(6, copy);
  IncludeInBigSet(300, sets[0]);
  ClearBigSet(sets[3]);
  EXPECT_TRUE(sets[3].empty());
  expectList(copy, {4, 5, 6}, "changed copy");
  expectList(sets[0], {3, 260, 300, 700}, "changed set");
  expectList(sets[2], lists[2], "original of the copy");
  expectList(sets[1], lists[1], "untouched empty set");

  // r may be an operand
  IntersectBigSets(copy, copy, sets[2]);
  // {4, 5, 6} intersected with {4, 5} gives {4, 5}.
  expectList(copy, {4, 5}, "intersected in place");
  expectList(sets[2], lists[2], "other operand");
}

// Random sets against a plain array of flags: membership, counts,
// intersection and equality, for sets built by inclusion and by a builder.
TEST(BigSet, BehavesAsADenseSet) {
  std::mt19937 rng(7);
  constexpr int32_t kLimit = 1500;
  for (int trial = 0; trial < 200; ++trial) {
    SCOPED_TRACE(trial);
    // few members far apart, or many close together
    const int32_t spread = (trial % 2 == 0) ? kLimit : 300;
    std::vector<VectInt> lists(2);
    // The extra 256 entries let the scan reach one whole block beyond any member and confirm it
    // stays empty.
    std::vector<std::vector<bool>> dense(2, std::vector<bool>(kLimit + 256, false));
    BigSetBuilder builder;
    for (int k = 0; k < 2; ++k) {
      const int members = static_cast<int>(rng() % 40);
      for (int m = 0; m < members; ++m) {
        const int32_t n = static_cast<int32_t>(rng() % static_cast<uint32_t>(spread));
        lists[k].push_back(n);
        dense[k][static_cast<std::size_t>(n)] = true;
      }
      builder.Count(lists[k]);
    }
    BigSet built[2], included[2];
    for (int k = 0; k < 2; ++k) {
      builder.Fill(lists[k], built[k]);
      for (int32_t n : lists[k]) IncludeInBigSet(n, included[k]);
      EXPECT_TRUE(built[k].OK());
      EXPECT_TRUE(included[k].OK());
      EXPECT_EQ(built[k], included[k]);
    }
    BigSet common;
    // The operands come from different routes, one built and one included, so both kinds meet in
    // one intersection.
    IntersectBigSets(common, built[0], included[1]);
    EXPECT_TRUE(common.OK());
    int32_t counts[3] = {0, 0, 0};
    for (int32_t n = 0; n < kLimit + 256; ++n) {
      const std::size_t u = static_cast<std::size_t>(n);
      const bool both = dense[0][u] && dense[1][u];
      for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(InBigSet(n, built[k]), dense[k][u]) << n;
        counts[k] += dense[k][u];
      }
      EXPECT_EQ(InBigSet(n, common), both) << n;
      counts[2] += both;
    }
    EXPECT_EQ(BigSetCount(built[0]), counts[0]);
    EXPECT_EQ(BigSetCount(built[1]), counts[1]);
    EXPECT_EQ(BigSetCount(common), counts[2]);
    EXPECT_EQ(built[0] == built[1], dense[0] == dense[1]);
  }
}

}  // namespace
