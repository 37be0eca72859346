// The edges graph of a small polytope as a flat drawing: every edge as a line,
// every extreme vertex and facet with its 1-based number on a white box, all
// placed as the 3-D picture sees them, scaled from the picture box to the
// page. Edges and numbers of the side facing the eye are strong, those of
// the back pale. One drawing over any QPainter serves the edges-graph window
// and the printed page alike; only the scale, colours, pen and font differ.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRect>

#include "AppTypes.h"
#include "RenderSurface.h"

// What the graph is drawn from: the main window's own lists, held by pointer,
// so that a redraw after they were changed in place draws the new values.
struct GraphData {
  const TRenderSurface* renderSurface = nullptr;  // its camera and z-buffer
  ViewRect boxRect;                               // the picture box
  const FacetRList* facetRList = nullptr;         // normals and centroids
  const VertDataList* vertList = nullptr;         // picture vertices
  const EdgeData* edges = nullptr;
  const Element03Array* facets03 = nullptr;  // for the isExtreme flags
  const Element03Array* rays03 = nullptr;
};

struct GraphColors {
  QColor edgeStrong, edgePale;
  QColor vertexStrong, vertexPale;
  QColor facetStrong, facetPale;
};
extern const GraphColors kWindowGraphColors;
extern const GraphColors kPrintedGraphColors;

struct GraphPageStyle {
  double scale = 1.0;  // from the picture box to the page
  GraphColors colors;
  int penWidth = 1;  // of the edges
  QFont font;        // of the numbers
};

// 95 percent of the page's smaller side over the picture box's width.
double GraphScale(int pageWidth, int pageHeight, ViewRect boxRect);
// The window's font height in pixels for its client width.
int GraphFontHeight(int clientWidth);
// The render surface's projection to the picture box, scaled by s about the
// box's top-left corner.
Matrix4 GraphProjection(const TRenderSurface& surface, double scale);
// The facet faces the eye: the eye lies strictly on the outer side of its plane.
bool FacetFacesEye(const Vector3& eyePos, const FacetR& facet);
// The data describe the picture the render surface holds now: otherwise its
// camera and z-buffer belong to another picture (or to none) and nothing
// may be drawn from them.
bool GraphIsDrawable(const GraphData& data);

// Fills rect white and draws the graph into it: edges, then vertex numbers,
// then facet numbers, each covering what came before; every position is
// shifted by rect's top-left corner. An edge whose facet pair is unknown (the
// edge enumeration failed) is not drawn; when !GraphIsDrawable(data) the page
// stays white.
void DrawGraphPage(QPainter& painter, const GraphData& data, const QRect& rect, const GraphPageStyle& style);

// The notice of a result too large for the graph: rect filled white, the
// notice in black near its left side, halfway down.
inline constexpr const char* kUselessGraphNotice = "Graph should be useless: too much faces and vertexes.";
void DrawUselessGraphNotice(QPainter& painter, const QRect& rect);

// The printed page: margins of a fortieth of the page width, edges and
// numbers sized to the area inside them.
struct PrintedPage {
  QRect printRect;
  int penWidth = 1;
  int fontHeight = 1;  // pixels of the page
};
PrintedPage PrintedPageLayout(int pageWidth, int pageHeight);
