// The program's windows, driven as a user would: typing, clicking, menus,
// files, Stop and closing, headless (QT_QPA_PLATFORM=offscreen).
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QStatusBar>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <queue>

#include "Application.h"
#include "ExactBuilders.h"

namespace {

namespace fs = std::filesystem;

// Answers the windows' questions from a script.
class ScriptedDialogs : public Dialogs {
 public:
  std::optional<std::string> AskOpenFile(QWidget*) override { return Next(openAnswers); }
  std::optional<std::string> AskSaveFile(QWidget*) override { return Next(saveAnswers); }
  Answer AskSaveChanges(QWidget*) override {
    ++saveChangesAsked;
    if (whileAsking) whileAsking();
    return saveChangesAnswer;
  }
  std::queue<std::optional<std::string>> openAnswers, saveAnswers;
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
  QString Status() { return form().statusBar()->currentMessage(); }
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
    wasStop = form().LoadData->text() == "Stop";
    form().LoadData->click();
  });
  form().LoadData->click();
  EXPECT_TRUE(wasStop);
  EXPECT_FALSE(model().computing);
  EXPECT_EQ(Status(), "Terminated by user");
  EXPECT_EQ(form().LoadData->text(), "Compute");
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
  QKeyEvent plainR(QEvent::KeyPress, Qt::Key_R, Qt::NoModifier, "r");
  QApplication::sendEvent(form().ConstraintsEditor1, &plainR);
  EXPECT_TRUE(model().polytopeDrawn);
  QKeyEvent ctrlR(QEvent::KeyPress, Qt::Key_R, Qt::ControlModifier);
  QApplication::sendEvent(form().ConstraintsEditor1, &ctrlR);
  EXPECT_FALSE(model().polytopeDrawn);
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

TEST_F(Gui, DataWindowClosesIntoTheViewMenu) {
  form().ViewDataWindow1->setChecked(true);
  program->data.show();
  program->data.close();
  EXPECT_FALSE(form().ViewDataWindow1->isChecked());
  EXPECT_FALSE(program->data.isVisible());
  form().ViewDataWindow1->trigger();
  EXPECT_TRUE(program->data.isVisible());
  form().Manual1->trigger();
  EXPECT_TRUE(program->manual.isVisible());
  program->manual.close();
  EXPECT_FALSE(program->manual.isVisible());
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
