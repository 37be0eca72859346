/*
 * Computes the main window's widget rectangles from the picture area's height and the label sizes
 * the fonts give, and the filled end of the progress meter. ResizeMainForm places each rectangle
 * from ones already placed, so its steps must keep their order.
 */
#include "Layout.h"

#include <cmath>

MainLayout ResizeMainForm(int h, const LabelSizes& sizes) {
  MainLayout l;
  // a square picture whose side is a multiple of 8
  const int side = (h / 8) * 8;
  // For h = 500 the side is 496.
  l.thePaintBox = {2, 2, side, side};
  l.label1 = {4, side + 6, 0, sizes.label1Height};
  const int buttonsTop = l.label1.top + l.label1.height + 2;
  for (int i = 0; i < 6; ++i) l.buttons[i] = {kButtonLefts[i], buttonsTop, kButtonSize, kButtonSize};
  l.label2 = {4, buttonsTop + kButtonSize + 2, sizes.label2Width, sizes.label2Height};
  l.speedCursor = {kSpeedCursorLeft, l.label2.top, kSpeedCursorWidth, kSpeedCursorHeight};

  // Compute button and scale cursors share the rest of the picture's width.
  const int b = l.speedCursor.Right();
  // The leftover width is split into two equal gaps: one before LoadData and one after it, before
  // the Scales label.
  const int gap = (side - (b + kCursorWidth + sizes.label5Width + kLoadDataWidth + 10)) / 2;
  l.loadData = {b + gap, buttonsTop, kLoadDataWidth, kLoadDataHeight};
  l.meterLeft = l.loadData.left - 10;
  l.meterRight = l.loadData.Right() + 10;
  l.meterTop = l.loadData.Bottom() + 4;
  const int label5Left = l.loadData.Right() + gap;
  const int metersLeft = label5Left + sizes.label5Width + 8;
  // Each meter sits 18 pixels below the previous one, and the label lines up with the middle
  // meter.
  for (int i = 0; i < 3; ++i)
    l.scaleMeters[i] = {metersLeft, l.label1.top + i * (kCursorHeight + 2), kCursorWidth, kCursorHeight};
  l.label5 = {label5Left, l.scaleMeters[1].top, sizes.label5Width, sizes.label5Height};

  // The editors right of the picture, down to the speed cursor's bottom.
  const int editorsLeft = l.thePaintBox.left + side + 2;
  l.constrLabel = {editorsLeft + (kEditorWidth - sizes.constrLabelWidth) / 2, l.thePaintBox.top,
                   sizes.constrLabelWidth, sizes.constrLabelHeight};
  // This height makes the editor end exactly at the speed cursor's bottom.
  l.constraintsEditor = {editorsLeft, l.constrLabel.top + l.constrLabel.height + 2, kEditorWidth,
                         l.speedCursor.Bottom() - (l.constrLabel.height + 4)};
  l.dirichDataPanel = {editorsLeft, l.speedCursor.Bottom() - kPanelHeight, kPanelWidth, kPanelHeight};
  l.genMatrixEditor = {editorsLeft, l.constraintsEditor.top, kEditorWidth,
                       l.constraintsEditor.height - kPanelHeight - 2};
  l.formWidth = l.constraintsEditor.Right() + 6;
  return l;
}

int MeterX(int left, int right, double value) {
  // A NaN value also gives left. For left 100, right 196: 0.5 gives 148, and 1.2 gives 215, which
  // is clamped to 196.
  if (!(value > 0.0)) return left;
  const double x = std::nearbyint(left + (right - left) * value);
  return x > right ? right : static_cast<int>(x);
}
