// The SQL the programs send to the engine, parsed into a statement (the table layer executes
// it): UPDATE <table> SET <field> = "<text>" over the whole table, and
// SELECT COUNT(*) <name> FROM <table> WHERE <field> <> "". Keywords in any letter case, text
// literals in double quotes ("" is the empty text, a doubled quote inside is one quote), the
// bytes of a literal kept as they are (Windows-1251). Anything else is a
// dbe::Error(SqlSyntax) naming what was not understood and where.
#pragma once

#include <string>
#include <string_view>

namespace dbe::sql {

enum class StatementKind { Update, SelectCount };

struct Statement {
    StatementKind kind = StatementKind::Update;
    std::string table;  // as written: a table of the alias folder, without extension
    // UPDATE: SET field = value
    std::string setField;
    std::string setValue;  // the literal's bytes; empty stores a blank field
    // SELECT COUNT(*) resultName FROM table WHERE whereField <> ""
    std::string resultName;  // "COUNT" when the statement gives none
    std::string whereField;  // counted: records whose field is not blank
};

Statement parse(std::string_view text);

}  // namespace dbe::sql
