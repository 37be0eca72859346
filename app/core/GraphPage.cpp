/*
 * Draws the edges graph as a flat page: edges as lines between projected vertices, then vertex and
 * facet numbers on white boxes. A strong colour marks what faces the eye: an edge when either of
 * its facets does, a vertex by the surface's visibility test, a facet by its normal. Window and
 * print share DrawGraphPage; GraphScale and PrintedPageLayout size the printed page.
 */
#include "GraphPage.h"

#include <QFontMetrics>
#include <QPen>
#include <algorithm>
#include <cmath>

#include "Fonts.h"

const GraphColors kWindowGraphColors{
    .edgeStrong = QColor(0, 200, 0),
    .edgePale = QColor(100, 255, 100),
    .vertexStrong = QColor(200, 0, 0),
    .vertexPale = QColor(255, 100, 100),
    .facetStrong = QColor(0, 0, 200),
    .facetPale = QColor(100, 100, 255),
};

const GraphColors kPrintedGraphColors{
    .edgeStrong = QColor(0, 0xEE, 0),
    .edgePale = QColor(0xAA, 0xFF, 0xAA),
    .vertexStrong = QColor(0xEE, 0, 0),
    .vertexPale = QColor(0xFF, 0xAA, 0xAA),
    .facetStrong = QColor(0, 0, 0xEE),
    .facetPale = QColor(0xAA, 0xAA, 0xFF),
};

// This is 95% of the shorter page side over the box width: a 2356 x 3384 area and a 400-pixel box
// give 0.95 * 2356 / 400 ≈ 5.6. An empty box gives 0.
double GraphScale(int pageWidth, int pageHeight, ViewRect boxRect) {
  if (boxRect.Width() <= 0) return 0.0;
  return 0.95 * std::min(pageWidth, pageHeight) / boxRect.Width();
}

// A 900-pixel client gets 15; anything up to 659 pixels gets 10.
int GraphFontHeight(int clientWidth) { return std::max(10, clientWidth / 60); }

// Only rows 1 and 2 of the screen matrix take the scale before it is composed with the view
// matrix; the other rows keep their values.
Matrix4 GraphProjection(const TRenderSurface& surface, double scale) {
  Matrix4 s = surface.screenMatrix;
  for (int r = 1; r <= 2; ++r)
    for (double& entry : s[r]) entry *= scale;
  return MultiplyMatrices4(s, surface.viewMatrix);
}

// Positive when the eye lies on the side the normal points to from the centroid; a facet seen
// edge-on (dot product 0) counts as turned away.
bool FacetFacesEye(const Vector3& eyePos, const FacetR& facet) {
  const Vector3 toEye{eyePos[0] - facet.centroid[0], eyePos[1] - facet.centroid[1], eyePos[2] - facet.centroid[2]};
  return DotProduct3(toEye, facet.normal) > 0.0;
}

// The surface must hold data built from these very vertex and facet lists, so their indices name
// what is on screen; a box of no width would make the scale 0.
bool GraphIsDrawable(const GraphData& data) {
  const TRenderSurface* s = data.renderSurface;
  return s && data.facetRList && data.vertList && data.edges && data.facets03 && data.rays03 && s->HasData() &&
         s->vertList == data.vertList && s->facetRList == data.facetRList && data.boxRect.Width() > 0;
}

namespace {

template <class List>
bool InList(int32_t i, const List& list) {
  return i >= 0 && i <= list.high;
}

// The number on a white box centred at the pixel; the box is the text's own size.
void DrawLabel(QPainter& painter, const QFontMetrics& metrics, const QPoint& origin, const PixelPoint& at, int32_t index,
               const QColor& color) {
  const QString text = QString::number(index + 1);
  const int cx = metrics.horizontalAdvance(text), cy = metrics.height();
  // With origin (0, 0), a 20 x 14 label at (100, 50) gets its box from (90, 43).
  const int x = origin.x() + at.x - cx / 2, y = origin.y() + at.y - cy / 2;
  painter.fillRect(QRect(x, y, cx, cy), Qt::white);
  painter.setPen(color);
  painter.drawText(QPoint(x, y + metrics.ascent()), text);
}

}  // namespace

void DrawGraphPage(QPainter& painter, const GraphData& data, const QRect& rect, const GraphPageStyle& style) {
  painter.fillRect(rect, Qt::white);
  if (!GraphIsDrawable(data)) return;
  const TRenderSurface& surface = *data.renderSurface;
  const FacetRList& facets = *data.facetRList;
  const VertDataList& verts = *data.vertList;
  const GraphColors& colors = style.colors;
  const Matrix4 p = GraphProjection(surface, style.scale);
  const QPoint origin = rect.topLeft();
  auto faces = [&](int32_t f) { return InList(f, facets) && FacetFacesEye(surface.eyePos, facets[f]); };

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  // Readers take the number of edges from the facet pairs: after a failed
  // enumeration there are none, and the ray pairs alone cannot be coloured.
  const EdgeData& edges = *data.edges;
  // The shortest of the three counts caps the loop, so an empty facet-pair list draws no edges and
  // no index passes either array.
  const std::size_t edgeCount = std::min({static_cast<std::size_t>(std::max(edges.edgesHigh + 1, 0)),
                                          edges.edgeFacets.size(), edges.edgeVertices.size()});
  for (std::size_t k = 0; k < edgeCount; ++k) {
    const Pair& f = edges.edgeFacets[k];
    const Pair& r = edges.edgeVertices[k];
    // Edges whose ray indices lie outside the vertex list, or whose ends cannot be projected, are
    // skipped.
    if (!InList(r.first, verts) || !InList(r.second, verts)) continue;
    const bool strong = faces(f.first) || faces(f.second);
    PixelPoint a, b;
    if (!ProjectVector03(p, verts[r.first], a) || !ProjectVector03(p, verts[r.second], b)) continue;
    painter.setPen(QPen(strong ? colors.edgeStrong : colors.edgePale, style.penWidth));
    painter.drawLine(origin + QPoint(a.x, a.y), origin + QPoint(b.x, b.y));
  }

  painter.setFont(style.font);
  const QFontMetrics metrics = painter.fontMetrics();
  const Element03Array& rays = *data.rays03;
  for (int32_t l = 0; l <= verts.high && l <= rays.high; ++l) {
    if (!rays[l].isExtreme) continue;
    PixelPoint at;
    if (!ProjectVector03(p, verts[l], at)) continue;
    const bool visible = surface.VertexIsVisible(verts[l], surface.viewport);
    DrawLabel(painter, metrics, origin, at, l, visible ? colors.vertexStrong : colors.vertexPale);
  }
  const Element03Array& facets03 = *data.facets03;
  for (int32_t f = 0; f <= facets.high && f <= facets03.high; ++f) {
    // a facet without rays has no centroid of this picture
    if (!facets03[f].isExtreme || facets03[f].incHigh() < 0) continue;
    PixelPoint at;
    if (!ProjectVector3(p, facets[f].centroid, at)) continue;
    DrawLabel(painter, metrics, origin, at, f, faces(f) ? colors.facetStrong : colors.facetPale);
  }
  painter.restore();
}

// The text's top sits at the rect's vertical middle, 30 pixels from its left.
void DrawUselessGraphNotice(QPainter& painter, const QRect& rect) {
  painter.fillRect(rect, Qt::white);
  painter.save();
  painter.setFont(PixelFont("Sans", FontKind::Sans, 12));
  painter.setPen(Qt::black);
  const int top = rect.top() + rect.height() / 2;
  painter.drawText(QPoint(rect.left() + 30, top + painter.fontMetrics().ascent()), kUselessGraphNotice);
  painter.restore();
}

// Margins are 1/40 of the width, the pen 1 plus 1/400 of the shorter side rounded, and the font
// 1/70 of the height. For A4 at 300 dpi: margin 62, side 2356, pen 6.89 rounded to 7, font 50.
PrintedPage PrintedPageLayout(int pageWidth, int pageHeight) {
  const int m = pageWidth / 40;
  PrintedPage page;
  page.printRect = QRect(m, m, pageWidth - 2 * m, pageHeight - 2 * m);
  const int side = std::min(page.printRect.width(), page.printRect.height());
  page.penWidth = static_cast<int>(std::nearbyint(side / 400.0 + 1));
  page.fontHeight = std::max(1, pageHeight / 70);
  return page;
}
