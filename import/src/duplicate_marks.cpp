/*
 * Turns the duplicate marks into their INCL texts and back, and builds and runs fixed SQL
 * statements that mark every row of Spis_D32 or SvB_32 or count the marked rows.
 */
#include "duplicate_marks.h"

#include "dbe/query.h"

namespace dkimp {
namespace {

// Any value other than Persons selects SvB_32.
const char* tableName(DuplicateTable t) { return t == DuplicateTable::Persons ? "Spis_D32" : "SvB_32"; }

}  // namespace

std::string_view MarkText(Mark mark) {
    switch (mark) {
        case Mark::Replace: return "\xE7";  // з
        case Mark::Add: return "\xE4";      // д
        case Mark::None: break;
    }
    // Mark::None falls through to the empty text, so SetMarkSql with None blanks INCL on every row
    // and clears all marks.
    return "";
}

// Only an exact byte match counts, so a text with a trailing blank gives None.
Mark MarkOf(std::string_view text) {
    if (text == MarkText(Mark::Replace)) return Mark::Replace;
    if (text == MarkText(Mark::Add)) return Mark::Add;
    return Mark::None;
}

std::string SetMarkSql(DuplicateTable table, Mark mark) {
    return std::string("UpDate ") + tableName(table) + " Set Incl=\"" + std::string(MarkText(mark)) + "\"";
}

std::string CountMarksSql(DuplicateTable table) {
    return std::string("SELECT Count(*) Qt From ") + tableName(table) + " Where Incl <> \"\"";
}

void SetMarkOfAll(dbe::Query& query, DuplicateTable table, Mark mark) {
    query.setSql(SetMarkSql(table, mark));
    query.execSql();
}

int CountMarks(dbe::Query& query, DuplicateTable table) {
    query.setSql(CountMarksSql(table));
    query.open();
    // The count is read through the alias Qt that CountMarksSql gives it.
    const int n = query.field("QT").asInteger();
    query.close();
    return n;
}

}  // namespace dkimp
