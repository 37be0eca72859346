/*
 * Checks the main window's geometry from ResizeMainForm for a form height and label widths, and
 * where MeterX puts the meter line between two x positions. The worked case for height 580 pins
 * each control, and the others check how the picture side snaps and how MeterX clamps and rounds.
 */
#include <gtest/gtest.h>

#include "Layout.h"

namespace {

TEST(Layout, WorkedExampleForHeight580) {
  const MainLayout l = ResizeMainForm(580, LabelSizes{});
  EXPECT_EQ(l.thePaintBox, (LayoutRect{2, 2, 576, 576}));
  EXPECT_EQ(l.label1.top, 582);
  for (const auto& b : l.buttons) EXPECT_EQ(b.top, 598);
  EXPECT_EQ(l.buttons[5].left, 172);
  EXPECT_EQ(l.speedCursor.top, 621);
  EXPECT_EQ(l.label2.top, 621);
  EXPECT_EQ(l.loadData, (LayoutRect{212, 598, 96, 25}));  // gap 19
  EXPECT_EQ(l.label5.left, 327);
  EXPECT_EQ(l.label5.top, 600);
  EXPECT_EQ(l.scaleMeters[0], (LayoutRect{378, 582, 196, 16}));
  EXPECT_EQ(l.scaleMeters[1].top, 600);
  EXPECT_EQ(l.scaleMeters[2].top, 618);
  EXPECT_EQ(l.constraintsEditor, (LayoutRect{580, 22, 277, 615}));
  EXPECT_EQ(l.dirichDataPanel.top, 472);
  EXPECT_EQ(l.genMatrixEditor, (LayoutRect{580, 22, 277, 448}));
  EXPECT_EQ(l.constrLabel.left, 580 + (277 - 128) / 2);
  EXPECT_EQ(l.formWidth, 863);
  EXPECT_EQ(l.meterLeft, 202);
  EXPECT_EQ(l.meterRight, 318);
  EXPECT_EQ(l.meterTop, 627);
}

TEST(Layout, PictureSideIsAMultipleOfEight) {
  // Heights 583 and 587 give sides 576 and 584, both multiples of eight.
  EXPECT_EQ(ResizeMainForm(583, LabelSizes{}).thePaintBox.width, 576);
  EXPECT_EQ(ResizeMainForm(587, LabelSizes{}).thePaintBox.width, 584);
  // wider labels move the scale cursors, not the picture
  LabelSizes wide;
  wide.label5Width = 53;
  const MainLayout l = ResizeMainForm(580, wide);
  EXPECT_EQ(l.loadData.left, 207);  // gap (576 - 548) / 2 = 14
  // 207 + 96 + 14 + 53 + 8 = 378, the same left as for default labels: the wider label takes its
  // room from the gaps.
  EXPECT_EQ(l.scaleMeters[0].left, 207 + 96 + 14 + 53 + 8);
}

}  // namespace

namespace {

TEST(Layout, MeterLine) {
  // 219 + 0.5 * (335 - 219) = 277; fractions below 0 or above 1 are clamped to the ends.
  EXPECT_EQ(MeterX(219, 335, 0.5), 277);
  EXPECT_EQ(MeterX(219, 335, 0.0), 219);
  EXPECT_EQ(MeterX(219, 335, -1.0), 219);
  EXPECT_EQ(MeterX(219, 335, 1.7), 335);   // more than the whole is the whole
  EXPECT_EQ(MeterX(0, 5, 0.5), 2);         // 2.5 rounds to the even 2
  EXPECT_EQ(MeterX(0, 7, 0.5), 4);         // 3.5 rounds to the even 4
}

}  // namespace
