// The two files the drawn polytope can be written to: the 3-D picture as a
// 3000 x 3000 PNG image and the edges graph as a PDF document. Both go
// through a temporary file, so nothing half-written stays under the name.
#pragma once

#include <string>

#include "GraphPage.h"
#include "RenderSurface.h"

// The 3-D picture drawn again at kPngSide x kPngSide pixels on white and
// written to path as a PNG file; the surface then holds its own view at its
// own size again, exactly as before. With no picture stored the image is
// plain white. False with a message when it failed.
inline constexpr int kPngSide = 3000;
bool SavePictureAsPng(TRenderSurface& surface, const std::string& path, std::string& error);

// The graph printed as a PDF document of A4 portrait pages, one per copy,
// written to path. copies < 1 prints nothing and writes no file. False with
// a message when it failed.
bool PrintGraphAsPdf(const GraphData& data, int copies, const std::string& path, std::string& error);
