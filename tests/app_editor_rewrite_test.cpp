// The rewrite of the input editor after a computation: exact texts for the
// layouts it produces, and the round trip through the parser and the engine.
#include <gtest/gtest.h>

#include <algorithm>

#include "EditorRewrite.h"
#include "ExactBuilders.h"
#include "Parsing.h"
#include "PolyhedralCone.h"

namespace {

// An element to put into a list, extreme unless marked otherwise, so a brace initialiser holding
// only a vector gives an extreme element; a false flag marks one the rewrite must leave out.
template <std::size_t N>
struct Listed {
  BigVect<N> vect;
  bool extreme = true;
};

// An element list as an engine leaves it: slots 0..high in use, and stale
// slots after them that must not be written.
template <std::size_t N>
ElementArray<N> MakeList(const std::vector<Listed<N>>& elements) {
  ElementArray<N> list;
  // high is the index of the last slot in use, so an empty vector gives -1.
  list.high = static_cast<int32_t>(elements.size()) - 1;
  for (const Listed<N>& e : elements) {
    list.items.emplace_back();
    list.items.back().vect = e.vect;
    list.items.back().isExtreme = e.extreme;
  }
  // One stale slot past high, extreme and filled with 777, so any read beyond high would put 777
  // into the text and fail the exact comparison.
  Element<N> stale;
  stale.isExtreme = true;
  stale.vect.fill(777);
  list.items.push_back(stale);
  return list;
}

// A result as the window holds it, owning the lists it points to.
template <std::size_t N>
struct Result {
  // The member lists are built first, in the initialiser list, and only then does result point at
  // them; copying is deleted because a copy's pointers would still point into the original's
  // lists.
  Result(BigMatrix<N> basis, std::array<bool, N> used, std::array<bool, N> skeleton,
         const std::vector<Listed<N>>& facetList, const std::vector<Listed<N>>& rayList)
      : facets(MakeList<N>(facetList)), rays(MakeList<N>(rayList)) {
    result.facets = &facets;
    result.rays = &rays;
    result.constraintBasis = std::move(basis);
    result.rowUsed = used;
    result.rowSkeleton = skeleton;
  }
  Result(const Result&) = delete;
  ElementArray<N> facets, rays;
  ConeResult<N> result;
};

// The line of 27 dots that separates the pairs from the extreme elements in the rewritten text.
const std::string kDots = "...........................";

// In these cases a used row outside the skeleton becomes a pair, the row and its negation written
// without spaces, and successive pairs are joined with no separator. The pairs section, with its
// braces and dots, appears only when skeletonHigh is below rankHigh. Extreme elements follow with
// ", " between entries, taken from the facets for hyperplane and Dirichlet input and from the rays
// for ray input.
TEST(WriteEditor, LayoutsInR3) {
  const BigMatrix<3> zero = Mat<3>({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
  const std::vector<Listed<3>> twoFacets = {{Vec<3>({1, 0, 0})}, {Vec<3>({0, 1, 0})}};
  const std::vector<Listed<3>> other = {{Vec<3>({5, 5, 5})}};
  struct Case {
    const char* name;
    int32_t inputKind, rankHigh, skeletonHigh;
    BigMatrix<3> basis;
    std::array<bool, 3> used, skeleton;
    std::vector<Listed<3>> facets, rays;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"one implicit equation",
       kHyperplanes, 2, 1,
       Mat<3>({{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}), {true, false, false}, {false, true, true},
       twoFacets, other,
       "{{0,0,1},\r\n{0,0,-1}}\r\n" + kDots + "\r\n\r\n{{1, 0, 0}\r\n{0, 1, 0}}"},
      {"two implicit equations",
       kHyperplanes, 2, 0,
       Mat<3>({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), {true, true, false}, {false, false, true},
       {{Vec<3>({0, 0, 1})}}, other,
       "{{1,0,0},\r\n{-1,0,0}{0,1,0},\r\n{0,-1,0}}\r\n" + kDots + "\r\n\r\n{{0, 0, 1}}"},
      {"a pointed full-dimensional cone has no pairs",
       kHyperplanes, 2, 2,
       Mat<3>({{1, 2, 3}, {0, 1, 0}, {0, 0, 1}}), {true, true, true}, {false, false, false},
       {{Vec<3>({1, 0, 0})}, {Vec<3>({0, 1, 0})}, {Vec<3>({-1, -1, 7})}}, other,
       "{{1, 0, 0}\r\n{0, 1, 0}\r\n{-1, -1, 7}}"},
      {"ray input writes the rays, a line as a pair",
       kRays, 2, 1,
       Mat<3>({{1, -1, 0}, {0, 0, 0}, {0, 0, 0}}), {true, false, false}, {false, true, true},
       other, {{Vec<3>({0, 0, 1})}, {Vec<3>({1, 1, 1})}},
       "{{1,-1,0},\r\n{-1,1,0}}\r\n" + kDots + "\r\n\r\n{{0, 0, 1}\r\n{1, 1, 1}}"},
      {"Dirichlet input writes the facets",
       kDirichlet, 2, 2,
       zero, {}, {},
       {{Vec<3>({1, -2, 0})}, {Vec<3>({1, 2, 0})}, {Vec<3>({1, 0, 2})}}, other,
       "{{1, -2, 0}\r\n{1, 2, 0}\r\n{1, 0, 2}}"},
      {"a negated zero is written 0",
       kHyperplanes, 2, 1,
       Mat<3>({{0, -3, 0}, {0, 0, 0}, {0, 0, 0}}), {true, false, false}, {false, false, false},
       twoFacets, other,
       "{{0,-3,0},\r\n{0,3,0}}\r\n" + kDots + "\r\n\r\n{{1, 0, 0}\r\n{0, 1, 0}}"},
      {"only used rows outside the skeleton become pairs",
       kHyperplanes, 2, 1,
       Mat<3>({{1, 1, 1}, {2, 2, 2}, {0, 4, -1}}), {true, false, true}, {true, false, false},
       twoFacets, other,
       "{{0,4,-1},\r\n{0,-4,1}}\r\n" + kDots + "\r\n\r\n{{1, 0, 0}\r\n{0, 1, 0}}"},
      {"no row qualifies: empty braces and the dots",
       kHyperplanes, 2, 1,
       Mat<3>({{1, 1, 1}, {0, 0, 0}, {0, 0, 0}}), {true, false, false}, {true, false, false},
       twoFacets, other,
       "{}\r\n" + kDots + "\r\n\r\n{{1, 0, 0}\r\n{0, 1, 0}}"},
      {"pairs without extreme elements end with the empty line",
       kHyperplanes, 2, -1,
       Mat<3>({{1, 0, 0}, {0, 0, 0}, {0, 0, 0}}), {true, false, false}, {false, false, false},
       {}, other,
       "{{1,0,0},\r\n{-1,0,0}}\r\n" + kDots + "\r\n\r\n"},
      {"elements that are not extreme are left out",
       kHyperplanes, 2, 2,
       zero, {}, {},
       {{Vec<3>({9, 9, 9}), false}, {Vec<3>({1, 0, 0})}, {Vec<3>({8, 8, 8}), false}, {Vec<3>({0, 1, 0})}}, other,
       "{{1, 0, 0}\r\n{0, 1, 0}}"},
      {"no pairs and no elements: an empty editor",
       kHyperplanes, -1, -1,
       zero, {}, {},
       {}, other,
       ""},
      {"a list without an extreme element writes nothing",
       kHyperplanes, 2, 2,
       zero, {}, {},
       {{Vec<3>({9, 9, 9}), false}}, other,
       ""},
  };
  // Each case gets a fresh Result, so its lists and basis are never shared with another case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<3> r(c.basis, c.used, c.skeleton, c.facets, c.rays);
    // For example, in the first case row 0 {0,0,1} is used and outside the skeleton, so it gives
    // {0,0,1} and {0,0,-1}, while rows 1 and 2 are unused and write nothing.
    EXPECT_EQ(WriteEditor<3>(c.inputKind, c.rankHigh, c.skeletonHigh, r.result), c.expected);
  }
}

// Thirty-digit entries have to come out digit for digit, and negating them flips only the sign.
// Rows 0 and 2 are zero but unused, so they write nothing.
TEST(WriteEditor, ExactNumbersInR4) {
  const std::string big = "123456789012345678901234567890";
  Result<4> r(Mat<4>({{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}), {false, true, false, true},
              {false, false, false, false}, {{VecS<4>({"1", "0", "0", big.c_str()})}, {Vec<4>({0, -1, 0, 2})}},
              {});
  // The basis was moved into r.result, so rows 1 and 3 are set there after construction, and these
  // are the values the rewrite sees.
  r.result.constraintBasis[1] = VecS<4>({"0", "-5", "0", big.c_str()});
  r.result.constraintBasis[3] = VecS<4>({("-" + big).c_str(), "0", "1", "0"});
  EXPECT_EQ(WriteEditor<4>(kHyperplanes, 3, 1, r.result),
            "{{0,-5,0," + big + "},\r\n{0,5,0,-" + big + "}{-" + big + ",0,1,0},\r\n{" + big + ",0,-1,0}}\r\n" +
                kDots + "\r\n\r\n{{1, 0, 0, " + big + "}\r\n{0, -1, 0, 2}}");
}

// The parser reads the rewritten text as the pairs' vectors, then the extreme
// elements, in this order.
TEST(WriteEditor, ReadsBackAsPairsThenExtremeElements) {
  // Fails the test if the parser reports anything, since the rewritten text must read back without
  // a message.
  const Informer quiet = [](const std::string&, bool) { ADD_FAILURE() << "unexpected message"; };
  {
    // The non-extreme {5,5,5} between the two extreme facets must not come back from the parser.
    Result<3> r(Mat<3>({{0, 0, 1}, {0, 0, 0}, {0, 0, 0}}), {true, false, false}, {false, true, true},
                {{Vec<3>({1, 0, 0})}, {Vec<3>({5, 5, 5}), false}, {Vec<3>({-1, 3, 0})}}, {});
    std::vector<BigVect<3>> read;
    int32_t high = -1;
    ASSERT_TRUE(ReadHyperplanes<3>(WriteEditor<3>(kHyperplanes, 2, 1, r.result), read, high, quiet));
    // Only entries 0..high are the parsed vectors, so read is trimmed to high + 1 before the
    // comparison.
    read.resize(static_cast<std::size_t>(high) + 1);
    EXPECT_EQ(read, (std::vector<BigVect<3>>{Vec<3>({0, 0, 1}), Vec<3>({0, 0, -1}), Vec<3>({1, 0, 0}),
                                             Vec<3>({-1, 3, 0})}));
  }
  {
    // A large negative entry, to check that its sign and digits survive being written and parsed
    // again.
    const char* big = "-98765432109876543210987654321";
    Result<4> r(Mat<4>({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}), {true, true, false, false},
                {false, false, false, false}, {},
                {{VecS<4>({"1", "2", "3", big})}, {Vec<4>({0, 0, 1, 0})}, {Vec<4>({0, 0, 0, 1}), false}});
    std::vector<BigVect<4>> read;
    int32_t high = -1;
    // Ray input writes the rays, here with the facet list empty: two pairs from rows 0 and 1, then
    // the two extreme rays, with {0,0,0,1} left out.
    ASSERT_TRUE(ReadHyperplanes<4>(WriteEditor<4>(kRays, 3, 1, r.result), read, high, quiet));
    read.resize(static_cast<std::size_t>(high) + 1);
    EXPECT_EQ(read, (std::vector<BigVect<4>>{Vec<4>({1, 0, 0, 0}), Vec<4>({-1, 0, 0, 0}), Vec<4>({0, 1, 0, 0}),
                                             Vec<4>({0, -1, 0, 0}), VecS<4>({"1", "2", "3", big}),
                                             Vec<4>({0, 0, 1, 0})}));
  }
}

// Computing the rewritten input gives the same cone again: the redundant
// vectors are gone, and the pairs keep the cone in its subspace.
template <std::size_t N>
std::string ComputeAndRewrite(PolyhedralCone<N>& cone, const std::string& text, bool hyperplaneInput) {
  const Informer quiet = [](const std::string&, bool) { ADD_FAILURE() << "unexpected message"; };
  std::vector<BigVect<N>> constraints;
  int32_t high = -1;
  EXPECT_TRUE(ReadHyperplanes<N>(text, constraints, high, quiet));
  std::string error;
  // Compute leaves error empty on success and fills the cone's lists, bases and row flags that are
  // read below.
  cone.Compute(error, high, constraints, hyperplaneInput);
  EXPECT_EQ(error, "");
  // As the window stores it: for ray input the engine's facets are the rays.
  ConeResult<N> result;
  // The pointers are swapped for ray input, so WriteEditor always finds the input-side list in
  // facets.
  result.facets = hyperplaneInput ? &cone.facets : &cone.rays;
  result.rays = hyperplaneInput ? &cone.rays : &cone.facets;
  result.constraintBasis = cone.constraintBasis;
  result.linearityBasis = cone.linearityBasis;
  result.rowUsed = cone.rowUsed;
  result.rowSkeleton = cone.rowSkeleton;
  // rankHigh and skeletonHigh come from the engine, which decides whether a pairs section is
  // written at all.
  return WriteEditor<N>(hyperplaneInput ? kHyperplanes : kRays, cone.rankHigh, cone.skeletonHigh, result);
}

// The first case shows the counts. The plane z = 0 gives one pair, two vectors above the dots.
// {1,1,0} and {2,1,0} are sums of {1,0,0} and {0,1,0} and drop out, leaving two extremes below.
TEST(WriteEditor, RecomputingTheRewriteGivesTheSameText) {
  struct Case {
    const char* name;
    int dims;
    bool hyperplaneInput;
    std::string input;
    int pairs;     // vectors above the dots
    int extremes;  // vectors below them
  };
  const std::vector<Case> cases = {
      {"1-forms of a quadrant in a plane of R^3", 3, true,
       "{0,0,1} {0,0,-1} {1,0,0} {0,1,0} {1,1,0} {2,1,0}", 2, 2},
      {"rays around a line in R^3", 3, false, "{1,0,0} {-1,0,0} {0,1,0} {1,1,0} {3,2,1} {0,0,1}", 2, 2},
      {"a pointed cone in R^4 with redundant 1-forms", 4, true,
       "{1,0,0,0} {0,1,0,0} {0,0,1,0} {0,0,0,1} {1,1,0,0} {1,0,1,1}", 0, 4},
      {"1-forms of a cone in a 3-space of R^4", 4, true,
       "{0,1,-1,0} {0,-1,1,0} {1,0,0,0} {0,0,0,1} {1,1,-1,1} {1,0,0,3}", 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string first, second;
    if (c.dims == 3) {
      PolyhedralCone<3> cone;
      first = ComputeAndRewrite<3>(cone, c.input, c.hyperplaneInput);
      // The same cone object computes again from the first rewrite, so the second text depends
      // only on that rewrite.
      second = ComputeAndRewrite<3>(cone, first, c.hyperplaneInput);
    } else {
      PolyhedralCone<4> cone;
      first = ComputeAndRewrite<4>(cone, c.input, c.hyperplaneInput);
      second = ComputeAndRewrite<4>(cone, first, c.hyperplaneInput);
    }
    EXPECT_EQ(second, first);
    const auto dots = first.find(kDots);
    // The dots are written exactly when there is at least one pair.
    EXPECT_EQ(dots != std::string::npos, c.pairs > 0);
    // Without dots the whole text is the list of extreme elements.
    const std::string below = dots == std::string::npos ? first : first.substr(dots);
    const std::string above = dots == std::string::npos ? "" : first.substr(0, dots);
    // Each vector ends with one '}' and the enclosing braces add one more, so one pair of two
    // vectors gives three.
    EXPECT_EQ(std::count(above.begin(), above.end(), '}'), c.pairs == 0 ? 0 : c.pairs + 1) << first;
    EXPECT_EQ(std::count(below.begin(), below.end(), '}'), c.extremes + 1) << first;
  }
}

}  // namespace
