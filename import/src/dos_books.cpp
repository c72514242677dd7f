/*
 * Builds name-to-code maps from reference tables and splits a DOK text into a document kind's name
 * and a number. Load replaces the whole map each time and must run before Find. Both Load and Find
 * build the same search key, with trailing blanks cut and letters upper-cased, so the two sides
 * always compare alike.
 */
#include "dos_books.h"

#include "dbe/cp1251.h"
#include "dbe/table.h"
#include "text_procedures.h"

namespace dkimp {
namespace {

std::string searchKey(std::string_view name) {
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    return dbe::cp1251::upper(name);
}

}  // namespace

void NameBook::Load(dbe::Table& table, const char* nameField, const char* codeField) {
    codes_.clear();
    const dbe::Field& name = table.field(nameField);
    const dbe::Field& code = table.field(codeField);
    // emplace ignores a key that is already present, so the first row in record order keeps its
    // code: rows "Abc " and "ABC" both give the key "ABC", and the first row's code stays.
    for (table.first(); !table.eof(); table.next()) codes_.emplace(searchKey(name.asString()), code.asString());
}

std::optional<std::string> NameBook::Find(std::string_view name) const {
    const auto it = codes_.find(searchKey(name));
    if (it == codes_.end()) return std::nullopt;
    return it->second;
}

DosDocument SplitDosDocument(std::string_view dok) {
    const std::string_view text = dk::TrimText(dok);
    DosDocument d;
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos) {
        // The field keeps no trailing blanks, so neither does the number compared with it.
        d.number = std::string(dk::TrimRightText(text.substr(0, kDosNumberWidth)));
        return d;
    }
    d.kindName = std::string(dk::TrimText(text.substr(0, comma)));
    // The 21 characters are counted right after the comma, before trimming, so in "Паспорт, 45 01
    // 123456" the blank after the comma uses one of them.
    d.number = std::string(dk::TrimText(text.substr(comma + 1, kDosNumberWidth)));
    return d;
}

}  // namespace dkimp
