/*
 * Decodes bytes one at a time through dbe's cp1251 table into UTF-16, and encodes text back
 * through UTF-8 with dbe's converter.
 */
#include "cp1251_text.h"

#include "dbe/cp1251.h"

namespace ui {

QString fromCp1251(std::string_view bytes) {
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    for (unsigned char b : bytes) out.append(QChar(static_cast<char16_t>(dbe::cp1251::toUnicode(b))));
    return out;
}

std::string toCp1251(const QString& text) { return dbe::cp1251::fromUtf8(text.toStdString()); }

}  // namespace ui
