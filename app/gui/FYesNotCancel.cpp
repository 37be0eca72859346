/*
 * Builds the fixed-size confirmation dialog, which stays on top of other windows: a bold question
 * and three buttons at fixed places, each of which ends the modal run with its own result.
 */
#include "FYesNotCancel.h"

#include "Fonts.h"

TYesNotCancel::TYesNotCancel(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
  setWindowTitle("Confirm");
  setFixedSize(339, 125);
  setFont(PixelFont("MS Sans Serif", FontKind::Sans, 11));
  MessageLabel = new QLabel("Save changes?", this);
  MessageLabel->setObjectName("MessageLabel");
  QFont bold = font();
  bold.setBold(true);
  MessageLabel->setFont(bold);
  MessageLabel->move(28, 20);
  MessageLabel->adjustSize();
  YesButton = new QPushButton("OK", this);
  NoButton = new QPushButton("No", this);
  CancelButton = new QPushButton("Cancel", this);
  const int lefts[] = {28, 132, 232};
  QPushButton* buttons[] = {YesButton, NoButton, CancelButton};
  const int results[] = {kYes, kNo, kCancel};
  for (int i = 0; i < 3; ++i) {
    buttons[i]->setGeometry(lefts[i], 60, 75, 25);
    const int result = results[i];
    // The result is captured by value for each button, so exec() returns kYes (6) for OK, kNo (7)
    // for No and kCancel (2) for Cancel.
    connect(buttons[i], &QPushButton::clicked, this, [this, result] { done(result); });
  }
  // Enter presses OK.
  YesButton->setDefault(true);
}
