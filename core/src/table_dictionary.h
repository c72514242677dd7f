// The table dictionary: gorn32's built-in description of the served database (40 tables of
// the aliases DK_B and DK_S). It is held the way the startup check reads it, as text lines:
// per table one header line
//     caption [ALIAS] (FILE.DBF) $<field count> [ !]
// followed by one line per field, "NAME  ^TYPE(width[,decimals])". Every line is held
// without leading blanks and with its Latin letters in capitals. A typed view (TableDef) is
// derived from the lines for code that creates or checks tables.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dk {

// The dictionary's type words.
enum class FieldType { Char, Date, Log, Int16, Int32, Float };

// "CHAR", "DATE", "LOG", "INT16", "INT32", "FLOAT", compared exactly; nullopt otherwise.
std::optional<FieldType> FieldTypeFromWord(std::string_view word);
const char* FieldTypeWord(FieldType type);

struct FieldDef {
    std::string name;  // upper case
    FieldType type = FieldType::Char;
    int width = 0;     // as the dictionary gives it (DATE 8, LOG 1)
    int decimals = 0;  // 0 where the dictionary gives none
    friend bool operator==(const FieldDef&, const FieldDef&) = default;
};

struct TableDef {
    std::string caption;  // text before "[", trailing blanks kept
    std::string alias;    // "DK_B" or "DK_S"
    std::string file;     // file name with extension, upper case ("K7SOCR.DBF")
    std::vector<FieldDef> fields;
    bool createdNow = false;  // the startup check created the table in this run

    // The file name without its extension ("K7SOCR"): the table's name.
    std::string tableName() const;
};

// How the built-in lists hold a text: leading blanks removed, Latin a-z in capitals.
std::string FormatListLine(std::string_view text);

// Readers of single lines (each delimiter searched from the left, the closing one after the
// opening one).
bool IsHeaderLine(std::string_view line);              // contains "."
std::string HeaderCaption(std::string_view line);      // before the first "["
std::string HeaderAlias(std::string_view line);        // between "[" and "]"
std::string HeaderFile(std::string_view line);         // between "(" and ")"
int HeaderCount(std::string_view line);                // between "$" and the next blank
bool HeaderCreatedNow(std::string_view line);          // contains "!"
std::string FieldLineName(std::string_view line);      // before the first blank
std::string FieldLineTypeWord(std::string_view line);  // between "^" and "("
// Width and decimals from the text between "(" and ")" ("9,2" -> 9 and 2; "11" -> 11 and 0).
int FieldLineWidth(std::string_view line);
int FieldLineDecimals(std::string_view line);
// The whole field line; dbe::Error InvalidParam for an unknown type word or a bad width.
FieldDef ParseFieldLine(std::string_view line);

class TableDictionary {
  public:
    // texts: the header text, then the field texts in field order. Appends the formatted
    // header with " $<count> " and the formatted field lines.
    void AddTableDef(const std::vector<std::string>& texts);

    const std::vector<std::string>& lines() const { return lines_; }
    size_t size() const { return lines_.size(); }
    // dbe::Error OutOfRange for an index outside the list.
    const std::string& line(size_t index) const;
    void clear() { lines_.clear(); }

    // Appends the created-now mark " !" to the header line at index.
    void MarkCreatedNow(size_t headerIndex);
    // A header of this alias and file name (any case) carries the created-now mark.
    bool WasCreatedNow(std::string_view alias, std::string_view file) const;

    // The entries as typed records, in dictionary order. dbe::Error when the lines are not
    // a well-formed dictionary (a count beyond the lines, a bad field line).
    std::vector<TableDef> TableDefs() const;

  private:
    std::vector<std::string> lines_;
};

// Appends the 40 built-in entries in dictionary order.
void BuildTableDictionary(TableDictionary& dictionary);

// The 40 built-in entries, typed (built once).
const std::vector<TableDef>& BuiltInTableDefs();
// The built-in entry of a table, by its name with or without extension, in any case;
// nullptr when the dictionary does not describe it.
const TableDef* FindTableDef(std::string_view tableName);

}  // namespace dk
