// The main window: the input editors, the picture, the Compute button and the
// menus. It shows the MainModel and forwards the user's actions to it.
#pragma once

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "Dialogs.h"
#include "InputClock.h"
#include "Layout.h"
#include "MainModel.h"

class TData;
class TManualForm;
class TPolyGraph;

// The keys and buttons held during a mouse event.
ShiftState ShiftOf(const QMouseEvent& event);

// What a control does with the mouse: the pointer's position and what is held.
using MouseHandler = std::function<void(ShiftState, int x, int y)>;

// A widget that hands its mouse events to handlers.
class MouseArea : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  MouseHandler onPress, onMove, onRelease;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// The picture area: a square buffer (black at start) and what is written and
// marked over it.
class PictureBox : public MouseArea {
  Q_OBJECT
 public:
  explicit PictureBox(QWidget* parent);
  void ResizeBuffer(int side);
  void ClearBuffer();  // opaque black
  // A new drawing replaces the buffer and whatever was written over it.
  void SetPicture(const QImage& picture);
  // "See Data window" centred over a cleared area; the buffer stays underneath.
  void ShowNotice(const QString& text);
  void AddText(int x, int y, const QString& text);
  // A white disc or line over the picture; the buffer keeps the clean picture.
  void SetMark(const PictureMark& mark);
  QImage& buffer() { return buffer_; }
  const QString& notice() const { return notice_; }
  const PictureMark& mark() const { return mark_; }
  struct Text {
    int x, y;
    QString text;
  };
  const std::vector<Text>& texts() const { return texts_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  // The buffer shows with no notice, text or mark over it.
  void ShowBufferAlone();

  QImage buffer_;
  QString notice_;
  std::vector<Text> texts_;
  PictureMark mark_;
};

// A scale or speed cursor: a blue line across the box and a grey mark at the
// position that position() gives.
class CursorBox : public MouseArea {
  Q_OBJECT
 public:
  // markBottom: the last row of the mark.
  CursorBox(QWidget* parent, int markBottom) : MouseArea(parent), markBottom_(markBottom) {}
  std::function<int()> position;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int markBottom_;
};

// The progress line under the Compute button.
class MeterLine : public QWidget {
  Q_OBJECT
 public:
  explicit MeterLine(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
  void SetValue(double value) { value_ = value; }
  double value() const { return value_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double value_ = -1.0;
};

class TMainForm : public QMainWindow, public MainView {
  Q_OBJECT
 public:
  TMainForm(Engines& engines, Dialogs& dialogs, TData& data, TManualForm& manual, TPolyGraph& graph);
  ~TMainForm() override;

  MainModel& model() { return *model_; }
  const MainLayout& layout() const { return layout_; }
  PictureBox* picture() { return thePaintBox; }

  // --- MainView
  void Inform(const std::string& message, bool beep) override;
  std::string StatusText() const override;
  void PrepareEditorText(Editor editor, const std::string& text) override;
  void EditorTextChanged(Editor editor) override;
  void ComputeButtonChanged() override;
  void UpdateMeter(double value) override;
  void ProcessPendingEvents() override;
  void SetDataText(std::string text) override;
  void ShowDataWindow() override;
  void AdjustWindow() override;
  void SetCaption(const std::string& caption) override;
  void ShowSeeDataWindow() override;
  void DrawPictureText(int x, int y, const std::string& text) override;
  void ClearPicture() override;
  void ShowPicture() override;
  QImage* PictureBuffer() override;
  void RepaintPicture() override;
  void CursorsChanged() override;
  void TimerChanged() override;
  void SetGraphData() override;
  void DrawUselessGraphNotice() override;
  void ClearGraph() override;

  // --- Components (named as the user meets them).
  PictureBox* thePaintBox;
  QLabel *constrLabel, *Label1, *Label2, *Label5;
  QPlainTextEdit *ConstraintsEditor1, *GenMatrixEditor, *QFormEdit, *ConjEdit, *PointQEdit;
  QLineEdit* wrdLenEdit;
  QWidget* DirichDataPanel;
  QLabel *QForm1, *ConjugLabel, *ConjugLabel1, *wordLength1, *DirichPointLabel;
  QPushButton *LoadData, *M1, *P1, *M2, *P2, *M3, *P3;
  CursorBox *SpeedCursor, *xScMeter, *yScMeter, *zScMeter;
  MeterLine* meter;
  // The status line: a permanent label of the status bar, so that the status
  // tips of the menus, which clear temporary messages, leave it alone.
  QLabel* InfoBarText;
  QTimer* Timer1;
  QAction *Manual1, *Hyperplanes4, *Dirichlet4, *Hyperplanes3, *Dirichlet3, *Rays4, *Rays3;
  QAction *Open1, *Save1, *SaveAs1, *ImprimirPoliedro1, *PrintPolyhedronGraph1, *Quit1;
  QAction *ViewDataWindow1, *ViewEdgesGraph1, *SortBefore1, *SortAfter1, *DrawInCube1;

  // --- Handlers (also called by tests).
  void ComputeAndDraw();
  void OnInputClass(QAction* item);
  void OnPreferences(QAction* item);
  void OnView(int tag);
  void OnManual();
  void OnOpenFile();
  void OnSaveFile();
  void OnSaveAs();
  void OnSavePolyAsPNG();
  void OnPrintPolyGraph();
  // The File menu's items that act only now and then follow the state.
  void UpdateFileMenu();
  void Quit1Click();
  // The close question: true when the window may close.
  bool MainFormCloseQuery();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnCreateForm();
  void BuildComponents();
  void BuildMenus();
  // The mouse on the picture, the cursors and the cut-form buttons, and the timer.
  void ConnectPictureControls();
  void ResizeMainForm(int h);
  QPlainTextEdit* EditorWidget(Editor editor) const;
  void WatchEditor(QPlainTextEdit* widget, Editor editor);
  // Save and Save As without the menu's refusal while computing (closing
  // saves before it stops a computation).
  void SaveInput();
  void SaveInputAs();
  // Runs a handler so that nothing it throws leaves the event loop's hands.
  template <class F>
  void Guarded(F&& handler);

  Engines& engines_;
  Dialogs& dialogs_;
  TData& data_;
  TManualForm& manual_;
  TPolyGraph& graph_;
  std::unique_ptr<MainModel> model_;
  MainLayout layout_;
  bool showingModelText_ = false;  // an editor is being filled from the model
  // A long text made ready for an editor, shown when the model says so.
  Editor preparedEditor_ = Editor::Constraints;
  std::unique_ptr<QTextDocument> preparedDocument_;
  // When input events happened, and since when the Compute button says
  // "Compute" (the program's clock, milliseconds).
  InputClock inputClock_;
  int64_t computeShownSince_ = 0;
  bool closeAfterComputation_ = false;
  bool askingToClose_ = false;   // the save-changes question is open
  bool closeConfirmed_ = false;  // answered: the next close asks no more
  bool closing_ = false;
};
