// The data grid over a table: rows and columns read through the grid's own cursor,
// calculated columns, the current row following the table and the table following the grid,
// suspended display updates, owner-drawn cells, dragged columns; the cell text alignment.
#include "db_grid.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <set>

#include "align_text.h"
#include "cp1251_text.h"
#include "db_edit.h"
#include "gui_test_util.h"
#include "table_fixture.h"

using guitest::SmallTable;

namespace {

// Each record has NAME "Имя i" and KOD i mod 97 as text; for example, record 4 gives "Имя 4" and
// "4", and record 98 gives KOD "1".
std::vector<std::vector<std::string>> names(int n) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= n; ++i)
        rows.push_back({"Имя " + std::to_string(i), std::to_string(i % 97)});
    return rows;
}

// NAME and KOD are table fields, while NameKod exists only as the calculated field that GridOn
// registers. Each entry gives the field name, title, width and two alignments.
std::vector<ui::DbColumn> columns() {
    return {{"NAME", "Наименование", 120, Qt::AlignLeft, Qt::AlignHCenter},
            {"KOD", "Код", 40, Qt::AlignHCenter, Qt::AlignHCenter},
            {"NameKod", "Вместе", 150, Qt::AlignRight, Qt::AlignLeft}};
}

struct GridOn {
    explicit GridOn(SmallTable& t) {
        // The value is built from the record passed in, so an empty KOD leaves a trailing slash,
        // as in "Новый/". The 30 is the size that fieldSize reports for this column.
        grid.addCalcField("NameKod", 30, [](dbe::Table& row) {
            return row.field("NAME").asString() + "/" + row.field("KOD").asString();
        });
        grid.setColumns(columns());
        grid.setTable(&t.table);
        grid.resize(360, 240);
    }
    int row() const { return grid.currentIndex().row(); }
    ui::DbGrid grid;
};

TEST(DbGrid, RowsColumnsAndCalculatedColumnsComeFromTheTable) {
    SmallTable t({{"NAME", 20}, {"KOD", 4}}, names(5));
    GridOn g(t);
    ui::TableModel& m = *g.grid.dataModel();
    ASSERT_EQ(m.rowCount(), 5);
    ASSERT_EQ(m.columnCount(), 3);
    struct Cell {
        int row, column;
        const char* text;
    };
    // Every cell is read through the grid's model. Row 3, column 2 joins NAME and KOD of record 4
    // into "Имя 4/4".
    for (const Cell& c :
         std::vector<Cell>{{0, 0, "Имя 1"}, {4, 0, "Имя 5"}, {2, 1, "3"}, {3, 2, "Имя 4/4"}})
        EXPECT_EQ(m.data(m.index(c.row, c.column)).toString(), QString::fromUtf8(c.text))
            << c.row << "," << c.column;
    EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), QString("Наименование"));
    EXPECT_EQ(m.headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    EXPECT_EQ(g.grid.horizontalHeader()->sectionSize(2), 150);
    // Real fields take their size from the table's declaration, and calculated fields from
    // addCalcField. The lower-case "namekod" must still find the calculated field.
    EXPECT_EQ(m.fieldSize("NAME"), 20);
    EXPECT_EQ(m.fieldSize("namekod"), 30);
    // Reading rows did not move the table.
    EXPECT_EQ(t.table.recNo(), 1u);
}

// Each step starts where the previous one left the grid. With no deleted records, recNo is always
// row + 1.
TEST(DbGrid, CurrentRowFollowsTheTableAndTheTableFollowsTheGrid) {
    SmallTable t({{"NAME", 20}, {"KOD", 4}}, names(8));
    GridOn g(t);
    int moves = 0;
    // This counts only RecordMoved events, so the step that changes just the column must produce
    // none.
    t.table.addListener([&](dbe::Table&, dbe::TableEvent e, const dbe::Field*) {
        if (e == dbe::TableEvent::RecordMoved) ++moves;
    });
    struct Step {
        const char* what;
        std::function<void()> act;
        int row;         // expected current row of the grid
        uint32_t recno;  // expected record of the table
        int moves;       // record-move events of the step
    };
    const std::vector<Step> steps = {
        {"table next", [&] { t.table.next(); }, 1, 2, 1},
        {"table last", [&] { t.table.last(); }, 7, 8, 1},
        {"grid row 3", [&] { g.grid.setCurrentIndex(g.grid.model()->index(3, 1)); }, 3, 4, 1},
        {"key down", [&] { QTest::keyClick(&g.grid, Qt::Key_Down); }, 4, 5, 1},
        {"same row, other column", [&] { g.grid.setSelectedColumn(2); }, 4, 5, 0},
        {"table first", [&] { t.table.first(); }, 0, 1, 1},
    };
    for (const Step& s : steps) {
        moves = 0;
        s.act();
        EXPECT_EQ(g.row(), s.row) << s.what;
        EXPECT_EQ(t.table.recNo(), s.recno) << s.what;
        EXPECT_EQ(moves, s.moves) << s.what;
    }
}

TEST(DbGrid, SuspendedGridIgnoresMovesAndChangesAndCatchesUpWhenResumed) {
    SmallTable t({{"NAME", 20}, {"KOD", 4}}, names(6));
    GridOn g(t);
    ui::DbEdit edit;
    edit.bind(&t.table, "NAME");
    // These are two nested suspensions. Until the second enableControls, the grid and the bound
    // edit keep showing the first record and the old row count of 6.
    t.table.disableControls();
    t.table.disableControls();
    t.table.last();
    t.table.edit();
    t.table.field("NAME").setAsString(dbe::cp1251::fromUtf8("Последний"));
    t.table.post();
    t.table.append();
    t.table.field("NAME").setAsString(dbe::cp1251::fromUtf8("Новый"));
    t.table.post();
    EXPECT_EQ(g.row(), 0);
    EXPECT_EQ(g.grid.model()->rowCount(), 6);
    EXPECT_EQ(edit.text(), QString("Имя 1"));
    t.table.enableControls();
    EXPECT_EQ(g.row(), 0) << "one level of suspension is still on";
    t.table.enableControls();
    EXPECT_EQ(g.grid.model()->rowCount(), 7);
    // After catching up, the grid stands on the appended record, the seventh row, and shows the
    // edited last record in row 5.
    EXPECT_EQ(g.row(), 6);
    EXPECT_EQ(g.grid.cellText(5, 0), QString("Последний"));
    EXPECT_EQ(g.grid.cellText(6, 2), QString("Новый/"));
    EXPECT_EQ(edit.text(), QString("Новый"));
}

// A table far larger than the rows kept: rows far apart, with deleted records in between,
// and the row of a record the grid has never shown.
TEST(DbGrid, LargeTableRowsAreReadOnDemandAcrossDeletedRecords) {
    // This deletes each record whose number is a multiple of 7, which is 714 of 5000, leaving 4286
    // rows. Deleted records keep their numbers, so rows and record numbers drift apart.
    SmallTable t({{"NAME", 20}, {"KOD", 4}}, names(5000));
    for (t.table.first(); !t.table.eof();) {
        if (t.table.recNo() % 7 == 0)
            t.table.deleteRecord();
        else
            t.table.next();
    }
    t.table.first();
    GridOn g(t);
    // For example, row 6 maps to record 8, skipping deleted record 7, and row 4284 maps to 4284 +
    // 714 + 1 = 4999.
    auto recnoOfRow = [](int row) {  // the row-th record that is not a multiple of 7
        return row + row / 6 + 1;
    };
    ASSERT_EQ(g.grid.model()->rowCount(), 5000 - 5000 / 7);
    // The rows jump back and forth across the table, and 2499 is read right after 2500, so reading
    // is not only forward.
    for (int row : {0, 4000, 17, 4284, 2500, 2499, 3999}) {
        EXPECT_EQ(g.grid.cellText(row, 0), QString("Имя %1").arg(recnoOfRow(row))) << row;
    }
    t.table.disableControls();
    // While controls are disabled, the grid does not follow the 3210 moves. When they are enabled,
    // it goes straight to row 3210, which is record 3210 + 535 + 1 = 3746.
    for (int i = 0; i < 3210; ++i) t.table.next();
    t.table.enableControls();
    EXPECT_EQ(g.row(), 3210);
    // This checks the reverse direction: row 1234 puts the table on record 1234 + 205 + 1 = 1440.
    g.grid.dataModel()->moveTableToRow(1234);
    EXPECT_EQ(t.table.recNo(), uint32_t(recnoOfRow(1234)));
    EXPECT_EQ(g.row(), 1234);
}

// After one next, the table is on record 2. Row 1 must therefore be drawn only as selected, and
// row 0 only as not selected.
TEST(DbGrid, OwnerDrawnCellsKnowTheCurrentRowAndShotIsWritten) {
    SmallTable t({{"NAME", 20}, {"KOD", 4}}, names(6));
    GridOn g(t);
    std::set<std::pair<int, bool>> seen;  // (row, selected)
    g.grid.setDrawCellHandler(
        [&](QPainter& p, const QRect& r, int row, int column, ui::DbGrid::CellState st) {
            seen.insert({row, st.selected});
            p.fillRect(r, st.selected ? Qt::white : QColor(192, 192, 192));
            QFont f = p.font();
            f.setBold(st.selected);
            p.setFont(f);
            p.setPen(row % 2 ? Qt::blue : Qt::black);
            const QString text = g.grid.cellText(row, column);
            // The text is placed by AlignTextX with the column's alignment. Its baseline sits 4
            // pixels below the cell top plus the font ascent.
            const int x = ui::AlignTextX(r, p.fontMetrics().horizontalAdvance(text),
                                         g.grid.column(column).alignment);
            p.drawText(x, r.top() + 4 + p.fontMetrics().ascent(), text);
        });
    t.table.next();
    g.grid.show();
    ASSERT_TRUE(guitest::waitFramed(&g.grid));
    guitest::saveShot(&g.grid, "db_grid");
    EXPECT_TRUE(seen.count({1, true}));
    EXPECT_FALSE(seen.count({1, false}));
    EXPECT_TRUE(seen.count({0, false}));
    EXPECT_FALSE(seen.count({0, true}));
}

TEST(DbGrid, IndicatorColumnIsGreyAndMarksTheCurrentRow) {
    SmallTable t({{"NAME", 20}, {"KOD", 4}}, names(4));
    GridOn g(t);
    // the colours a window gives its rows stay out of the indicator column
    QPalette p = g.grid.palette();
    for (QPalette::ColorRole r : {QPalette::Base, QPalette::Window, QPalette::Button})
        p.setColor(r, QColor(0, 0, 128));
    p.setColor(QPalette::Text, QColor(0, 255, 255));
    g.grid.setPalette(p);
    g.grid.show();
    ASSERT_TRUE(guitest::waitFramed(&g.grid));
    // indicatorCells gives one entry per row: "mark" for the current row and "grey" for the
    // others, despite the navy palette.
    EXPECT_EQ(guitest::indicatorCells(&g.grid), QStringList({"mark", "grey", "grey", "grey"}));
    t.table.next();
    t.table.next();
    EXPECT_EQ(guitest::indicatorCells(&g.grid), QStringList({"grey", "grey", "mark", "grey"}));
    QTest::keyClick(&g.grid, Qt::Key_Down);
    EXPECT_EQ(guitest::indicatorCells(&g.grid), QStringList({"grey", "grey", "grey", "mark"}));
    guitest::saveShot(&g.grid, "db_grid_indicator");
}

TEST(DbGrid, DraggedColumnMovesInTheColumnListAndIsReported) {
    SmallTable t({{"NAME", 20}, {"KOD", 4}}, names(3));
    GridOn g(t);
    QSignalSpy moved(&g.grid, &ui::DbGrid::columnMoved);
    // The expected result is one columnMoved(2, 0) and a column list reordered so that NameKod,
    // width 150, comes first. The header's visual order must match the logical order again, so row
    // 1, column 0 shows NameKod of record 2.
    g.grid.horizontalHeader()->moveSection(2, 0);  // what a drag of the header does
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved[0][0].toInt(), 2);
    EXPECT_EQ(moved[0][1].toInt(), 0);
    EXPECT_EQ(g.grid.column(0).fieldName, QString("NameKod"));
    EXPECT_EQ(g.grid.column(0).width, 150);
    EXPECT_EQ(g.grid.column(1).fieldName, QString("NAME"));
    EXPECT_EQ(g.grid.horizontalHeader()->visualIndex(0), 0);
    EXPECT_EQ(g.grid.cellText(1, 0), QString("Имя 2/2"));
}

// The expected x is the cell's left + 2 for left alignment, and the right edge − width − 3 for
// right alignment. For centred text it is the left + half the spare width, with no margin.
TEST(AlignTextX, ByColumnAlignment) {
    struct Case {
        QRect cell;
        int width;
        Qt::Alignment align;
        int x;
    };
    const std::vector<Case> cases = {
        {{10, 0, 100, 20}, 30, Qt::AlignLeft, 12},
        {{10, 0, 100, 20}, 30, Qt::AlignRight, 77},     // 110 - 30 - 3
        {{10, 0, 100, 20}, 30, Qt::AlignHCenter, 45},   // 10 + 70 / 2
        {{10, 0, 100, 20}, 31, Qt::AlignHCenter, 44},   // 69 / 2 truncated
        {{10, 0, 100, 20}, 131, Qt::AlignHCenter, -5},  // -31 / 2 toward zero: left of the cell
    };
    for (const Case& c : cases) EXPECT_EQ(ui::AlignTextX(c.cell, c.width, c.align), c.x) << c.width;
}

}  // namespace
