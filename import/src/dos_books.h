// The reference tables of DOS 2.* data in the IMP folder, as the person conversion searches
// them: document kinds (kldok: D_Middle -> D_Code), countries (k0str: NAME -> KOD) and
// regions (k1Reg: NAME -> KodReg). Each is read once per run; a search compares the whole
// name ignoring letter case (Cyrillic included) and trailing blanks, and the first row in
// record order that matches counts, as a locate from the table's first record finds it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace dbe {
class Table;
}

namespace dkimp {

class NameBook {
  public:
    // Reads every row of the open table; engine errors (a missing field) pass through.
    void Load(dbe::Table& table, const char* nameField, const char* codeField);
    std::optional<std::string> Find(std::string_view name) const;

  private:
    std::unordered_map<std::string, std::string> codes_;
};

struct DosBooks {
    NameBook documents;  // kldok
    NameBook countries;  // k0str
    NameBook regions;    // k1Reg
};

// The identity document of a DOS person's DOK: the text trimmed of blanks, split at its first
// comma into the kind's name (trimmed) and the number (at most 21 characters after the comma,
// trimmed). Without a comma the name is empty and the number is the first 21 characters.
struct DosDocument {
    std::string kindName;
    std::string number;
};
DosDocument SplitDosDocument(std::string_view dok);

inline constexpr int kDosNumberWidth = 21;

}  // namespace dkimp
