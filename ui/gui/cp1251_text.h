// Windows-1251 bytes <-> QString at the edge of the user interface.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace ui {

QString fromCp1251(std::string_view bytes);
// Characters that the code page cannot hold become '?'.
std::string toCp1251(const QString& text);

}  // namespace ui
