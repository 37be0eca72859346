// Fonts by family and pixel height. Where a family is missing, the nearest
// installed family of the same kind stands in at the same pixel size.
#pragma once

#include <QFont>
#include <QString>

enum class FontKind { Sans, Serif, Mono };

QFont PixelFont(const QString& family, FontKind kind, int pixelHeight, bool bold = false);
