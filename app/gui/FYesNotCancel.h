// "Save changes?" with OK, No and Cancel.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>

class TYesNotCancel : public QDialog {
  Q_OBJECT
 public:
  explicit TYesNotCancel(QWidget* parent = nullptr);
  QLabel* MessageLabel;
  QPushButton *YesButton, *NoButton, *CancelButton;
  // The modal results of the three buttons.
  static constexpr int kYes = 6, kNo = 7, kCancel = 2;
};
