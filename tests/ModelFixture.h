// The main window's model with a view that records what it is told, and the
// inputs that several model tests compute.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "GuiQueue.h"
#include "MainModel.h"
#include "WorkerCount.h"

// Each call the model makes is kept as data a test can check afterwards: messages, counters, texts
// and marks, and in shown the sequence of visible changes.
class RecordingView : public MainView {
 public:
  explicit RecordingView(GuiQueue& gui) : gui_(gui) {}
  void Inform(const std::string& message, bool beep) override { messages.push_back({message, beep}); }
  // Returns the most recent message, or an empty string when nothing has been said yet.
  std::string StatusText() const override { return messages.empty() ? "" : messages.back().text; }
  void EditorTextChanged(Editor editor) override {
    changedEditors.push_back(editor);
    Note("editor");
  }
  void ComputeButtonChanged() override { Note("button"); }
  void UpdateMeter(double value) override { meter.push_back(value); }
  // Draining the GUI queue here lets queued results arrive while the model waits, and onEvents
  // lets a test act at that moment.
  void ProcessPendingEvents() override {
    gui_.PumpAll();
    if (onEvents) onEvents();
  }
  void SetDataText(std::string text) override {
    dataText = std::move(text);
    Note("report");
  }
  void ShowDataWindow() override { ++dataWindowShown; }
  void AdjustWindow() override { ++adjusted; }
  void SetCaption(const std::string& text) override { caption = text; }
  void ShowSeeDataWindow() override {
    ++seeDataWindow;
    Note("see data window");
  }
  void DrawPictureText(int x, int y, const std::string& text) override {
    pictureTexts.push_back({x, y, text});
    Note("text");
  }
  void ClearPicture() override { ++pictureCleared; }
  // as the window: the box shows the drawing, which is also the clean picture
  void ShowPicture() override {
    ++picturesShown;
    Note("picture");
    // Without a render target there is nothing to copy, so only the call is counted.
    if (!model->renderSurface.target) return;
    box = *model->renderSurface.target;
    model->pictureCopy = box;
  }
  void SetGraphData() override {
    ++graphsDrawn;
    Note("graph");
  }
  void DrawUselessGraphNotice() override {
    ++graphNotices;
    Note("graph notice");
  }
  void ClearGraph() override { ++graphCleared; }
  QImage* PictureBuffer() override { return &box; }
  // One mark is recorded per repaint, so a test can see which mark each repaint showed.
  void RepaintPicture() override { shownMarks.push_back(model->mark); }
  void CursorsChanged() override { ++cursorsPainted; }
  void TimerChanged() override { timerOn = model->timerOn; }

  struct Message {
    std::string text;
    bool beep;
    bool operator==(const Message&) const = default;
  };
  struct PictureText {
    int x, y;
    std::string text;
  };
  // What the window was told to show, in order, with the Compute button's
  // state at that moment.
  struct Shown {
    std::string what;
    ComputeButton button;
    bool operator==(const Shown&) const = default;
  };
  std::vector<Shown> shown;
  std::vector<Message> messages;
  std::vector<Editor> changedEditors;
  std::vector<double> meter;
  std::vector<PictureText> pictureTexts;
  std::string dataText, caption;
  int dataWindowShown = 0, adjusted = 0, seeDataWindow = 0, pictureCleared = 0, picturesShown = 0;
  int graphsDrawn = 0, graphNotices = 0, graphCleared = 0;
  std::function<void()> onEvents;
  // The picture box: its buffer, the marks it showed, one per repaint.
  QImage box;
  std::vector<PictureMark> shownMarks;
  int cursorsPainted = 0;
  bool timerOn = false;
  MainModel* model = nullptr;

 private:
  // Calls made before the fixture sets model are not added to shown, since there is no button
  // state to pair them with.
  void Note(const char* what) {
    if (model) shown.push_back({what, model->computeButton});
  }

  GuiQueue& gui_;
};

class MainModelTest : public testing::Test {
 protected:
  // Members are built in declaration order: workers sets the processor count before engines
  // exists, and gui must exist before engines takes its poster.
  MainModelTest() : engines(gui.Poster()), view(gui), model(view, engines) {
    model.SetPictureSize(160, 160);
    view.model = &model;
    // The box starts as a separate copy of the clean picture, so drawing on one does not change
    // the other.
    view.box = model.pictureCopy.copy();
  }

  // ASSERT_TRUE fails the test but returns only from this helper; callers continue unless they
  // check for a fatal failure.
  void Compute() {
    model.ComputeAndDraw();
    ASSERT_TRUE(gui.PumpUntil([&] { return !model.computing; }));
  }
  // Both the text and the beep flag must match a recorded message exactly.
  bool Said(const std::string& text, bool beep) const {
    return std::find(view.messages.begin(), view.messages.end(), RecordingView::Message{text, beep}) !=
           view.messages.end();
  }

  // Being declared first, it is destroyed last, so the processor count is restored after the
  // engines are gone.
  WorkerCount workers{3};
  GuiQueue gui;
  Engines engines;
  RecordingView view;
  MainModel model;
};

inline const char* kCube = "{1,1,0,0} {1,-1,0,0} {1,0,1,0} {1,0,-1,0} {1,0,0,1} {1,0,0,-1}";

// Rays of a simplex with one vertex at the origin and three 10^400 away.
inline std::string FarSimplexRays() {
  // The coordinate b is 10^400, far beyond any machine integer, so only exact arithmetic can
  // handle these rays.
  const std::string b = "1" + std::string(400, '0');
  return "{1,0,0,0} {1," + b + ",0,0} {1,0," + b + ",0} {1,0,0," + b + "}";
}
