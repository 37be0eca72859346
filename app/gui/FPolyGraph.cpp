#include "FPolyGraph.h"

#include <QPainter>
#include <QResizeEvent>

#include "Fonts.h"

TPolyGraph::TPolyGraph() : QWidget(nullptr, Qt::Window) {
  setWindowTitle("Edges Graph");
  setGeometry(210, 108, 547, 449);
  setMinimumSize(300, 300);
  setMaximumSize(1000, 1000);
  setFont(PixelFont("MS Sans Serif", FontKind::Sans, 11));
  Clear();
}

void TPolyGraph::Clear() {
  graphBitmap_ = QImage(size(), QImage::Format_RGB32);
  graphBitmap_.fill(Qt::white);
  update();
}

void TPolyGraph::SetGraphData(const GraphData& data) {
  data_ = data;
  DrawAll();
}

void TPolyGraph::DrawAll() {
  QPainter painter(&graphBitmap_);
  const int w = graphBitmap_.width(), h = graphBitmap_.height();
  const GraphPageStyle style{.scale = static_cast<float>(GraphScale(w, h, data_.boxRect)),  // single precision
                             .colors = kWindowGraphColors,
                             .penWidth = 1,
                             .font = PixelFont("Sans", FontKind::Sans, GraphFontHeight(w))};
  DrawGraphPage(painter, data_, graphBitmap_.rect(), style);
  update();
}

void TPolyGraph::DrawUselessGraphNotice() {
  QPainter painter(&graphBitmap_);
  ::DrawUselessGraphNotice(painter, graphBitmap_.rect());
  update();
}

void TPolyGraph::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, graphBitmap_);
}

void TPolyGraph::resizeEvent(QResizeEvent* event) {
  // Showing the window for the first time "resizes" it to the size it had:
  // what was drawn while it was hidden, a notice among it, stays.
  if (event->size() == graphBitmap_.size()) return;
  // A notice is not drawn again: the window is then white.
  Clear();
  if (graphDrawn && graphDrawn()) DrawAll();
}
