// Texts of the model as the Qt text widgets take them.
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QTextDocument>
#include <memory>
#include <string_view>

// The text decoded as UTF-8, with every CR LF line break made a LF.
QString ShownText(std::string_view text);

// memo->setPlainText(text), without laying out the whole document a second
// time when a long text brings the vertical scroll bar.
void SetLongPlainText(QPlainTextEdit* memo, const QString& text);

// The text (as ShownText shows it) for a text of megabytes: it goes in by
// pieces of whole lines, and the windows answer between them (AnswerNow) as
// during a computation. The memo shows none of it and takes no typing until
// it is whole. When an answer throws (a Stop), the memo is left with a part
// of the text for the caller to replace.
void SetLongPlainTextAnswering(QPlainTextEdit* memo, std::string_view text);

// A document that shows in memo as the text would (as ShownText shows it),
// made aside by pieces with the windows answering between them (AnswerNow);
// nothing for a text of one piece, which memo takes at once. When an answer
// throws (a Stop), the document is gone and memo never saw any of it.
std::unique_ptr<QTextDocument> PlainDocumentAnswering(const QPlainTextEdit* memo, std::string_view text);

// memo shows document from now on, as after setPlainText (cursor at the
// start, no undo, not modified), and keeps it.
void ShowPlainDocument(QPlainTextEdit* memo, std::unique_ptr<QTextDocument> document);
