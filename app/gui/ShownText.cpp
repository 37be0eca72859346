#include "ShownText.h"

QString ShownText(std::string_view text) {
  // The program's own texts (reports, rewritten editors) are ASCII: they are
  // widened byte by byte, dropping the CR of every CR LF on the way, in one
  // pass into one allocation, which counts for a report of megabytes.
  QString shown(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
  QChar* const start = shown.data();
  QChar* out = start;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      // the rest of UTF-8, from files the user wrote
      QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
      decoded.replace("\r\n", "\n");
      return decoded;
    }
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    *out++ = QChar(c);
  }
  shown.truncate(out - start);
  return shown;
}

void SetLongPlainText(QPlainTextEdit* memo, const QString& text) {
  // The bar's arrival narrows the viewport, and a narrower viewport lays out
  // every line of the document again (for a report, hundreds of thousands).
  // So the bar is put up while the old text is still there, and after the
  // new text it shows as the text needs, as before.
  if (memo->verticalScrollBarPolicy() != Qt::ScrollBarAsNeeded) return memo->setPlainText(text);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setPlainText(text);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}
