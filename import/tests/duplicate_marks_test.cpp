// The marks of the duplicate rows: the only texts that act, and the four SQL statements of the
// duplicate windows, fixed texts whatever the user has typed.
#include <gtest/gtest.h>

#include "dbe/cp1251.h"
#include "duplicate_marks.h"

using namespace dkimp;

TEST(DuplicateMarks, OnlyTheTwoLettersAct) {
    const std::pair<const char*, Mark> marks[] = {{"з", Mark::Replace}, {"д", Mark::Add}, {"", Mark::None},
                                                  {" ", Mark::None},    {"З", Mark::None}, {"Д", Mark::None},
                                                  {"x", Mark::None},    {"зз", Mark::None}};
    for (const auto& [text, mark] : marks) EXPECT_EQ(MarkOf(dbe::cp1251::fromUtf8(text)), mark) << text;
}

TEST(DuplicateMarks, TheStatementsOfTheWindows) {
    auto utf = [](const std::string& s) { return dbe::cp1251::toUtf8(s); };
    EXPECT_EQ(utf(SetMarkSql(DuplicateTable::Persons, Mark::Replace)), "UpDate Spis_D32 Set Incl=\"з\"");
    EXPECT_EQ(utf(SetMarkSql(DuplicateTable::Persons, Mark::Add)), "UpDate Spis_D32 Set Incl=\"д\"");
    EXPECT_EQ(utf(SetMarkSql(DuplicateTable::Persons, Mark::None)), "UpDate Spis_D32 Set Incl=\"\"");
    EXPECT_EQ(utf(SetMarkSql(DuplicateTable::Statements, Mark::Replace)), "UpDate SvB_32 Set Incl=\"з\"");
    EXPECT_EQ(CountMarksSql(DuplicateTable::Persons), "SELECT Count(*) Qt From Spis_D32 Where Incl <> \"\"");
    EXPECT_EQ(CountMarksSql(DuplicateTable::Statements), "SELECT Count(*) Qt From SvB_32 Where Incl <> \"\"");
}
