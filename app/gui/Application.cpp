#include "Application.h"

#include <QMetaObject>

GuiPoster QueuedOnGuiThread() {
  return [](std::function<void()> call) {
    QMetaObject::invokeMethod(
        qApp,
        [call = std::move(call)] {
          // nothing may unwind into the event loop
          try {
            call();
          } catch (...) {
            QApplication::beep();
          }
        },
        Qt::QueuedConnection);
  };
}

void ConnectBeep() {
  SetBeepHook([] { QMetaObject::invokeMethod(qApp, [] { QApplication::beep(); }, Qt::QueuedConnection); });
}

namespace {
// The application title, before any window exists.
bool SetTitle() {
  // Only the name: a display name would be appended to every window caption.
  QApplication::setApplicationName("Quorvel23_2015_08_22");
  QApplication::setQuitOnLastWindowClosed(false);
  ConnectBeep();
  return true;
}
}  // namespace

// Members are built in declaration order: engines, then the windows. The
// main window is created first of the windows but needs the others, so they
// are handed to it by reference before they are constructed; it only uses
// them once all exist.
Application::Application(Dialogs* dialogs)
    : engines((SetTitle(), QueuedOnGuiThread())),
      mainForm(engines, dialogs ? *dialogs : qtDialogs, data, manual, graph) {}
