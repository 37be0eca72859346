// The whole program as one object, so that tests start it the same way the
// real start-up does: engines before windows, windows in their order, and
// the reverse on the way out (the main window stops any worker first).
#pragma once

#include <QApplication>

#include "Dialogs.h"
#include "FMainForm.h"
#include "FManual.h"
#include "FPolyGraph.h"
#include "Fdata.h"
#include "MainModel.h"

// Runs a function on the GUI thread through the event loop; from any thread.
GuiPoster QueuedOnGuiThread();

// Connects the engines' consistency beeps (possibly from worker threads) to
// the platform beep on the GUI thread.
void ConnectBeep();

struct Application {
  explicit Application(Dialogs* dialogs = nullptr);
  QtDialogs qtDialogs;
  Engines engines;
  TMainForm mainForm;
  TData data;
  TManualForm manual;
  TPolyGraph graph;
};
