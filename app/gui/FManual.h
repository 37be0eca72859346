// The manual window; closing it only hides it.
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QWidget>

class TManualForm : public QWidget {
  Q_OBJECT
 public:
  TManualForm();
  QLabel *titleLabel, *VersionLabel, *PurposeLabel, *AuthorLabel, *AddressLabel, *FreewareLabel, *ManualLabel;
  QPlainTextEdit* RichEdit1;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
};
