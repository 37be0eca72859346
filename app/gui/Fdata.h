// The Data window: the report of the last computation, selectable and
// copyable into a computer-algebra system.
#pragma once

#include <QPlainTextEdit>
#include <QWidget>
#include <string>

class TData : public QWidget {
  Q_OBJECT
 public:
  TData();
  // The report (CR LF line breaks) replaces the whole text.
  void SetReport(std::string text);
  QPlainTextEdit* Data1;

 protected:
  void resizeEvent(QResizeEvent* event) override;
};
