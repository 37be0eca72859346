/*
 * Builds the manual window: labels placed at fixed positions above a read-only, non-wrapping text
 * area that is filled from a resource file. The window starts hidden. Resizing stretches the text
 * area, and closing hides the window instead of closing it, so the same instance can be shown
 * again.
 */
#include "FManual.h"

#include <QCloseEvent>
#include <QFile>

#include "Fonts.h"

namespace {
// The colour goes in through a style sheet. adjustSize runs after the font is set, because no size
// is given and the label must fit its text in that font.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y, const QFont& font,
                  const QString& colour) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setFont(font);
  label->setStyleSheet("color: " + colour);
  label->move(x, y);
  label->adjustSize();
  return label;
}
}  // namespace

TManualForm::TManualForm() : QWidget(nullptr, Qt::Window) {
  setWindowTitle("Manual");
  setGeometry(111, 138, 475, 524);
  setFont(PixelFont("MS Sans Serif", FontKind::Sans, 11));
  titleLabel = MakeLabel(this, "titleLabel", "Quorvel23_2017_06_19", 8, 8,
                         PixelFont("MS Sans Serif", FontKind::Sans, 19, true), "maroon");
  VersionLabel = MakeLabel(this, "VersionLabel", "version 2.5.4, for Linux 64 bits, June 19, 2017", 8, 32,
                           PixelFont("Tahoma", FontKind::Sans, 13, true), "navy");
  PurposeLabel = MakeLabel(this, "PurposeLabel", "Polyhedra in R^2 or R^3 with integer data of any size", 8, 56,
                           PixelFont("Tahoma", FontKind::Sans, 15, true), "navy");
  AuthorLabel = MakeLabel(this, "AuthorLabel", "The Quorvel developers", 8, 80,
                          PixelFont("MS Sans Serif", FontKind::Sans, 11, true), "green");
  AddressLabel = MakeLabel(this, "AddressLabel", "Built from its source code with GMP and Qt.", 32, 96,
                           PixelFont("MS Sans Serif", FontKind::Sans, 11, true), "black");
  AddressLabel->setWordWrap(true);
  FreewareLabel = MakeLabel(this, "FreewareLabel", "Free software, without any warranty.", 32, 128,
                            PixelFont("MS Sans Serif", FontKind::Sans, 11, true), "black");
  ManualLabel = MakeLabel(this, "ManualLabel", "Manual:", 8, 160, PixelFont("Tahoma", FontKind::Sans, 15, true),
                          "black");
  RichEdit1 = new QPlainTextEdit(this);
  RichEdit1->setObjectName("RichEdit1");
  RichEdit1->setReadOnly(true);
  RichEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);
  RichEdit1->setFont(PixelFont("Courier New", FontKind::Mono, 13));
  QFile manual(":/manual.txt");
  // If the resource cannot be opened, the text area stays empty and no error is raised.
  if (manual.open(QIODevice::ReadOnly)) RichEdit1->setPlainText(QString::fromUtf8(manual.readAll()));
  RichEdit1->setGeometry(1, 176, 474, 336);
  hide();
}

// The offsets match the constructor's layout: at 475 by 524, the text area is 474 wide and 524 -
// 188 = 336 high.
void TManualForm::resizeEvent(QResizeEvent*) {
  // the text follows the window on all four sides
  RichEdit1->setGeometry(1, 176, width() - 1, height() - 188);
}

void TManualForm::closeEvent(QCloseEvent* event) {
  hide();
  // Ignoring the event cancels the close, so hide() is the only effect.
  event->ignore();
}
