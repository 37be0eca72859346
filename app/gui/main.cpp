// Start-up: the engine objects first, then the four windows in order; the
// event loop runs until the main window closes.
#include <QApplication>

#include "Application.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Application program;
  program.mainForm.show();
  program.data.show();
  return app.exec();
}
