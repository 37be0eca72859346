// The edges-graph window: an off-screen white bitmap copied to the window,
// which shows the graph of a small drawable result or a notice.
#pragma once

#include <QImage>
#include <QWidget>

class TPolyGraph : public QWidget {
  Q_OBJECT
 public:
  TPolyGraph();
  // The notice for a result the graph cannot show.
  void DrawUselessGraphNotice();
  // Blank white, as after a project file was opened.
  void Clear();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QImage graphBitmap_;
};
