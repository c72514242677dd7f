// The user's decision on a duplicate row, the field INCL of Spis_D32 and Svb_32: blank
// (undecided), "з" (the imported record replaces the existing one) or "д" (it is added as a
// new record). Marking every row and counting the marked ones go through one SQL statement
// each; the statements are fixed texts, chosen by the table and the mark, so that nothing a
// user types can reach them.
#pragma once

#include <string>
#include <string_view>

namespace dbe {
class Query;
}

namespace dkimp {

enum class Mark { None, Replace, Add };

// Windows-1251: "" , "з", "д".
std::string_view MarkText(Mark mark);
// The mark a field text stands for: exactly "з" or "д"; any other text acts as no mark.
Mark MarkOf(std::string_view text);

enum class DuplicateTable { Persons, Statements };  // Spis_D32, Svb_32

// "UpDate Spis_D32 Set Incl="<mark>"" and the like.
std::string SetMarkSql(DuplicateTable table, Mark mark);
// "SELECT Count(*) Qt From Spis_D32 Where Incl <> """ and the like.
std::string CountMarksSql(DuplicateTable table);

// Sets INCL of every row of the table through the query (its database DK_S).
void SetMarkOfAll(dbe::Query& query, DuplicateTable table, Mark mark);
// The number of rows whose INCL is not blank.
int CountMarks(dbe::Query& query, DuplicateTable table);

}  // namespace dkimp
