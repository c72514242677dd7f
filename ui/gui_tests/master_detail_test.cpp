// A detail table whose range follows a field of the master's current record, with a grid
// over the detail reading within that range.
#include "master_detail.h"

#include <gtest/gtest.h>

#include "db_grid.h"
#include "table_fixture.h"

using guitest::SmallTable;

namespace {

TEST(MasterDetailLink, DetailRangeFollowsTheMasterRecordUnlessItsControlsAreDisabled) {
    // The master's keys run A, B, C, B: C matches no detail row, and the second B lets the last
    // step come back to B's rows.
    SmallTable master({{"IDDOK", 4}}, {{"A"}, {"B"}, {"C"}, {"B"}});
    SmallTable detail(
        {{"IDDOK", 4}, {"DSVED", 10}},
        {{"B", "b1"}, {"A", "a1"}, {"D", "d1"}, {"B", "b2"}, {"A", "a2"}, {"B", "b3"}});
    // The detail is closed so that an index on IDDOK can be added and made current before it is
    // opened again. In the expected rows each key's records stay in record order, for example b1,
    // b2, b3 for B.
    detail.table.close();
    detail.table.addIndex("IDDOKX", "IDDOK");
    detail.table.setIndexName("IDDOKX");
    detail.table.open();
    ui::DbGrid grid;
    grid.setColumns({{"DSVED", "Дата", 80}});
    grid.setTable(&detail.table);
    ui::MasterDetailLink link(master.table, "IDDOK", detail.table, grid.dataModel());

    // Reads the first grid column, DSVED, row by row, so each step compares what the grid shows.
    auto rows = [&] {
        QStringList r;
        for (int i = 0; i < grid.model()->rowCount(); ++i) r << grid.cellText(i, 0);
        return r;
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        QStringList rows;  // of the detail grid afterwards
        const char* current;
    };
    // The steps run in order, each starting where the one before left the master. The fourth step
    // moves to A while the controls are off, so the detail keeps C's empty range. Turning the
    // controls back on brings in A's rows.
    const std::vector<Step> steps = {
        {"first master record", [] {}, {"a1", "a2"}, "a1"},
        {"next", [&] { master.table.next(); }, {"b1", "b2", "b3"}, "b1"},
        {"a key no detail has", [&] { master.table.next(); }, {}, ""},
        {"moves while the controls are off",
         [&] {
             master.table.disableControls();
             master.table.first();
         },
         {},
         ""},
        {"controls on again", [&] { master.table.enableControls(); }, {"a1", "a2"}, "a1"},
        {"last", [&] { master.table.last(); }, {"b1", "b2", "b3"}, "b1"},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(rows(), s.rows) << s.what;
        EXPECT_EQ(QString::fromStdString(detail.text("DSVED")), QString(s.current)) << s.what;
        EXPECT_EQ(grid.currentIndex().row(), s.rows.isEmpty() ? -1 : 0) << s.what;
    }
    // The grid moves the detail within its range.
    grid.setCurrentIndex(grid.model()->index(2, 0));
    EXPECT_EQ(detail.text("DSVED"), "b3");
}

}  // namespace
