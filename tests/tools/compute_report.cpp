// Headless run of one computation, for end-to-end tests: opens a project
// file as the window would, computes as the Compute button would, and prints
// the Data window's report, a line of ten '=', and the rewritten editor text.
// Status-bar messages go to standard error. Exit 0 when a report was written.
//
//   compute_report [--sort-before] [--sort-after] [--workers N] FILE
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>

#include "GuiQueue.h"
#include "MainModel.h"

namespace {

class HeadlessView : public MainView {
 public:
  explicit HeadlessView(GuiQueue& gui) : gui_(gui) {}
  void Inform(const std::string& message, bool beep) override {
    if (!message.empty()) std::cerr << (beep ? "(beep) " : "") << message << "\n";
  }
  void EditorTextChanged(Editor) override {}
  void ComputeButtonChanged() override {}
  void UpdateMeter(double) override {}
  void ProcessPendingEvents() override { gui_.PumpAll(); }
  void SetDataText(std::string text) override { dataText = std::move(text); }
  void ShowDataWindow() override {}
  void AdjustWindow() override {}
  void SetCaption(const std::string&) override {}
  void ShowSeeDataWindow() override {}
  void DrawPictureText(int, int, const std::string&) override {}
  void ClearPicture() override {}
  void ShowPicture() override {}
  void SetGraphData() override {}
  void DrawUselessGraphNotice() override {}
  void ClearGraph() override {}

  std::string dataText;

 private:
  GuiQueue& gui_;
};

int Usage() {
  std::cerr << "usage: compute_report [--sort-before] [--sort-after] [--workers N] FILE\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool sortBefore = false, sortAfter = false;
  int workers = GetProcessorCount();
  std::string file;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--sort-before") {
      sortBefore = true;
    } else if (arg == "--sort-after") {
      sortAfter = true;
    } else if (arg == "--workers" && i + 1 < argc) {
      workers = std::atoi(argv[++i]);
      if (workers < 1) return Usage();
    } else if (file.empty() && arg.rfind("--", 0) != 0) {
      file = arg;
    } else {
      return Usage();
    }
  }
  if (file.empty()) return Usage();
  ProcessorCount = workers;

  GuiQueue gui;
  Engines engines(gui.Poster());
  HeadlessView view(gui);
  MainModel model(view, engines);
  model.sortBefore = sortBefore;
  model.sortAfter = sortAfter;
  model.OpenProject(file);
  if (!model.saved) return 2;  // the file could not be opened; the message is out already

  model.ComputeAndDraw();
  if (model.computing && !gui.PumpUntil([&] { return !model.computing; }, std::chrono::hours(24 * 365))) {
    std::cerr << "the computation did not end\n";
    return 3;
  }
  if (view.dataText.empty() || view.dataText == MainModel::kFailedReport) return 1;
  std::cout << view.dataText << "\n==========\n" << model.texts.constraints << "\n";
  return 0;
}
