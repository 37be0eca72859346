// A paint device that keeps what a QPainter draws on it as primitives (lines,
// filled rectangles, texts) with their colours, in drawing order, so that a
// test can read a drawing without looking at pixels.
#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>
#include <string>
#include <vector>

struct Primitive {
  enum Kind { Line, Fill, Text } kind;
  QRect rect;        // a line from rect.topLeft() to rect.bottomRight(); a fill; a text's baseline start at topLeft
  QColor color;      // pen colour of a line or text, brush colour of a fill
  int penWidth = 0;  // of a line
  std::string text;
};

class RecordingEngine : public QPaintEngine {
 public:
  RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  Type type() const override { return QPaintEngine::User; }
  void updateState(const QPaintEngineState& state) override {
    if (state.state() & DirtyPen) pen_ = state.pen();
    if (state.state() & DirtyBrush) brush_ = state.brush();
  }
  void drawLines(const QLine* lines, int count) override {
    for (int i = 0; i < count; ++i)
      primitives.push_back({Primitive::Line, QRect(lines[i].p1(), lines[i].p2()), pen_.color(), pen_.width(), {}});
  }
  void drawLines(const QLineF* lines, int count) override {
    for (int i = 0; i < count; ++i) {
      const QLine line = lines[i].toLine();
      primitives.push_back({Primitive::Line, QRect(line.p1(), line.p2()), pen_.color(), pen_.width(), {}});
    }
  }
  void drawRects(const QRect* rects, int count) override {
    for (int i = 0; i < count; ++i) primitives.push_back({Primitive::Fill, rects[i], brush_.color(), 0, {}});
  }
  void drawRects(const QRectF* rects, int count) override {
    for (int i = 0; i < count; ++i) primitives.push_back({Primitive::Fill, rects[i].toRect(), brush_.color(), 0, {}});
  }
  void drawTextItem(const QPointF& p, const QTextItem& item) override {
    primitives.push_back({Primitive::Text, QRect(p.toPoint(), QSize(1, 1)), pen_.color(), 0, item.text().toStdString()});
  }
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}

  std::vector<Primitive> primitives;

 private:
  QPen pen_;
  QBrush brush_;
};

class RecordingDevice : public QPaintDevice {
 public:
  RecordingDevice(int width, int height) : width_(width), height_(height) {}
  QPaintEngine* paintEngine() const override { return &engine_; }
  std::vector<Primitive>& primitives() { return engine_.primitives; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return width_;
      case PdmHeight: return height_;
      case PdmWidthMM: return width_ * 254 / 960;
      case PdmHeightMM: return height_ * 254 / 960;
      case PdmNumColors: return 0x7FFFFFFF;
      case PdmDepth: return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return 96;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
      default: return 0;
    }
  }

 private:
  int width_, height_;
  mutable RecordingEngine engine_;
};
