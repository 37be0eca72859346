// The Data window's report: exact texts of whole reports, the header for every
// kind of input, the packing and wrapping of the lists, the energies of
// Dirichlet results, the isExtreme filter, and the edges section of R^4.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "Edges.h"
#include "ExactBuilders.h"
#include "PolyhedralCone.h"
#include "Report.h"

namespace {

// Expected texts are written with "\n"; the report breaks lines with CR LF.
std::string Crlf(const std::string& s) {
  std::string out;
  for (char c : s) {
    // Each LF gets a CR put before it, so "a\nb" becomes "a\r\nb"; a text that already holds CR LF
    // would end up with two CRs.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Builds an array whose elements are all marked extreme, pairing the i-th vector with the i-th
// incidence list.
template <std::size_t N>
ElementArray<N> MakeArray(const std::vector<BigVect<N>>& vects, const std::vector<VectInt>& lists) {
  ElementArray<N> a;
  for (std::size_t i = 0; i < vects.size(); ++i) {
    Element<N> e;
    e.isExtreme = true;
    e.vect = vects[i];
    // The lists may be shorter than the vectors, or absent; such elements keep a default, empty
    // incidence list.
    if (i < lists.size()) e.incList = lists[i];
    a.items.push_back(e);
  }
  // high is the last index, so an empty vector list gives -1, which the report treats as an array
  // with no elements.
  a.high = static_cast<int32_t>(vects.size()) - 1;
  return a;
}

// A result built by hand: facets and rays with their incidence lists.
template <std::size_t N>
struct HandCone {
  // result.facets and result.rays point at these two members, which is why the type can be neither
  // copied nor assigned.
  ElementArray<N> facets, rays;
  ConeResult<N> result;

  // The pointers are set in the body, after both arrays have been built from the given vectors and
  // lists.
  HandCone(const std::vector<BigVect<N>>& facetVects, const std::vector<VectInt>& facetLists,
           const std::vector<BigVect<N>>& rayVects, const std::vector<VectInt>& rayLists)
      : facets(MakeArray<N>(facetVects, facetLists)), rays(MakeArray<N>(rayVects, rayLists)) {
    result.facets = &facets;
    result.rays = &rays;
  }
  // No facets and no rays: both arrays end with high = -1.
  HandCone() : HandCone({}, {}, {}, {}) {}
  // A copy would keep pointers into the source object's arrays, not its own.
  HandCone(const HandCone&) = delete;
  HandCone& operator=(const HandCone&) = delete;

  // The dimensions are passed as high indices (dimension minus one); quadForm is used for the
  // energies of Dirichlet input and edges for section 7.
  ReportOutput Report(int32_t inputKind, int32_t rankHigh, int32_t skeletonHigh,
                      const BigMatrix<N>* quadForm = nullptr, const EdgeData* edges = nullptr) const {
    return WriteReport<N>(inputKind, rankHigh, skeletonHigh, result, quadForm, edges);
  }
};

// Vectors (i, 0, 0) or (i, 0, 0, 0) for i = 1..count.
template <std::size_t N>
std::vector<BigVect<N>> Numbered(int count) {
  // Each vector is value-initialised and only its first coordinate is then set, so count = 2 gives
  // (1, 0, 0) and (2, 0, 0).
  std::vector<BigVect<N>> out(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) out[i][0] = i + 1;
  return out;
}

// The header: everything before section 1 (whose title R^4 precedes by a break).
template <std::size_t N>
std::string HeaderOf(const std::string& text) {
  // R^4 writes a blank line before section 1, so that search includes the CR LF in front of the
  // title and the header leaves that line out; if the title is missing, find gives npos and the
  // whole text comes back.
  return text.substr(0, text.find(N == 4 ? "\r\n1. ARRAY OF FACETS:" : "1. ARRAY OF FACETS:"));
}
template <std::size_t N>
std::string BodyOf(const std::string& text) {
  // Whatever follows the header; for R^4 this starts with the CR LF that HeaderOf left out.
  return text.substr(HeaderOf<N>(text).size());
}

// The orthant of R^3, in the order of the facets and rays of its usual report.
struct Orthant3 : HandCone<3> {
  // Facet i contains the rays listed for it, and each ray names the facets it lies on. For
  // example, facet {1, 0, 0} holds rays 1 and 2 ({0, 0, 1}, {0, 1, 0}), and ray {1, 0, 0} lies on
  // facets 2 and 3.
  Orthant3()
      : HandCone<3>({Vec<3>({1, 0, 0}), Vec<3>({0, 1, 0}), Vec<3>({0, 0, 1})}, {{0, 1}, {0, 2}, {1, 2}},
                    {Vec<3>({0, 0, 1}), Vec<3>({0, 1, 0}), Vec<3>({1, 0, 0})}, {{0, 1}, {0, 2}, {1, 2}}) {}
};

// The cube |x|, |y|, |z| <= 1 of R^4 as the computation leaves it for the
// report: facets in input order, rays in polygon order, edges enumerated.
struct Cube {
  TPolyhedralCone03 cone;
  EdgeData edges;
  // The facets and rays of this result are cone's own arrays.
  ConeResult<4> result;

  Cube() {
    // In homogeneous coordinates each form is 1 plus or minus one coordinate, so each form bounds
    // one face of the cube.
    const std::vector<BigVect<4>> forms = {Vec<4>({1, 1, 0, 0}), Vec<4>({1, -1, 0, 0}), Vec<4>({1, 0, 1, 0}),
                                           Vec<4>({1, 0, -1, 0}), Vec<4>({1, 0, 0, 1}), Vec<4>({1, 0, 0, -1})};
    std::string error;
    cone.Compute(error, 5, forms, true);
    EXPECT_EQ(error, "");
    // The gathering runs first and fills edges and the ray order; ComputeEdgesI then checks and
    // completes the pairs against the facets and rays.
    EXPECT_TRUE(GatherEdgesAndOrderRaysInFacets(cone.facets, cone.skeletonHigh, edges));
    EXPECT_TRUE(ComputeEdgesI(cone.facets, cone.rays, edges));
    // The bases and row flags come from the computation, so the header is written exactly as it is
    // for a real run.
    result = {&cone.facets, &cone.rays, cone.constraintBasis, cone.linearityBasis, cone.rowUsed, cone.rowSkeleton};
  }

  ReportOutput Report() const {
    // Hyperplane input with the cone's own ranks and the edge data, so section 7 is written
    // whenever the ranks allow it.
    return WriteReport<4>(kHyperplanes, cone.rankHigh, cone.skeletonHigh, result, nullptr, &edges);
  }
};

// In this text sections 1 and 2 have colons after their titles and sections 3 and 4 do not, two
// blank lines come before section 5, and the indices in sections 5 and 6 count from 1.
const char* const kOrthantReport = R"(DOUBLE DESCRIPTION OF THE POLYHEDRAL CONE DEFINED BY THE USER INPUT

  Dimension of polyhedral cone linear span: 3.
  Dimension of linearity subspace: 0.
  Dimension of skeleton linear span: 3

  Thus, the polyhedral cone is pointed and fully dimensional.

1. ARRAY OF FACETS:
  {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}

2. NUMBERED LIST OF FACETS:
  1. {1, 0, 0}
  2. {0, 1, 0}
  3. {0, 0, 1}

3. ARRAY OF RAYS
  {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}}

4. NUMBERED LIST OF RAYS
  1. {0, 0, 1}
  2. {0, 1, 0}
  3. {1, 0, 0}


5. IN EACH LINE i, THE RAYS CONTAINED IN THE FACET i, WHERE
INDEX i REFERS TO LIST 2, AND THE INDEXES BETWEEN PARENTHESES
REFER TO LIST 4
BELOW THIS, THE SAME LIST NON-NUMBERED
  1. (1, 2)
  2. (1, 3)
  3. (2, 3)

  {{1, 2}, {1, 3}, {2, 3}}

6. IN EACH LINE i, THE FACETS CONTAINING THE RAY i, WHERE INDEX i
REFERS TO LIST 4, AND THE INDEXES BETWEEN PARENTHESES
REFER TO LIST 2
BELOW THIS, THE SAME LIST NON-NUMBERED
  1. (1, 2)
  2. (1, 3)
  3. (2, 3)

  {{1, 2}, {1, 3}, {2, 3}})";

TEST(ReportText, OrthantOfR3) {
  const Orthant3 cone;
  // High indices 2 and 2 mean a span and a skeleton of dimension 3. Hyperplane input leaves the
  // status empty.
  const ReportOutput out = cone.Report(kHyperplanes, 2, 2);
  EXPECT_EQ(out.text, Crlf(kOrthantReport));
  EXPECT_EQ(out.status, "");
}

TEST(ReportText, CubeOfR4ArraysAndEdges) {
  const Cube cube;
  const ReportOutput out = cube.Report();

  // R^4 puts a blank line before section 1 and packs the facets two on the first line and three on
  // each later line.
  EXPECT_NE(out.text.find(Crlf(R"(
  Thus, the polyhedral cone is pointed and fully dimensional.


1. ARRAY OF FACETS:
  {{1, 1, 0, 0}, {1, -1, 0, 0},
  {1, 0, 1, 0}, {1, 0, -1, 0}, {1, 0, 0, 1},
  {1, 0, 0, -1}}

2. NUMBERED LIST OF FACETS:
)")),
            std::string::npos)
      << out.text;
  // The edge title ends in a space, each full line of pairs ends in ", ", and the pairs name
  // facets from 1.
  EXPECT_TRUE(out.text.ends_with(Crlf(R"(}

7. ARRAY OF EDGES  (number of edges: 12), WHERE EACH EDGE
IS DESCRIBED BY THE TWO INCIDENT FACETS, AS NUMBERED IN LIST 2 
  {{1, 3}, {1, 4}, {1, 5}, {1, 6}, {2, 3}, {2, 4}, {2, 5}, 
  {2, 6}, {3, 5}, {3, 6}, {4, 5}, {4, 6}})")))
      << out.text;
}

TEST(ReportHeader, LinearitySubspaceOfR3) {
  HandCone<3> cone;
  // With only row 0 used, the two unused rows of linearityBasis are the ones listed, and the
  // linearity dimension is 2.
  cone.result.linearityBasis = Mat<3>({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  cone.result.rowUsed = {true, false, false};
  const char* const expected = R"(DOUBLE DESCRIPTION OF THE POLYHEDRAL CONE DEFINED BY THE USER INPUT

  Dimension of polyhedral cone linear span: 3.
  Dimension of linearity subspace: 2.
  Dimension of skeleton linear span: 1


  The following vectors are a basis of the linearity subspace:
    {0, 1, 0},     {0, 0, 1}.
)";
  // The header reads the skeleton dimension as skeletonHigh + 1 = 1. The span dimension 3 is the
  // skeleton dimension plus the linearity dimension.
  EXPECT_EQ(HeaderOf<3>(cone.Report(kHyperplanes, 0, 0).text), Crlf(expected));
}

// The three dimension lines and what follows them, for every kind of input.
TEST(ReportHeader, DimensionsPointednessAndLinearity) {
  struct Case {
    const char* what;
    int32_t inputKind, rankHigh, skeletonHigh;
    std::array<bool, 3> rowUsed, rowSkeleton;
    const char* tail;  // the header after its first line and blank line
  };
  // In each case the skeleton dimension is skeletonHigh + 1. For hyperplane and Dirichlet input
  // the listed vectors are rows of linearityBasis whose rowUsed is false. For ray input they are
  // rows of constraintBasis that are used but not in the skeleton, and the span dimension is
  // rankHigh + 1. One vector "generates" the subspace; two "are a basis of" it. The pointed
  // sentence appears only with no linearity and a span equal to the full space.
  const Case cases[] = {
      {"pointed, full-dimensional", kHyperplanes, 2, 2, {true, true, true}, {},
       R"(  Dimension of polyhedral cone linear span: 3.
  Dimension of linearity subspace: 0.
  Dimension of skeleton linear span: 3

  Thus, the polyhedral cone is pointed and fully dimensional.

)"},
      {"pointed, not full-dimensional", kHyperplanes, 2, 1, {true, true, true}, {},
       R"(  Dimension of polyhedral cone linear span: 2.
  Dimension of linearity subspace: 0.
  Dimension of skeleton linear span: 2

)"},
      {"Dirichlet input, one free row", kDirichlet, 1, 1, {true, false, true}, {},
       R"(  Dimension of polyhedral cone linear span: 3.
  Dimension of linearity subspace: 1.
  Dimension of skeleton linear span: 2


  The following vector generates the linearity subspace:
    {4, 5, 6}.
)"},
      {"ray input, pointed, full-dimensional", kRays, 2, 2, {true, true, true}, {true, true, true},
       R"(  Dimension of polyhedral cone linear span: 3.
  Dimension of linearity subspace: 0.
  Dimension of skeleton linear span: 3

  Thus, the polyhedral cone is pointed and fully dimensional.

)"},
      {"ray input, one-dimensional linearity", kRays, 1, 0, {true, true, false}, {true, false, false},
       R"(  Dimension of polyhedral cone linear span: 2.
  Dimension of linearity subspace: 1.
  Dimension of skeleton linear span: 1


  The following vector generates the linearity subspace:
    {-4, -5, -6}.
)"},
      {"ray input, two-dimensional linearity", kRays, 2, 0, {true, true, true}, {false, true, false},
       R"(  Dimension of polyhedral cone linear span: 3.
  Dimension of linearity subspace: 2.
  Dimension of skeleton linear span: 1


  The following vectors are a basis of the linearity subspace:
    {-1, -2, -3},     {-7, -8, -9}.
)"},
  };
  for (const Case& c : cases) {
    HandCone<3> cone;
    // Every row is different, so the vector printed shows which row was picked; hyperplane and
    // Dirichlet input draw from linearityBasis, and ray input from the negated rows of
    // constraintBasis.
    cone.result.linearityBasis = Mat<3>({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    cone.result.constraintBasis = Mat<3>({{-1, -2, -3}, {-4, -5, -6}, {-7, -8, -9}});
    cone.result.rowUsed = c.rowUsed;
    cone.result.rowSkeleton = c.rowSkeleton;
    EXPECT_EQ(HeaderOf<3>(cone.Report(c.inputKind, c.rankHigh, c.skeletonHigh).text),
              Crlf(std::string("DOUBLE DESCRIPTION OF THE POLYHEDRAL CONE DEFINED BY THE USER INPUT\n\n") + c.tail))
        << c.what;
  }
}

TEST(ReportHeader, R4RayInputWithTwoDimensionalLinearity) {
  HandCone<4> cone;
  cone.result.constraintBasis = Mat<4>({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
  // An entry far beyond 64 bits, which the header has to print in full.
  cone.result.constraintBasis[3][3] = mpz_class("-98765432109876543210");
  // Rows 0 and 3 are used and row 1 is in the skeleton, so rows 0 and 3 are listed: dimension 4 -
  // 2 = 2.
  cone.result.rowUsed = {true, true, false, true};
  cone.result.rowSkeleton = {false, true, false, false};
  const char* const expected = R"(DOUBLE DESCRIPTION OF THE POLYHEDRAL CONE DEFINED BY THE USER INPUT

  Dimension of polyhedral cone linear span: 4.
  Dimension of linearity subspace: 2.
  Dimension of skeleton linear span: 2


  The following vectors are a basis of the linearity subspace:
    {1, 0, 0, 0},     {0, 0, 0, -98765432109876543210}.
)";
  EXPECT_EQ(HeaderOf<4>(cone.Report(kRays, 3, 1).text), Crlf(expected));
}

// Sections 1 and 3 put one vector less on their first line than on the others.
TEST(ReportArrays, LinePackingOfFacetsAndRays) {
  struct Case {
    int count;
    const char* lines;  // the vectors (i, 0, ...) as the list shows them
  };
  // R^3 puts three vectors on the first line and four on each later line, so 8 vectors take 3 + 4
  // + 1.
  const Case cases3[] = {
      {3, "  {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}"},
      {4, "  {{1, 0, 0}, {2, 0, 0}, {3, 0, 0},\n  {4, 0, 0}}"},
      {8, "  {{1, 0, 0}, {2, 0, 0}, {3, 0, 0},\n  {4, 0, 0}, {5, 0, 0}, {6, 0, 0}, {7, 0, 0},\n  {8, 0, 0}}"},
  };
  for (const Case& c : cases3) {
    const HandCone<3> cone(Numbered<3>(c.count), {}, Numbered<3>(c.count), {});
    const std::string text = cone.Report(kHyperplanes, 2, 2).text;
    EXPECT_NE(text.find(Crlf(std::string("1. ARRAY OF FACETS:\n") + c.lines + "\n\n2. NUMBERED")), std::string::npos)
        << text;
    EXPECT_NE(text.find(Crlf(std::string("\n3. ARRAY OF RAYS\n") + c.lines + "\n\n4. NUMBERED")), std::string::npos)
        << text;
  }
  // R^4 puts two vectors on the first line and three on each later line, so 5 vectors take 2 + 3.
  const Case cases4[] = {
      {2, "  {{1, 0, 0, 0}, {2, 0, 0, 0}}"},
      {3, "  {{1, 0, 0, 0}, {2, 0, 0, 0},\n  {3, 0, 0, 0}}"},
      {5, "  {{1, 0, 0, 0}, {2, 0, 0, 0},\n  {3, 0, 0, 0}, {4, 0, 0, 0}, {5, 0, 0, 0}}"},
  };
  for (const Case& c : cases4) {
    const HandCone<4> cone(Numbered<4>(c.count), {}, Numbered<4>(c.count), {});
    // A skeleton high of 2 is not full-dimensional, so no edges section follows.
    const std::string text = cone.Report(kHyperplanes, 3, 2).text;
    EXPECT_NE(text.find(Crlf(std::string("\n1. ARRAY OF FACETS:\n") + c.lines + "\n\n2. NUMBERED")),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(Crlf(std::string("\n3. ARRAY OF RAYS\n") + c.lines + "\n\n4. NUMBERED")), std::string::npos)
        << text;
  }
}

// Indices 0..count-1, and their numbers 1..count as a brace list.
VectInt Indices(int count) {
  VectInt list;
  for (int i = 0; i < count; ++i) list.push_back(i);
  return list;
}
// For count 3 this is "{1, 2, 3}", as the report prints the 1-based indices 0, 1, 2.
std::string BraceNumbers(int count) {
  std::string s = "{";
  for (int i = 1; i <= count; ++i) s += (i > 1 ? ", " : "") + std::to_string(i);
  return s + "}";
}

// Numbered incidence entries hold 14 numbers per line and continue under
// their first number; the brace list after them is one line.
TEST(ReportIncidences, FourteenNumbersPerLine) {
  struct Case {
    int listed;         // elements whose incidences are listed; the others name one element
    int named;          // the last listed element names all of these
    const char* entry;  // the last element's numbered entry
  };
  // The continuation indent lines up under the first number: "  1. (" is six characters, so the
  // next line starts with six spaces; "  10. (" gives seven.
  const Case cases[] = {
      {1, 14, "\n  1. (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14)"},
      {1, 15, "\n  1. (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,\n      15)"},
      {9, 15, "\n  9. (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,\n      15)"},
      {10, 15, "\n  10. (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,\n       15)"},
      {12, 30,
       "\n  12. (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,"
       "\n       15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28,"
       "\n       29, 30)"},
  };
  for (const Case& c : cases) {
    // Each listed element names index 0 only, and the last one names every index below named.
    std::vector<VectInt> lists(static_cast<std::size_t>(c.listed), VectInt{0});
    lists.back() = Indices(c.named);
    // The entry is followed by a blank line, which shows it is the last numbered one.
    const std::string entry = Crlf(std::string(c.entry) + "\n\n");

    // Section 5 of R^3: facets naming rays.
    const HandCone<3> cone3(Numbered<3>(c.listed), lists, Numbered<3>(c.named), {});
    const std::string text3 = cone3.Report(kHyperplanes, 2, 2).text;
    const std::size_t section5 = text3.find("5. IN EACH LINE");
    const std::size_t section6 = text3.find("6. IN EACH LINE");
    EXPECT_NE(text3.find(entry, section5), std::string::npos) << text3;
    // The last brace list, followed by the brace that closes the whole list, comes before section
    // 6 and has no line breaks.
    EXPECT_LT(text3.find(BraceNumbers(c.named) + "}", section5), section6) << text3;

    // Section 6 of R^4: rays naming facets.
    const HandCone<4> cone4(Numbered<4>(c.named), {}, Numbered<4>(c.listed), lists);
    const std::string text4 = cone4.Report(kHyperplanes, 3, 2).text;
    EXPECT_NE(text4.find(entry, text4.find("6. IN EACH LINE")), std::string::npos) << text4;
    // The non-numbered list closes the text, and nothing comes after it.
    EXPECT_TRUE(text4.ends_with(BraceNumbers(c.named) + "}")) << text4;
  }
}

TEST(ReportText, EmptyArrays) {
  // With no elements, R^3 leaves sections 1 to 3 and 5 to 6 empty and writes a message only under
  // section 4. The text also ends without a line break.
  const std::string r3Body = R"(1. ARRAY OF FACETS:

2. NUMBERED LIST OF FACETS:

3. ARRAY OF RAYS


4. NUMBERED LIST OF RAYS
There are no rays

5. IN EACH LINE i, THE RAYS CONTAINED IN THE FACET i, WHERE
INDEX i REFERS TO LIST 2, AND THE INDEXES BETWEEN PARENTHESES
REFER TO LIST 4
BELOW THIS, THE SAME LIST NON-NUMBERED

6. IN EACH LINE i, THE FACETS CONTAINING THE RAY i, WHERE INDEX i
REFERS TO LIST 4, AND THE INDEXES BETWEEN PARENTHESES
REFER TO LIST 2
BELOW THIS, THE SAME LIST NON-NUMBERED)";
  const HandCone<3> cone3;
  EXPECT_EQ(BodyOf<3>(cone3.Report(kHyperplanes, -1, -1).text), Crlf(r3Body));

  // R^4 writes a message in every section, puts section titles 5 and 6 on two lines fewer, and
  // ends with a line break.
  const std::string r4Body = R"(
1. ARRAY OF FACETS:
  There are no facets

2. NUMBERED LIST OF FACETS:

  There are no facets

3. ARRAY OF RAYS

  There are no rays


4. NUMBERED LIST OF RAYS

  There are no rays


5. IN EACH LINE i, THE RAYS CONTAINED IN THE FACET i, WHERE
INDEX i REFERS TO LIST 2, AND THE INDEXES BETWEEN PARENTHESES REFER TO LIST 4
BELOW THIS, THE SAME LIST NON-NUMBERED
  There are no inequations


6. IN EACH LINE i, THE FACETS CONTAINING THE RAY i, WHERE INDEX i
REFERS TO LIST 4, AND THE INDEXES BETWEEN PARENTHESES REFER TO LIST 2
BELOW THIS, THE SAME LIST NON-NUMBERED
  There are no rays
)";
  const HandCone<4> cone4;
  EXPECT_EQ(BodyOf<4>(cone4.Report(kHyperplanes, -1, -1).text), Crlf(r4Body));
}

// Only extreme elements are written, each under the number of its position.
TEST(ReportText, OnlyExtremeElements) {
  // Facet index 1 and ray index 0 are then marked not extreme. The numbers keep the positions:
  // facets 1, 3, 4, 5 and rays 2, 3. The lists drop the skipped elements, so ray list {0, 1, 3}
  // prints as (1, 4).
  HandCone<3> cone({Vec<3>({1, 0, 0}), Vec<3>({9, 9, 9}), Vec<3>({0, 1, 0}), Vec<3>({0, 0, 1}), Vec<3>({1, 1, 1})},
                   {{0, 1, 2}, {0, 1}, {0, 2}, {1, 2}, {0, 1, 2}},
                   {Vec<3>({0, 0, 1}), Vec<3>({0, 1, 0}), Vec<3>({1, 0, 0})}, {{0, 1, 2, 4}, {0, 1, 3}, {1, 2, 3}});
  cone.facets[1].isExtreme = false;
  cone.rays[0].isExtreme = false;
  EXPECT_EQ(BodyOf<3>(cone.Report(kHyperplanes, 2, 2).text), Crlf(R"(1. ARRAY OF FACETS:
  {{1, 0, 0}, {0, 1, 0}, {0, 0, 1},
  {1, 1, 1}}

2. NUMBERED LIST OF FACETS:
  1. {1, 0, 0}
  3. {0, 1, 0}
  4. {0, 0, 1}
  5. {1, 1, 1}

3. ARRAY OF RAYS
  {{0, 1, 0}, {1, 0, 0}}

4. NUMBERED LIST OF RAYS
  2. {0, 1, 0}
  3. {1, 0, 0}


5. IN EACH LINE i, THE RAYS CONTAINED IN THE FACET i, WHERE
INDEX i REFERS TO LIST 2, AND THE INDEXES BETWEEN PARENTHESES
REFER TO LIST 4
BELOW THIS, THE SAME LIST NON-NUMBERED
  1. (2, 3)
  3. (3)
  4. (2, 3)
  5. (2, 3)

  {{2, 3}, {3}, {2, 3}, {2, 3}}

6. IN EACH LINE i, THE FACETS CONTAINING THE RAY i, WHERE INDEX i
REFERS TO LIST 4, AND THE INDEXES BETWEEN PARENTHESES
REFER TO LIST 2
BELOW THIS, THE SAME LIST NON-NUMBERED
  2. (1, 4)
  3. (3, 4)

  {{1, 4}, {3, 4}})"));
}

// A facet whose ray list the ordering of the facet cycles emptied.
TEST(ReportText, FacetWithEmptiedRayList) {
  Orthant3 cone;
  // The facet's line shows "()" and its brace list "{}", while the rays' lists still name facet 2.
  cone.facets[1].incList.clear();
  const std::string text = cone.Report(kHyperplanes, 2, 2).text;
  EXPECT_NE(text.find(Crlf(R"(NON-NUMBERED
  1. (1, 2)
  2. ()
  3. (2, 3)

  {{1, 2}, {}, {2, 3}}

6.)")),
            std::string::npos)
      << text;
  // The rays still name it.
  EXPECT_TRUE(text.ends_with(Crlf(R"(NON-NUMBERED
  1. (1, 2)
  2. (1, 3)
  3. (2, 3)

  {{1, 2}, {1, 3}, {2, 3}})")))
      << text;
}

// Dirichlet input lists the energy r.Q.r of every ray and reports the number
// of positive energies in the status bar.
TEST(ReportEnergies, FormAndStatus) {
  // With Q = diag(-1, 1, 1), r.Q.r for (1, 2, 0) is -1 + 4 = 3, and for (0, 10^20, 0) it is 10^40;
  // exact integers hold that value in full.
  const BigMatrix<3> lorentz3 = Mat<3>({{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  const std::vector<BigVect<3>> rays3 = {Vec<3>({1, 0, 0}), Vec<3>({1, 1, 0}), Vec<3>({0, 1, 1}), Vec<3>({1, 2, 0}),
                                         VecS<3>({"0", "100000000000000000000", "0"})};
  // The same vectors serve as facets and rays, and no incidences are given.
  const HandCone<3> mixed(rays3, {}, rays3, {});
  const std::string energyLines = R"(4. NUMBERED LIST OF RAYS AND THEIR ENERGY. Number of positive energies: 3
  1. {1, 0, 0}.   E  = -1
  2. {1, 1, 0}.   E  = 0
  3. {0, 1, 1}.   E  = 2
  4. {1, 2, 0}.   E  = 3
  5. {0, 100000000000000000000, 0}.   E  = 10000000000000000000000000000000000000000


5. IN EACH)";
  const std::string plainLines = R"(4. NUMBERED LIST OF RAYS
  1. {1, 0, 0}
  2. {1, 1, 0})";

  struct Case {
    const char* what;
    int32_t inputKind, skeletonHigh;
    const std::string& lines;
    const char* status;
  };
  // The energies and the status appear only for Dirichlet input with a full skeleton in R^3; a
  // skeleton high of 1 gives the plain list and no status.
  const Case cases[] = {
      {"Dirichlet input", kDirichlet, 2, energyLines, "3 rays have positive energy"},
      {"Dirichlet input with a low skeleton", kDirichlet, 1, plainLines, ""},
      {"hyperplane input", kHyperplanes, 2, plainLines, ""},
  };
  for (const Case& c : cases) {
    const ReportOutput out = mixed.Report(c.inputKind, 2, c.skeletonHigh, &lorentz3);
    EXPECT_NE(out.text.find(Crlf(c.lines)), std::string::npos) << c.what << "\n" << out.text;
    EXPECT_EQ(out.status, c.status) << c.what;
  }

  // Zero energies are not positive; R^4 writes energies whatever its skeleton.
  const BigMatrix<4> lorentz4 = Mat<4>({{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
  const std::vector<BigVect<4>> rays4 = {Vec<4>({1, 0, 0, 0}), Vec<4>({1, 0, 0, 1})};
  const HandCone<4> nonPositive(rays4, {}, rays4, {});
  // A skeleton high of 0 still writes energies in R^4; -1 and 0 are neither positive, so the
  // status reports none positive.
  const ReportOutput out4 = nonPositive.Report(kDirichlet, 1, 0, &lorentz4);
  EXPECT_NE(out4.text.find(Crlf(R"(
4. NUMBERED LIST OF RAYS AND THEIR ENERGY. Number of positive energies: 0
  1. {1, 0, 0, 0}.   E  = -1
  2. {1, 0, 0, 1}.   E  = 0


5. IN EACH)")),
            std::string::npos)
      << out4.text;
  EXPECT_EQ(out4.status, "All rays have non-positive energy");

  // Without rays there is nothing to weigh and no message.
  const HandCone<4> noRays;
  // An empty ray array still writes the energy title, but no count of positive energies and no
  // status.
  const ReportOutput empty = noRays.Report(kDirichlet, 3, 2, &lorentz4);
  EXPECT_NE(empty.text.find(Crlf("4. NUMBERED LIST OF RAYS AND THEIR ENERGY.\n  There are no rays\n\n\n5.")),
            std::string::npos)
      << empty.text;
  EXPECT_EQ(empty.status, "");
}

PairArray EdgePairs(int count) {
  PairArray pairs;
  // Pair (e, e + 10) from index 0 prints as {e + 1, e + 11}.
  for (int e = 0; e < count; ++e) pairs.push_back({e, e + 10});
  return pairs;
}

// The '%' stands for the edge count, and the title line ends in a space before the line break.
const char* const kEdgesTitle = R"(

7. ARRAY OF EDGES  (number of edges: %), WHERE EACH EDGE
IS DESCRIBED BY THE TWO INCIDENT FACETS, AS NUMBERED IN LIST 2 
  )";

std::string EdgesSection(int count, const std::string& list) {
  std::string title = kEdgesTitle;
  // Only the first '%' is replaced with the count.
  title.replace(title.find('%'), 1, std::to_string(count));
  return Crlf(title + list);
}

TEST(ReportEdges, SevenPairsPerLine) {
  struct Case {
    int count;
    const char* list;
  };
  // Seven pairs per line; each full line ends in ", " before the break and the next line starts
  // with two spaces. With no pairs, only the indent follows the title.
  const Case cases[] = {
      {0, ""},
      {1, "{{1, 11}}"},
      {7, "{{1, 11}, {2, 12}, {3, 13}, {4, 14}, {5, 15}, {6, 16}, {7, 17}}"},
      {8, "{{1, 11}, {2, 12}, {3, 13}, {4, 14}, {5, 15}, {6, 16}, {7, 17}, \n  {8, 18}}"},
      {15,
       "{{1, 11}, {2, 12}, {3, 13}, {4, 14}, {5, 15}, {6, 16}, {7, 17}, \n  {8, 18}, {9, 19}, {10, 20}, {11, 21}, "
       "{12, 22}, {13, 23}, {14, 24}, \n  {15, 25}}"},
  };
  // The pairs are printed as given, even though they name facets this one-facet cone does not
  // have.
  const HandCone<4> cone(Numbered<4>(1), {}, Numbered<4>(1), {});
  for (const Case& c : cases) {
    // The high index agrees with the number of pairs, count - 1.
    const EdgeData edges{c.count - 1, {}, EdgePairs(c.count)};
    const std::string text = cone.Report(kHyperplanes, 3, 3, nullptr, &edges).text;
    EXPECT_TRUE(text.ends_with(EdgesSection(c.count, c.list))) << text;
  }
}

TEST(ReportEdges, OnlyForPointedFullDimensionalR4) {
  const EdgeData edges{1, {}, EdgePairs(2)};
  const HandCone<4> cone4(Numbered<4>(1), {}, Numbered<4>(1), {});
  const HandCone<3> cone3(Numbered<3>(1), {}, Numbered<3>(1), {});
  struct Case {
    std::size_t n;
    int32_t rankHigh, skeletonHigh;
    bool section;
  };
  // Only R^4 with rankHigh 3 and skeletonHigh 3 gets section 7; one high index less in either
  // place, or R^3, leaves it out.
  const Case cases[] = {{4, 3, 3, true}, {4, 3, 2, false}, {4, 2, 2, false}, {3, 2, 2, false}};
  for (const Case& c : cases) {
    const std::string text = c.n == 4 ? cone4.Report(kHyperplanes, c.rankHigh, c.skeletonHigh, nullptr, &edges).text
                                      : cone3.Report(kHyperplanes, c.rankHigh, c.skeletonHigh, nullptr, nullptr).text;
    EXPECT_EQ(text.find("7. ARRAY OF EDGES") != std::string::npos, c.section)
        << "R^" << c.n << " " << c.rankHigh << "/" << c.skeletonHigh;
  }
  // A pointed full-dimensional result without edge data shows no edges.
  EXPECT_TRUE(cone4.Report(kHyperplanes, 3, 3).text.ends_with(EdgesSection(0, "")));
}

// After a failed edge enumeration the section shows no edges, neither the
// unchecked pairs of this result nor any of an earlier one.
TEST(ReportEdges, AfterAFailedEnumeration) {
  Cube cube;
  ASSERT_EQ(cube.edges.edgeFacets.size(), 12u);
  // The last ray loses its last facet: its edges then lie in one facet only.
  Element03& ray = cube.cone.rays[cube.cone.rays.high];
  ray.incList.pop_back();
  // The set is rebuilt from the shortened list, so both forms of the ray's incidences agree.
  ClearBigSet(ray.incSet);
  for (int32_t f : ray.incList) IncludeInBigSet(f, ray.incSet);
  ASSERT_FALSE(ComputeEdgesI(cube.cone.facets, cube.cone.rays, cube.edges));
  // The failed check leaves edgesHigh at 11 from the first enumeration.
  EXPECT_EQ(cube.edges.edgesHigh, 11);

  const std::string text = cube.Report().text;
  // Even so, the report shows 0 edges rather than the stored ones.
  EXPECT_TRUE(text.ends_with(EdgesSection(0, ""))) << text;
}

}  // namespace
