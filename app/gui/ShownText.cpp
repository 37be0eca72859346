#include "ShownText.h"

#include <QPlainTextDocumentLayout>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>

#include "AnsweringSteps.h"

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

namespace {

// The next piece of a long text from from on: a few milliseconds of work for
// a text widget. It ends after a line break, so that no CR LF or UTF-8
// sequence is cut in two and the pieces show as the whole.
std::string_view Piece(std::string_view text, std::size_t from) {
  constexpr std::size_t kPiece = std::size_t{1} << 16;
  std::size_t end = text.size();
  if (end - from > kPiece) {
    end = text.rfind('\n', from + kPiece - 1);
    if (end == std::string_view::npos || end < from) end = text.find('\n', from + kPiece);
    end = end == std::string_view::npos ? text.size() : end + 1;
  }
  return text.substr(from, end - from);
}

// Inserts the pieces of text after the first at the cursor, answering before each.
void InsertPiecesAnswering(QTextCursor& cursor, std::string_view text, std::size_t from) {
  for (std::size_t at = from; at < text.size();) {
    AnswerNow();
    const std::string_view next = Piece(text, at);
    cursor.insertText(ShownText(next));
    at += next.size();
  }
}

}  // namespace

void SetLongPlainTextAnswering(QPlainTextEdit* memo, std::string_view text) {
  const std::string_view first = Piece(text, 0);
  if (first.size() == text.size()) return SetLongPlainText(memo, ShownText(text));

  QTextDocument* const document = memo->document();
  struct Restore {
    QPlainTextEdit* memo;
    bool readOnly, undo, centerOnScroll;
    ~Restore() {
      memo->document()->setUndoRedoEnabled(undo);
      memo->setReadOnly(readOnly);
      // the scroll range as after the whole text
      memo->setCenterOnScroll(centerOnScroll);
      memo->setUpdatesEnabled(true);
    }
  } restore{memo, memo->isReadOnly(), document->isUndoRedoEnabled(), memo->centerOnScroll()};
  memo->setUpdatesEnabled(false);
  memo->setReadOnly(true);
  // Meanwhile the scroll range is not taken from the last lines of the text
  // so far: one of them may be a list of a megabyte, which Qt would lay out
  // after every piece.
  memo->setCenterOnScroll(true);
  // The first piece as the whole text would go (the cursor, the scroll bar,
  // no undo, not modified), the others appended after it.
  SetLongPlainText(memo, ShownText(first));
  document->setUndoRedoEnabled(false);
  QTextCursor cursor(document);
  cursor.movePosition(QTextCursor::End);
  InsertPiecesAnswering(cursor, text, first.size());
  document->setModified(false);
}

std::unique_ptr<QTextDocument> PlainDocumentAnswering(const QPlainTextEdit* memo, std::string_view text) {
  const std::string_view first = Piece(text, 0);
  if (first.size() == text.size()) return nullptr;
  auto document = std::make_unique<QTextDocument>();
  document->setDocumentLayout(new QPlainTextDocumentLayout(document.get()));
  // it looks as the memo's own
  const QTextDocument* const shown = memo->document();
  document->setDefaultFont(shown->defaultFont());
  document->setDefaultTextOption(shown->defaultTextOption());
  document->setDocumentMargin(shown->documentMargin());
  document->setUndoRedoEnabled(false);
  QTextCursor cursor(document.get());
  cursor.insertText(ShownText(first));
  InsertPiecesAnswering(cursor, text, first.size());
  document->setUndoRedoEnabled(true);
  document->setModified(false);
  return document;
}

void ShowPlainDocument(QPlainTextEdit* memo, std::unique_ptr<QTextDocument> document) {
  // The memo deletes the document it made itself; one it was given is its
  // child, deleted here.
  const QPointer<QTextDocument> old = memo->document();
  document->setParent(memo);
  QTextDocument* const taken = document.release();
  // as SetLongPlainText: the scroll bar is up before the lines are laid out
  if (memo->verticalScrollBarPolicy() != Qt::ScrollBarAsNeeded) {
    memo->setDocument(taken);
  } else {
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setDocument(taken);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  }
  delete old.data();
}
