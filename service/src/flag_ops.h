// The in-use flags of the reference books (identity documents, income kinds, deduction kinds)
// that the reference-book window switches record by record or for a whole book. Each write is
// posted at once.
#pragma once

#include <string>
#include <string_view>

namespace dbe {
class Table;
}

namespace dksvc {

// One reference book of the flag window: modes 0 to 2.
struct ReferenceBook {
    const char* table;      // in DK_S
    const char* index;      // the grid lists the book in this order (by code)
    const char* codeField;  // first column
    const char* nameField;  // second column
    const char* suffixUtf8;
};
// dbe::Error InvalidParam for a mode other than 0, 1 or 2.
const ReferenceBook& ReferenceBookOf(int mode);
// "Справочник" followed by the mode's suffix (Windows-1251).
std::string ReferenceBookCaption(int mode);

// Five asterisks for true, five blanks for false: the use and choice columns.
std::string UsedMark(bool used);

// The current record's flag turned to its opposite and posted; nothing on an empty table.
void ToggleFlag(dbe::Table& table, std::string_view field);
// Every record's flag set to value and posted, also where it holds value already; the
// table's controls do not follow meanwhile and the current record stays current.
void SetAllFlags(dbe::Table& table, std::string_view field, bool value);

inline void ToggleUsed(dbe::Table& table) { ToggleFlag(table, "USED"); }
inline void SetAllUsed(dbe::Table& table, bool value) { SetAllFlags(table, "USED", value); }

}  // namespace dksvc
