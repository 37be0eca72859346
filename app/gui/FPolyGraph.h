// The edges-graph window: an off-screen white bitmap of the client size,
// copied to the window when painted, which shows the graph of a small
// drawable result or a notice.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

#include "GraphPage.h"

class TPolyGraph : public QWidget {
  Q_OBJECT
 public:
  TPolyGraph();
  // Keeps the data (the lists by pointer) and draws the graph.
  void SetGraphData(const GraphData& data);
  // Draws the graph of the kept data at the window's size.
  void DrawAll();
  // The notice for a result the graph cannot show.
  void DrawUselessGraphNotice();
  // Blank white, as after a project file was opened.
  void Clear();
  // Whether the kept data still hold a drawn graph (the main window's
  // graphDrawn): a resize draws the graph again only then.
  std::function<bool()> graphDrawn;
  const QImage& bitmap() const { return graphBitmap_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QImage graphBitmap_;
  GraphData data_;
};
