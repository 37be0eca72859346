#include "FPolyGraph.h"

#include <QPainter>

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

void TPolyGraph::DrawUselessGraphNotice() {
  graphBitmap_.fill(Qt::white);
  QPainter p(&graphBitmap_);
  p.setFont(PixelFont("Sans", FontKind::Sans, 12));
  p.setPen(Qt::black);
  // top-left corner of the text at (30, half the height)
  const int top = height() / 2;
  p.drawText(QPoint(30, top + p.fontMetrics().ascent()), "Graph should be useless: too much faces and vertexes.");
  update();
}

void TPolyGraph::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, graphBitmap_);
}

void TPolyGraph::resizeEvent(QResizeEvent*) {
  // a notice is not drawn again: the window is then white
  Clear();
}
