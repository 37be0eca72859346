/*
 * The main window of the program: it builds its widgets by hand, wires their signals and mouse
 * callbacks to a MainModel, and answers the model's calls on the view it was given (status text,
 * editor texts, the Compute button, the picture, cursors, timer, data and graph windows). Every
 * user action reaches the model through Guarded, so an exception becomes a status-bar message with
 * a beep instead of unwinding into Qt. The constructor's order matters: the model exists before
 * the widgets, whose set-up already reads and writes it, and an application-wide event filter is
 * installed last. Closing runs through closeEvent, which can ask about unsaved input, stop
 * workers, and defer the close until a running computation ends; ComputeButtonChanged then
 * re-issues it.
 */
#include "FMainForm.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <chrono>

#include "DirichletPolyhedron.h"
#include "FManual.h"
#include "FPolyGraph.h"
#include "Fdata.h"
#include "Fonts.h"
#include "ShownText.h"

namespace {

// Text colour of the button while it reads "Compute"; "Stop" and "Busy" are drawn in red.
const QColor kNavy(0, 0, 0x80);

// A monotonic millisecond clock, so changes of the wall clock never move it; eventFilter compares
// it with the input events' own timestamps through inputClock_.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The events that press a push button down: its click follows when it is let go.
bool PressesButton(const QEvent& event) {
  // Only a left-button press or double-click, or the Space and Select keys, count; other buttons,
  // key releases and every other event give false.
  switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      return static_cast<const QMouseEvent&>(event).button() == Qt::LeftButton;
    case QEvent::KeyPress: {
      const int key = static_cast<const QKeyEvent&>(event).key();
      return key == Qt::Key_Space || key == Qt::Key_Select;
    }
    default: return false;
  }
}

// Copies a LayoutRect computed by the layout function onto a widget's geometry.
void Place(QWidget* w, const LayoutRect& r) { w->setGeometry(r.left, r.top, r.width, r.height); }

// adjustSize makes the label exactly as large as its text in this font, so callers only need to
// move it.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QFont& font) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setFont(font);
  label->adjustSize();
  return label;
}

// Narrows the labels' common font, where the installed font is too wide,
// until each label's whole text ends before x = right; they keep their places.
void NarrowToFit(std::initializer_list<QLabel*> labels, int right) {
  // The first label's font is the one narrowed, so the list must not be empty. Stretch goes 100,
  // 98, ... 50 and stops at the first value where all labels fit; if none fits, the labels keep
  // stretch 50.
  QFont font = (*labels.begin())->font();
  for (int stretch = 100; stretch >= 50; stretch -= 2) {
    font.setStretch(stretch);
    const QFontMetrics metrics(font);
    bool fits = true;
    // &= keeps fits false once any label's text runs past right.
    for (const QLabel* label : labels) fits &= label->x() + metrics.horizontalAdvance(label->text()) <= right;
    if (fits) break;
  }
  // The font is applied even when stretch 100 already fit, and adjustSize shrinks each label to
  // its new text width.
  for (QLabel* label : labels) {
    label->setFont(font);
    label->adjustSize();
  }
}

// No wrapping, so each row typed into an editor stays on one screen line however long it is.
QPlainTextEdit* MakeMemo(QWidget* parent, const char* name) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(name);
  memo->setFrameShape(QFrame::NoFrame);
  memo->setFont(PixelFont("MS Sans Serif", FontKind::Sans, 14));
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  return memo;
}

}  // namespace

// ---------------------------------------------------------------------------
// Picture, cursors and meter

ShiftState ShiftOf(const QMouseEvent& event) {
  // buttons() holds the buttons still down when the event is delivered, so on a release the
  // released button is no longer set.
  ShiftState shift;
  shift.shift = event.modifiers().testFlag(Qt::ShiftModifier);
  shift.ctrl = event.modifiers().testFlag(Qt::ControlModifier);
  shift.left = event.buttons().testFlag(Qt::LeftButton);
  shift.right = event.buttons().testFlag(Qt::RightButton);
  return shift;
}

namespace {
// A box without a handler for this event ignores it; the position is rounded to whole pixels in
// the widget's own coordinates.
void Forward(const MouseHandler& handler, const QMouseEvent& event) {
  if (!handler) return;
  const QPoint p = event.position().toPoint();
  handler(ShiftOf(event), p.x(), p.y());
}
}  // namespace

void MouseArea::mousePressEvent(QMouseEvent* event) { Forward(onPress, *event); }

void MouseArea::mouseMoveEvent(QMouseEvent* event) { Forward(onMove, *event); }

void MouseArea::mouseReleaseEvent(QMouseEvent* event) { Forward(onRelease, *event); }

PictureBox::PictureBox(QWidget* parent) : MouseArea(parent) {
  // Click focus lets the box receive key events after it is pressed; mousePressEvent also takes
  // focus.
  setFocusPolicy(Qt::ClickFocus);
  setMouseTracking(true);  // the pointer picks without a button held
}

void PictureBox::ResizeBuffer(int side) {
  // The buffer is a square of side pixels, filled opaque black; any earlier picture is dropped.
  buffer_ = QImage(side, side, QImage::Format_ARGB32);
  buffer_.fill(QColor(0, 0, 0, 255));
}

void PictureBox::ClearBuffer() {
  buffer_.fill(QColor(0, 0, 0, 255));
  ShowBufferAlone();
}

void PictureBox::SetPicture(const QImage& picture) {
  buffer_ = picture;
  ShowBufferAlone();
}

// Clears the notice, the texts and the mark so that only the image is painted at the next update.
void PictureBox::ShowBufferAlone() {
  notice_.clear();
  texts_.clear();
  mark_ = {};
  update();
}

void PictureBox::SetMark(const PictureMark& mark) {
  mark_ = mark;
  update();
}

// The mark is kept but not painted while a notice is shown; earlier texts are dropped.
void PictureBox::ShowNotice(const QString& text) {
  notice_ = text;
  texts_.clear();
  update();
}

// Texts accumulate until ShowBufferAlone or ShowNotice clears them.
void PictureBox::AddText(int x, int y, const QString& text) {
  texts_.push_back({x, y, text});
  update();
}

// Paint order: image, then a notice that covers the whole box in the window colour, then the
// texts, then the mark, which only appears without a notice.
void PictureBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, buffer_);
  // Texts stand on the grey of a notice, or on the picture itself.
  QColor ink = Qt::white;
  if (!notice_.isEmpty()) {
    p.fillRect(rect(), palette().window());
    ink = Qt::black;
    p.setPen(ink);
    // Centres the notice: in a 400-pixel box, a notice 100 pixels wide starts at x = (400 - 100) /
    // 2 = 150.
    const int x = (width() - p.fontMetrics().horizontalAdvance(notice_)) / 2;
    p.drawText(QPoint(x, height() / 2 + p.fontMetrics().ascent()), notice_);
  }
  p.setPen(ink);
  // Adding the ascent makes (t.x, t.y) the top-left of the text rather than its baseline; the ink
  // is black over a notice and white over the picture.
  for (const Text& t : texts_) p.drawText(QPoint(t.x, t.y + p.fontMetrics().ascent()), t.text);
  if (!notice_.isEmpty()) return;
  p.setPen(Qt::white);
  p.setBrush(Qt::white);
  // A disc 6 pixels across centred on point a.
  if (mark_.kind == PictureMark::Kind::Disc) p.drawEllipse(QRect(mark_.a.x - 3, mark_.a.y - 3, 6, 6));
  if (mark_.kind == PictureMark::Kind::Line) p.drawLine(mark_.a.x, mark_.a.y, mark_.b.x, mark_.b.y);
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
  setFocus();
  MouseArea::mousePressEvent(event);
}

// A blue track line at y = 7 spans kCursorWidth pixels, also in the narrower speed box; the grey
// marker is drawn only when a position callback is set.
void CursorBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  p.setPen(QPen(QColor(0, 0, 0xFF), 2));
  p.drawLine(0, 7, kCursorWidth, 7);  // as long as a scale cursor, also in the narrower speed box
  if (!position) return;
  const int x = position();
  p.setPen(QPen(QColor(0x80, 0x80, 0x80), 2));
  p.drawLine(x, 2, x, markBottom_);
}

// A grey line over the whole width; when value_ is positive, a green line covers the part MeterX
// gives for it.
void MeterLine::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(QPen(QColor(0xBB, 0xBB, 0xBB), 2));
  p.drawLine(0, 1, width(), 1);
  if (value_ > 0) {
    p.setPen(QPen(QColor(0x00, 0xAA, 0x00), 2));
    p.drawLine(0, 1, MeterX(0, width(), value_), 1);
  }
}

// ---------------------------------------------------------------------------
// Start-up

TMainForm::TMainForm(Engines& engines, Dialogs& dialogs, TData& data, TManualForm& manual, TPolyGraph& graph)
    : engines_(engines), dialogs_(dialogs), data_(data), manual_(manual), graph_(graph) {
  // The model is made first: BuildComponents shows the model's editor texts and connects editors
  // that report edits to it.
  model_ = std::make_unique<MainModel>(*this, engines_);
  BuildComponents();
  BuildMenus();
  ConnectPictureControls();
  OnCreateForm();
  // Installed on the whole application, the filter sees input events of every window, which both
  // the stale-press check and Ctrl+R depend on.
  qApp->installEventFilter(this);
}

// The filter goes first so no event reaches a form that is being destroyed; then workers are
// stopped and waited for.
TMainForm::~TMainForm() {
  qApp->removeEventFilter(this);
  model_->StopAndWaitForWorkers();
}

// Widgets inside DirichDataPanel get fixed positions here; the others are placed later by
// ResizeMainForm.
void TMainForm::BuildComponents() {
  setWindowTitle("Polyhedral cones");
  setFont(PixelFont("MS Sans Serif", FontKind::Sans, 11));
  auto* client = new QWidget(this);
  setCentralWidget(client);

  thePaintBox = new PictureBox(client);
  thePaintBox->setObjectName("thePaintBox");
  constrLabel = MakeLabel(client, "constrLabel", "Constraints data", PixelFont("Georgia", FontKind::Serif, 15));
  ConstraintsEditor1 = MakeMemo(client, "ConstraintsEditor1");
  GenMatrixEditor = MakeMemo(client, "GenMatrixEditor");
  GenMatrixEditor->hide();

  DirichDataPanel = new QWidget(client);
  DirichDataPanel->setObjectName("DirichDataPanel");
  const QFont georgia13 = PixelFont("Georgia", FontKind::Serif, 13);
  QForm1 = MakeLabel(DirichDataPanel, "QForm1", "Q Form", georgia13);
  QForm1->move(0, 92);
  QFormEdit = MakeMemo(DirichDataPanel, "QFormEdit");
  QFormEdit->setGeometry(60, 76, 220, 46);
  ConjugLabel = MakeLabel(DirichDataPanel, "ConjugLabel", "Conjuga-", georgia13);
  ConjugLabel->move(0, 34);
  ConjugLabel1 = MakeLabel(DirichDataPanel, "ConjugLabel1", "ting matrix", georgia13);
  ConjugLabel1->move(0, 49);
  ConjEdit = MakeMemo(DirichDataPanel, "ConjEdit");
  ConjEdit->setGeometry(70, 28, 209, 46);
  // The two lines of the conjugating-matrix caption are narrowed until both end before ConjEdit
  // begins.
  NarrowToFit({ConjugLabel, ConjugLabel1}, ConjEdit->x());
  wordLength1 = MakeLabel(DirichDataPanel, "wordLength1", "Word length", georgia13);
  wordLength1->move(156, 4);
  wrdLenEdit = new QLineEdit(DirichDataPanel);
  wrdLenEdit->setObjectName("wrdLenEdit");
  wrdLenEdit->setFrame(false);
  wrdLenEdit->setGeometry(242, 1, 20, 22);
  DirichPointLabel = MakeLabel(DirichDataPanel, "DirichPointLabel", "Base Pt", georgia13);
  DirichPointLabel->move(0, 132);
  PointQEdit = MakeMemo(DirichDataPanel, "PointQEdit");
  PointQEdit->setGeometry(60, 124, 220, 34);
  PointQEdit->setTabChangesFocus(false);  // the Tab key types a tab
  DirichDataPanel->hide();

  Label1 = MakeLabel(client, "Label1", "Cut form changers", PixelFont("Georgia", FontKind::Serif, 12));
  Label2 = MakeLabel(client, "Label2", "Speed", PixelFont("Georgia", FontKind::Serif, 12));
  Label5 = MakeLabel(client, "Label5", "Scales", PixelFont("Georgia", FontKind::Serif, 13));
  // Buttons are made in the order M1, P1, M2, P2, M3, P3: even indexes show "-", odd ones "+".
  const char* names[] = {"M1", "P1", "M2", "P2", "M3", "P3"};
  QPushButton** buttons[] = {&M1, &P1, &M2, &P2, &M3, &P3};
  for (int i = 0; i < 6; ++i) {
    *buttons[i] = new QPushButton(i % 2 == 0 ? "-" : "+", client);
    (*buttons[i])->setObjectName(names[i]);
    (*buttons[i])->setFont(PixelFont("Lucida Console", FontKind::Mono, 24));
  }
  SpeedCursor = new CursorBox(client, 12);
  SpeedCursor->setObjectName("SpeedCursor");
  xScMeter = new CursorBox(client, 13);
  yScMeter = new CursorBox(client, 13);
  zScMeter = new CursorBox(client, 13);
  xScMeter->setObjectName("xScMeter");
  yScMeter->setObjectName("yScMeter");
  zScMeter->setObjectName("zScMeter");
  LoadData = new QPushButton("Compute", client);
  LoadData->setObjectName("LoadData");
  LoadData->setFont(PixelFont("Georgia", FontKind::Serif, 15, true));
  meter = new MeterLine(client);
  connect(LoadData, &QPushButton::clicked, this, [this] { ComputeAndDraw(); });

  WatchEditor(ConstraintsEditor1, Editor::Constraints);
  WatchEditor(GenMatrixEditor, Editor::GenMatrix);
  WatchEditor(QFormEdit, Editor::QForm);
  WatchEditor(PointQEdit, Editor::PointQ);
  WatchEditor(ConjEdit, Editor::Conj);
  // The word-length box is a QLineEdit, so it is watched on its own; showingModelText_ keeps the
  // model's own text from coming back as an edit.
  connect(wrdLenEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!showingModelText_) model_->OnEditorEdited(Editor::WordLength, text.toStdString());
  });
  // the editors start with the model's texts
  for (Editor e : {Editor::Constraints, Editor::GenMatrix, Editor::QForm, Editor::PointQ, Editor::WordLength,
                   Editor::Conj})
    EditorTextChanged(e);

  // The status label takes all stretch of the bar and shows plain text.
  statusBar()->setObjectName("InfoBar");
  statusBar()->setFixedHeight(25);
  statusBar()->setSizeGripEnabled(false);
  InfoBarText = new QLabel(statusBar());
  InfoBarText->setObjectName("InfoBarText");
  InfoBarText->setTextFormat(Qt::PlainText);  // a file name may hold a "<"
  statusBar()->addPermanentWidget(InfoBarText, 1);
  // The timer is only created here; its interval and stopped state are set in OnCreateForm and its
  // timeout is connected in ConnectPictureControls, which therefore must run after this.
  Timer1 = new QTimer(this);
}

void TMainForm::ConnectPictureControls() {
  MainModel& m = *model_;
  thePaintBox->onPress = [this, &m](ShiftState shift, int x, int y) {
    Guarded([&] { m.MouseDownInBox(shift, x, y); });
  };
  thePaintBox->onMove = [this, &m](ShiftState shift, int x, int y) {
    Guarded([&] { m.MouseMoveInBox(shift, x, y); });
  };
  thePaintBox->onRelease = [this, &m](ShiftState, int, int) { Guarded([&] { m.MouseUpInBox(); }); };
  CursorBox* cursors[] = {xScMeter, yScMeter, zScMeter};
  // Tags 1 to 3 are the x, y and z scale boxes; each box reads its marker position from the
  // model's cursorPos at tag - 1.
  for (int tag = 1; tag <= 3; ++tag) {
    CursorBox* box = cursors[tag - 1];
    box->position = [&m, tag] { return m.cursorPos[static_cast<std::size_t>(tag - 1)]; };
    box->onPress = [this, &m, tag](ShiftState, int x, int) { Guarded([&] { m.OnMouseDownInCursors(tag, x); }); };
    box->onMove = [this, &m, tag](ShiftState shift, int x, int) {
      Guarded([&] { m.OnMouseMoveInCursors(tag, shift, x); });
    };
    box->onRelease = [this, &m](ShiftState, int, int) { Guarded([&] { m.OnMouseUpInCursors(); }); };
  }
  // The speed box has only a move handler; its presses and releases fall through Forward's
  // empty-handler check.
  SpeedCursor->position = [&m] { return m.speedCursorPos; };
  SpeedCursor->onMove = [this, &m](ShiftState shift, int x, int) {
    Guarded([&] { m.OnMouseMoveInSpeedCrs(shift, x); });
  };
  // This order differs from BuildComponents: tags 1 to 3 are the minus buttons, 4 to 6 the plus
  // ones. pressed and released, not clicked, tell the model how long a button is held.
  QPushButton* buttons[] = {M1, M2, M3, P1, P2, P3};  // Tags 1..6
  for (int tag = 1; tag <= 6; ++tag) {
    QPushButton* button = buttons[tag - 1];
    connect(button, &QPushButton::pressed, this, [this, &m, tag] { Guarded([&] { m.OnMouseDownPM(tag); }); });
    connect(button, &QPushButton::released, this, [this, &m] { Guarded([&] { m.OnMouseUpPM(); }); });
  }
  // Ticks only arrive while TimerChanged has started the timer.
  connect(Timer1, &QTimer::timeout, this, [this, &m] { Guarded([&] { m.OnTimerEvent(); }); });
}

void TMainForm::WatchEditor(QPlainTextEdit* widget, Editor editor) {
  // Each change of the editor's text is sent whole to the model unless the text came from the
  // model.
  connect(widget, &QPlainTextEdit::textChanged, this, [this, widget, editor] {
    if (!showingModelText_) model_->OnEditorEdited(editor, widget->toPlainText().toStdString());
  });
}

void TMainForm::BuildMenus() {
  QMenu* file = menuBar()->addMenu("File");
  Manual1 = file->addAction("Manual...", this, [this] { Guarded([this] { OnManual(); }); });
  file->addSeparator();
  // the six input kinds: one mark, on the current kind
  auto* classes = new QActionGroup(this);
  // Exclusive, so one mark at a time; OnInputClass still resets all marks from the model's state.
  classes->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
  auto classItem = [&](QAction*& item, const char* caption) {
    item = file->addAction(caption);
    item->setCheckable(true);
    classes->addAction(item);
    // a is the action just created, copied by value because item is a reference that the next call
    // reassigns.
    connect(item, &QAction::triggered, this, [this, a = item] { Guarded([this, a] { OnInputClass(a); }); });
  };
  classItem(Hyperplanes4, "Hyperplanes, 4-dim  ");
  classItem(Dirichlet4, "Dirichlet, 4-dim");
  classItem(Hyperplanes3, "Hyperplanes, 3-dim ");
  classItem(Dirichlet3, "Dirichlet, 3-dim ");
  classItem(Rays4, "Rays, 4-dim ");
  classItem(Rays3, "Rays, 3-dim ");
  // Matches the start state OnCreateForm gives the model: hyperplane input with coordHigh 3.
  Hyperplanes4->setChecked(true);
  file->addSeparator();
  Open1 = file->addAction("Open...", this, [this] { Guarded([this] { OnOpenFile(); }); });
  Save1 = file->addAction("Save", this, [this] { Guarded([this] { OnSaveFile(); }); });
  SaveAs1 = file->addAction("Save As...", this, [this] { Guarded([this] { OnSaveAs(); }); });
  file->addSeparator();
  ImprimirPoliedro1 = file->addAction("Save Poly as PNG...", this, [this] { Guarded([this] { OnSavePolyAsPNG(); }); });
  PrintPolyhedronGraph1 =
      file->addAction("Print Edges Graph...", this, [this] { Guarded([this] { OnPrintPolyGraph(); }); });
  // The print-graph item's enabled state is refreshed each time the menu opens, and once now.
  connect(file, &QMenu::aboutToShow, this, [this] { UpdateFileMenu(); });
  UpdateFileMenu();
  file->addSeparator();
  Quit1 = file->addAction("Quit", this, [this] { Guarded([this] { Quit1Click(); }); });
  file->addSeparator();

  QMenu* view = menuBar()->addMenu("View");
  ViewDataWindow1 = view->addAction("Data Window", this, [this] { Guarded([this] { OnView(0); }); });
  ViewEdgesGraph1 = view->addAction("Edges Graph", this, [this] { Guarded([this] { OnView(1); }); });

  // The sort options show their state; "Draw Cube" says it in its caption.
  QMenu* preferences = menuBar()->addMenu("Preferences");
  // Only the two sort items are checkable; Draw Cube shows its state in its caption.
  SortBefore1 = preferences->addAction("Sort before computation");
  SortAfter1 = preferences->addAction("Sort after computation");
  DrawInCube1 = preferences->addAction("Draw Cube");
  SortBefore1->setCheckable(true);
  SortAfter1->setCheckable(true);
  for (QAction* item : {SortBefore1, SortAfter1, DrawInCube1})
    connect(item, &QAction::triggered, this, [this, item] { Guarded([this, item] { OnPreferences(item); }); });
}

void TMainForm::OnCreateForm() {
  ProcessorCount = GetProcessorCount();
  // At most 700 pixels high, within the screen's work area.
  const int frame = 2 * style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth) +
                    style()->pixelMetric(QStyle::PM_TitleBarHeight);
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen, 768 pixels are assumed. With, say, 1040 available pixels and a frame
  // of 38, avail is 1002 and the window gets height 700.
  const int avail = (screen ? screen->availableGeometry().height() : 768) - frame;
  const int height = std::min(700, avail);
  // The layout is computed before the model learns the picture size, since SetPictureSize reads
  // the box size from layout_.
  ResizeMainForm(height - 120);
  model_->SetPictureSize(layout_.thePaintBox.width, layout_.thePaintBox.height);
  // The window goes to the top of the screen, keeping its x.
  move(x(), 0);
  resize(layout_.formWidth, height);
  model_->saved = false;
  model_->fileName.clear();
  Timer1->setInterval(50);
  Timer1->stop();
  model_->inputKind = kHyperplanes;
  model_->coordHigh = 3;
  model_->computing = false;
  // Besides the text and colour, this stamps computeShownSince_ for the event filter.
  ComputeButtonChanged();  // "Compute" in navy
  model_->sortBefore = false;
  model_->sortAfter = false;
}

void TMainForm::ResizeMainForm(int h) {
  // The layout function takes only sizes, not widgets, so the labels' preferred sizes are
  // collected first.
  LabelSizes sizes;
  sizes.label1Height = Label1->sizeHint().height();
  sizes.label5Width = Label5->sizeHint().width();
  sizes.label5Height = Label5->sizeHint().height();
  sizes.label2Width = Label2->sizeHint().width();
  sizes.label2Height = Label2->sizeHint().height();
  sizes.constrLabelWidth = constrLabel->sizeHint().width();
  sizes.constrLabelHeight = constrLabel->sizeHint().height();
  // The global ResizeMainForm, qualified because this member has the same name.
  layout_ = ::ResizeMainForm(h, sizes);
  Place(thePaintBox, layout_.thePaintBox);
  // The buffer is a square whose side is the box width.
  thePaintBox->ResizeBuffer(layout_.thePaintBox.width);
  Label1->move(layout_.label1.left, layout_.label1.top);
  QPushButton* buttons[] = {M1, P1, M2, P2, M3, P3};
  for (int i = 0; i < 6; ++i) Place(buttons[i], layout_.buttons[i]);
  Label2->move(layout_.label2.left, layout_.label2.top);
  Place(SpeedCursor, layout_.speedCursor);
  Place(LoadData, layout_.loadData);
  // The meter is three pixels tall, starting one pixel above meterTop.
  meter->setGeometry(layout_.meterLeft, layout_.meterTop - 1, layout_.meterRight - layout_.meterLeft, 3);
  Label5->move(layout_.label5.left, layout_.label5.top);
  QWidget* cursors[] = {xScMeter, yScMeter, zScMeter};
  for (int i = 0; i < 3; ++i) Place(cursors[i], layout_.scaleMeters[i]);
  constrLabel->move(layout_.constrLabel.left, layout_.constrLabel.top);
  Place(ConstraintsEditor1, layout_.constraintsEditor);
  Place(DirichDataPanel, layout_.dirichDataPanel);
  Place(GenMatrixEditor, layout_.genMatrixEditor);
  // The client cannot shrink below the speed cursor's bottom plus four pixels.
  centralWidget()->setMinimumSize(layout_.formWidth, layout_.speedCursor.Bottom() + 4);
}

// ---------------------------------------------------------------------------
// MainView

void TMainForm::Inform(const std::string& message, bool beep) {
  if (beep) QApplication::beep();
  InfoBarText->setText(QString::fromStdString(message));
}

std::string TMainForm::StatusText() const { return InfoBarText->text().toStdString(); }

// The word-length editor is a QLineEdit, not a QPlainTextEdit, so it has no widget here; callers
// must check for null.
QPlainTextEdit* TMainForm::EditorWidget(Editor editor) const {
  switch (editor) {
    case Editor::Constraints: return ConstraintsEditor1;
    case Editor::GenMatrix: return GenMatrixEditor;
    case Editor::QForm: return QFormEdit;
    case Editor::PointQ: return PointQEdit;
    case Editor::Conj: return ConjEdit;
    case Editor::WordLength: return nullptr;
  }
  return nullptr;
}

void TMainForm::PrepareEditorText(Editor editor, const std::string& text) {
  // Any earlier prepared document is dropped, also when the editor has no widget.
  preparedDocument_.reset();
  QPlainTextEdit* const widget = EditorWidget(editor);
  if (!widget) return;
  // The document is built now; the next EditorTextChanged for this editor shows it instead of
  // setting the text again.
  std::unique_ptr<QTextDocument> document = PlainDocumentAnswering(widget, text);
  preparedEditor_ = editor;
  preparedDocument_ = std::move(document);
}

void TMainForm::EditorTextChanged(Editor editor) {
  // While set, the textChanged handlers do not report the model's own text back as an edit.
  showingModelText_ = true;
  if (editor == Editor::WordLength)
    wrdLenEdit->setText(ShownText(model_->texts.wrdLen));
  else if (preparedDocument_ && preparedEditor_ == editor)
    ShowPlainDocument(EditorWidget(editor), std::move(preparedDocument_));
  else
    SetLongPlainText(EditorWidget(editor), ShownText(model_->texts[editor]));
  // A prepared document meant for a different editor is discarded here too.
  preparedDocument_.reset();
  showingModelText_ = false;
  // The constraints editor is made writable each time its text is shown.
  if (editor == Editor::Constraints) ConstraintsEditor1->setReadOnly(false);
}

void TMainForm::ComputeButtonChanged() {
  switch (model_->computeButton) {
    case ComputeButton::Compute: LoadData->setText("Compute"); break;
    case ComputeButton::Stop: LoadData->setText("Stop"); break;
    case ComputeButton::Busy: LoadData->setText("Busy"); break;
  }
  QPalette palette = LoadData->palette();
  palette.setColor(QPalette::ButtonText, model_->computeButton == ComputeButton::Compute ? kNavy : QColor(Qt::red));
  LoadData->setPalette(palette);
  // repaint paints at once, without waiting for the event loop that a computation may be keeping
  // busy.
  LoadData->repaint();
  if (model_->computeButton != ComputeButton::Compute) return;
  // Presses stamped at or before this moment are dropped by eventFilter.
  computeShownSince_ = NowMs();
  // A press made while the button said "Stop" or "Busy" is let go: its
  // release must not become a click on Compute.
  LoadData->setDown(false);
  // A close asked for during a computation waited for it to end.
  if (closeAfterComputation_) {
    closeAfterComputation_ = false;
    // A zero-delay shot closes from the event loop, after the handler that ended the computation
    // has returned.
    QTimer::singleShot(0, this, [this] { close(); });
  }
}

void TMainForm::UpdateMeter(double value) {
  meter->SetValue(value);
  // Painted at once for the same reason as the button.
  meter->repaint();
}

// Runs pending events from inside a long step, so handlers may be entered again during it.
void TMainForm::ProcessPendingEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void TMainForm::SetDataText(std::string text) { data_.SetReport(std::move(text)); }

void TMainForm::ShowDataWindow() {
  data_.setVisible(true);
  data_.show();
  data_.raise();
}

void TMainForm::AdjustWindow() {
  const bool d = model_->inputKind == kDirichlet;
  for (QWidget* w : std::initializer_list<QWidget*>{DirichPointLabel, PointQEdit, ConjugLabel, ConjugLabel1, ConjEdit,
                                                     QForm1, QFormEdit, DirichDataPanel}) {
    w->setVisible(d);
    w->setEnabled(d);
  }
  wordLength1->setVisible(d);
  wrdLenEdit->setVisible(d);
  // At most one mark is set, the one matching the model's kind and coordHigh.
  const int kind = model_->inputKind, ch = model_->coordHigh;
  Hyperplanes4->setChecked(kind == kHyperplanes && ch == 3);
  Hyperplanes3->setChecked(kind == kHyperplanes && ch == 2);
  Dirichlet4->setChecked(d && ch == 3);
  Dirichlet3->setChecked(d && ch == 2);
  Rays4->setChecked(kind == kRays && ch == 3);
  Rays3->setChecked(kind == kRays && ch == 2);
  GenMatrixEditor->setEnabled(d);
  GenMatrixEditor->setVisible(d);
  ConstraintsEditor1->setVisible(!d);
  ConstraintsEditor1->setEnabled(!d);
  constrLabel->setText(d ? "Generating Matrices" : kind == kHyperplanes ? "Hyperplanes Data" : "Rays Data");
  constrLabel->adjustSize();
}

void TMainForm::SetCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

void TMainForm::ShowSeeDataWindow() { thePaintBox->ShowNotice("See Data window"); }

void TMainForm::DrawPictureText(int x, int y, const std::string& text) {
  thePaintBox->AddText(x, y, QString::fromStdString(text));
}

void TMainForm::ClearPicture() { thePaintBox->ClearBuffer(); }

void TMainForm::ShowPicture() {
  const QImage* target = model_->renderSurface.target;
  if (!target) return;
  // Shared, not copied: the surface's next drawing detaches its own target.
  const QImage drawn = *target;
  thePaintBox->SetPicture(drawn);
  // The model keeps the same shared image that the box shows.
  model_->pictureCopy = drawn;
}

// A pointer to the box's own image object; ResizeBuffer and SetPicture replace its contents.
QImage* TMainForm::PictureBuffer() { return &thePaintBox->buffer(); }

void TMainForm::RepaintPicture() { thePaintBox->SetMark(model_->mark); }

void TMainForm::CursorsChanged() {
  for (CursorBox* box : {xScMeter, yScMeter, zScMeter, SpeedCursor}) box->update();
}

void TMainForm::TimerChanged() {
  if (model_->timerOn)
    Timer1->start();
  else
    Timer1->stop();
}

void TMainForm::SetGraphData() { graph_.SetGraphData(model_->CurrentGraphData()); }

void TMainForm::DrawUselessGraphNotice() { graph_.DrawUselessGraphNotice(); }

void TMainForm::ClearGraph() { graph_.Clear(); }

// ---------------------------------------------------------------------------
// Handlers

template <class F>
void TMainForm::Guarded(F&& handler) {
  // A std::exception shows its what() text with a beep; anything else shows a fixed message with a
  // beep.
  try {
    handler();
  } catch (const std::exception& e) {
    Inform(e.what(), true);
  } catch (...) {
    Inform("Unexpected error", true);
  }
}

void TMainForm::ComputeAndDraw() {
  Guarded([this] { model_->ComputeAndDraw(); });
}

void TMainForm::OnInputClass(QAction* item) {
  struct Class {
    QAction* item;
    int32_t kind, coordHigh;
  } classes[] = {{Hyperplanes4, kHyperplanes, 3}, {Hyperplanes3, kHyperplanes, 2}, {Dirichlet4, kDirichlet, 3},
                 {Dirichlet3, kDirichlet, 2},     {Rays4, kRays, 3},               {Rays3, kRays, 2}};
  // An action that is not in the table changes nothing in the model.
  for (const Class& c : classes)
    if (c.item == item) model_->OnInputClass(c.kind, c.coordHigh);
  // the check marks always show the current class (a click must not toggle them)
  AdjustWindow();
}

void TMainForm::OnPreferences(QAction* item) {
  // Both sort flags are copied from their check marks whichever of the three items was chosen.
  model_->sortBefore = SortBefore1->isChecked();
  model_->sortAfter = SortAfter1->isChecked();
  if (item != DrawInCube1) return;
  // The caption cycles "Draw Cube", "Hide Cube", "Show Cube", "Hide Cube"; show is true unless the
  // caption is "Hide Cube".
  const bool show = DrawInCube1->text() != "Hide Cube";  // first use "Draw Cube", then "Show Cube"
  DrawInCube1->setText(show ? "Hide Cube" : "Show Cube");
  model_->SetDrawCube(show);
}

void TMainForm::OnView(int tag) {
  // Tag 0 shows the data window, any other tag the graph window.
  QWidget* window = tag == 0 ? static_cast<QWidget*>(&data_) : static_cast<QWidget*>(&graph_);
  window->setVisible(true);
  window->show();
  window->raise();
}

void TMainForm::OnManual() {
  // A manual already visible is neither shown again nor raised.
  if (!manual_.isVisible()) manual_.show();
}

void TMainForm::OnOpenFile() {
  // Opening and both saves are ignored while a computation runs.
  if (model_->computing) return;
  const auto path = dialogs_.AskOpenFile(this);
  if (!path) return;
  model_->OpenProject(*path);
}

void TMainForm::OnSaveFile() {
  if (model_->computing) return;
  SaveInput();
}

void TMainForm::OnSaveAs() {
  if (model_->computing) return;
  SaveInputAs();
}

void TMainForm::SaveInput() {
  // Without a current file name, Save behaves as Save As.
  if (model_->fileName.empty()) {
    SaveInputAs();
    return;
  }
  model_->SaveToCurrentFile();
}

void TMainForm::SaveInputAs() {
  // AskSaveTarget adds the extension and asks before replacing; nothing comes back when the user
  // cancels or declines.
  const auto path = dialogs_.AskSaveTarget(this, kProjectFileKind);
  if (!path) return;
  model_->SaveProject(*path, true);
}

void TMainForm::OnSavePolyAsPNG() {
  // The model gets the question as a callback, so it asks for a file only when it has something to
  // write.
  model_->OnSavePolyAsPNG([this] { return dialogs_.AskSaveTarget(this, kPngFileKind); });
}

void TMainForm::OnPrintPolyGraph() {
  model_->OnPrintPolyGraph([this] { return dialogs_.AskSaveTarget(this, kPdfFileKind); });
}

void TMainForm::UpdateFileMenu() { PrintPolyhedronGraph1->setEnabled(model_->CanPrintGraph()); }

void TMainForm::Quit1Click() {
  // Quit is ignored during a computation; otherwise it goes through closeEvent like any close.
  if (model_->computing) return;
  close();
}

bool TMainForm::MainFormCloseQuery() {
  if (model_->saved) return true;
  switch (dialogs_.AskSaveChanges(this)) {
    case Dialogs::Answer::Yes:
      // the question comes before any running computation is stopped
      SaveInput();
      // When the Save As dialog is cancelled, saved stays false and the close is refused.
      return model_->saved;
    case Dialogs::Answer::No: return true;
    case Dialogs::Answer::Cancel: return false;
  }
  return false;
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // Ignored first, so each early return keeps the window open.
  event->ignore();
  // an export is writing its file: it ends first
  if (model_->computeButton == ComputeButton::Busy) return;
  // Asked first, so that Cancel leaves a running computation to end with its
  // report; the computation may even end while the question is open.
  if (!closeConfirmed_) {
    // The question's own event loop may deliver a second close; it is dropped while the first is
    // still asking.
    if (askingToClose_) return;
    askingToClose_ = true;
    bool canClose = false;
    Guarded([&] { canClose = MainFormCloseQuery(); });
    askingToClose_ = false;
    if (!canClose) return;
    // Remembered, so a close deferred until the computation ends does not ask again.
    closeConfirmed_ = true;
  }
  // The workers write into the driver: they end at their next word and are
  // waited for before anything goes.
  model_->StopAndWaitForWorkers();
  if (model_->computing) {
    // a cone, or the showing of a result, runs in a handler further up the
    // stack: let it stop at its next event point, then close without asking
    // again
    model_->stopPressed = true;
    closeAfterComputation_ = true;
    return;
  }
  // closing_ ends the Ctrl+R handling; quit is called because the application does not quit on its
  // own when its last window closes.
  event->accept();
  closing_ = true;
  data_.hide();
  manual_.hide();
  graph_.hide();
  QCoreApplication::quit();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->isInputEvent()) {
    const quint64 stamp = static_cast<const QInputEvent*>(event)->timestamp();
    // Each input event's timestamp is recorded against the steady clock for the later HappenedBy
    // comparison.
    inputClock_.Observe(stamp, NowMs());
    // A press on the button while it said "Stop" or "Busy" that reaches it
    // only now (it waited in a queue while the last step of a run kept the
    // events) asked to stop a run that has ended: it starts none.
    if (watched == LoadData && PressesButton(*event) && model_->computeButton == ComputeButton::Compute &&
        inputClock_.HappenedBy(stamp, computeShownSince_))
      return true;
  }
  // Ctrl+R in the main window clears the picture; the key goes on as usual.
  if (event->type() == QEvent::KeyPress && !closing_) {
    auto* key = static_cast<QKeyEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // Only keys aimed at a widget inside the main window clear the picture; returning the base
    // result lets the key continue.
    if (key->key() == Qt::Key_R && (key->modifiers() & Qt::ControlModifier) && widget && widget->window() == this) {
      model_->OnPictureCleared();
    }
  }
  return QMainWindow::eventFilter(watched, event);
}
