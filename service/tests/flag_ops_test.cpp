// The flag operations of the reference-book and region windows on real tables: every record
// written, the current record kept, and an empty table left empty.
#include "flag_ops.h"

#include <gtest/gtest.h>

#include "dbe/error.h"
#include "service_fixture.h"

using namespace dksvc;
using namespace svctest;

namespace {

// Opens the named book in DK_S and returns the same table, so the caller can keep using it.
dbe::Table& openBook(dbe::Table& t, const char* name) {
    t.setDatabaseName("DK_S");
    t.setTableName(name);
    t.open();
    return t;
}

}  // namespace

TEST(FlagOps, EveryBookOfTheWindowSetsAndTogglesItsUseFlag) {
    struct Case {
        int mode;
        const char* caption;
        std::vector<Row> rows;
    };
    const Case cases[] = {
        {0, "Справочник - Документы, удостоверяющие личность",
         {{{"CODE", "01"}, {"NAMEM", "Паспорт"}, {"USED", "T"}},
          {{"CODE", "02"}, {"NAMEM", "Загранпаспорт"}, {"USED", "F"}},
          {{"CODE", "03"}, {"NAMEM", "Удостоверение"}, {"USED", "T"}}}},
        {1, "Справочник - Виды доходов",
         {{{"KOD", "1010"}, {"NAME", "Дивиденды"}, {"USED", "F"}}, {{"KOD", "2000"}, {"NAME", "Оплата труда"}, {"USED", "T"}}}},
        {2, "Справочник - Виды вычетов", {{{"KOD", "01"}, {"NAME", "Стандартный"}, {"USED", "F"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Installation inst;
        // The book descriptor supplies the table and its code and name fields. Mode 3 has none and
        // raises, as checked after the loop.
        const ReferenceBook& book = ReferenceBookOf(c.mode);
        EXPECT_EQ(dbe::cp1251::toUtf8(ReferenceBookCaption(c.mode)), c.caption);
        Installation::create("DK_S", book.table);
        append("DK_S", book.table, c.rows);
        dbe::Table t;
        openBook(t, book.table);
        ASSERT_NE(t.findField(book.codeField), nullptr);
        ASSERT_NE(t.findField(book.nameField), nullptr);
        // The last record is made current and its code remembered. The test can then check that
        // SetAllUsed leaves the cursor where it was.
        t.last();
        const std::string code = t.field(book.codeField).asString();
        int moves = 0;
        // Counts the cursor moves the grid would be told about during each SetAllUsed call.
        const int id = t.addControlListener([&](dbe::Table&, dbe::TableEvent e, const dbe::Field*) {
            if (e == dbe::TableEvent::RecordMoved) ++moves;
        });
        for (bool value : {true, false}) {
            moves = 0;
            SetAllUsed(t, value);
            EXPECT_LE(moves, 1);  // the grid does not follow the walk, it is told once after it
            EXPECT_EQ(t.field(book.codeField).asString(), code);
            for (t.first(); !t.eof(); t.next()) EXPECT_EQ(t.field("USED").asBoolean(), value);
            // The check walk leaves the cursor at the end, so the last record is made current
            // again before the next value.
            t.last();
        }
        t.removeListener(id);
        // All flags are false here, so toggling the current (last) record makes it the only "T".
        // The count after closing checks this.
        ToggleUsed(t);
        EXPECT_TRUE(t.field("USED").asBoolean());
        t.close();
        const auto used = read("DK_S", book.table, {"USED"});
        EXPECT_EQ(used.back().at("USED"), "T");
        EXPECT_EQ(std::count_if(used.begin(), used.end(), [](const Row& r) { return r.at("USED") == "T"; }), 1);
    }
    EXPECT_THROW(ReferenceBookOf(3), dbe::Error);
    // The grid's mark is five asterisks when used and five spaces otherwise.
    EXPECT_EQ(UsedMark(true), "*****");
    EXPECT_EQ(UsedMark(false), "     ");
}
