// Parsing the SQL statements the programs send.
#include "sql.h"

#include <gtest/gtest.h>

#include <random>

#include "dbe/cp1251.h"
#include "dbe/error.h"

using namespace dbe;
using sql::StatementKind;

// Each statement text is converted from UTF-8 to Windows-1251 before parsing. The kind and table
// are always compared. The row's field, value and result are then checked against whichever parts
// that kind fills. The last row shows that COUNT(*) with no name after it gets the result name
// "COUNT".
TEST(Sql, TheProgramsStatements) {
    struct Row {
        const char* text;  // UTF-8
        StatementKind kind;
        const char* table;
        // Holds the SET field for an UPDATE and the WHERE field for a SELECT COUNT.
        const char* field;  // SET or WHERE field
        const char* value;  // UTF-8, UPDATE only
        const char* result;
    };
    const Row rows[] = {
        {"UpDate Spis_D32 Set Incl=\"з\"", StatementKind::Update, "Spis_D32", "Incl", "з", ""},
        {"UpDate Spis_D32 Set Incl=\"д\"", StatementKind::Update, "Spis_D32", "Incl", "д", ""},
        {"UpDate SvB_32 Set Incl=\"\"", StatementKind::Update, "SvB_32", "Incl", "", ""},
        {"SELECT Count(*) Qt From Spis_D32 Where Incl <> \"\"", StatementKind::SelectCount,
         "Spis_D32", "Incl", "", "Qt"},
        {"SELECT Count(*) Qt From SvB_32 Where Incl <> \"\"", StatementKind::SelectCount, "SvB_32",
         "Incl", "", "Qt"},
        // letter case, spacing, line breaks, AS, a final semicolon, a quote inside a literal
        {"update\tSPIS_D32\r\n SET incl = \"a\"\"b\" ;", StatementKind::Update, "SPIS_D32", "incl",
         "a\"b", ""},
        {"select count ( * ) as N from T where F<>\"\"", StatementKind::SelectCount, "T", "F", "",
         "N"},
        {"SELECT COUNT(*) FROM T WHERE F <> \"\"", StatementKind::SelectCount, "T", "F", "",
         "COUNT"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        const auto st = sql::parse(cp1251::fromUtf8(r.text));
        EXPECT_EQ(st.kind, r.kind);
        EXPECT_EQ(st.table, r.table);
        // An UPDATE is checked only on its SET pair, and a SELECT COUNT only on its WHERE field
        // and result name; the other members are not compared.
        if (r.kind == StatementKind::Update) {
            EXPECT_EQ(st.setField, r.field);
            EXPECT_EQ(st.setValue, cp1251::fromUtf8(r.value));  // one Windows-1251 byte
        } else {
            EXPECT_EQ(st.whereField, r.field);
            EXPECT_EQ(st.resultName, r.result);
        }
    }
}

// Each text must raise an Error with code SqlSyntax whose message contains the fragment. Positions
// count characters from 1. For example, in UPDATE T SET F = "x" junk the word junk starts at
// character 22.
TEST(Sql, RejectedStatements) {
    struct Row {
        const char* text;
        const char* inMessage;
    };
    const Row rows[] = {
        {"", "expected UPDATE or SELECT, found the end of the statement"},
        {"DELETE FROM T", "at position 1: expected UPDATE or SELECT, found \"DELETE\""},
        {"UPDATE", "expected a table name"},
        {"UPDATE T", "expected SET, found the end"},
        {"UPDATE T SET", "expected a field name"},
        {"UPDATE T SET F", "expected \"=\""},
        {"UPDATE T SET F = 1", "found the number 1"},
        {"UPDATE T SET F = G", "found \"G\""},
        {"UPDATE T SET F = 'x'", "double quotes"},
        {"UPDATE T SET F = \"x", "not closed"},
        {"UPDATE T SET F = \"x\", G = \"y\"", "only one assignment"},
        {"UPDATE T SET F = \"x\" WHERE G <> \"\"", "no WHERE"},
        {"UPDATE T SET F = \"x\" junk", "position 22: unexpected \"junk\" after the statement"},
        {"UPDATE T.DBF SET F = \"x\"", "\".\" is not understood"},
        {"SELECT * FROM T", "expected COUNT"},
        {"SELECT COUNT(F) Qt FROM T WHERE F <> \"\"", "expected \"*\""},
        {"SELECT COUNT(*) Qt FROM T", "expected WHERE"},
        {"SELECT COUNT(*) Qt FROM T WHERE F = \"\"", "expected \"<>\""},
        {"SELECT COUNT(*) Qt FROM T WHERE F != \"\"", "\"!=\" is not understood"},
        {"SELECT COUNT(*) Qt FROM T WHERE F <> \"x\"", "only comparisons with the empty text"},
        {"SELECT COUNT(*) Qt FROM T WHERE F <> \"\" AND G <> \"\"", "unexpected \"AND\""},
        {"SELECT COUNT(*) Qt Qt2 FROM T WHERE F <> \"\"", "expected FROM, found \"Qt2\""},
        {"SELECT COUNT(*) Qt FROM T WHERE F <> \"\";;", "unexpected \";\""},
        {"UPDATE \xc8 SET F = \"x\"", "unexpected byte 0xC8"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        try {
            // The texts go to the parser as raw bytes, without the UTF-8 conversion, so the last
            // row really hands it the byte 0xC8.
            sql::parse(r.text);
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            // Only Error is caught here; any other exception type escapes, and gtest reports it as
            // a failure of the test.
            EXPECT_EQ(e.code(), code::SqlSyntax);
            EXPECT_NE(std::string(e.what()).find(r.inMessage), std::string::npos) << e.what();
        }
    }
}

// Mutations of the good statements: each parses or raises SqlSyntax, never anything else.
TEST(Sql, MutatedStatementsParseOrFail) {
    // The UPDATE literal is already written as a raw byte, so no conversion is needed before
    // mutating.
    const std::string good[] = {"UpDate Spis_D32 Set Incl=\"\xe7\"",
                                "SELECT Count(*) Qt From SvB_32 Where Incl <> \"\""};
    // The fixed seed makes the 5000 mutated strings the same on every run, so a failing string can
    // be reproduced.
    std::mt19937 rng(7);
    for (int iter = 0; iter < 5000; ++iter) {
        std::string s = good[iter % 2];
        // rng() % 4 is 0..3, so each string gets 1 to 4 edits.
        const int edits = 1 + static_cast<int>(rng() % 4);
        // Erasures can empty the string, and rng() % s.size() would then divide by zero, so
        // editing stops there.
        for (int k = 0; k < edits && !s.empty(); ++k) {
            const size_t at = rng() % s.size();
            switch (rng() % 3) {
                case 0:
                    s.erase(at, 1);
                    break;
                case 1:
                    s.insert(at, 1, static_cast<char>(rng() % 256));
                    break;
                default:
                    s[at] = static_cast<char>(rng() % 256);
                    break;
            }
        }
        // Accepting a mutated string is allowed. Only when it throws must the error code be
        // SqlSyntax.
        try {
            sql::parse(s);
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), code::SqlSyntax) << s;
        }
    }
}
