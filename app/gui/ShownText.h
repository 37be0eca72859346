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
