// The index list: the one definition of every production index tag of the served database
// (42 tables of DK_B and DK_S, 63 tags). Held as text lines, per table a header line
//     ALIAS (FILE.DBF) $<tag count>
// followed by one line per tag, "TAGNAME <key expression>". Lines are held without leading
// blanks and with Latin letters in capitals, so tags are created in capitals whatever the
// case they are written in. Entries are found by a substring search from the top, so the
// order of the entries matters (KD32 stands before KD32_).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dk {

struct TagDef {
    std::string name;        // upper case
    std::string expression;  // dBase key expression, upper case
    friend bool operator==(const TagDef&, const TagDef&) = default;
};

struct IndexDef {
    std::string alias;  // "DK_B" or "DK_S"
    std::string file;   // table file with extension, upper case ("K7SOCR.DBF")
    std::vector<TagDef> tags;
};

// Readers of single lines.
std::string IndexLineAlias(std::string_view header);      // before the first blank
std::string IndexLineFile(std::string_view header);       // between "(" and ")"
int IndexLineCount(std::string_view header);              // between "$" and the next blank
std::string TagLineName(std::string_view tagLine);        // before the first blank
std::string TagLineExpression(std::string_view tagLine);  // between "<" and ">"

// The index file of a table: its name with the extension replaced by ext (appended when the
// name has none): ("K7SOCR.DBF", ".MDX") -> "K7SOCR.MDX".
std::string IndexFileName(std::string_view tableName, std::string_view ext = ".MDX");

class IndexList {
  public:
    // texts: the header text (alias and file in parentheses), then the tag texts. Appends
    // the formatted header with " $<count> " and the formatted tag lines.
    void AddIndexDef(const std::vector<std::string>& texts);

    // The line (from 0) of the first line that contains the table name, its Latin letters in
    // capitals, anywhere; -1 when none does (and for an empty name).
    int FindIndexDef(std::string_view tableName) const;

    const std::vector<std::string>& lines() const { return lines_; }
    int size() const { return static_cast<int>(lines_.size()); }
    // dbe::Error OutOfRange "List index out of bounds (<index>)" outside the list.
    const std::string& line(int index) const;

    // The entry whose header stands at line index (as FindIndexDef gives it); the list's
    // index error for -1 or a line beyond the list.
    IndexDef EntryAt(int headerIndex) const;
    // The entry of a table by name (FindIndexDef); the list's index error when it has none.
    IndexDef EntryOf(std::string_view tableName) const { return EntryAt(FindIndexDef(tableName)); }
    // All entries in list order.
    std::vector<IndexDef> IndexDefs() const;

  private:
    std::vector<std::string> lines_;
};

// A new list holding the 42 built-in entries in their order.
IndexList MakeIndexList();

// The data module's current list. It exists from BuildIndexList to the matching
// FreeIndexList; the contents never change, so callers whose uses overlap (the startup check,
// the KLADR job, the data-service window) share one list, which is freed by the last
// FreeIndexList.
const IndexList& BuildIndexList();
void FreeIndexList();
// The current list; dbe::Error when there is none.
const IndexList& CurrentIndexList();
bool HasIndexList();

// BuildIndexList for the lifetime of the object.
class IndexListUse {
  public:
    IndexListUse() : list_(BuildIndexList()) {}
    ~IndexListUse() { FreeIndexList(); }
    IndexListUse(const IndexListUse&) = delete;
    IndexListUse& operator=(const IndexListUse&) = delete;
    const IndexList& list() const { return list_; }

  private:
    const IndexList& list_;
};

}  // namespace dk
