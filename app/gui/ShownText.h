// Texts of the model as the Qt text widgets take them.
#pragma once

#include <QPlainTextEdit>
#include <QString>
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
