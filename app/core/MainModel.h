// The main window without widgets: its input texts, its computing state, the
// road of one computation from a click on Compute to the report and the
// rewritten editor, and its project file. The Qt window shows this model and
// forwards clicks to it; tests and the headless program drive it directly.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "AppTypes.h"
#include "DirichletPolyhedron.h"
#include "EngineHost.h"
#include "GraphPage.h"
#include "Parsing.h"
#include "PictureControls.h"
#include "PictureData.h"
#include "PolyhedralCone.h"
#include "RenderSurface.h"

// The engine objects, one per dimension and kind, created at start-up before
// any window and living for the whole program.
struct Engines {
  explicit Engines(GuiPoster post)
      : dirichletPolyhedron02(nullptr, post), dirichletPolyhedron03(nullptr, std::move(post)) {}
  void SetHost(EngineHost* host) {
    polyhedralCone02.SetHost(host);
    polyhedralCone03.SetHost(host);
    dirichletPolyhedron02.SetHost(host);
    dirichletPolyhedron03.SetHost(host);
  }
  TPolyhedralCone02 polyhedralCone02;
  TPolyhedralCone03 polyhedralCone03;
  TDirichletPolyhedron02 dirichletPolyhedron02;
  TDirichletPolyhedron03 dirichletPolyhedron03;
};

// What the main window shows. The model calls it; it never calls back into
// the model while being called, except ProcessPendingEvents, which may run
// any handler (they respect `computing`).
class MainView {
 public:
  virtual ~MainView() = default;
  // The status bar; the beep sounds first when asked.
  virtual void Inform(const std::string& message, bool beep) = 0;
  // What the status bar shows now (a view without one shows nothing).
  virtual std::string StatusText() const { return {}; }
  // The model replaced the text of an editor (model.texts[editor]).
  virtual void EditorTextChanged(Editor editor) = 0;
  // The model is about to give an editor this text, and EditorTextChanged
  // follows once it has. A view may make a long text ready meanwhile, by
  // pieces with the windows answering between them (AnswerNow); an answer
  // that throws (a Stop) leaves the editor showing what it showed.
  virtual void PrepareEditorText(Editor /*editor*/, const std::string& /*text*/) {}
  // The Compute button's caption and colour follow model.computeButton.
  virtual void ComputeButtonChanged() = 0;
  // The meter line under the Compute button: grey, and green up to value (0..1).
  virtual void UpdateMeter(double value) = 0;
  // Lets the windows handle their pending events (a Stop click among them).
  virtual void ProcessPendingEvents() = 0;
  // The Data window's text (CR LF line breaks; the view may keep the string),
  // and bringing it to the front.
  virtual void SetDataText(std::string text) = 0;
  virtual void ShowDataWindow() = 0;
  // Input kind or dimension changed: editors, labels and check marks follow.
  virtual void AdjustWindow() = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  // The picture: "See Data window" over the old picture, a line of text at
  // (x, y), blank it after a file was opened.
  virtual void ShowSeeDataWindow() = 0;
  virtual void DrawPictureText(int x, int y, const std::string& text) = 0;
  virtual void ClearPicture() = 0;
  // The render surface drew a new picture into its target: the picture box
  // shows it, and model.pictureCopy keeps it as the clean picture.
  virtual void ShowPicture() = 0;
  // The picture box's own buffer, which drags, the scale cursors and the
  // cut-form buttons draw into (none in a view without a picture box).
  virtual QImage* PictureBuffer() { return nullptr; }
  // The picture box shows its buffer again, with model.mark over it.
  virtual void RepaintPicture() {}
  // The scale and speed cursors show model.cursorPos and model.speedCursorPos.
  virtual void CursorsChanged() {}
  // The timer of the cut-form buttons runs exactly while model.timerOn.
  virtual void TimerChanged() {}
  // The edges-graph window: the graph of the current result (drawn from
  // model.CurrentGraphData()), its notice for a result it cannot draw, or blank.
  virtual void SetGraphData() = 0;
  virtual void DrawUselessGraphNotice() = 0;
  virtual void ClearGraph() = 0;
};

enum class ComputeButton { Compute, Stop, Busy };

class MainModel : public EngineHost {
 public:
  // The text the Data window shows after a failed computation.
  static constexpr const char* kFailedReport = "THE POLYHEDRAL CONE IS {0}";
  // What both editors of vectors hold at start-up: eight 1-forms in R^4.
  static constexpr const char* kInitialEditorText =
      "{{4940, 4693, 4879, 4080}\r\n"
      "{-15548, -14757, -15623, -12784}\r\n"
      "{4940, 4693, 4879, -4080}\r\n"
      "{-15548, -14757, -15623, 12784}\r\n"
      "{4940, -4693, 4879, 4080}\r\n"
      "{-15548, 14757, -15623, -12784}\r\n"
      "{4940, -4693, 4879, -4080}\r\n"
      "{-15548, 14757, -15623, 12784}}";

  MainModel(MainView& view, Engines& engines);
  ~MainModel() override;
  MainModel(const MainModel&) = delete;
  MainModel& operator=(const MainModel&) = delete;

  // --- What the engines read and write (any thread may read the stop flag).
  bool StopPressed() const override { return stopPressed.load(); }
  bool SortBefore() const override { return sortBefore; }
  bool SortAfter() const override { return sortAfter; }
  void UpdateMeter(double value) override;
  void ProcessPendingEvents() override { view_.ProcessPendingEvents(); }

  // --- The window's commands.
  // The Compute button: starts a computation, or asks the running one to stop.
  void ComputeAndDraw();
  // A menu item of the input classes: kind and dimension (coordHigh 2 or 3).
  // Another class is an edit: Save would write another kind.
  void OnInputClass(int32_t kind, int32_t newCoordHigh);
  // The user typed into an editor: the input is no longer what was saved.
  void OnEditorEdited(Editor editor, const std::string& text);
  // Opens a project file; on any error says why and changes nothing.
  void OpenProject(const std::string& path);
  // Writes the project file at path (the Save As rule for its extension when
  // saveAs); false with a message when it failed. Also while computing: the
  // input texts are not the computation's, and closing saves before it stops
  // a computation (the menu commands themselves do nothing then).
  bool SaveProject(const std::string& path, bool saveAs);
  // Save: to fileName; false when there is no file name yet (ask for one).
  bool SaveToCurrentFile();
  // Program exit while computing: the Dirichlet workers end at their next
  // word and are waited for; the computation reports nothing.
  void StopAndWaitForWorkers();
  // The picture box's size: boxRect, and pictureCopy opaque black at that size.
  void SetPictureSize(int32_t width, int32_t height);
  // Draw Cube / Hide Cube: a drawn polytope is drawn again with or without it.
  void SetDrawCube(bool on);
  // The picture changed: the edges graph follows when the result has one.
  void RefreshGraph();
  // What the edges graph and its printout are drawn from: the current lists.
  GraphData CurrentGraphData() const;

  // The file an export writes, chosen by the user (the final name, agreed to
  // when it replaces a file); nothing when cancelled.
  using ChooseTarget = std::function<std::optional<std::string>()>;
  // Save Poly as PNG...: the picture at 3000 x 3000 on white.
  void OnSavePolyAsPNG(const ChooseTarget& chooseTarget);
  // Print Edges Graph...: the graph of the drawn polytope as a PDF file of
  // printCopies pages.
  void OnPrintPolyGraph(const ChooseTarget& chooseTarget);
  // Printing has a polytope to print now.
  bool CanPrintGraph() const;

  // Between two steps of showing a result: the windows answer, and a Stop
  // ends the computation there (by an exception that the computation's guard
  // turns into "Terminated by user"). A long step may call it now and then
  // too, as the engine's loop answers every so many constraints; it does
  // nothing while the window is idle.
  void AnswerBetweenSteps();

  // Ctrl+R: the picture goes blank, and nothing acts on it until the next
  // computation draws one.
  void OnPictureCleared();

  // --- The controls below the picture (PictureHandlers.cpp). Scale cursors
  // have the Tags 1..3 (x, y, z), the cut-form buttons 1..3 ("-") and 4..6
  // ("+"); x is the pointer's position in the cursor's box.
  void OnMouseDownInCursors(int32_t tag, int32_t x);
  void OnMouseMoveInCursors(int32_t tag, ShiftState shift, int32_t x);
  void OnMouseUpInCursors();
  void OnMouseMoveInSpeedCrs(ShiftState shift, int32_t x);
  void OnMouseDownPM(int32_t tag);
  void OnMouseUpPM();
  // One tick of the timer while a cut-form button is held.
  void OnTimerEvent();
  // --- The mouse in the picture box: a right drag turns, moves (Ctrl) or
  // zooms (Shift) the view; without a drag the pointer picks.
  void MouseDownInBox(ShiftState shift, int32_t x, int32_t y);
  void MouseMoveInBox(ShiftState shift, int32_t x, int32_t y);
  void MouseUpInBox();
  // Describes the facet, vertex or edge under m in the status bar and marks
  // a vertex or an edge.
  void HighlightPickedObject(PixelPoint m);

  // --- State (the main window's fields), as at start-up.
  InputTexts texts{.constraints = kInitialEditorText,
                   .genMatrix = kInitialEditorText,
                   .qForm = "",
                   .pointQ = "",
                   .wrdLen = "2",
                   .conj = ""};
  int32_t inputKind = kHyperplanes;
  int32_t coordHigh = 3;
  bool computing = false;
  std::atomic<bool> stopPressed{false};
  bool sortBefore = false;
  bool sortAfter = false;
  double meterValue = -1.0;
  ComputeButton computeButton = ComputeButton::Compute;
  bool polytopeDrawn = false;
  bool graphDrawable = false;
  bool graphDrawn = false;
  // The printer's number of copies of the graph page.
  int32_t printCopies = 1;

  // The result of the last computation (shared with the engine that made it).
  int32_t rankHigh = -1;
  int32_t skeletonHigh = -1;
  ConeResult<3> result02;
  ConeResult<4> result03;
  EdgeData edges;
  // The exact cut form of the last drawable R^4 result.
  BigVect<4> exactCutForm;

  // The parsed input.
  std::vector<BigVect<3>> constraints02;
  std::vector<BigVect<4>> constraints03;
  int32_t constraintsHigh = -1;
  DirichletInput<3> dirichlet02;
  DirichletInput<4> dirichlet03;

  // The project file.
  std::string fileName;
  std::string fileVersion;
  bool saved = false;

  // Milliseconds of the last computation, as written on the picture.
  int64_t lastMilliseconds = 0;

  // The 3-D picture: what it is made of, its renderer, and the clean copy of
  // the last drawing at the size of the picture box (boxRect).
  PictureData picture;
  TRenderSurface renderSurface;
  QImage pictureCopy;
  ViewRect boxRect;

  // The controls below the picture: each scale cursor's mark and whether it
  // is held, the speed mark, the cut-form buttons held, and their timer.
  std::array<int32_t, 3> cursorPos{};
  std::array<bool, 3> cursorGrabbed{};
  int32_t speedCursorPos = 0;
  std::array<bool, 6> buttonPressed{};
  bool timerOn = false;
  // The mouse in the picture box, and the vertex (a ray index) or the edge
  // (two, the smaller first) marked over the picture, -1 for none.
  PixelPoint mousePos, prevMousePos;
  bool dragging = false;
  int32_t hiVertex = -1;
  std::array<int32_t, 2> hiEdge{-1, -1};
  PictureMark mark;


 private:
  bool ReadDataHyperplanes();
  bool ReadDataDirichlet();
  void InitWatch();
  void EndWatch();
  void ComputePolyhedronCone(bool hyperplaneInput);
  void ComputePolyhedronDirichlet();
  void OnDirichletDone(const std::string& errorText);
  template <std::size_t N, class Source>
  void CopyResult(Source& engine, bool swap, ConeResult<N>& result);
  // Shows the result, then the window is idle again.
  void DoAfterComputing();
  // The picture of a drawable R^4 result; false when the cut form misses a ray.
  bool DrawPolytope();
  // DrawPolytope's work, with the colours of seed.
  bool DrawNewPicture(uint64_t seed);
  void FillReport();
  void WriteEditor();
  // The guard of a computation: message with a beep, the window idle again,
  // the Data window says the computation gave nothing.
  void ComputationFailed(const std::string& message);
  void SetText(Editor editor, std::string text);
  // An export: the Compute button says "Busy" and nothing else runs while the
  // user chooses the file and while write(path, error) writes it; any failure
  // is reported with a beep, and the window is idle again afterwards.
  void Export(const ChooseTarget& chooseTarget, const std::function<bool(const std::string&, std::string&)>& write);
  // A pointed, full-dimensional R^4 polytope is drawn and may be changed.
  bool PictureChangeable() const;
  // Draws the changed vertices into the picture box, the camera following;
  // the error text of the drawing, '' on success.
  std::string RecentreInBox();
  // The box's buffer becomes the clean picture that marks are erased with.
  void KeepBoxAsPictureCopy();
  void StopCutFormTimer();
  // Every scale 1.0, its mark where 1.0 is (the matrices follow later).
  void ResetScales();
  void InfoFacet(int32_t f);
  void InfoRay(int32_t v);
  void InfoEdge(int32_t a, int32_t b);
  // Removes a vertex or edge mark from the screen, if one is shown.
  void RemoveMark();

  MainView& view_;
  Engines& engines_;
  std::chrono::steady_clock::time_point startTime_;
  // The message of the last failed save, until a save succeeds.
  std::string saveError_;
  // The corners of the facet under the pointer, reused from pick to pick.
  std::vector<ScreenCorner> corners_;
};
