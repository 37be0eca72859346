/*
 * Builds a QFont of exact pixel height: the requested family first, then common families of the
 * same kind, and a style hint of that kind for when none of them is installed.
 */
#include "Fonts.h"

#include <QStringList>

QFont PixelFont(const QString& family, FontKind kind, int pixelHeight, bool bold) {
  QFont font;
  QStringList families{family};
  switch (kind) {
    case FontKind::Sans: families << "DejaVu Sans" << "Liberation Sans" << "Sans Serif"; break;
    case FontKind::Serif: families << "DejaVu Serif" << "Liberation Serif" << "Serif"; break;
    case FontKind::Mono: families << "DejaVu Sans Mono" << "Liberation Mono" << "Monospace"; break;
  }
  font.setFamilies(families);
  font.setStyleHint(kind == FontKind::Serif  ? QFont::Serif
                    : kind == FontKind::Mono ? QFont::Monospace
                                             : QFont::SansSerif);
  font.setPixelSize(pixelHeight);
  font.setBold(bold);
  return font;
}
