// The main window's handlers that change or read the drawn picture without a
// new computation: the scale and speed cursors, the cut-form buttons and
// their timer, and the mouse in the picture box.
#include <algorithm>
#include <cstdlib>

#include "MainModel.h"

bool MainModel::PictureChangeable() const {
  return polytopeDrawn && !computing && skeletonHigh == 3 && rankHigh == 3 && result03.facets && result03.rays;
}

std::string MainModel::RecentreInBox() {
  std::string error;
  if (QImage* box = view_.PictureBuffer()) {
    renderSurface.target = box;
    renderSurface.RecentreAndRedraw(error);
  }
  mark = {};
  view_.RepaintPicture();
  return error;
}

void MainModel::KeepBoxAsPictureCopy() {
  if (const QImage* box = view_.PictureBuffer()) pictureCopy = *box;
}

void MainModel::StopCutFormTimer() {
  buttonPressed.fill(false);
  if (!timerOn) return;
  timerOn = false;
  view_.TimerChanged();
}

void MainModel::ResetScales() {
  picture.scale = {1.0, 1.0, 1.0};
  for (std::size_t i = 0; i < 3; ++i) cursorPos[i] = FromScaleToCursorPos(picture.scale[i]);
}

void MainModel::OnPictureCleared() {
  StopCutFormTimer();
  mark = {};
  view_.ClearPicture();
  polytopeDrawn = false;
}

// ---------------------------------------------------------------------------
// Scale and speed cursors

void MainModel::OnMouseDownInCursors(int32_t tag, int32_t x) {
  if (tag < 1 || tag > 3) return;
  const auto i = static_cast<std::size_t>(tag - 1);
  cursorGrabbed[i] = std::abs(x - cursorPos[i]) <= kCursorGrab;
}

void MainModel::OnMouseMoveInCursors(int32_t tag, ShiftState shift, int32_t x) {
  if (tag < 1 || tag > 3) return;
  const auto i = static_cast<std::size_t>(tag - 1);
  // the end positions are never taken; the mark follows only a drawn polytope
  if (!shift.left || !(0 < x && x < kCursorWidth) || !cursorGrabbed[i] || x == cursorPos[i] || !PictureChangeable())
    return;
  cursorPos[i] = x;
  picture.scale[i] = FromCursorPosToScale(x);
  picture.SetScaleMatrix();
  if (picture.ApplySpaceMatrix(*result03.facets)) {
    const std::string error = RecentreInBox();
    if (!error.empty()) {
      view_.Inform(error, true);
    } else {
      polytopeDrawn = true;
      RefreshGraph();
    }
  } else {
    // the new scale stays; the picture is not drawn again
    view_.Inform("My error: bad choice of cut form", true);
  }
  view_.CursorsChanged();
}

void MainModel::OnMouseUpInCursors() {
  cursorGrabbed.fill(false);
  KeepBoxAsPictureCopy();
}

void MainModel::OnMouseMoveInSpeedCrs(ShiftState shift, int32_t x) {
  // no need to take hold of the mark: any left drag in the box sets the speed
  if (!shift.left || !(1 < x && x < kSpeedCursorWidth - 1)) return;
  speedCursorPos = x;
  picture.speed = FromSpeedCursorPosToSpeed(x);
  picture.BuildElemRot();
  view_.CursorsChanged();
}

// ---------------------------------------------------------------------------
// Cut-form buttons

void MainModel::OnMouseDownPM(int32_t tag) {
  if (tag < 1 || tag > 6) return;
  buttonPressed[static_cast<std::size_t>(tag - 1)] = true;
  if (timerOn) return;
  timerOn = true;
  view_.TimerChanged();
}

void MainModel::OnMouseUpPM() {
  StopCutFormTimer();
  KeepBoxAsPictureCopy();
}

void MainModel::OnTimerEvent() {
  // the "-" buttons win over the "+" buttons, a lower Tag over a higher one
  const auto held = std::find(buttonPressed.begin(), buttonPressed.end(), true);
  if (held == buttonPressed.end() || !PictureChangeable()) return;
  const auto i = static_cast<std::size_t>(held - buttonPressed.begin());
  picture.mRot = MultiplyMatrices4(picture.elemRot[i], picture.mRot);
  // a cut form that misses a ray keeps the turn but not the picture, silently
  if (!picture.ApplySpaceMatrix(*result03.facets)) return;
  RecentreInBox();
  polytopeDrawn = true;
  RefreshGraph();
}

// ---------------------------------------------------------------------------
// The mouse in the picture box

void MainModel::MouseDownInBox(ShiftState shift, int32_t x, int32_t y) {
  if (computing || !polytopeDrawn) return;
  mousePos = {x, y};
  dragging = shift.right && skeletonHigh >= 2;
}

void MainModel::MouseMoveInBox(ShiftState shift, int32_t x, int32_t y) {
  if (computing || !polytopeDrawn) return;
  if (!dragging) {
    mousePos = {x, y};
    view_.Inform("", false);
    if (skeletonHigh >= 2) HighlightPickedObject(mousePos);
    return;
  }
  prevMousePos = mousePos;
  mousePos = {x, y};
  QImage* box = view_.PictureBuffer();
  if (!shift.right || !box) return;
  box->fill(TRenderSurface::kBlack);
  renderSurface.target = box;
  std::string error;  // a step that fails leaves what it drew
  renderSurface.MouseDrag(error, prevMousePos, mousePos, shift);
  RefreshGraph();
  mark = {};
  view_.RepaintPicture();
  polytopeDrawn = true;
}

void MainModel::MouseUpInBox() {
  if (!dragging) return;
  KeepBoxAsPictureCopy();
  dragging = false;
  RefreshGraph();
}

// ---------------------------------------------------------------------------
// Picking

void MainModel::RemoveMark() {
  if (hiVertex < 0 && hiEdge[0] < 0) return;
  mark = {};
  view_.RepaintPicture();
  hiVertex = -1;
  hiEdge = {-1, -1};
}

void MainModel::HighlightPickedObject(PixelPoint m) {
  double depth = 0.0;
  const int32_t f = renderSurface.PickFacet(m, depth);
  const Element03Array* facets = result03.facets;
  // a number from a z-buffer that is not this result's is no facet either
  if (f < 0 || !facets || !result03.rays || f > facets->high) {
    if (hiVertex >= 0 || hiEdge[0] >= 0) {
      if (QImage* box = view_.PictureBuffer()) *box = pictureCopy;
      RemoveMark();
    }
    return;
  }
  InfoFacet(f);
  corners_.clear();
  for (int32_t r : (*facets)[f].incList) {
    ScreenCorner c;
    c.ray = r;
    c.projected = r >= 0 && r <= picture.vertList.high && r <= result03.rays->high &&
                  renderSurface.ProjectToPixelF(picture.vertList[r], c.x, c.y);
    corners_.push_back(c);
  }
  const PickHit hit = HitOnFacet(corners_, m.x, m.y);
  if (hit.kind == PickHit::Kind::Vertex) InfoRay(hit.a);
  if (hit.kind == PickHit::Kind::Edge) InfoEdge(hit.a, hit.b);
}

void MainModel::InfoFacet(int32_t f) {
  view_.Inform(FacetStatusText(f, *result03.facets), false);
  RemoveMark();
}

void MainModel::InfoRay(int32_t v) {
  PixelPoint p;
  if (renderSurface.ProjectToPixel(picture.vertList[v], p)) {
    mark = {PictureMark::Kind::Disc, p, p};
    view_.RepaintPicture();
  }
  hiVertex = v;
  view_.Inform(VertexStatusText(v, *result03.rays), false);
  hiEdge = {-1, -1};
}

void MainModel::InfoEdge(int32_t a, int32_t b) {
  PixelPoint pa, pb;
  if (renderSurface.ProjectToPixel(picture.vertList[a], pa) && renderSurface.ProjectToPixel(picture.vertList[b], pb)) {
    mark = {PictureMark::Kind::Line, pa, pb};
    view_.RepaintPicture();
  }
  hiEdge = {std::min(a, b), std::max(a, b)};
  view_.Inform(EdgeStatusText(a, b, *result03.rays, *result03.facets), false);
  hiVertex = -1;
}
