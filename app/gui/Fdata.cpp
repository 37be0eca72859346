#include "Fdata.h"

#include "Fonts.h"
#include "ShownText.h"

TData::TData() : QWidget(nullptr, Qt::Window) {
  setWindowTitle("Data");
  setGeometry(564, 137, 610, 500);
  setMinimumSize(600, 500);
  setMaximumSize(1300, 800);
  Data1 = new QPlainTextEdit(this);
  Data1->setObjectName("Data1");
  Data1->setGeometry(0, 0, 610, 501);
  Data1->setFont(PixelFont("Sans", FontKind::Sans, 12));
  Data1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Data1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  Data1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void TData::SetReport(std::string text) {
  SetLongPlainTextAnswering(Data1, text);
  Data1->repaint();
}

void TData::resizeEvent(QResizeEvent*) {
  // the text keeps its margins to all four sides: none, and one pixel past the bottom
  Data1->setGeometry(0, 0, width(), height() + 1);
}
