// The Data window: the report of the last computation, selectable and
// copyable into a computer-algebra system.
#pragma once

#include <QPlainTextEdit>
#include <QWidget>
#include <functional>

class TData : public QWidget {
  Q_OBJECT
 public:
  TData();
  // The report (CR LF line breaks) replaces the whole text.
  void SetReport(const std::string& text);
  // Called when the user closes the window (it is only hidden).
  std::function<void()> onClosed;
  QPlainTextEdit* Data1;

 protected:
  void closeEvent(QCloseEvent* event) override;
};
