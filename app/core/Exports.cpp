/*
 * Renders the 3-D picture into an off-screen PNG and the edges graph into a PDF, each encoded into
 * memory and handed with the path to SaveFileData. For the PNG the surface is pointed for one
 * scope at the new image, on white, with a square viewport; SurfaceRestorer puts target,
 * background and view back when that scope ends, even by an exception.
 */
#include "Exports.h"

#include <QBuffer>
#include <QByteArray>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <new>
#include <string_view>

#include "Fonts.h"
#include "ProjectFile.h"

namespace {

// The page of the PDF in pixels: A4 at 300 dots per inch, 2480 x 3508.
constexpr int kPrintResolution = 300;

// The whole encoded file is passed as one view of the array's bytes.
bool SaveBytes(const std::string& path, const QByteArray& bytes, std::string& error) {
  return SaveFileData(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), error);
}

// Puts the surface back on its own target, background and view when it goes.
class SurfaceRestorer {
 public:
  explicit SurfaceRestorer(TRenderSurface& surface)
      : s_(surface),
        target_(surface.target),
        backColor_(surface.backColor),
        viewport_(surface.viewport),
        screen_(surface.screenMatrix) {}
  // A destructor must not throw, so a failed resize back is swallowed and the surface is marked
  // not ready instead.
  ~SurfaceRestorer() {
    s_.target = target_;
    s_.backColor = backColor_;
    try {
      s_.ResizeViewport(viewport_, screen_);
    } catch (...) {
      // its z-buffer is not the picture's: no picking on it
      s_.ready = false;
    }
  }
  SurfaceRestorer(const SurfaceRestorer&) = delete;
  SurfaceRestorer& operator=(const SurfaceRestorer&) = delete;

 private:
  TRenderSurface& s_;
  QImage* target_;
  Color32 backColor_;
  ViewRect viewport_;
  Matrix4 screen_;
};

}  // namespace

bool SavePictureAsPng(TRenderSurface& surface, const std::string& path, std::string& error) {
  QImage png(kPngSide, kPngSide, QImage::Format_ARGB32);
  // A null image means the 3000 x 3000 buffer, 36 MB at four bytes a pixel, could not be had.
  if (png.isNull()) throw std::bad_alloc();
  if (!surface.HasData()) {
    png.fill(TRenderSurface::kWhite);
  } else {
    SurfaceRestorer restore(surface);
    surface.target = &png;
    surface.backColor = TRenderSurface::kWhite;
    surface.ResizeViewport({0, 0, kPngSide, kPngSide});
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!png.save(&buffer, "PNG")) {
    error = "Could not save \"" + path + "\": the picture could not be encoded";
    return false;
  }
  return SaveBytes(path, bytes, error);
}

bool PrintGraphAsPdf(const GraphData& data, int copies, const std::string& path, std::string& error) {
  // With no copies no file is written, and the call succeeds with error untouched.
  if (copies < 1) return true;
  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(kPrintResolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    writer.setTitle("Edges Graph");
    QPainter painter;
    if (!painter.begin(&writer)) {
      error = "Could not print \"" + path + "\"";
      return false;
    }
    // For A4 at 300 dpi, 2480 x 3508, the margin is 62 and the print area 2356 x 3384.
    const PrintedPage page = PrintedPageLayout(writer.width(), writer.height());
    const QRect& r = page.printRect;
    const GraphPageStyle style{.scale = GraphScale(r.width(), r.height(), data.boxRect),
                               .colors = kPrintedGraphColors,
                               .penWidth = page.penWidth,
                               .font = PixelFont("MS Sans Serif", FontKind::Sans, page.fontHeight)};
    for (int i = 1; i <= copies; ++i) {
      DrawGraphPage(painter, data, r, style);
      if (i < copies) writer.newPage();
    }
    if (!painter.end()) {
      error = "Could not print \"" + path + "\"";
      return false;
    }
  }
  return SaveBytes(path, bytes, error);
}
