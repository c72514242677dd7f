// Finding records by typing into a grid, and LocateByPrefix, on small tables.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "../../ui/gui_tests/gui_test_util.h"
#include "../../ui/gui_tests/table_fixture.h"
#include "application.h"
#include "db_grid.h"
#include "db_grid_columns.h"
#include "dbe/error.h"
#include "locate_by_prefix.h"
#include "window_settings.h"

using namespace gorn;
using guitest::SmallTable;

namespace {

// This is the FIO column's design title. In the search cases it marks "title back to design",
// whichever column is checked.
const QString kTitle = QStringLiteral("Фамилия И.О.");

// A window with the grid of a duplicate list: the table's moves end the search, as the
// windows do.
struct SearchWindow {
    // FIOI is computed as surname, two blanks, then first name. Of the four columns, FIO and FIOI
    // are left-aligned in data with centred titles, while FAM is left-aligned in both.
    explicit SearchWindow(SmallTable& t) : table(t.table) {
        grid.addCalcField("FIOI", 40, [](dbe::Table& row) {
            return row.field("FAM").asString() + "  " + row.field("NAME").asString();
        });
        grid.setColumns({{"FIO", kTitle, 238, Qt::AlignLeft, Qt::AlignHCenter},
                         {"FIOI", "ФИО", 200, Qt::AlignLeft, Qt::AlignHCenter},
                         {"INCL", "Отм.", 64, Qt::AlignHCenter, Qt::AlignHCenter},
                         {"FAM", "Фамилия", 80, Qt::AlignLeft, Qt::AlignLeft}});
        grid.setTable(&table);
        // The listener ends the search on every RecordMoved event the table reports to it.
        listener = table.addListener([](dbe::Table&, dbe::TableEvent e, const dbe::Field*) {
            if (e == dbe::TableEvent::RecordMoved) EndGridSearch();
        });
    }
    // GridSearchActive() takes no grid, so the search state is shared. Ending it here keeps an
    // active search from leaking into the next case or test before the listener is removed.
    ~SearchWindow() {
        EndGridSearch();
        table.removeListener(listener);
    }
    dbe::Table& table;
    ui::DbGrid grid;
    int listener;
};

// Records 1 to 5 appear in this order. The fifth starts with a lower-case letter and is the only
// one with INCL set.
std::vector<std::vector<std::string>> people() {
    // FIO, FAM, NAME, INCL
    return {{"Петров П.П.", "Петров", "Петр", ""},
            {"Иванова А.А.", "Иванова", "Анна", ""},
            {"Ивлев И.И.", "Ивлев", "Иван", ""},
            {"Сидоров С.С.", "Сидоров", "Семен", ""},
            {"иванов Б.Б.", "Иванов", "Борис", "з"}};
}

// swallowed means the search consumed the key and set it to null, so the window never sees it.
struct Key {
    const char16_t* typed;  // one character
    const char* title;      // of the searched column afterwards
    uint32_t recno;         // current record afterwards
    bool swallowed;
};

// searchField is the field the typed text is compared with. columnField is the column whose title
// shows the text; its field size also caps the text's length.
struct SearchCase {
    const char* name;
    uint32_t start;
    const char* searchField;
    const char* columnField;
    std::vector<Key> keys;
};

// While the current record still matches, the grid stays put. Otherwise it goes to the first match
// from the top. For example, from record 3 (Ивлев) "Ива" goes to 2, although 5 (иванов) also
// matches ignoring case. A character matching nothing is swallowed but leaves title and record
// unchanged. If the very first character matches nothing, the search ends at once.
TEST(GridSearch, TypedTextMovesTheGridAndShowsInTheTitle) {
    const std::vector<SearchCase> cases = {
        {"two letters find the first record starting with them, as typed",
         1,
         "FIO",
         "FIO",
         {{u"И", "И", 2, true}, {u"в", "Ив", 2, true}}},
        {"a character no record matches leaves title and record",
         1,
         "FIO",
         "FIO",
         {{u"И", "И", 2, true}, {u"в", "Ив", 2, true}, {u"x", "Ив", 2, true}}},
        {"the current record already matching does not move, though an earlier one does",
         5,
         "FIO",
         "FIO",
         {{u"и", "и", 5, true}, {u"В", "иВ", 5, true}, {u"а", "иВа", 5, true}}},
        {"a further letter that the current one lacks moves on in the grid's order",
         3,
         "FIO",
         "FIO",
         {{u"И", "И", 3, true}, {u"в", "Ив", 3, true}, {u"а", "Ива", 2, true}}},
        {"Backspace shortens without moving; emptied, the title comes back",
         1,
         "FIO",
         "FIO",
         {{u"И", "И", 2, true},
          {u"в", "Ив", 2, true},
          {u"л", "Ивл", 3, true},
          {u"\b", "Ив", 3, true},
          {u"\b", "И", 3, true},
          {u"\b", "Фамилия И.О.", 3, true}}},
        {"a first character that matches nothing ends the search at once",
         1,
         "FIO",
         "FIO",
         {{u"Я", "Фамилия И.О.", 1, true}}},
        {"Escape without a search is swallowed, Backspace is not",
         2,
         "FIO",
         "FIO",
         {{u"\x1b", "Фамилия И.О.", 2, true}, {u"\b", "Фамилия И.О.", 2, false}}},
        {"Enter ends the search and still reaches the window",
         1,
         "FIO",
         "FIO",
         {{u"С", "С", 4, true}, {u"\r", "Фамилия И.О.", 4, false}}},
        {"Escape ends a search",
         1,
         "FIO",
         "FIO",
         {{u"С", "С", 4, true}, {u"\x1b", "Фамилия И.О.", 4, true}}},
        {"the surname is compared, the text shown over the name column",
         1,
         "FAM",
         "FIOI",
         {{u"И", "И", 2, true},
          {u"в", "Ив", 2, true},
          {u"а", "Ива", 2, true},
          {u"н", "Иван", 2, true},
          {u"о", "Ивано", 2, true},
          {u"в", "Иванов", 2, true},
          {u" ", "Иванов", 2, true}}},
        // FAM holds 7 characters: the text stops at the column field's size.
        // "Иванова А.А." would match "Иванова " too.
        {"the text does not grow beyond the column field",
         1,
         "FIO",
         "FAM",
         {{u"И", "И", 2, true},
          {u"в", "Ив", 2, true},
          {u"а", "Ива", 2, true},
          {u"н", "Иван", 2, true},
          {u"о", "Ивано", 2, true},
          {u"в", "Иванов", 2, true},
          {u"а", "Иванова", 2, true},
          {u" ", "Иванова", 2, true},
          {u"x", "Иванова", 2, true}}},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh table is built for each case. The FAM size of 7 is what stops the text at
        // "Иванова" in the last case.
        SmallTable t({{"FIO", 20}, {"FAM", 7}, {"NAME", 10}, {"INCL", 1}}, people());
        SearchWindow w(t);
        t.table.disableControls();
        while (t.table.recNo() != c.start) t.table.next();
        t.table.enableControls();
        // The searched column is looked up by field name, since FIO and FIOI titles differ from
        // the field names.
        const int column = FindColumn(w.grid, c.columnField);
        ASSERT_GE(column, 0);
        const QString designTitle = w.grid.column(column).title;
        for (const Key& k : c.keys) {
            // key is passed by reference and may be nulled by the call, so typed keeps the
            // original for the failure messages and for the check that an unswallowed key comes
            // back unchanged.
            QChar key(k.typed[0]);
            const QChar typed = key;
            // The two-field variant compares searchField while showing the text over columnField.
            // Black and yellow are the title's font and background colours during the search.
            GridSearchKey2(key, t.table, w.grid, c.searchField, c.columnField, Qt::black,
                           Qt::yellow);
            // kTitle in a case stands for the checked column's design title, which for FIOI or FAM
            // is not kTitle itself.
            const QString expected =
                QString::fromUtf8(k.title) == kTitle ? designTitle : QString::fromUtf8(k.title);
            EXPECT_EQ(w.grid.column(column).title, expected) << "after " << int(typed.unicode());
            EXPECT_EQ(t.table.recNo(), k.recno) << "after " << int(typed.unicode());
            EXPECT_EQ(key.isNull(), k.swallowed) << "after " << int(typed.unicode());
            if (!key.isNull()) {
                EXPECT_EQ(int(key.unicode()), int(typed.unicode()));
            }
            // The grid's current row counts from 0 and the table's record number from 1, so they
            // must differ by one after every key.
            EXPECT_EQ(w.grid.currentIndex().row() + 1, int(k.recno));
        }
        const ui::DbColumn col = w.grid.column(column);
        // While a search is active, its title uses the given colours, takes the data's alignment
        // (AlignLeft instead of centred) and selects the column. After the end, the colours are
        // invalid again and the design alignment is back.
        if (GridSearchActive()) {
            EXPECT_EQ(col.titleColor, QColor(Qt::yellow));
            EXPECT_EQ(col.titleFontColor, QColor(Qt::black));
            EXPECT_EQ(col.titleAlignment, Qt::AlignLeft) << "the title takes the data's alignment";
            EXPECT_EQ(w.grid.selectedField(), QString(c.columnField));
        } else {
            EXPECT_FALSE(col.titleColor.isValid());
            EXPECT_FALSE(col.titleFontColor.isValid());
            EXPECT_EQ(col.titleAlignment, Qt::AlignHCenter);
        }
    }
}

// The one-field GridSearchKey accepts the field name in lower case here. Ending the search
// restores the design width even though the column was resized to 90 during it.
TEST(GridSearch, EndRestoresTitleWidthAndColours) {
    SmallTable t({{"FIO", 20}, {"FAM", 7}, {"NAME", 10}, {"INCL", 1}}, people());
    SearchWindow w(t);
    QChar key(u'С');
    GridSearchKey(key, t.table, w.grid, "fio", Qt::black, Qt::yellow);
    ASSERT_TRUE(GridSearchActive());
    ui::DbColumn c = w.grid.column(0);
    c.width = 90;  // the user resized the column meanwhile
    w.grid.setColumn(0, c);
    EndGridSearch();
    EXPECT_FALSE(GridSearchActive());
    const ui::DbColumn back = w.grid.column(0);
    EXPECT_EQ(back.title, kTitle);
    EXPECT_EQ(back.width, 238);
    EXPECT_EQ(back.titleAlignment, Qt::AlignHCenter);
    EXPECT_FALSE(back.titleColor.isValid());
    // A second end with no active search must change nothing.
    EndGridSearch();  // nothing active: nothing happens
    EXPECT_EQ(w.grid.column(0).title, kTitle);
}

// GridSearchKey must give the grid focus. Moving focus to the edit then emits focusLost, which is
// connected to EndGridSearch as a window would connect it.
TEST(GridSearch, FocusLeavingTheGridEndsTheSearch) {
    SmallTable t({{"FIO", 20}, {"FAM", 7}, {"NAME", 10}, {"INCL", 1}}, people());
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    SearchWindow w(t);
    layout->addWidget(&w.grid);
    auto* edit = new QLineEdit(&window);
    layout->addWidget(edit);
    // The connection ends the search on each focusLost signal the grid emits.
    QObject::connect(&w.grid, &ui::DbGrid::focusLost, [] { EndGridSearch(); });
    window.show();
    QApplication::setActiveWindow(&window);
    // Focus changes only take effect in an active window, so the test waits for activation first.
    ASSERT_TRUE(guitest::waitFor([&] { return QApplication::activeWindow() == &window; }));
    QChar key(u'С');
    GridSearchKey(key, t.table, w.grid, "FIO", Qt::black, Qt::yellow);
    ASSERT_TRUE(guitest::waitFor([&] { return w.grid.hasFocus(); }));
    EXPECT_EQ(w.grid.column(0).title, QString("С"));
    guitest::saveShot(&window, "grid_search");
    edit->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(guitest::waitFor([&] { return !GridSearchActive(); }));
    layout->removeWidget(&w.grid);
    w.grid.setParent(nullptr);
    EXPECT_EQ(w.grid.column(0).title, kTitle);
}

// Field names are matched ignoring Latin case. NAME is a table field with no column, hence -1.
TEST(GridSearch, FindColumnIgnoresLatinCase) {
    SmallTable t({{"FIO", 20}, {"FAM", 7}, {"NAME", 10}, {"INCL", 1}}, people());
    SearchWindow w(t);
    EXPECT_EQ(FindColumn(w.grid, "fioi"), 1);
    EXPECT_EQ(FindColumn(w.grid, "Incl"), 2);
    EXPECT_EQ(FindColumn(w.grid, "NAME"), -1);
}

// The search starts from the record next to the current one in the chosen direction. It ignores
// the field's leading blanks and letter case, does not wrap, and on failure returns to the
// starting record. In every case the control listeners see no moves, and no hourglass is left.
TEST(LocateByPrefix, MovesOneRecordAtATimeAndNeverWraps) {
    struct Case {
        uint32_t start;
        const char* prefix;
        bool forward, found;
        uint32_t recno;
    };
    const std::vector<Case> cases = {
        {1, "ИВ", true, true, 2},         // leading blanks of the field and letter case ignored
        {2, "ив", true, true, 4},         // the current record itself is never compared
        {4, "ИВ", true, false, 4},        // nothing further on: back where it was
        {5, "", true, false, 5},          // forward from the last record
        {3, "", true, true, 4},           // an empty prefix finds the next record
        {1, "", false, false, 1},         // backward from the first
        {5, "петров", false, true, 1},    // backward
        {3, "петрова", false, false, 3},  // the search does not wrap to the end
        {4, "Иванова", true, false, 4},   // only the current record matches
    };
    SmallTable t({{"FAM", 10}}, {{"Петров"}, {"  иванов"}, {"Сидоров"}, {"Иванова"}, {"Петрова"}});
    // Control listeners count moves that the grid and other controls would follow. The check below
    // expects none, even when the current record changes.
    int controlMoves = 0;
    t.table.addControlListener([&](dbe::Table&, dbe::TableEvent e, const dbe::Field*) {
        if (e == dbe::TableEvent::RecordMoved) ++controlMoves;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prefix) + (c.forward ? " forward" : " backward"));
        t.table.first();
        while (t.table.recNo() != c.start) t.table.next();
        controlMoves = 0;
        EXPECT_EQ(LocateByPrefix(t.table, "FAM", QString::fromUtf8(c.prefix), c.forward), c.found);
        EXPECT_EQ(t.table.recNo(), c.recno);
        EXPECT_EQ(controlMoves, 0) << "the controls did not follow the search";
        EXPECT_FALSE(t.table.controlsDisabled());
        EXPECT_FALSE(ui::hourglassCursor());
    }
}

// An unknown field raises dbe::Error, yet controls are re-enabled and the hourglass is cleared. An
// empty table simply gives false.
TEST(LocateByPrefix, EngineErrorStillRestoresCursorAndControls) {
    SmallTable t({{"FAM", 10}}, {{"Петров"}});
    EXPECT_THROW(LocateByPrefix(t.table, "NOFIELD", "П", true), dbe::Error);
    EXPECT_FALSE(t.table.controlsDisabled());
    EXPECT_FALSE(ui::hourglassCursor());
    SmallTable empty({{"FAM", 10}}, {});
    EXPECT_FALSE(LocateByPrefix(empty.table, "FAM", "", true));
}

TEST(DbGridColumns, SettingsFileRestoresTheGridsColumns) {
    QTemporaryDir dir;
    ui::setProgramFolder(dir.path());
    // The settings file is created in a temporary program folder, so the test writes nowhere else.
    OpenIniFile("Gorn32");
    SmallTable t({{"FIO", 20}, {"FAM", 7}, {"NAME", 10}, {"INCL", 1}}, people());
    {
        SearchWindow w(t);
        w.grid.setObjectName("dbgSvDubl");
        // Moving INCL to the front shifts FIO to column 1, which then gets width 150.
        w.grid.moveColumn(2, 0);
        ui::DbColumn c = w.grid.column(1);
        c.width = 150;
        w.grid.setColumn(1, c);
        // DbGridColumns presents the grid as the column list the settings procedures take.
        DbGridColumns cols(w.grid);
        SaveGridColumns(cols);
    }
    SearchWindow w(t);
    w.grid.setObjectName("dbgSvDubl");
    DbGridColumns cols(w.grid);
    LoadGridColumns(cols);
    EXPECT_EQ(w.grid.column(0).fieldName, QString("INCL"));
    EXPECT_EQ(w.grid.column(1).fieldName, QString("FIO"));
    EXPECT_EQ(w.grid.column(1).width, 150);
    EXPECT_EQ(w.grid.column(1).title, kTitle);
    // Data follows the restored order: row 4 (the fifth record) shows INCL in column 0 and FIO in
    // column 1.
    EXPECT_EQ(w.grid.cellText(4, 0), QString("з"));
    EXPECT_EQ(w.grid.cellText(4, 1), QString("иванов Б.Б."));
    // The file is closed and the folder cleared so later tests do not use this file.
    CloseIniFile();
    ui::setProgramFolder(QString());
}

}  // namespace
