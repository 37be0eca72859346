// The main window's layout, computed once at start-up for the height the
// screen allows: plain numbers, so the window only places its widgets.
#pragma once

struct LayoutRect {
  int left = 0, top = 0, width = 0, height = 0;
  int Right() const { return left + width; }
  int Bottom() const { return top + height; }
  bool operator==(const LayoutRect&) const = default;
};

// The sizes that come from the fonts at run time.
struct LabelSizes {
  int label1Height = 14;       // "Cut form changers"
  int label5Width = 43;        // "Scales"
  int label5Height = 16;
  int label2Width = 36;        // "Speed"
  int label2Height = 14;
  int constrLabelWidth = 128;  // the editors' caption
  int constrLabelHeight = 18;
};

struct MainLayout {
  LayoutRect thePaintBox, label1, label2, speedCursor, loadData, label5;
  LayoutRect buttons[6];  // M1, P1, M2, P2, M3, P3
  LayoutRect scaleMeters[3];  // xScMeter, yScMeter, zScMeter
  LayoutRect constrLabel, constraintsEditor, dirichDataPanel, genMatrixEditor;
  int meterLeft = 0, meterRight = 0, meterTop = 0;  // the progress line under LoadData
  int formWidth = 0;                                // the window's client width
};

// Fixed sizes of the controls.
constexpr int kButtonSize = 21;
constexpr int kButtonLefts[6] = {12, 36, 80, 104, 148, 172};
constexpr int kCursorWidth = 196, kCursorHeight = 16;
constexpr int kSpeedCursorLeft = 44, kSpeedCursorWidth = 149, kSpeedCursorHeight = 16;
constexpr int kLoadDataWidth = 96, kLoadDataHeight = 25;
constexpr int kEditorWidth = 277;
constexpr int kPanelWidth = 284, kPanelHeight = 165;

// The layout for a picture area of height h (the window's height less 120).
MainLayout ResizeMainForm(int h, const LabelSizes& sizes);

// The right end of the green part of the meter line for a progress value:
// halves round to even, never past the line's end; value <= 0 shows none.
int MeterX(int left, int right, double value);
