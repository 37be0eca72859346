// The controls of the 3-D picture without a window: the marks of the scale
// and speed cursors, the vertex or edge of a facet under the pointer, and the
// status texts of what the pointer is on.
#include <gtest/gtest.h>

#include "ElementBuilders.h"
#include "ExactBuilders.h"
#include "PictureControls.h"

namespace {

TEST(CursorMaps, ScalesAndSpeedsOfMarkPositions) {
  const struct {
    int32_t x;
    double scale;
    double tolerance;
  } scales[] = {{0, 0.1, 1e-12}, {1, 0.1024, 5e-5}, {98, 1.0, 5e-6}, {195, 9.671, 5e-4}, {196, 9.90, 5e-3}};
  for (const auto& c : scales) EXPECT_NEAR(FromCursorPosToScale(c.x), c.scale, c.tolerance) << "x = " << c.x;
  // the marks of the start-up values
  EXPECT_EQ(FromScaleToCursorPos(1.0), 98);
  EXPECT_EQ(FromSpeedToCursorPos(0.1), 15);
  EXPECT_DOUBLE_EQ(FromSpeedCursorPosToSpeed(15), 15.0 / 149);
  EXPECT_DOUBLE_EQ(FromSpeedCursorPosToSpeed(120), 120.0 / 149);
  // every mark position comes back from its scale
  for (int32_t x = 0; x <= kCursorWidth; ++x) EXPECT_EQ(FromScaleToCursorPos(FromCursorPosToScale(x)), x);
  // halves go to the even neighbour
  EXPECT_EQ(FromSpeedToCursorPos(2.5 / 149), 2);
  EXPECT_EQ(FromSpeedToCursorPos(3.5 / 149), 4);
}

// A square facet of rays 10..13 seen as the pixels (100, 100), (200, 100),
// (200, 200), (100, 200); unprojected names a corner that does not project.
TEST(Picking, VerticesThenEdgesWithinFourPixels) {
  const struct {
    double x, y;
    int32_t unprojected;
    PickHit want;
  } cases[] = {
      {103.9, 100, -1, {PickHit::Kind::Vertex, 10, -1}},  // also on edge 10-11: the vertex wins
      {100, 96.1, -1, {PickHit::Kind::Vertex, 10, -1}},
      {96, 100, -1, {}},      // 4 pixels from the vertex, the feet on the ends of both edges
      {97, 97, -1, {}},       // 4.24 pixels from the vertex
      {250, 100, -1, {}},     // on the line of edge 10-11 but beyond its end
      {150, 103.9, -1, {PickHit::Kind::Edge, 10, 11}},
      {150, 104, -1, {}},
      {203, 150, -1, {PickHit::Kind::Edge, 11, 12}},
      {100, 150, -1, {PickHit::Kind::Edge, 13, 10}},  // the closing edge, from the last corner
      {199, 199, -1, {PickHit::Kind::Vertex, 12, -1}},
      {150, 150, -1, {}},  // inside the facet, far from its border
      // a corner that does not project is never hit and ends no edge
      {200, 100, 11, {}},
      {150, 101, 11, {}},
      {200, 150, 11, {}},
  };
  for (const auto& c : cases) {
    std::vector<ScreenCorner> corners = {
        {10, true, 100, 100}, {11, true, 200, 100}, {12, true, 200, 200}, {13, true, 100, 200}};
    for (ScreenCorner& corner : corners)
      if (corner.ray == c.unprojected) corner = {corner.ray, false, 0, 0};
    const PickHit hit = HitOnFacet(corners, c.x, c.y);
    EXPECT_EQ(hit, c.want) << "pointer (" << c.x << ", " << c.y << "), unprojected " << c.unprojected;
  }
}

TEST(Picking, TheLastCornerIsTriedFirst) {
  // corners 1 and 3 both within reach of the pointer: the last one wins
  const std::vector<ScreenCorner> corners = {{1, true, 0, 0}, {2, true, 10, 0}, {3, true, 1, 0}};
  EXPECT_EQ(HitOnFacet(corners, 0.5, 0), (PickHit{PickHit::Kind::Vertex, 3, -1}));
  EXPECT_EQ(HitOnFacet({}, 0, 0), PickHit{});
}

// Rays: true vertices 0 and 2 (2 with a coordinate beyond any machine
// integer), false vertices 1, 3..6. Facets 0, 2 and 3 are true, 1 is not.
struct Result {
  Result()
      : rays(MakeArray({MakeElement(Vec<4>({1, 0, 0, 0})),
                        MakeElement(Vec<4>({1, 1, 0, 0}), {}, false),
                        MakeElement(VecS<4>({"1", "0", "123456789012345678901234567890", "-7"})),
                        MakeElement(Vec<4>({0, 0, 0, 1}), {1, 2, 3}, false),
                        MakeElement(Vec<4>({0, 0, 1, 1}), {0, 1, 2, 3}, false),
                        MakeElement(Vec<4>({0, 1, 0, 1}), {1, 2}, false),
                        MakeElement(Vec<4>({0, 1, 1, 1}), {0}, false)})),
        facets(MakeArray({MakeElement(Vec<4>({1, -1, 0, 0})), MakeElement(Vec<4>({0, 1, 0, 0}), {}, false),
                          MakeElement(Vec<4>({0, 0, 1, 0})), MakeElement(Vec<4>({-5, 0, 0, 1}))})) {}
  Element03Array rays, facets;
};

TEST(StatusTexts, FacetsAndVertices) {
  const Result r;
  EXPECT_EQ(FacetStatusText(0, r.facets), "Facet[1] = ( 1 , -1 , 0 , 0 )");
  EXPECT_EQ(FacetStatusText(3, r.facets), "Facet[4] = ( -5 , 0 , 0 , 1 )");
  EXPECT_EQ(VertexStatusText(0, r.rays), "Vertex[1] = (1, 0, 0, 0).");
  EXPECT_EQ(VertexStatusText(2, r.rays), "Vertex[3] = (1, 0, 123456789012345678901234567890, -7).");
  EXPECT_EQ(VertexStatusText(1, r.rays),
            "False vertex, intersection of some true or false edge with an added bounding plane");
}

TEST(StatusTexts, Edges) {
  const Result r;
  const struct {
    int32_t a, b;
    const char* text;
  } cases[] = {
      {0, 2,
       "Edge from vertex[1] = (1, 0, 0, 0)  to vertex[3] = (1, 0, 123456789012345678901234567890, -7)."},
      // from the true vertex towards the false one, whichever end comes first
      {2, 1,
       "Ray starting at vertex [3] = (1, 0, 123456789012345678901234567890, -7)  with direction "
       "(0, 1, -123456789012345678901234567890, 7)"},
      {1, 2,
       "Ray starting at vertex [3] = (1, 0, 123456789012345678901234567890, -7)  with direction "
       "(0, 1, -123456789012345678901234567890, 7)"},
      // the true facets through both ends, in the order of b's facets; facet 1 is not true
      {3, 4, "Intersection of two unbounded facets, number 3 and number 4"},
      {3, 5, "Line of intersection of unbounded facet number 3 with some added bounding plane"},
      {3, 6, "Line of intersection of two added bounding planes"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EdgeStatusText(c.a, c.b, r.rays, r.facets), c.text) << c.a << "-" << c.b;
}

}  // namespace
