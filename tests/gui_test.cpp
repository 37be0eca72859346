// The program's windows, driven as a user would: typing, clicking, menus,
// files, Stop and closing, headless (QT_QPA_PLATFORM=offscreen).
#include <gtest/gtest.h>

#include <QActionGroup>
#include <QApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <queue>
#include <set>

#include "AnsweringSteps.h"
#include "Application.h"
#include "ExactBuilders.h"
#include "FYesNotCancel.h"
#include "Report.h"
#include "ShownText.h"

namespace {

namespace fs = std::filesystem;

// Answers the windows' questions from a script.
class ScriptedDialogs : public Dialogs {
 public:
  std::optional<std::string> AskOpenFile(QWidget*) override { return Next(openAnswers); }
  std::optional<std::string> AskSaveFile(QWidget*, const SaveFileKind& kind) override {
    saveExtensions.push_back(kind.extension);
    if (onSaveAsked) onSaveAsked();
    return Next(saveAnswers);
  }
  bool AskReplace(QWidget*, const std::string& path) override {
    replaceAsked.push_back(path);
    return replaceAnswer;
  }
  Answer AskSaveChanges(QWidget*) override {
    ++saveChangesAsked;
    if (whileAsking) whileAsking();
    return saveChangesAnswer;
  }
  std::queue<std::optional<std::string>> openAnswers, saveAnswers;
  std::vector<std::string> saveExtensions, replaceAsked;
  bool replaceAnswer = false;
  std::function<void()> onSaveAsked;  // while the save dialog is open
  Answer saveChangesAnswer = Answer::Cancel;
  int saveChangesAsked = 0;
  std::function<void()> whileAsking;  // runs while the question is open

 private:
  static std::optional<std::string> Next(std::queue<std::optional<std::string>>& answers) {
    if (answers.empty()) return std::nullopt;
    auto a = answers.front();
    answers.pop();
    return a;
  }
};

const QColor kNavy(0, 0, 0x80);

bool WaitFor(const std::function<bool()>& condition, int milliseconds = 60000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

class Gui : public testing::Test {
 protected:
  Gui() : dir(fs::temp_directory_path() / ("quorvel_gui_" + std::to_string(::getpid()))) {
    fs::create_directories(dir);
    program = std::make_unique<Application>(&dialogs);
  }
  ~Gui() override {
    program.reset();
    fs::remove_all(dir);
  }
  TMainForm& form() { return program->mainForm; }
  MainModel& model() { return program->mainForm.model(); }
  QString Status() { return QString::fromStdString(form().StatusText()); }
  QString Report() { return program->data.Data1->toPlainText(); }
  void Type(QPlainTextEdit* editor, const QString& text) { editor->setPlainText(text); }
  void ComputeAndWait() {
    form().LoadData->click();
    ASSERT_TRUE(WaitFor([&] { return !model().computing; }));
  }
  std::string Path(const std::string& name) { return (dir / name).string(); }
  // A hyperbolic reflection group in R^4 whose Dirichlet domain is its simplex chamber.
  void TypeHyperbolicSimplex() {
    Type(form().GenMatrixEditor,
         "{{1,0,0,0},{0,0,1,0},{0,1,0,0},{0,0,0,1}}, {{1,0,0,0},{0,1,0,0},{0,0,0,1},{0,0,1,0}},"
         "{{1,0,0,0},{0,1,0,0},{0,0,1,0},{0,0,0,-1}}, {{2,-1,-1,-1},{1,0,-1,-1},{1,-1,0,-1},{1,-1,-1,0}}");
    Type(form().QFormEdit, "{{-1,0,0,0},{0,1,0,0},{0,0,1,0},{0,0,0,1}}");
    Type(form().PointQEdit, "{10,3,2,1}");
  }

  ScriptedDialogs dialogs;
  fs::path dir;
  std::unique_ptr<Application> program;
};

TEST_F(Gui, StartUpDefaults) {
  EXPECT_EQ(form().windowTitle(), "Polyhedral cones");
  EXPECT_EQ(QApplication::applicationName(), "Quorvel23_2015_08_22");
  EXPECT_EQ(program->data.windowTitle(), "Data");
  EXPECT_EQ(program->manual.windowTitle(), "Manual");
  EXPECT_EQ(program->graph.windowTitle(), "Edges Graph");
  EXPECT_FALSE(program->manual.isVisible());
  EXPECT_FALSE(program->graph.isVisible());
  EXPECT_TRUE(form().Hyperplanes4->isChecked());
  for (QAction* a : {form().Dirichlet4, form().Hyperplanes3, form().Dirichlet3, form().Rays4, form().Rays3})
    EXPECT_FALSE(a->isChecked());
  EXPECT_EQ(model().inputKind, kHyperplanes);
  EXPECT_EQ(model().coordHigh, 3);
  EXPECT_EQ(form().Hyperplanes4->text(), "Hyperplanes, 4-dim  ");  // trailing blanks kept
  EXPECT_EQ(form().ConstraintsEditor1->toPlainText().left(25), "{{4940, 4693, 4879, 4080}");
  EXPECT_EQ(form().LoadData->text(), "Compute");
  EXPECT_EQ(form().LoadData->palette().color(QPalette::ButtonText), kNavy);
  EXPECT_EQ(form().Timer1->interval(), 50);
  EXPECT_FALSE(form().Timer1->isActive());
  EXPECT_GE(ProcessorCount, 1);
  EXPECT_FALSE(model().saved);
  const MainLayout& l = form().layout();
  EXPECT_EQ(l.thePaintBox.width % 8, 0);
  EXPECT_LE(l.thePaintBox.width, 576);
  EXPECT_EQ(form().thePaintBox->geometry(), QRect(2, 2, l.thePaintBox.width, l.thePaintBox.width));
  EXPECT_EQ(form().ConstraintsEditor1->geometry().left(), l.thePaintBox.width + 4);
  EXPECT_EQ(program->manual.RichEdit1->toPlainText().isEmpty(), false);
}

TEST_F(Gui, ComputeTheStartingExample) {
  ComputeAndWait();
  EXPECT_TRUE(Report().startsWith("DOUBLE DESCRIPTION OF THE POLYHEDRAL CONE DEFINED BY THE USER INPUT"));
  EXPECT_FALSE(model().computing);
  EXPECT_EQ(form().LoadData->text(), "Compute");
  ASSERT_FALSE(form().picture()->texts().empty());
  EXPECT_TRUE(form().picture()->texts()[0].text.startsWith("time: "));
  EXPECT_TRUE(form().picture()->texts()[0].text.endsWith(" milliseconds"));
  // the editor holds the rewritten input
  EXPECT_TRUE(form().ConstraintsEditor1->toPlainText().startsWith("{{"));
}

TEST_F(Gui, EveryInputKindFromTypedText) {
  // 1-forms in R^3: "See Data window", the Data window in front
  form().Hyperplanes3->trigger();
  EXPECT_EQ(form().constrLabel->text(), "Hyperplanes Data");
  EXPECT_TRUE(form().Hyperplanes3->isChecked());
  EXPECT_FALSE(form().Hyperplanes4->isChecked());
  Type(form().ConstraintsEditor1, "{1,0,0} {0,1,0} {0,0,1} {1,1,1}");
  ComputeAndWait();
  EXPECT_EQ(form().picture()->notice(), "See Data window");
  EXPECT_TRUE(program->data.isVisible());
  EXPECT_TRUE(Report().contains("Thus, the polyhedral cone is pointed and fully dimensional."));
  EXPECT_EQ(form().ConstraintsEditor1->toPlainText(), "{{1, 0, 0}\n{0, 1, 0}\n{0, 0, 1}}");

  // rays in R^4 with a line in the cone
  form().Rays4->trigger();
  EXPECT_EQ(form().constrLabel->text(), "Rays Data");
  Type(form().ConstraintsEditor1, "{1,0,0,0} {0,1,0,0} {0,-1,0,0} {0,0,1,0}");
  ComputeAndWait();
  EXPECT_TRUE(Report().contains("The following vector generates the linearity subspace:"));

  // Dirichlet in R^3: the modular group
  form().Dirichlet3->trigger();
  EXPECT_EQ(form().constrLabel->text(), "Generating Matrices");
  EXPECT_FALSE(form().GenMatrixEditor->isHidden());
  EXPECT_TRUE(form().ConstraintsEditor1->isHidden());
  EXPECT_FALSE(form().DirichDataPanel->isHidden());
  Type(form().GenMatrixEditor, "{{0,0,1},{0,-1,0},{1,0,0}}, {{1,2,1},{0,1,1},{0,0,1}}, {{1,-2,1},{0,1,-1},{0,0,1}}");
  Type(form().QFormEdit, "{{0,0,1},{0,-2,0},{1,0,0}}");
  Type(form().PointQEdit, "{4,0,1}");
  form().wrdLenEdit->setText("4");
  ComputeAndWait();
  EXPECT_TRUE(Report().contains("4. NUMBERED LIST OF RAYS AND THEIR ENERGY. Number of positive energies: 2"));
  EXPECT_EQ(Status(), "2 rays have positive energy");

  // Dirichlet in R^4: the time and the number of words on the picture
  form().Dirichlet4->trigger();
  TypeHyperbolicSimplex();
  form().wrdLenEdit->setText("0");
  ComputeAndWait();
  EXPECT_EQ(form().wrdLenEdit->text(), "1");  // corrected, and said
  const auto& texts = form().picture()->texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1].text, "total hyperplanes: 4");
  EXPECT_TRUE(Report().contains("7. ARRAY OF EDGES  (number of edges: 6)"));
}

TEST_F(Gui, StopDuringAConeComputation) {
  QString many;
  for (int i = 0; i < 4000; ++i)
    many += QString("{%1,%2,%3,%4}\n").arg(60 + i % 7).arg(i % 13 - 6).arg(i % 11 - 5).arg(i % 5 - 2);
  Type(form().ConstraintsEditor1, many);
  bool wasStop = false;
  QTimer::singleShot(0, &form(), [&] {
    wasStop = form().LoadData->text() == "Stop" && form().LoadData->palette().color(QPalette::ButtonText) == Qt::red;
    form().LoadData->click();
  });
  form().LoadData->click();
  EXPECT_TRUE(wasStop);
  EXPECT_FALSE(model().computing);
  EXPECT_EQ(Status(), "Terminated by user");
  EXPECT_EQ(form().LoadData->text(), "Compute");
  EXPECT_EQ(form().LoadData->palette().color(QPalette::ButtonText), kNavy);
  EXPECT_EQ(Report(), "THE POLYHEDRAL CONE IS {0}");
}

TEST_F(Gui, StopDuringADirichletComputation) {
  form().Dirichlet4->trigger();
  TypeHyperbolicSimplex();
  form().wrdLenEdit->setText("10");
  form().LoadData->click();
  EXPECT_EQ(form().LoadData->text(), "Stop");
  form().Rays3->trigger();  // ignored while computing
  EXPECT_EQ(model().inputKind, kDirichlet);
  EXPECT_TRUE(form().Dirichlet4->isChecked());
  form().LoadData->click();
  ASSERT_TRUE(WaitFor([&] { return !model().computing; }));
  EXPECT_EQ(form().LoadData->text(), "Compute");
  EXPECT_TRUE(Report().contains("1. ARRAY OF FACETS:"));  // the words processed so far, merged
}

TEST_F(Gui, PreferencesAndCtrlR) {
  form().SortBefore1->trigger();
  EXPECT_TRUE(model().sortBefore);
  form().SortAfter1->trigger();
  EXPECT_TRUE(model().sortAfter);
  form().SortBefore1->trigger();
  EXPECT_FALSE(model().sortBefore);
  form().DrawInCube1->trigger();
  EXPECT_EQ(form().DrawInCube1->text(), "Hide Cube");
  EXPECT_FALSE(form().DrawInCube1->isChecked());
  form().DrawInCube1->trigger();
  EXPECT_EQ(form().DrawInCube1->text(), "Show Cube");

  Type(form().ConstraintsEditor1, "{1,1,0,0} {1,-1,0,0} {1,0,1,0} {1,0,-1,0} {1,0,0,1} {1,0,0,-1}");
  ComputeAndWait();
  EXPECT_TRUE(model().polytopeDrawn);
  const QImage& picture = form().picture()->buffer();
  const int middle = picture.width() / 2;
  EXPECT_NE(picture.pixel(middle, middle), 0xFF000000u);
  QKeyEvent plainR(QEvent::KeyPress, Qt::Key_R, Qt::NoModifier, "r");
  QApplication::sendEvent(form().ConstraintsEditor1, &plainR);
  EXPECT_TRUE(model().polytopeDrawn);
  QKeyEvent ctrlR(QEvent::KeyPress, Qt::Key_R, Qt::ControlModifier);
  QApplication::sendEvent(form().ConstraintsEditor1, &ctrlR);
  EXPECT_FALSE(model().polytopeDrawn);
  EXPECT_EQ(picture.pixel(middle, middle), 0xFF000000u);
}

TEST_F(Gui, ThePictureAfterComputeAndItsCube) {
  // an octahedron: its bounding cube shows around it
  Type(form().ConstraintsEditor1, "{1,1,1,1} {1,1,1,-1} {1,1,-1,1} {1,1,-1,-1} {1,-1,1,1} {1,-1,1,-1} {1,-1,-1,1} "
                                  "{1,-1,-1,-1}");
  ComputeAndWait();
  const QImage& picture = form().picture()->buffer();
  const int side = form().layout().thePaintBox.width;
  ASSERT_EQ(picture.size(), QSize(side, side));
  EXPECT_EQ(picture, model().pictureCopy);
  EXPECT_NE(picture.pixel(side / 2, side / 2), 0xFF000000u);
  EXPECT_EQ(picture.pixel(0, 0), 0xFF000000u);
  EXPECT_TRUE(form().picture()->notice().isEmpty());
  EXPECT_TRUE(form().picture()->texts()[0].text.startsWith("time: "));
  const QImage plain = picture.copy();

  form().DrawInCube1->trigger();
  EXPECT_NE(picture, plain);
  EXPECT_EQ(picture, model().pictureCopy);
  // the cube tints the background around the octahedron
  auto tintedBackground = [&] {
    int tinted = 0;
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x)
        if (plain.pixel(x, y) == 0xFF000000u && picture.pixel(x, y) != 0xFF000000u) ++tinted;
    return tinted;
  };
  EXPECT_GT(tintedBackground(), side * side / 10);
  form().DrawInCube1->trigger();
  EXPECT_EQ(picture, plain);

  // the next computation draws with the cube, as the menu says
  form().DrawInCube1->trigger();
  ComputeAndWait();
  EXPECT_EQ(form().DrawInCube1->text(), "Hide Cube");
  EXPECT_TRUE(model().renderSurface.drawCube);
  EXPECT_GT(tintedBackground(), side * side / 10);
}

TEST_F(Gui, SaveOpenAndTheSaveChangesQuestion) {
  Type(form().ConstraintsEditor1, "{1,0,0,0} {0,1,0,0}");
  dialogs.saveAnswers.push(Path("first"));
  form().SaveAs1->trigger();
  EXPECT_TRUE(fs::exists(Path("first.g!s")));
  EXPECT_EQ(form().windowTitle(), "first");
  EXPECT_TRUE(model().saved);

  // an edit after the save: closing asks
  Type(form().ConstraintsEditor1, "{1,0,0,0}");
  EXPECT_FALSE(model().saved);
  dialogs.saveChangesAnswer = Dialogs::Answer::Cancel;
  EXPECT_FALSE(form().close());
  EXPECT_EQ(dialogs.saveChangesAsked, 1);

  // OK saves to the known file and closes
  dialogs.saveChangesAnswer = Dialogs::Answer::Yes;
  EXPECT_TRUE(form().close());
  std::vector<std::string> lines;
  std::ifstream in(Path("first.g!s"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"g!s", "160322", "0", "{1,0,0,0}"}));
}

// The question is about the file that will be written: typing "cube" where
// cube.g!s exists asks, a file named just "cube" does not.
TEST_F(Gui, SaveAsAsksBeforeReplacingTheFileItWillWrite) {
  const std::string old = "g!s\n160322\n0\n{1,0,0,0}\n";
  std::ofstream(Path("cube.g!s")) << old;
  std::ofstream(Path("plain")) << "not a project";
  Type(form().ConstraintsEditor1, "{0,1,0,0}");

  const struct {
    std::string typed;
    bool replace;
    std::vector<std::string> asked;
    bool written;
  } cases[] = {
      {"cube", false, {Path("cube.g!s")}, false},
      {"cube.g!s", false, {Path("cube.g!s")}, false},
      {"cube", true, {Path("cube.g!s")}, true},
      {"plain", false, {}, true},  // writes plain.g!s, a new file
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed + (c.replace ? ", replace" : ", keep"));
    std::ofstream(Path("cube.g!s")) << old;
    fs::remove(Path("plain.g!s"));
    model().saved = false;
    dialogs.replaceAsked.clear();
    dialogs.replaceAnswer = c.replace;
    dialogs.saveAnswers.push(Path(c.typed));
    form().SaveAs1->trigger();
    EXPECT_EQ(dialogs.replaceAsked, c.asked);
    EXPECT_EQ(model().saved, c.written);
    const std::string target = Path(c.typed == "plain" ? "plain.g!s" : "cube.g!s");
    std::ifstream in(target);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, c.written ? "g!s\n160322\n0\n{0,1,0,0}\n" : old);
  }
  EXPECT_EQ(dialogs.saveExtensions, std::vector<std::string>(4, ".g!s"));
}

int PixelsWhere(const QImage& image, const std::function<bool(QColor)>& test) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += test(image.pixelColor(x, y));
  return n;
}

int PixelsOf(const QImage& image, QColor color) {
  return PixelsWhere(image, [color](QColor c) { return c == color; });
}

TEST_F(Gui, TheEdgesGraphFollowsTheResultAndItsWindow) {
  TPolyGraph& graph = program->graph;
  ComputeAndWait();  // the eight 1-forms: an octahedron-like polytope of six vertices
  ASSERT_TRUE(model().graphDrawn);
  const QImage drawn = graph.bitmap().copy();
  EXPECT_EQ(drawn.size(), QSize(547, 449));
  // strong edges, and numbers in strong red and blue (their thin strokes
  // blend into the white box; pale colours never come this dark)
  EXPECT_GT(PixelsOf(drawn, QColor(0, 200, 0)), 0);
  EXPECT_GT(PixelsWhere(drawn, [](QColor c) { return c.green() == c.blue() && c.green() < 100 && c.red() >= 200; }), 0);
  EXPECT_GT(PixelsWhere(drawn, [](QColor c) { return c.red() == c.green() && c.red() < 100 && c.blue() >= 200; }), 0);
  EXPECT_EQ(drawn.pixelColor(0, 0), QColor(Qt::white));

  // shown as drawn, and drawn again at every new size
  form().OnView(1);
  QCoreApplication::processEvents();
  EXPECT_EQ(graph.bitmap(), drawn);
  EXPECT_EQ(graph.grab().toImage().convertToFormat(drawn.format()), drawn);
  graph.resize(1000, 1000);
  QCoreApplication::processEvents();
  EXPECT_EQ(graph.bitmap().size(), QSize(1000, 1000));
  EXPECT_GT(PixelsOf(graph.bitmap(), QColor(0, 200, 0)), PixelsOf(drawn, QColor(0, 200, 0)));
  graph.resize(300, 300);
  QCoreApplication::processEvents();
  EXPECT_GT(PixelsOf(graph.bitmap(), QColor(0, 200, 0)), 0);

  // an opened project file leaves it blank, also after a resize
  std::ofstream(Path("plain.g!s")) << "g!s\n160322\n0\n{1,0,0,0}\n";
  dialogs.openAnswers.push(Path("plain.g!s"));
  form().Open1->trigger();
  graph.resize(400, 400);
  QCoreApplication::processEvents();
  EXPECT_EQ(PixelsOf(graph.bitmap(), QColor(Qt::white)), 400 * 400);
}

TEST_F(Gui, TheNoticeOfALargeResultShowsWhenTheWindowIsFirstShown) {
  // 51 rays on the moment curve: every one extreme
  QString rays;
  for (int t = 0; t <= 50; ++t) rays += QString("{1,%1,%2,%3}\n").arg(t).arg(t * t).arg(t * t * t);
  form().Rays4->trigger();
  Type(form().ConstraintsEditor1, rays);
  ComputeAndWait();
  ASSERT_EQ(model().result03.rays->high, 50);
  EXPECT_FALSE(model().graphDrawable);
  TPolyGraph& graph = program->graph;
  ASSERT_FALSE(graph.isVisible());
  form().OnView(1);
  QCoreApplication::processEvents();
  const QImage shown = graph.grab().toImage();
  const QColor black(Qt::black);
  // black writing in the middle band, from x = 30
  EXPECT_GT(PixelsOf(shown.copy(30, 449 / 2, 517, 16), black), 20);
  EXPECT_EQ(PixelsOf(shown, black), PixelsOf(shown.copy(30, 449 / 2, 517, 16), black));
  // a notice is not drawn again at another size
  graph.resize(500, 500);
  QCoreApplication::processEvents();
  EXPECT_EQ(PixelsOf(graph.bitmap(), QColor(Qt::white)), 500 * 500);
}

QMenu* FileMenu(QMainWindow& window) {
  for (QMenu* menu : window.menuBar()->findChildren<QMenu*>())
    if (menu->title() == "File") return menu;
  return nullptr;
}

TEST_F(Gui, SavePolyAsPngDrawsTheViewAt3000PixelsOnWhite) {
  // before any picture: plain white
  dialogs.saveAnswers.push(Path("blank"));
  form().ImprimirPoliedro1->trigger();
  QImage blank(QString::fromStdString(Path("blank.png")));
  ASSERT_EQ(blank.size(), QSize(3000, 3000));
  EXPECT_EQ(PixelsOf(blank.copy(1400, 1400, 200, 200), QColor(Qt::white)), 200 * 200);

  ComputeAndWait();
  const QImage screen = form().picture()->buffer().copy();
  const QImage clean = model().pictureCopy.copy();
  const TRenderSurface& surface = model().renderSurface;
  const ViewRect viewport = surface.viewport;
  const Matrix4 camera = surface.worldToScreen;
  const pixelData middle = surface.Cell(viewport.right / 2, viewport.bottom / 2);
  const struct {
    std::string typed, written;
  } cases[] = {{"shot", "shot.png"}, {"shot.bmp", "shot.bmp"}};  // a three-letter extension stays
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    QString busy;
    dialogs.onSaveAsked = [&] { busy = form().LoadData->text(); };
    dialogs.saveAnswers.push(Path(c.typed));
    form().ImprimirPoliedro1->trigger();
    EXPECT_EQ(busy, "Busy");
    EXPECT_EQ(form().LoadData->text(), "Compute");
    EXPECT_FALSE(model().computing);
    QImageReader reader(QString::fromStdString(Path(c.written)));
    EXPECT_EQ(reader.format(), "png");
    const QImage png = reader.read();
    ASSERT_EQ(png.size(), QSize(3000, 3000));
    for (QPoint corner : {QPoint(0, 0), QPoint(2999, 0), QPoint(0, 2999), QPoint(2999, 2999)})
      EXPECT_EQ(png.pixelColor(corner), QColor(Qt::white));
    // the polytope in the middle, in the colour it has there on the screen
    EXPECT_NE(png.pixelColor(1500, 1500), QColor(Qt::white));
    ASSERT_GE(middle.facet, 0);
    EXPECT_EQ(png.pixel(1500, 1500), model().picture.facetRList[middle.facet].shadedColor);
    // the screen as it was: picture, texts, view and z-buffer
    EXPECT_EQ(form().picture()->buffer(), screen);
    EXPECT_EQ(model().pictureCopy, clean);
    EXPECT_TRUE(form().picture()->texts()[0].text.startsWith("time: "));
    EXPECT_EQ(surface.viewport, viewport);
    EXPECT_EQ(surface.worldToScreen, camera);
    EXPECT_EQ(surface.Cell(viewport.right / 2, viewport.bottom / 2).facet, middle.facet);
    EXPECT_TRUE(surface.ready);
  }
  dialogs.onSaveAsked = nullptr;

  // the question is about the name written: "shot" where shot.png exists
  const auto before = fs::last_write_time(Path("shot.png"));
  dialogs.replaceAnswer = false;
  dialogs.saveAnswers.push(Path("shot"));
  form().ImprimirPoliedro1->trigger();
  EXPECT_EQ(dialogs.replaceAsked, std::vector<std::string>{Path("shot.png")});
  EXPECT_EQ(fs::last_write_time(Path("shot.png")), before);
  EXPECT_EQ(dialogs.saveExtensions, std::vector<std::string>(4, ".png"));
}

// Page objects of a PDF file.
int PdfPages(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  int pages = 0;
  for (std::size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
    pages += pdf.compare(at, 12, "/Type /Pages") != 0;
  return pages;
}

TEST_F(Gui, PrintEdgesGraphWritesOnePagePerCopy) {
  QMenu* file = FileMenu(form());
  ASSERT_NE(file, nullptr);
  // nothing drawn: nothing to print, and the menu says so
  emit file->aboutToShow();
  EXPECT_FALSE(form().PrintPolyhedronGraph1->isEnabled());
  EXPECT_TRUE(form().ImprimirPoliedro1->isEnabled());
  form().OnPrintPolyGraph();
  EXPECT_TRUE(dialogs.saveExtensions.empty());

  ComputeAndWait();
  emit file->aboutToShow();
  EXPECT_TRUE(form().PrintPolyhedronGraph1->isEnabled());
  dialogs.saveChangesAnswer = Dialogs::Answer::No;
  for (int copies : {1, 2}) {
    SCOPED_TRACE(copies);
    model().printCopies = copies;
    const std::string name = "graph" + std::to_string(copies);
    QString busy;
    bool closed = true;
    dialogs.onSaveAsked = [&] {
      busy = form().LoadData->text();
      closed = form().close();  // the export ends first
    };
    dialogs.saveAnswers.push(Path(name));
    form().PrintPolyhedronGraph1->trigger();
    EXPECT_EQ(busy, "Busy");
    EXPECT_EQ(form().LoadData->text(), "Compute");
    EXPECT_EQ(PdfPages(Path(name + ".pdf")), copies);
    EXPECT_EQ(Status(), "");
    EXPECT_FALSE(closed);
  }
  // nor is the close kept for later: the next computation leaves the window open
  ComputeAndWait();
  QCoreApplication::processEvents();
  EXPECT_EQ(dialogs.saveChangesAsked, 0);
  dialogs.onSaveAsked = nullptr;
  EXPECT_EQ(dialogs.saveExtensions, std::vector<std::string>(2, ".pdf"));

  // a target that cannot be written: said, and nothing left behind
  fs::create_directory(Path("folder.pdf"));
  dialogs.replaceAnswer = true;
  dialogs.saveAnswers.push(Path("folder"));
  form().PrintPolyhedronGraph1->trigger();
  EXPECT_TRUE(Status().startsWith("Could not save")) << Status().toStdString();
  EXPECT_TRUE(fs::is_directory(Path("folder.pdf")));
  EXPECT_TRUE(fs::is_empty(Path("folder.pdf")));
  EXPECT_FALSE(model().computing);
}

TEST_F(Gui, OpenReplacesTheInputOrChangesNothing) {
  std::ofstream(Path("good.g!s")) << "g!s\n160322\n6\n{1,1,0}\n{1,0,1}\n";
  std::ofstream(Path("bad.g!s")) << "g!s\n160322\n9\n{1,1,0}\n";
  const QString typed = form().ConstraintsEditor1->toPlainText();
  dialogs.openAnswers.push(Path("bad.g!s"));
  form().Open1->trigger();
  EXPECT_EQ(form().ConstraintsEditor1->toPlainText(), typed);
  EXPECT_TRUE(form().Hyperplanes4->isChecked());
  EXPECT_FALSE(model().saved);
  EXPECT_FALSE(Status().isEmpty());

  dialogs.openAnswers.push(Path("good.g!s"));
  form().Open1->trigger();
  EXPECT_EQ(form().ConstraintsEditor1->toPlainText(), "{1,1,0}\n{1,0,1}");
  EXPECT_TRUE(form().Rays3->isChecked());
  EXPECT_EQ(form().windowTitle().toStdString(), Path("good.g!s"));
  EXPECT_TRUE(model().saved);
  // nothing edited since: closing does not ask
  EXPECT_TRUE(form().close());
  EXPECT_EQ(dialogs.saveChangesAsked, 0);
}

TEST_F(Gui, NoAnswerClosesWithoutSaving) {
  dialogs.saveChangesAnswer = Dialogs::Answer::No;
  EXPECT_TRUE(form().close());
  EXPECT_EQ(dialogs.saveChangesAsked, 1);
}

TEST_F(Gui, ClosingWhileAConeComputesAsksFirst) {
  QString many;
  for (int i = 0; i < 4000; ++i)
    many += QString("{%1,%2,%3,%4}\n").arg(60 + i % 7).arg(i % 13 - 6).arg(i % 11 - 5).arg(i % 5 - 2);
  for (const auto answer : {Dialogs::Answer::Cancel, Dialogs::Answer::No}) {
    SCOPED_TRACE(static_cast<int>(answer));
    program.reset();
    program = std::make_unique<Application>(&dialogs);
    dialogs.saveChangesAsked = 0;
    dialogs.saveChangesAnswer = answer;
    bool askedWhileComputing = false;
    dialogs.whileAsking = [&] { askedWhileComputing = model().computing; };
    Type(form().ConstraintsEditor1, many);
    program->data.show();
    bool closedWhileComputing = true;
    // runs at the engine's first event point
    QTimer::singleShot(0, &form(), [&] { closedWhileComputing = form().close(); });
    form().LoadData->click();
    EXPECT_TRUE(askedWhileComputing);
    EXPECT_FALSE(closedWhileComputing);  // not while the engine runs
    EXPECT_FALSE(model().computing);
    if (answer == Dialogs::Answer::Cancel) {
      // the computation ran on to its report, and the program goes on
      EXPECT_TRUE(Report().startsWith("DOUBLE DESCRIPTION OF THE POLYHEDRAL CONE DEFINED BY THE USER INPUT"));
      QCoreApplication::processEvents();
      EXPECT_TRUE(program->data.isVisible());
    } else {
      // stopped, then closed without asking again
      EXPECT_EQ(Status(), "Terminated by user");
      EXPECT_TRUE(WaitFor([&] { return !program->data.isVisible(); }));
    }
    EXPECT_EQ(dialogs.saveChangesAsked, 1);
  }
}

// Dirichlet input whose deep words take long: 16 signed permutation matrices
// of R^3; at word length 10 a worker's first stop test comes only after
// 1 + 16 + ... + 16^6 words.
void TypeSixteenSignedPermutations(TMainForm& form, const QString& wordLength) {
  form.Dirichlet3->trigger();
  QString generators;
  const auto all = SignedPermutations<3>();
  for (std::size_t k = 0; k < 16; ++k) {
    QStringList rows;
    for (const auto& row : all[k])
      rows << QString("{%1,%2,%3}").arg(row[0].get_si()).arg(row[1].get_si()).arg(row[2].get_si());
    generators += "{" + rows.join(",") + "}\n";
  }
  form.GenMatrixEditor->setPlainText(generators);
  form.QFormEdit->setPlainText("{{1,0,0},{0,1,0},{0,0,1}}");
  form.PointQEdit->setPlainText("{5,3,1}");
  form.wrdLenEdit->setText(wordLength);
}

TEST_F(Gui, ClosingWhileDirichletWorkersRunAsksFirst) {
  // answer, word length, the window closes
  const struct {
    Dialogs::Answer answer;
    const char* wordLength;
    bool closes;
  } cases[] = {{Dialogs::Answer::Cancel, "3", false}, {Dialogs::Answer::No, "10", true},
               {Dialogs::Answer::Yes, "10", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    program.reset();
    program = std::make_unique<Application>(&dialogs);
    dialogs.saveChangesAsked = 0;
    dialogs.saveChangesAnswer = c.answer;
    dialogs.saveAnswers = {};
    dialogs.saveAnswers.push(Path("closing"));
    bool askedWhileComputing = false;
    dialogs.whileAsking = [&] { askedWhileComputing = model().computing; };
    TypeSixteenSignedPermutations(form(), c.wordLength);
    form().LoadData->click();
    ASSERT_TRUE(model().computing);
    EXPECT_EQ(form().close(), c.closes);
    EXPECT_TRUE(askedWhileComputing);
    EXPECT_EQ(dialogs.saveChangesAsked, 1);
    if (!c.closes) {
      // Cancel: the computation runs on to its report
      EXPECT_TRUE(model().computing);
      ASSERT_TRUE(WaitFor([&] { return !model().computing; }));
      EXPECT_TRUE(Report().contains("1. ARRAY OF FACETS:"));
      EXPECT_EQ(form().LoadData->text(), "Compute");
      continue;
    }
    // Closed without waiting for the deep words: no worker got far.
    EXPECT_FALSE(model().computing);
    const auto& driver = program->engines.dirichletPolyhedron02;
    EXPECT_FALSE(driver.Running());
    for (const auto& slot : driver.threadSlots) EXPECT_LT(slot.wordsDone, 16 * 16 * 16 * 16 * 16);
    EXPECT_EQ(fs::exists(Path("closing.g!s")), c.answer == Dialogs::Answer::Yes);
    // the workers' queued reports find nothing left to do
    QCoreApplication::processEvents();
    EXPECT_FALSE(model().computing);
  }
}

TEST_F(Gui, ClosedWindowsComeBackFromTheMenus) {
  program->data.show();
  program->data.close();
  EXPECT_FALSE(program->data.isVisible());
  form().ViewDataWindow1->trigger();
  EXPECT_TRUE(program->data.isVisible());
  form().Manual1->trigger();
  EXPECT_TRUE(program->manual.isVisible());
  program->manual.close();
  EXPECT_FALSE(program->manual.isVisible());
}

TEST_F(Gui, WindowCaptionsAreExactlyTheirOwn) {
  // A display name, once set, is appended by Qt to every caption on X11; the
  // application's name alone is not.
  const QString name = QApplication::applicationName();
  QApplication::setApplicationName("renamed");
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), "renamed");
  QApplication::setApplicationName(name);

  TYesNotCancel question;
  const std::pair<QWidget*, QString> windows[] = {{&form(), "Polyhedral cones"},
                                                  {&program->data, "Data"},
                                                  {&program->manual, "Manual"},
                                                  {&program->graph, "Edges Graph"},
                                                  {&question, "Confirm"}};
  for (const auto& [window, caption] : windows) EXPECT_EQ(window->windowTitle(), caption);

  // a project takes the main window's caption: its path when opened, its bare name after Save As
  std::ofstream(Path("cube.g!s")) << "g!s\n160322\n0\n{1,0,0,0}\n";
  dialogs.openAnswers.push(Path("cube.g!s"));
  form().Open1->trigger();
  EXPECT_EQ(form().windowTitle().toStdString(), Path("cube.g!s"));
  dialogs.saveAnswers.push(Path("copy"));
  form().SaveAs1->trigger();
  EXPECT_EQ(form().windowTitle(), "copy");
}

TEST_F(Gui, StatusMessagesStayWhenMenusAreHovered) {
  Type(form().ConstraintsEditor1, "1 2 3");
  ComputeAndWait();
  const QString message = "No complete vector of 4 integers could be read";
  ASSERT_EQ(Status(), message);
  // what a menu does with the status tip of the item under the pointer
  for (QAction* item : {form().Open1, form().Rays3, form().SortBefore1}) {
    item->setStatusTip(item == form().Rays3 ? "a tip" : "");
    item->showStatusText(form().menuBar());
    EXPECT_EQ(Status(), message);
  }
  // a message of any length leaves the window's width alone
  form().show();
  const int width = form().width();
  form().Inform(std::string(4000, '7'), false);
  QCoreApplication::processEvents();
  EXPECT_EQ(form().width(), width);
  EXPECT_LE(form().minimumSizeHint().width(), width);
}

TEST_F(Gui, MenuMarksOnlyWhereTheyMeanSomething) {
  QAction* const kinds[] = {form().Hyperplanes4, form().Dirichlet4, form().Hyperplanes3,
                            form().Dirichlet3,   form().Rays4,      form().Rays3};
  const std::set<QAction*> marked(std::begin(kinds), std::end(kinds));
  for (QAction* menu : form().menuBar()->actions())
    for (QAction* item : menu->menu()->actions()) {
      const bool option = item == form().SortBefore1 || item == form().SortAfter1;
      EXPECT_EQ(item->isCheckable(), marked.count(item) || option) << item->text().toStdString();
    }
  QActionGroup* group = form().Hyperplanes4->actionGroup();
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(group->isExclusive());
  for (QAction* kind : kinds) EXPECT_EQ(kind->actionGroup(), group);

  // every click leaves one mark, on the current kind; clicking it again keeps it
  for (QAction* clicked : {form().Rays3, form().Rays3, form().Dirichlet4, form().Hyperplanes4}) {
    clicked->trigger();
    for (QAction* kind : kinds) EXPECT_EQ(kind->isChecked(), kind == clicked) << kind->text().toStdString();
  }
  form().ViewDataWindow1->trigger();
  form().DrawInCube1->trigger();
  EXPECT_FALSE(form().ViewDataWindow1->isChecked());
  EXPECT_FALSE(form().DrawInCube1->isChecked());
}

TEST_F(Gui, DataTextFollowsTheWindowSize) {
  TData& data = program->data;
  data.show();
  struct Case {
    QSize asked, shown;
  };
  // within the window's limits of 600 x 500 to 1300 x 800
  for (const Case& c : {Case{{1000, 800}, {1000, 800}}, Case{{1400, 900}, {1300, 800}}, Case{{610, 500}, {610, 500}},
                        Case{{300, 200}, {600, 500}}}) {
    data.resize(c.asked);
    QCoreApplication::processEvents();
    EXPECT_EQ(data.size(), c.shown);
    EXPECT_EQ(data.Data1->geometry(), QRect(QPoint(0, 0), c.shown + QSize(0, 1)));
  }
}

// The memo shows the report whole, with LF breaks, and its vertical scroll
// bar only when the text needs it, whatever the report before.
TEST_F(Gui, DataWindowShowsTheWholeReport) {
  TData& data = program->data;
  data.show();
  std::string longReport;
  for (int i = 1; i <= 3000; ++i) longReport += "  " + std::to_string(i) + ". {1, -2, 30000000000000000000, 0}\r\n";
  struct Case {
    std::string report;
    bool scrollBar;
  };
  const Case cases[] = {{longReport, true}, {MainModel::kFailedReport, false}, {longReport + "end", true},
                        {longReport, true}, {"", false}};
  for (const Case& c : cases) {
    data.SetReport(c.report);
    QCoreApplication::processEvents();
    QString expected = QString::fromStdString(c.report);
    expected.replace("\r\n", "\n");
    EXPECT_EQ(Report(), expected);
    EXPECT_EQ(data.Data1->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(data.Data1->verticalScrollBar()->isVisible(), c.scrollBar) << c.report.size();
  }
}

// A report of megabytes goes in by pieces with the windows answering between
// them; the memo takes no typing meanwhile and ends as if it had taken the
// whole text at once. A Stop between pieces leaves it as usable as before.
TEST_F(Gui, ALongReportLetsTheWindowsAnswerWhileItGoesIn) {
  TData& data = program->data;
  data.show();
  QPlainTextEdit* const memo = data.Data1;
  // numbered lines, and a brace list of half a megabyte on one line among them
  std::string report, list = "  {";
  for (int i = 1; i <= 20000; ++i) report += "  " + std::to_string(i) + ". {1, -2, 30000000000000000000, 0}\r\n";
  for (int i = 1; i <= 40000; ++i) list += "{" + std::to_string(i) + ", " + std::to_string(i + 7) + "}, ";
  report += list + "}\r\n" + report + "end";
  QString expected = QString::fromStdString(report);
  expected.replace("\r\n", "\n");

  // the same text given whole to a memo like it
  QPlainTextEdit whole;
  whole.setFont(memo->font());
  whole.setLineWrapMode(memo->lineWrapMode());
  whole.resize(memo->size());
  whole.show();
  whole.setPlainText(expected);

  qsizetype shownBefore = 0;
  int answers = 0;
  {
    const AnsweringSteps answering([&] {
      ++answers;
      const qsizetype shown = memo->document()->characterCount();
      EXPECT_GT(shown, shownBefore);
      EXPECT_LT(shown, expected.size());
      EXPECT_TRUE(memo->isReadOnly());
      shownBefore = shown;
    });
    data.SetReport(report);
  }
  EXPECT_GT(answers, 10);
  QCoreApplication::processEvents();
  EXPECT_EQ(Report(), expected);
  EXPECT_FALSE(memo->isReadOnly());
  EXPECT_FALSE(memo->document()->isModified());
  EXPECT_FALSE(memo->document()->isUndoAvailable());
  EXPECT_EQ(memo->textCursor().position(), 0);
  EXPECT_EQ(memo->verticalScrollBar()->value(), 0);
  EXPECT_EQ(memo->verticalScrollBar()->maximum(), whole.verticalScrollBar()->maximum());

  answers = 0;
  {
    const AnsweringSteps answering([&] {
      if (++answers == 3) throw std::runtime_error("stopped");
    });
    EXPECT_THROW(data.SetReport(report), std::runtime_error);
  }
  EXPECT_FALSE(memo->isReadOnly());
  EXPECT_TRUE(memo->updatesEnabled());
  EXPECT_FALSE(memo->centerOnScroll());
  EXPECT_TRUE(memo->document()->isUndoRedoEnabled());
  data.SetReport(MainModel::kFailedReport);
  EXPECT_EQ(Report(), MainModel::kFailedReport);
}

// A long rewrite of an editor is made ready aside, by pieces with the windows
// answering between them: the editor keeps showing the user's input, and
// takes typing, until the rewrite is whole; then it shows the rewrite as if
// it had been given it at once. A Stop meanwhile leaves the input alone.
TEST_F(Gui, ALongRewriteOfTheEditorIsMadeReadyAside) {
  form().show();
  QPlainTextEdit* const editor = form().ConstraintsEditor1;
  std::string rewrite = "{{1, 2, 3, 4}";
  for (int i = 0; i < 20000; ++i) rewrite += "\r\n{" + std::to_string(i) + ", -7, 30000000000000000000, 0}";
  rewrite += "}";
  QString expected = QString::fromStdString(rewrite);
  expected.replace("\r\n", "\n");
  const QString input = "{1,1,0,0} {1,-1,0,0} {1,0,1,0} {1,0,-1,0} {1,0,0,1} {1,0,0,-1}";

  // the same text given whole to a memo like it
  QPlainTextEdit whole;
  whole.setFont(editor->font());
  whole.setFrameShape(editor->frameShape());
  whole.setLineWrapMode(editor->lineWrapMode());
  whole.resize(editor->size());
  whole.show();
  whole.setPlainText(expected);

  for (const bool stopped : {true, false}) {
    SCOPED_TRACE(stopped ? "stopped" : "whole");
    Type(editor, input);
    int answers = 0;
    {
      const AnsweringSteps answering([&] {
        ++answers;
        EXPECT_EQ(editor->toPlainText(), input);
        EXPECT_FALSE(editor->isReadOnly());
        if (stopped && answers == 3) throw std::runtime_error("stopped");
      });
      if (stopped) {
        EXPECT_THROW(form().PrepareEditorText(Editor::Constraints, rewrite), std::runtime_error);
      } else {
        form().PrepareEditorText(Editor::Constraints, rewrite);
      }
    }
    EXPECT_EQ(editor->toPlainText(), input);
    EXPECT_EQ(model().texts.constraints, input.toStdString());
    if (stopped) {
      EXPECT_EQ(answers, 3);
      // what the model gives later shows as it is, not the rewrite made in part
      model().texts.constraints = "{{1, 0, 0, 0}}";
      form().EditorTextChanged(Editor::Constraints);
      EXPECT_EQ(editor->toPlainText(), "{{1, 0, 0, 0}}");
      continue;
    }
    EXPECT_GT(answers, 10);
    model().texts.constraints = rewrite;
    form().EditorTextChanged(Editor::Constraints);
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->toPlainText(), expected);
    EXPECT_FALSE(editor->isReadOnly());
    EXPECT_FALSE(editor->document()->isModified());
    EXPECT_FALSE(editor->document()->isUndoAvailable());
    EXPECT_EQ(editor->document()->defaultFont(), editor->font());
    EXPECT_EQ(editor->textCursor().position(), 0);
    EXPECT_EQ(editor->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(editor->verticalScrollBar()->value(), 0);
    EXPECT_EQ(editor->verticalScrollBar()->maximum(), whole.verticalScrollBar()->maximum());
    EXPECT_EQ(editor->horizontalScrollBar()->maximum(), whole.horizontalScrollBar()->maximum());
    // the user edits it as any text, and the model hears of it
    QTextCursor cursor(editor->document());
    cursor.insertText("{0, 0, 0, 1}");
    EXPECT_EQ(model().texts.constraints, "{0, 0, 0, 1}" + expected.toStdString());
    EXPECT_TRUE(editor->document()->isUndoAvailable());
  }
}

// A computed report reaches the memo as the model wrote it.
TEST_F(Gui, DataWindowHoldsTheModelsReport) {
  Type(form().ConstraintsEditor1, "{1,1,0,0}\n{1,-1,0,0}\n{1,0,1,0}\n{1,0,-1,0}\n{1,0,0,1}\n{1,0,0,-1}");
  ComputeAndWait();
  const MainModel& m = model();
  QString expected = QString::fromStdString(
      WriteReport<4>(m.inputKind, m.rankHigh, m.skeletonHigh, m.result03, nullptr, &m.edges).text);
  expected.replace("\r\n", "\n");
  EXPECT_TRUE(expected.contains("7. ARRAY OF EDGES  (number of edges: 12)"));
  EXPECT_EQ(Report(), expected);
}

// The rewritten editor shows the model's text whole, with its vertical
// scroll bar only when the text needs it.
TEST_F(Gui, EditorShowsTheWholeRewrite) {
  form().show();
  const std::string sphere = TangentFormsText(120, 1000);
  // a rewrite long enough to be made ready by pieces
  const std::string large = TangentFormsText(3000);
  struct Case {
    QString input;
    bool scrollBar;
  };
  const Case cases[] = {{QString::fromStdString(sphere), true},
                        {"{1,1,0,0}\n{1,-1,0,0}\n{1,0,1,0}\n{1,0,-1,0}\n{1,0,0,1}\n{1,0,0,-1}", false},
                        {QString::fromStdString(large), true},
                        {QString::fromStdString(large), true},
                        {QString::fromStdString(sphere), true}};
  for (const Case& c : cases) {
    Type(form().ConstraintsEditor1, c.input);
    ComputeAndWait();
    QCoreApplication::processEvents();
    QString expected = QString::fromStdString(model().texts.constraints);
    expected.replace("\r\n", "\n");
    EXPECT_TRUE(expected.startsWith("{{1000") || !c.scrollBar) << expected.toStdString();
    EXPECT_EQ(form().ConstraintsEditor1->toPlainText(), expected);
    EXPECT_EQ(form().ConstraintsEditor1->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(form().ConstraintsEditor1->verticalScrollBar()->isVisible(), c.scrollBar);
  }
}

// The model's texts as the text widgets take them: CR LF becomes LF, any
// other CR stays, and bytes beyond ASCII are read as UTF-8.
TEST(ShownText, AsDecodedAndJoined) {
  struct Case {
    std::string text;
    QString shown;
  };
  const Case cases[] = {
      {"", ""},
      {"{1, 2}\r\n{3, 4}", "{1, 2}\n{3, 4}"},
      {"a\nb\r\n", "a\nb\n"},
      {"a\rb\r", "a\rb\r"},
      {"a\r\r\nb", "a\r\nb"},
      {"\r\n\r\n", "\n\n"},
      {"{1, 0}\r\n// caf\xc3\xa9\r\n", QString::fromUtf8("{1, 0}\n// caf\xc3\xa9\n")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShownText(c.text), c.shown) << c.text;
    EXPECT_EQ(ShownText(c.text).size(), c.shown.size()) << c.text;
  }
}

TEST_F(Gui, ConjugatingMatrixLabelShowsWhole) {
  form().Dirichlet4->trigger();
  EXPECT_EQ(form().ConjEdit->geometry(), QRect(70, 28, 209, 46));
  for (QLabel* label : {form().ConjugLabel, form().ConjugLabel1}) {
    SCOPED_TRACE(label->text().toStdString());
    EXPECT_EQ(label->x(), 0);
    EXPECT_LE(label->x() + label->fontMetrics().horizontalAdvance(label->text()), form().ConjEdit->x());
    EXPECT_EQ(label->font(), form().ConjugLabel->font());  // one label on two lines
  }
  EXPECT_EQ(form().ConjugLabel->y(), 34);
  EXPECT_EQ(form().ConjugLabel1->y(), 49);
  EXPECT_EQ(form().ConjugLabel1->text(), "ting matrix");
}

// The field is emptied when no conjugation is applied, so the user sees it
// (its message is overwritten at once by the energies); a failure of the
// other fields keeps it as typed.
TEST_F(Gui, ConjugatingMatrixFieldTellsWhetherItWasUsed) {
  form().Dirichlet4->trigger();
  struct Case {
    const char* name;
    QString conj, basePoint, shown;
  };
  const QString swap = "{{1,0,0,0},{0,0,1,0},{0,1,0,0},{0,0,0,1}}";
  const Case cases[] = {
      {"the identity", "{{1,0,0,0},{0,1,0,0},{0,0,1,0},{0,0,0,1}}", "{10,3,2,1}", ""},
      {"a singular matrix", "{{1,0,0,0},{1,0,0,0},{0,0,1,0},{0,0,0,1}}", "{10,3,2,1}", ""},
      {"an unreadable matrix", "{{1,0,0,0}}", "{10,3,2,1}", ""},
      {"an invertible matrix", swap, "{10,3,2,1}", swap},
      {"a bad base point", "{{1,0,0,0},{0,1,0,0},{0,0,1,0},{0,0,0,1}}", "{10,3}  ",
       "{{1,0,0,0},{0,1,0,0},{0,0,1,0},{0,0,0,1}}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TypeHyperbolicSimplex();
    Type(form().PointQEdit, c.basePoint);
    Type(form().ConjEdit, c.conj);
    form().wrdLenEdit->setText("1");
    ComputeAndWait();
    EXPECT_EQ(form().ConjEdit->toPlainText(), c.shown);
    EXPECT_EQ(model().texts.conj, c.shown.toStdString());
  }
}

// A mouse event sent straight to a widget: what the user's hand does.
void Mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
           Qt::KeyboardModifiers keys = Qt::NoModifier) {
  QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held, keys);
  QApplication::sendEvent(widget, &event);
}

// Lets the event loop run, timers included, for a while.
void RunEvents(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST_F(Gui, TheMouseTurnsAndReadsThePicture) {
  Type(form().ConstraintsEditor1, "{1,1,0,0} {1,-1,0,0} {1,0,1,0} {1,0,-1,0} {1,0,0,1} {1,0,0,-1}");
  ComputeAndWait();
  PictureBox* box = form().picture();
  const QImage clean = box->buffer().copy();
  ASSERT_EQ(model().pictureCopy, clean);

  // a right drag turns the picture on every move; the release keeps it as the clean picture
  Mouse(box, QEvent::MouseButtonPress, {100, 100}, Qt::RightButton, Qt::RightButton);
  Mouse(box, QEvent::MouseMove, {130, 110}, Qt::NoButton, Qt::RightButton);
  EXPECT_NE(box->buffer(), clean);
  EXPECT_EQ(model().pictureCopy, clean);
  Mouse(box, QEvent::MouseButtonRelease, {130, 110}, Qt::RightButton, Qt::NoButton);
  EXPECT_EQ(model().pictureCopy, box->buffer());
  // Shift zooms in
  const double scale = model().renderSurface.screenMatrix[1][1];
  Mouse(box, QEvent::MouseButtonPress, {100, 100}, Qt::RightButton, Qt::RightButton, Qt::ShiftModifier);
  Mouse(box, QEvent::MouseMove, {100, 50}, Qt::NoButton, Qt::RightButton, Qt::ShiftModifier);
  Mouse(box, QEvent::MouseButtonRelease, {100, 50}, Qt::RightButton, Qt::NoButton, Qt::ShiftModifier);
  EXPECT_NEAR(model().renderSurface.screenMatrix[1][1], scale * 1.1, 1e-9 * scale);

  // hovering a vertex names it and marks it in white on the screen only
  const Element03Array& rays = *model().result03.rays;
  const int side = form().layout().thePaintBox.width;
  for (int32_t v = 0; v <= rays.high; ++v) {
    PixelPoint p;
    if (!model().renderSurface.ProjectToPixel(model().picture.vertList[v], p)) continue;
    if (p.x < 0 || p.y < 0 || p.x >= side || p.y >= side || model().renderSurface.Cell(p.x, p.y).facet < 0) continue;
    Mouse(box, QEvent::MouseMove, {p.x, p.y}, Qt::NoButton, Qt::NoButton);
    if (model().hiVertex != v) continue;  // another corner nearer on screen
    EXPECT_EQ(Status().toStdString(), VertexStatusText(v, rays));
    EXPECT_EQ(box->mark().kind, PictureMark::Kind::Disc);
    EXPECT_EQ(box->grab().toImage().pixel(p.x, p.y), 0xFFFFFFFFu);
    EXPECT_NE(box->buffer().pixel(p.x, p.y), 0xFFFFFFFFu);
    EXPECT_EQ(box->buffer(), model().pictureCopy);
    break;
  }
  EXPECT_GE(model().hiVertex, 0);
  // a menu's status tip leaves the text alone
  const QString named = Status();
  form().Open1->setStatusTip("a tip");
  form().Open1->showStatusText(form().menuBar());
  EXPECT_EQ(Status(), named);
  // the background removes the mark
  Mouse(box, QEvent::MouseMove, {0, 0}, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(Status(), "");
  EXPECT_EQ(box->mark().kind, PictureMark::Kind::None);
}

TEST_F(Gui, CursorsAndButtonsChangeOnlyADrawnPicture) {
  Type(form().ConstraintsEditor1, "{1,1,0,0} {1,-1,0,0} {1,0,1,0} {1,0,-1,0} {1,0,0,1} {1,0,0,-1}");
  ComputeAndWait();
  PictureBox* box = form().picture();
  const QColor grey(0x80, 0x80, 0x80);
  auto markAt = [&](QWidget* cursor, int x) { return cursor->grab().toImage().pixelColor(x, 7) == grey; };
  EXPECT_TRUE(markAt(form().xScMeter, 98));
  EXPECT_TRUE(markAt(form().SpeedCursor, 15));

  for (const bool cleared : {true, false}) {
    SCOPED_TRACE(cleared ? "cleared" : "drawn");
    if (cleared) {
      QKeyEvent ctrlR(QEvent::KeyPress, Qt::Key_R, Qt::ControlModifier);
      QApplication::sendEvent(form().ConstraintsEditor1, &ctrlR);
    } else {
      ComputeAndWait();
    }
    const QImage before = box->buffer().copy();
    // hold "-" of the first axis for a few ticks
    Mouse(form().M1, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(form().Timer1->isActive());
    RunEvents(300);
    Mouse(form().M1, QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(form().Timer1->isActive());
    EXPECT_EQ(box->buffer() != before, !cleared);
    EXPECT_EQ(model().pictureCopy, box->buffer());
    // drag the y scale's mark
    const QImage turned = box->buffer().copy();
    Mouse(form().yScMeter, QEvent::MouseButtonPress, {100, 7}, Qt::LeftButton, Qt::LeftButton);
    Mouse(form().yScMeter, QEvent::MouseMove, {150, 7}, Qt::NoButton, Qt::LeftButton);
    Mouse(form().yScMeter, QEvent::MouseButtonRelease, {150, 7}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(box->buffer() != turned, !cleared);
    EXPECT_EQ(markAt(form().yScMeter, 150), !cleared);
    EXPECT_EQ(markAt(form().yScMeter, 98), cleared);
  }
}

// The mouse on a button: handled now, or queued like any event that comes
// while the window is busy (then handled at the next event point, or after).
// stamp: when it happened by the window system's clock (0: it does not say).
void Click(QPushButton* button, bool press, bool release, bool queued, quint64 stamp = 0) {
  const QPointF at(button->width() / 2.0, button->height() / 2.0);
  const QPointF global(button->mapToGlobal(at));
  auto deliver = [&](QEvent::Type type, Qt::MouseButtons held) {
    auto* event = new QMouseEvent(type, at, global, Qt::LeftButton, held, Qt::NoModifier);
    event->setTimestamp(stamp);
    if (queued) {
      QCoreApplication::postEvent(button, event);
      return;
    }
    QApplication::sendEvent(button, event);
    delete event;
  };
  if (press) deliver(QEvent::MouseButtonPress, Qt::LeftButton);
  if (release) deliver(QEvent::MouseButtonRelease, Qt::NoButton);
}

// While the button says "Stop" a click on it only asks to stop, wherever the
// computation is: in its constraint loop, while its result is shown, or
// after the last step (nothing left to stop); and a press made then whose
// release comes after the end is let go. No click starts a computation.
TEST_F(Gui, ClicksOnStopNeverStartAComputation) {
  const QString cube = "{1,1,0,0} {1,-1,0,0} {1,0,1,0} {1,0,-1,0} {1,0,0,1} {1,0,0,-1} {3,1,1,1}";
  // its report goes into the Data window by pieces, the windows answering between them
  const QString large = QString::fromStdString(TangentFormsText(600));
  // and its rewritten editor too
  const QString larger = QString::fromStdString(TangentFormsText(3000));
  enum class When { Loop, Report, Editor, EditorPieces };
  const struct {
    const char* what;
    When when;
    bool releaseLater;  // the button is let go only after the computation
    bool stops;
    const QString* input;
  } cases[] = {{"click in the constraint loop", When::Loop, false, true, &cube},
               {"click while the report is written", When::Report, false, true, &cube},
               {"click once the editor has its text", When::Editor, false, false, &cube},
               {"press while the report is written", When::Report, true, false, &cube},
               {"click while the Data window takes a long report", When::Report, false, true, &large},
               {"press while the Data window takes a long report", When::Report, true, false, &large},
               {"click while a long rewrite of the editor is made ready", When::EditorPieces, false, true, &larger}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString& input = *c.input;
    Type(form().ConstraintsEditor1, input);
    bool clicked = false;
    auto click = [&] {
      if (clicked || !model().computing) return;
      clicked = true;
      // at the loop's event point the click is handled there and then
      Click(form().LoadData, true, !c.releaseLater, c.when != When::Loop && c.when != When::EditorPieces);
    };
    QMetaObject::Connection hook;
    if (c.when == When::Loop) QTimer::singleShot(0, &form(), click);  // the loop's first event point
    if (c.when == When::Report) hook = QObject::connect(program->data.Data1, &QPlainTextEdit::textChanged, click);
    if (c.when == When::Editor) hook = QObject::connect(form().ConstraintsEditor1, &QPlainTextEdit::textChanged, click);
    // The event points once the report is whole: the first comes before the
    // editor's rewrite, the next ones within it.
    bool reportBegun = false;
    int pointsAfterReport = 0;
    QTimer eventPoints;
    eventPoints.setInterval(0);
    QObject::connect(&eventPoints, &QTimer::timeout, [&] {
      if (reportBegun && program->data.Data1->updatesEnabled() && ++pointsAfterReport == 2) click();
    });
    if (c.when == When::EditorPieces) eventPoints.start();
    int reportChanges = 0;
    const auto counter = QObject::connect(program->data.Data1, &QPlainTextEdit::textChanged, [&] {
      ++reportChanges;
      reportBegun = true;
    });
    form().LoadData->click();
    eventPoints.stop();
    QObject::disconnect(hook);
    QObject::disconnect(counter);
    // the click at the long report's first piece stops it at the next one
    if (c.input == &large && c.stops) {
      EXPECT_EQ(reportChanges, 2);
    }
    if (c.input == &large && !c.stops) {
      EXPECT_GT(reportChanges, 2);
    }
    EXPECT_TRUE(clicked);
    EXPECT_FALSE(model().computing);
    EXPECT_EQ(form().LoadData->text(), "Compute");
    if (c.stops) {
      EXPECT_EQ(Status(), "Terminated by user");
      EXPECT_EQ(Report(), "THE POLYHEDRAL CONE IS {0}");
      // the input as it was, shown and held, never a part of the rewrite
      EXPECT_EQ(form().ConstraintsEditor1->toPlainText(), input);
      EXPECT_EQ(model().texts.constraints, input.toStdString());
      EXPECT_TRUE(form().picture()->texts().empty());
    } else {
      EXPECT_TRUE(Report().startsWith("DOUBLE DESCRIPTION OF THE POLYHEDRAL CONE DEFINED BY THE USER INPUT"));
      EXPECT_TRUE(form().ConstraintsEditor1->toPlainText().startsWith("{{"));
      ASSERT_EQ(form().picture()->texts().size(), 1u);
    }
    // A computation started now would read this input and rewrite it.
    const QString report = Report();
    const QString other = "{1,0,0,0} {0,1,0,0} {0,0,1,0} {0,0,0,1} {1,1,1,1}";
    Type(form().ConstraintsEditor1, other);
    if (c.releaseLater) Click(form().LoadData, false, true, true);
    RunEvents(100);
    EXPECT_FALSE(model().computing);
    EXPECT_EQ(Report().toStdString(), report.toStdString());
    EXPECT_EQ(form().ConstraintsEditor1->toPlainText().toStdString(), other.toStdString());
  }
}

// The window system's clock in these tests: the program's steady clock in
// milliseconds, shifted as an X server's would be. Events that tie the two
// clocks together are stamped a millisecond ahead, so that one taken in the
// millisecond after it was stamped ties them at most that early: a press at
// the moment the button changes counts as one made before.
quint64 WindowSystemNow(int64_t ahead = 0) {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<quint64>(ms.count() + ahead + 987654321);
}

// A press on "Stop" in the last step of a run may reach the button only after
// it says "Compute" again: the window system, or the toolkit's queues, still
// held it when the run ended. Its time stamp tells that it asked to stop, and
// it starts nothing; a press made after the button changed starts a run.
TEST_F(Gui, APressOnStopTakenOnlyAfterTheRunStartsNothing) {
  form().show();
  const QString large = QString::fromStdString(TangentFormsText(600));
  const QString other = "{1,0,0,0} {0,1,0,0} {0,0,1,0} {0,0,0,1} {1,1,1,1}";
  enum class Pressed { AtTheLastEventPoint, AfterTheRun, NoTime };
  const struct {
    const char* what;
    Pressed pressed;
    bool key;  // the space bar, not the mouse
    bool starts;
  } cases[] = {
      {"a click pressed at the run's last event point", Pressed::AtTheLastEventPoint, false, false},
      {"the space bar pressed then", Pressed::AtTheLastEventPoint, true, false},
      {"a click pressed after the run", Pressed::AfterTheRun, false, true},
      {"the space bar pressed after the run", Pressed::AfterTheRun, true, true},
      {"a click the window system gave no time", Pressed::NoTime, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // the pointer moves over the picture, taken at once
    for (int i = 0; i < 3; ++i) {
      QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(form().thePaintBox->mapToGlobal(QPoint(5, 5))),
                       Qt::NoButton, Qt::NoButton, Qt::NoModifier);
      move.setTimestamp(WindowSystemNow(1));
      QApplication::sendEvent(form().thePaintBox, &move);
    }
    Type(form().ConstraintsEditor1, large);
    // the last moment at which the button said "Stop", by the window system's clock
    quint64 lastOnStop = 0;
    QTimer eventPoints;
    eventPoints.setInterval(0);
    QObject::connect(&eventPoints, &QTimer::timeout, [&] {
      if (model().computing && form().LoadData->text() == "Stop") lastOnStop = WindowSystemNow();
    });
    eventPoints.start();
    form().LoadData->click();
    eventPoints.stop();
    ASSERT_NE(lastOnStop, 0u);
    ASSERT_EQ(form().LoadData->text(), "Compute");
    ASSERT_TRUE(form().ConstraintsEditor1->toPlainText().startsWith("{{"));
    Type(form().ConstraintsEditor1, other);
    RunEvents(10);
    const quint64 stamp = c.pressed == Pressed::AtTheLastEventPoint ? lastOnStop
                          : c.pressed == Pressed::AfterTheRun       ? WindowSystemNow()
                                                                    : 0;
    // the whole press and release reach the button only now
    if (c.key) {
      form().LoadData->setFocus();
      for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, Qt::Key_Space, Qt::NoModifier, " ");
        key.setTimestamp(stamp);
        QApplication::sendEvent(form().LoadData, &key);
      }
    } else {
      Click(form().LoadData, true, true, false, stamp);
    }
    EXPECT_FALSE(model().computing);
    EXPECT_EQ(form().ConstraintsEditor1->toPlainText() != other, c.starts);
    EXPECT_EQ(form().LoadData->isDown(), false);
  }
}

// Closing while a Dirichlet result is being shown stops it there and closes
// once the window is idle.
TEST_F(Gui, ClosingWhileADirichletResultIsShown) {
  dialogs.saveChangesAnswer = Dialogs::Answer::No;
  program->data.show();
  form().Dirichlet3->trigger();
  Type(form().GenMatrixEditor, "{{0,0,1},{0,-1,0},{1,0,0}}, {{1,2,1},{0,1,1},{0,0,1}}, {{1,-2,1},{0,1,-1},{0,0,1}}");
  Type(form().QFormEdit, "{{0,0,1},{0,-2,0},{1,0,0}}");
  Type(form().PointQEdit, "{4,0,1}");
  form().wrdLenEdit->setText("4");
  bool closedWhileShowing = true;
  const auto hook = QObject::connect(program->data.Data1, &QPlainTextEdit::textChanged, [&] {
    if (model().computing && dialogs.saveChangesAsked == 0) closedWhileShowing = form().close();
  });
  form().LoadData->click();
  const bool closed = WaitFor([&] { return !program->data.isVisible(); });
  QObject::disconnect(hook);
  ASSERT_TRUE(closed);
  EXPECT_EQ(dialogs.saveChangesAsked, 1);
  EXPECT_FALSE(closedWhileShowing);  // not while the result was being shown
  EXPECT_FALSE(model().computing);
  EXPECT_EQ(Status(), "Terminated by user");
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
