// Texts of the model as the Qt text widgets take them.
#pragma once

#include <QString>
#include <string_view>

// The text decoded as UTF-8, with every CR LF line break made a LF.
QString ShownText(std::string_view text);
