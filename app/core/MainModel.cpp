#include "MainModel.h"

#include <chrono>
#include <new>

#include "AnsweringSteps.h"
#include "EditorRewrite.h"
#include "Edges.h"
#include "Exports.h"
#include "ProjectFile.h"
#include "Report.h"

namespace {
// The edges graph is drawn for small results only.
constexpr int32_t kGraphLimitHigh = 50;
}  // namespace

MainModel::MainModel(MainView& view, Engines& engines) : view_(view), engines_(engines) {
  engines_.SetHost(this);
  exactCutForm = {1, 0, 0, 0};
  ResetScales();
  speedCursorPos = FromSpeedToCursorPos(picture.speed);
}

MainModel::~MainModel() {
  StopAndWaitForWorkers();
  engines_.SetHost(nullptr);
}

void MainModel::UpdateMeter(double value) {
  meterValue = value;
  view_.UpdateMeter(value);
}

void MainModel::SetText(Editor editor, std::string text) {
  if (texts[editor] == text) return;
  // The editor changes only once the new text is ready whole: a Stop while
  // a long one is made ready leaves the text as it was, shown and held.
  view_.PrepareEditorText(editor, text);
  texts[editor] = std::move(text);
  view_.EditorTextChanged(editor);
}

// ---------------------------------------------------------------------------
// The road of one computation

void MainModel::ComputeAndDraw() {
  if (computing) {
    // A second click while computing is the Stop button (or nothing while
    // busy); the elapsed time still counts from the start.
    stopPressed = computeButton == ComputeButton::Stop;
    return;
  }
  startTime_ = std::chrono::steady_clock::now();
  UpdateMeter(-1.0);
  view_.Inform("", false);
  try {
    if (inputKind == kDirichlet) {
      if (!ReadDataDirichlet()) return;
      InitWatch();
      ComputePolyhedronDirichlet();  // finishes in OnDirichletDone
      return;
    }
    if (!ReadDataHyperplanes()) return;
    InitWatch();
    ComputePolyhedronCone(inputKind == kHyperplanes);
    DoAfterComputing();
  } catch (const std::exception& e) {
    ComputationFailed(e.what());
  }
}

bool MainModel::ReadDataHyperplanes() {
  graphDrawn = false;
  const Informer inform = [this](const std::string& m, bool beep) { view_.Inform(m, beep); };
  if (coordHigh == 2) return ReadHyperplanes<3>(texts.constraints, constraints02, constraintsHigh, inform);
  return ReadHyperplanes<4>(texts.constraints, constraints03, constraintsHigh, inform);
}

bool MainModel::ReadDataDirichlet() {
  graphDrawn = false;
  const Informer inform = [this](const std::string& m, bool beep) { view_.Inform(m, beep); };
  InputTexts read = texts;
  // the reader corrects the word length in its field, also when the
  // quadratic form then fails, and empties a conjugating matrix it drops
  const auto show = [&] {
    SetText(Editor::WordLength, read.wrdLen);
    SetText(Editor::Conj, read.conj);
  };
  bool ok = false;
  try {
    ok = coordHigh == 2 ? ::ReadDataDirichlet<3>(read, dirichlet02, inform)
                        : ::ReadDataDirichlet<4>(read, dirichlet03, inform);
  } catch (...) {
    show();
    throw;
  }
  show();
  return ok;
}

void MainModel::InitWatch() {
  // a held cut-form button turns no picture of a result that is going away
  StopCutFormTimer();
  polytopeDrawn = false;
  stopPressed = false;
  computeButton = ComputeButton::Stop;
  view_.ComputeButtonChanged();
  computing = true;
}

void MainModel::EndWatch() {
  stopPressed = false;
  computing = false;
  computeButton = ComputeButton::Compute;
  view_.ComputeButtonChanged();
  UpdateMeter(-1.0);
}

template <std::size_t N, class Source>
void MainModel::CopyResult(Source& engine, bool swap, ConeResult<N>& result) {
  rankHigh = engine.rankHigh;
  skeletonHigh = engine.skeletonHigh;
  result.facets = swap ? &engine.rays : &engine.facets;
  result.rays = swap ? &engine.facets : &engine.rays;
  result.constraintBasis = engine.constraintBasis;
  result.linearityBasis = engine.linearityBasis;
  result.rowUsed = engine.rowUsed;
  result.rowSkeleton = engine.rowSkeleton;
  graphDrawable = N == 4 && rankHigh == 3 && skeletonHigh == 3 && result.facets->high < kGraphLimitHigh &&
                  result.rays->high < kGraphLimitHigh;
  if constexpr (N == 4) exactCutForm = engine.cutForm;
}

void MainModel::ComputePolyhedronCone(bool hyperplaneInput) {
  std::string errorText;
  if (coordHigh == 2) {
    engines_.polyhedralCone02.Compute(errorText, constraintsHigh, constraints02, hyperplaneInput);
  } else {
    engines_.polyhedralCone03.Compute(errorText, constraintsHigh, constraints03, hyperplaneInput);
  }
  view_.Inform(errorText, false);
  if (!errorText.empty()) throw EngineError(errorText);
  // for ray input the engine solved the dual problem: its facets are our rays
  if (coordHigh == 2)
    CopyResult<3>(engines_.polyhedralCone02, !hyperplaneInput, result02);
  else
    CopyResult<4>(engines_.polyhedralCone03, !hyperplaneInput, result03);
}

void MainModel::ComputePolyhedronDirichlet() {
  std::string errorText;
  auto done = [this](const std::string& error) { OnDirichletDone(error); };
  if (coordHigh == 2) {
    const auto& d = dirichlet02;
    engines_.dirichletPolyhedron02.Compute(errorText, d.genMatrices, d.genHigh, d.wordLength, d.basePoint, d.conjMatrix,
                                           d.conjAdjugate, d.quadForm, d.conjDet, d.useConjugation, done);
  } else {
    const auto& d = dirichlet03;
    engines_.dirichletPolyhedron03.Compute(errorText, d.genMatrices, d.genHigh, d.wordLength, d.basePoint, d.conjMatrix,
                                           d.conjAdjugate, d.quadForm, d.conjDet, d.useConjugation, done);
  }
  if (!errorText.empty()) throw EngineError(errorText);
}

void MainModel::OnDirichletDone(const std::string& errorText) {
  // A failed worker or merge leaves no result to show as a success.
  if (!errorText.empty()) {
    ComputationFailed(errorText);
    return;
  }
  if (coordHigh == 2)
    CopyResult<3>(engines_.dirichletPolyhedron02, false, result02);
  else
    CopyResult<4>(engines_.dirichletPolyhedron03, false, result03);
  // a Stop that ended the word enumeration early has done its work
  stopPressed = false;
  try {
    DoAfterComputing();
  } catch (const std::exception& e) {
    ComputationFailed(e.what());
  }
}

// The window stays in its computing state until the result is shown whole:
// the Compute button says "Stop" throughout, the other handlers leave the
// result alone, and a click meanwhile can only ask to stop.
void MainModel::DoAfterComputing() {
  // the long steps answer in their middle too, every so many items
  const AnsweringSteps answering([this] { AnswerBetweenSteps(); });
  AnswerBetweenSteps();
  if (skeletonHigh >= 3) {
    // A polytope to draw: its edges and the polygon order of its facets first.
    if (!GatherEdgesAndOrderRaysInFacets(*result03.facets, skeletonHigh, edges))
      throw EngineError("Failed computation of edges");
    AnswerBetweenSteps();
    if (DrawPolytope()) {
      graphDrawable = coordHigh == 3 && skeletonHigh == 3 && result03.facets->high < kGraphLimitHigh &&
                      result03.rays->high < kGraphLimitHigh;
    } else {
      view_.Inform("My error: Bad choice of cut form", true);
    }
    UpdateMeter(-1.0);
    polytopeDrawn = true;
    AnswerBetweenSteps();
    if (!ComputeEdgesI(*result03.facets, *result03.rays, edges)) view_.Inform("Failed enumeration of edges", true);
    AnswerBetweenSteps();
    FillReport();
  } else {
    graphDrawable = false;
    FillReport();
    view_.ShowSeeDataWindow();
    view_.ShowDataWindow();
  }
  AnswerBetweenSteps();
  WriteEditor();
  lastMilliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - startTime_).count();
  view_.DrawPictureText(10, 10, "time: " + std::to_string(lastMilliseconds) + " milliseconds");
  if (inputKind == kDirichlet && coordHigh == 3)
    view_.DrawPictureText(10, 24,
                          "total hyperplanes: " + std::to_string(engines_.dirichletPolyhedron03.totalHyperplanes));
  if (graphDrawable) {
    view_.SetGraphData();
    graphDrawn = true;
  } else {
    view_.DrawUselessGraphNotice();
  }
  // Clicks that came while the last steps ran are handled now, while the
  // button still says "Stop": they find nothing left to stop and start
  // nothing once the window is idle. One that the window system hands over
  // only after the button changed is told by when it was pressed (the view).
  view_.ProcessPendingEvents();
  EndWatch();
}

void MainModel::AnswerBetweenSteps() {
  // an idle window answers by itself; handlers run now could start a
  // computation in the middle of whatever called this
  if (!computing) return;
  view_.ProcessPendingEvents();
  if (!stopPressed) return;
  // Stopped: nothing of this result stays on the screen or acts as a picture.
  if (polytopeDrawn) {
    OnPictureCleared();
    renderSurface.Forget();
  }
  throw EngineError("Terminated by user");
}

bool MainModel::DrawPolytope() {
  // colours differ from one computation to the next
  const auto seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  try {
    return DrawNewPicture(seed);
  } catch (...) {
    // Stopped while the picture's lists were half made: the old picture goes
    // with them, and the surface keeps none of them.
    OnPictureCleared();
    renderSurface.Forget();
    throw;
  }
}

bool MainModel::DrawNewPicture(uint64_t seed) {
  // Whatever is not drawn now, the surface must not draw, pick or export the
  // previous picture's state with the new lists.
  if (!picture.MakeFromResult(exactCutForm, *result03.rays, *result03.facets, seed)) {
    renderSurface.Forget();
    return false;
  }
  if (picture.triangleList.high < 0) {
    renderSurface.Forget();
    return true;
  }
  std::string error;
  renderSurface.SetDataAndRender(error, &pictureCopy, TRenderSurface::kBlack, picture.facetRList, picture.triangleList,
                                 picture.vertList, boxRect, renderSurface.drawCube);
  if (!error.empty()) {
    renderSurface.Forget();
    view_.Inform(error, true);
    return true;
  }
  mark = {};
  view_.ShowPicture();
  return true;
}

void MainModel::SetPictureSize(int32_t width, int32_t height) {
  boxRect = {0, 0, width, height};
  pictureCopy = QImage(width, height, QImage::Format_ARGB32);
  pictureCopy.fill(TRenderSurface::kBlack);
}

void MainModel::SetDrawCube(bool on) {
  renderSurface.drawCube = on;
  if (!polytopeDrawn) return;
  std::string error;
  renderSurface.Redraw(error);
  if (renderSurface.drawCube) renderSurface.DrawCube();
  RefreshGraph();
  if (!error.empty()) return;
  mark = {};
  view_.ShowPicture();
}

void MainModel::RefreshGraph() {
  // while a result is being shown its edges may not be complete yet: the
  // graph comes with the rest of it
  if (!graphDrawable || computing) return;
  view_.SetGraphData();
  graphDrawn = true;
}

GraphData MainModel::CurrentGraphData() const {
  return {.renderSurface = &renderSurface,
          .boxRect = boxRect,
          .facetRList = &picture.facetRList,
          .vertList = &picture.vertList,
          .edges = &edges,
          .facets03 = result03.facets,
          .rays03 = result03.rays};
}

// ---------------------------------------------------------------------------
// Exports

void MainModel::Export(const ChooseTarget& chooseTarget,
                       const std::function<bool(const std::string&, std::string&)>& write) {
  // Busy for the whole run, and idle again however it ends.
  computeButton = ComputeButton::Busy;
  view_.ComputeButtonChanged();
  computing = true;
  struct Idle {
    MainModel& m;
    ~Idle() {
      m.computing = false;
      m.computeButton = ComputeButton::Compute;
      try {
        m.view_.ComputeButtonChanged();
      } catch (...) {
      }
    }
  } idle{*this};
  try {
    const std::optional<std::string> path = chooseTarget();
    if (!path) return;
    std::string error;
    if (!write(*path, error)) view_.Inform(error, true);
  } catch (const std::bad_alloc&) {
    view_.Inform("Out of memory", true);
  } catch (const std::exception& e) {
    view_.Inform(e.what(), true);
  }
}

void MainModel::OnSavePolyAsPNG(const ChooseTarget& chooseTarget) {
  if (computing) return;
  Export(chooseTarget, [this](const std::string& path, std::string& error) {
    return SavePictureAsPng(renderSurface, path, error);
  });
}

bool MainModel::CanPrintGraph() const {
  // After a cut form that missed a ray the lists are the new result's and
  // the camera the old picture's: there is no graph to print.
  return !computing && polytopeDrawn && GraphIsDrawable(CurrentGraphData());
}

void MainModel::OnPrintPolyGraph(const ChooseTarget& chooseTarget) {
  if (!CanPrintGraph()) return;
  Export(chooseTarget, [this](const std::string& path, std::string& error) {
    return PrintGraphAsPdf(CurrentGraphData(), printCopies, path, error);
  });
}

void MainModel::FillReport() {
  ReportOutput out;
  if (coordHigh == 2) {
    out = WriteReport<3>(inputKind, rankHigh, skeletonHigh, result02,
                         inputKind == kDirichlet ? &dirichlet02.quadForm : nullptr, nullptr);
  } else {
    const bool pointedFull = rankHigh == 3 && skeletonHigh == 3;
    out = WriteReport<4>(inputKind, rankHigh, skeletonHigh, result03,
                         inputKind == kDirichlet ? &dirichlet03.quadForm : nullptr, pointedFull ? &edges : nullptr);
  }
  view_.SetDataText(std::move(out.text));
  if (!out.status.empty()) view_.Inform(out.status, false);
}

void MainModel::WriteEditor() {
  SetText(Editor::Constraints, coordHigh == 2 ? ::WriteEditor<3>(inputKind, rankHigh, skeletonHigh, result02)
                                              : ::WriteEditor<4>(inputKind, rankHigh, skeletonHigh, result03));
}

void MainModel::ComputationFailed(const std::string& message) {
  view_.Inform(message, true);
  EndWatch();
  UpdateMeter(-1.0);
  view_.SetDataText(kFailedReport);
  // The engine may have overwritten the lists behind the last graph.
  graphDrawable = false;
}

void MainModel::StopAndWaitForWorkers() {
  // Only workers still running are stopped here; a result already being
  // shown goes on to its end (a Stop ends it there).
  const bool running = engines_.dirichletPolyhedron02.Running() || engines_.dirichletPolyhedron03.Running();
  engines_.dirichletPolyhedron02.StopAndWait();
  engines_.dirichletPolyhedron03.StopAndWait();
  if (running && computing) EndWatch();
}

// ---------------------------------------------------------------------------
// Input class and editing

void MainModel::OnInputClass(int32_t kind, int32_t newCoordHigh) {
  if (computing) return;
  if (kind == inputKind && newCoordHigh == coordHigh) return;
  inputKind = kind;
  coordHigh = newCoordHigh;
  saved = false;
  view_.AdjustWindow();
}

void MainModel::OnEditorEdited(Editor editor, const std::string& text) {
  if (texts[editor] == text) return;
  texts[editor] = text;
  saved = false;
}

// ---------------------------------------------------------------------------
// Project files

void MainModel::OpenProject(const std::string& path) {
  if (computing) return;
  const std::string extension = ".g!s";
  if (path.size() < extension.size() || path.compare(path.size() - extension.size(), extension.size(), extension) != 0) {
    view_.Inform("Bad file type", false);
    return;
  }
  constexpr Editor kEditors[] = {Editor::Constraints, Editor::GenMatrix,  Editor::QForm,
                                 Editor::PointQ,      Editor::WordLength, Editor::Conj};
  // Everything the file gives is in hand before anything changes: a failure
  // at any point, running out of memory among them, leaves the input whole.
  ProjectRead read;
  InputTexts opened;
  try {
    std::string text, error;
    if (!LoadTextFile(path, text, error)) {
      view_.Inform(error, true);
      return;
    }
    read = ReadProjectText(std::move(text));
    if (!read.ok) {
      view_.Inform(read.error, true);
      return;
    }
    opened = texts;
    for (Editor e : kEditors)
      if (read.Sets(e)) opened[e] = std::move(read.input.texts[e]);
    // no older version holds a conjugating matrix: the field starts empty
    if (!read.Sets(Editor::Conj)) opened.conj.clear();
  } catch (const std::bad_alloc&) {
    view_.Inform("Out of memory", true);
    return;
  }
  for (Editor e : kEditors) SetText(e, std::move(opened[e]));
  fileName = path;
  fileVersion = read.fileVersion;
  inputKind = read.input.inputKind;
  if (read.setsCoordHigh) coordHigh = read.input.coordHigh;
  view_.SetCaption(fileName);
  StopCutFormTimer();
  if (polytopeDrawn) OnPictureCleared();
  // the scales start again from 1.0 with the next computation
  ResetScales();
  view_.CursorsChanged();
  if (graphDrawn) {
    view_.ClearGraph();
    graphDrawn = false;
  }
  view_.AdjustWindow();
  saved = true;
}

bool MainModel::SaveProject(const std::string& path, bool saveAs) {
  const std::string target = saveAs ? FinalFileName(path, kProjectExtension) : path;
  std::string error;
  if (!SaveTextFile(target, FillStringList(ProjectInput{inputKind, coordHigh, texts}), error)) {
    view_.Inform(error, true);
    saveError_ = error;
    saved = false;
    return false;
  }
  // the failure is mended: its message goes, unless another replaced it
  if (!saveError_.empty() && view_.StatusText() == saveError_) view_.Inform("", false);
  saveError_.clear();
  fileName = target;
  saved = true;
  if (saveAs) view_.SetCaption(CaptionAfterSaveAs(target));
  return true;
}

bool MainModel::SaveToCurrentFile() {
  if (fileName.empty()) return false;
  return SaveProject(FinalFileName(fileName, kProjectExtension), false);
}
