// The two duplicate windows: marking by buttons, menu items, shortcuts and double clicks with
// "Выполнить" enabled exactly while a mark exists; the close question; the find command forward
// and backward; the typing search; the colours of the marks and the bold current row; a
// dragged column (moved back in the person window, kept and stored in the statement window);
// the date columns of the statement window.
#include <QAction>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>

#include "cp1251_text.h"
#include "find_dialog.h"
#include "grid_search.h"
#include "person_duplicates_window.h"
#include "statement_duplicates_window.h"
#include "windows_fixture.h"

using namespace gorn;
using namespace wintest;

namespace {

// Builds a QString from the UTF-8 bytes of a literal, so that the Cyrillic expectations of these
// tests compare with the windows' texts.
QString utf(const char* s) { return QString::fromUtf8(s); }

// The marks of Spis_D32 (or Svb_32) in the grid's order (UTF-8), "з", "д" and "." for none.
std::string marks(const char* table) {
    // Reads INCL of every row ordered by FIOX; the result is UTF-8, so a Cyrillic mark takes two
    // bytes, and it is compared only with UTF-8 literals such as "з.д.".
    std::string s;
    for (const std::string& m : column("DK_S", table, "INCL", "FIOX")) s += m.empty() ? "." : m;
    return s;
}

// Each test starts with four persons whose NOM order differs from their FIOX order, so a grid
// shown in surname order is told apart from one in insertion order: row 0 is NOM 2, row 1 NOM 4,
// row 2 NOM 1, row 3 NOM 3.
class DuplicateWindows : public WindowsTest {
  protected:
    void SetUp() override {
        WindowsTest::SetUp();
        // FIOX order: Алексеев, Бобров, Борисов, Васильев
        append("DK_S", "SPIS_D32",
               {{{"NOM", "1"}, {"FAM", "Борисов"}, {"NAME", "Борис"}, {"DATEROG", "05.06.1971"}},
                {{"NOM", "2"}, {"FAM", "Алексеев"}, {"NAME", "Алексей"}, {"OTC", "Алексеевич"}},
                {{"NOM", "3"}, {"FAM", "Васильев"}, {"NAME", "Василий"}, {"DATEROG", "07.08.1972"}},
                {{"NOM", "4"}, {"FAM", "Бобров"}, {"NAME", "Олег"}}});
    }
    // Shows the person-duplicate window and runs act() with its grid focused; act must close it.
    void withPersons(const std::function<void(TfmSpisDbl&)>& act) {
        bool ran = false;
        // The handler runs once the window named fmSpisDbl is up, which is while ShowSpisDbl below
        // is still inside its call, so act sees a live window.
        whenUp(named("fmSpisDbl"), [&](QWidget* m) {
            auto& w = *static_cast<TfmSpisDbl*>(m);
            focusGrid(w);
            ran = true;
            act(w);
        });
        ShowSpisDbl(dm());
        // Fails the test when the window never came up, since then act never ran.
        EXPECT_TRUE(ran);
    }
    static void focusGrid(DuplicatesWindow& w) {
        ASSERT_TRUE(guitest::focusInWindow(&w, w.grid));
        // Waits for a current index as well as focus, because row() and the key presses of toRow
        // read and move that index.
        ASSERT_TRUE(guitest::waitFor([&] { return w.grid->currentIndex().isValid(); }));
    }
    static int row(DuplicatesWindow& w) { return w.grid->currentIndex().row(); }
    // Moves by real arrow presses, one per row; from row 3 to row 1 that is two Up presses, and
    // from row 0 to row 2 two Down presses.
    static void toRow(DuplicatesWindow& w, int r) {
        focusGrid(w);
        while (row(w) < r) press(Qt::Key_Down);
        while (row(w) > r) press(Qt::Key_Up);
    }
    // Answers the close question with the button and tells what it asked.
    static void answerClose(const char* button, QString* asked) {
        // The handler copies the asked pointer, so the caller's string must outlive the question;
        // the button is found by its object name, "OKBtn" or "CancelBtn".
        whenUp(named("fmQueston"), [=](QWidget* q) {
            *asked = q->findChild<QLabel*>("lbMes2")->text();
            q->findChild<QPushButton*>(button)->click();
        });
    }
};

}  // namespace

// The steps run in order on one open window, each on the marks the previous step left, so every
// expected string follows from the one above it.
TEST_F(DuplicateWindows, MarksByButtonsMenuKeysAndDoubleClick) {
    struct Step {
        const char* what;
        int row;  // the row the command is given on
        std::function<void(TfmSpisDbl&)> act;
        const char* marks;
        // Whether "Выполнить" is enabled, which tracks whether any row holds a mark.
        bool exec;  // "Выполнить" enabled
    };
    // Each helper turns a command into an act on the window, so a key, a button, a menu item and a
    // double click fit in one table.
    auto key = [](int k, Qt::KeyboardModifiers m = Qt::NoModifier) { return [=](TfmSpisDbl&) { press(k, m); }; };
    // A pointer to a member of DuplicatesWindow picks the button, and the call works on TfmSpisDbl
    // because it derives from it.
    auto click = [](QPushButton* DuplicatesWindow::*b) { return [b](TfmSpisDbl& w) { (w.*b)->click(); }; };
    auto menu = [](QAction* DuplicatesWindow::*a) { return [a](TfmSpisDbl& w) { (w.*a)->trigger(); }; };
    // Emits the grid's double-click signal itself instead of clicking with the mouse, so the row
    // under the pointer plays no part.
    auto dbl = [](TfmSpisDbl& w) { emit w.grid->dblClick(); };
    // For example the third step: Del on row 2 clears its д while row 0 keeps з, so the marks read
    // "з..." and "Выполнить" stays enabled.
    const Step steps[] = {
        {"Ins marks the current row з", 0, key(Qt::Key_Insert), "з...", true},
        {"Alt+Ins marks д", 2, key(Qt::Key_Insert, Qt::AltModifier), "з.д.", true},
        {"Del clears one mark while another stays", 2, key(Qt::Key_Delete), "з...", true},
        {"a double click on an unmarked row changes nothing", 1, dbl, "з...", true},
        {"a double click clears the mark; none left", 0, dbl, "....", false},
        {"Заменить все", 3, click(&DuplicatesWindow::bbnReplAll), "зззз", true},
        {"Добавить все from the menu", 3, menu(&DuplicatesWindow::miAddAll), "дддд", true},
        {"Отменить вкл.", 1, click(&DuplicatesWindow::bbnCanc), "д.дд", true},
        {"Отмен. все вкл. disables at once", 1, click(&DuplicatesWindow::bbnCancAll), "....", false},
        {"Заменить", 1, click(&DuplicatesWindow::bbnRepl), ".з..", true},
        {"Добавить", 3, click(&DuplicatesWindow::bbnAdd), ".з.д", true},
        {"Заменить все from the menu", 0, menu(&DuplicatesWindow::miReplAll), "зззз", true},
        {"Отменить все включения from the menu", 0, menu(&DuplicatesWindow::miCancAll), "....", false},
        {"Заменить from the menu", 2, menu(&DuplicatesWindow::miRepl), "..з.", true},
        {"Отменить включение from the menu", 2, menu(&DuplicatesWindow::miCanc), "....", false},
    };
    withPersons([&](TfmSpisDbl& w) {
        // The button is disabled at first only because nothing has counted the marks yet, while
        // the menu item is enabled from the start.
        EXPECT_FALSE(w.OKBtn->isEnabled()) << "the window does not count the marks when it opens";
        EXPECT_TRUE(w.miExec->isEnabled());
        // Row 0 is Алексеев, whose surname, name and patronymic the cell joins with two spaces
        // each.
        EXPECT_EQ(w.dbgDubl->cellText(0, 0), utf("Алексеев  Алексей  Алексеевич"));
        EXPECT_EQ(w.dbgDubl->cellText(1, 1), QString()) << "no birth date: an empty text";
        EXPECT_EQ(w.dbgDubl->cellText(2, 1), QStringLiteral("05.06.1971"));
        for (const Step& s : steps) {
            SCOPED_TRACE(s.what);
            toRow(w, s.row);
            s.act(w);
            EXPECT_EQ(marks("SPIS_D32"), s.marks);
            EXPECT_EQ(w.OKBtn->isEnabled(), s.exec);
            EXPECT_EQ(row(w), s.row) << "marking does not move";
            EXPECT_EQ(w.focusWidget(), w.grid);
            // QString indexes characters, not bytes, so utf(s.marks)[s.row] is the row's own mark;
            // removing '.' turns an unmarked row into the empty text: for "з.д." and row 2 this
            // gives "д".
            EXPECT_EQ(w.dbgDubl->fieldText(s.row, QStringLiteral("INCL")),
                      QString(utf(s.marks)[s.row]).remove(QLatin1Char('.')))
                << "the grid shows the marks";
        }
        // F7 opens the find dialog with its direction downward.
        press(Qt::Key_F7);
        EXPECT_TRUE(w.FindDlg->isVisible());
        EXPECT_TRUE(w.FindDlg->down());
        w.FindDlg->close();
        // An OK result ends the window without the close question.
        w.setModalResult(ui::mrOk);
    });
    // The menu's shortcuts as the context menu shows them (its first one), in the texts the
    // window's menu names; "Выполнить" also takes Ctrl with the main Enter key.
    TfmSpisDbl w(dm());
    const std::pair<QAction*, const char*> shortcuts[] = {{w.miRepl, "Ins"},   {w.miAdd, "Alt+Ins"},
                                                          {w.miCanc, "Del"},   {w.miFind, "F7"},
                                                          {w.miExec, "Ctrl+Enter"}, {w.Exit, "Esc"}};
    // NativeText gives the shortcut as the platform writes it, compared with the texts the
    // window's menu shows.
    for (const auto& [a, text] : shortcuts)
        EXPECT_EQ(a->shortcut().toString(QKeySequence::NativeText), QString::fromLatin1(text))
            << a->objectName().toStdString();
    EXPECT_TRUE(w.miExec->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Return)));
    QStringList order;
    // Separators are written as "-", so the comparison also checks where the menu's groups break.
    for (QAction* a : w.pmFL->actions()) order << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    EXPECT_EQ(order.join(','), QStringLiteral("miReplAll,miAddAll,miRepl,miAdd,miCancAll,miCanc,-,miFind,-,miExec,Exit"));
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join("\n").toStdString();
}

TEST_F(DuplicateWindows, CloseQuestionOnEveryWayButAnOkResult) {
    struct Way {
        const char* what;
        std::function<void(TfmSpisDbl&)> close;
    };
    const Way ways[] = {
        {"Esc", [](TfmSpisDbl&) { press(Qt::Key_Escape); }},
        {"the menu item", [](TfmSpisDbl& w) { w.Exit->trigger(); }},
        {"Закрыть", [](TfmSpisDbl& w) { w.bbnCancel->click(); }},
        {"the close box", [](TfmSpisDbl& w) { w.close(); }},
    };
    // Each way gets a freshly opened window, so one way's answers cannot leak into the next.
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        withPersons([&](TfmSpisDbl& w) {
            QString asked;
            // With "Нет" the window must stay open and give the focus back to the grid.
            answerClose("CancelBtn", &asked);  // "&Нет"
            way.close(w);
            EXPECT_EQ(asked, QStringLiteral("Вы действительно хотите закрыть форму?"));
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(w.focusWidget(), w.grid);
            // Focuses the grid again, because the Esc way needs the key to reach the window.
            focusGrid(w);
            asked.clear();
            answerClose("OKBtn", &asked);  // "&Да"
            way.close(w);
            // A non-empty text shows the question came again, and "Да" closing the window is what
            // lets withPersons return.
            EXPECT_FALSE(asked.isEmpty());
        });
    }
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join("\n").toStdString();
}

TEST_F(DuplicateWindows, FindsBySurnameForwardAndBackward) {
    struct Find {
        int from;
        const char* text;
        bool down;
        int found;  // -1: the warning, and the row stays
    };
    // Traced on the rows Алексеев, Бобров, Борисов, Васильев: from row 0 downward "бо" skips row 0
    // and matches Бобров in any case, giving 1; from row 2 downward only Васильев is left, so a
    // warning; the empty text from row 3 upward matches the very next row, 2; "Алексеев  " from
    // row 0 downward finds nothing, since row 0 itself is never tested.
    const Find finds[] = {
        {0, "бо", true, 1},   {1, "Бо", true, 2},  // the current row itself is never tested
        {2, "Бо", true, -1},  {2, "БО", false, 1}, {1, "Ва", false, -1},  // no wrapping around
        {3, "", false, 2},    {0, "Алексеев  ", true, -1},
    };
    withPersons([&](TfmSpisDbl& w) {
        w.bbnFind->click();
        ASSERT_TRUE(w.FindDlg->isVisible());
        guitest::saveShot(w.FindDlg, "person_duplicates_find");
        for (const Find& f : finds) {
            SCOPED_TRACE(f.text);
            toRow(w, f.from);
            QString warned;
            // A handler for the warning is set only where a miss is expected; it records both
            // lines joined by '|' and presses OK.
            if (f.found < 0)
                whenUp(named("fmAhtung"), [&](QWidget* a) {
                    warned = a->findChild<QLabel*>("lbMes1")->text() + '|' + a->findChild<QLabel*>("lbMes2")->text();
                    a->findChild<QPushButton*>("OKBtn")->click();
                });
            w.FindDlg->setFindText(utf(f.text));
            w.FindDlg->setDown(f.down);
            w.FindDlg->findButton()->click();
            // On a miss the current row must stay where the search began.
            EXPECT_EQ(row(w), f.found < 0 ? f.from : f.found);
            if (f.found < 0) {
                EXPECT_EQ(warned, QStringLiteral("Значение ") + utf(f.text) + QStringLiteral("|Не найдено"));
            }
            EXPECT_TRUE(w.FindDlg->isVisible()) << "the dialog stays for the next request";
        }
        w.FindDlg->close();
        w.setModalResult(ui::mrOk);
    });
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join("\n").toStdString();
}

TEST_F(DuplicateWindows, TypingSearchesTheSurnameAndShowsInTheNameColumn) {
    withPersons([&](TfmSpisDbl& w) {
        // Copied before typing, so the title and its colour can be checked once the search ends.
        const ui::DbColumn before = w.dbgDubl->column(0);
        // Typing moves to the first surname starting with the text and shows the text as the
        // column's title on yellow.
        type(utf("б"));
        EXPECT_EQ(row(w), 1);  // Бобров, the first that starts so
        EXPECT_EQ(w.dbgDubl->column(0).title, utf("б"));
        EXPECT_EQ(w.dbgDubl->column(0).titleColor, QColor(Qt::yellow));
        EXPECT_EQ(w.dbgDubl->column(0).titleFontColor, QColor(Qt::black));
        type(utf("ор"));
        EXPECT_EQ(row(w), 2);
        EXPECT_EQ(w.dbgDubl->column(0).title, utf("бор"));
        // A letter that no surname goes on with is dropped, so the title and the row stay as they
        // were.
        type(utf("ж"));  // no surname goes on so: nothing changes
        EXPECT_EQ(row(w), 2);
        EXPECT_EQ(w.dbgDubl->column(0).title, utf("бор"));
        guitest::saveShot(&w, "person_duplicates_search");
        // Backspace shortens the title without moving back, so the row stays on Борисов.
        press(Qt::Key_Backspace);
        EXPECT_EQ(w.dbgDubl->column(0).title, utf("бо"));
        EXPECT_EQ(row(w), 2);
        press(Qt::Key_Down);  // a move ends the search
        EXPECT_EQ(w.dbgDubl->column(0).title, before.title);
        EXPECT_EQ(w.dbgDubl->column(0).titleColor, before.titleColor);
        EXPECT_FALSE(GridSearchActive());
        w.setModalResult(ui::mrOk);
    });
}

TEST_F(DuplicateWindows, RowsInTheColoursOfTheirMarksTheCurrentOneBold) {
    // A fifth person, a second Борисов already marked з, falls after the first Борисов at row 3
    // and moves Васильев to row 4.
    append("DK_S", "SPIS_D32", {{{"NOM", "5"}, {"FAM", "Борисов"}, {"NAME", "Борис"}, {"INCL", "з"}}});
    withPersons([&](TfmSpisDbl& w) {
        toRow(w, 1);
        press(Qt::Key_Insert);  // Бобров з
        toRow(w, 2);
        press(Qt::Key_Insert, Qt::AltModifier);  // the first Борисов д
        toRow(w, 3);  // the second Борисов, з, current
        // A cell drawn by the window into a picture: its background and the colour of its text.
        struct Cell {
            QColor back;
            QColor ink;  // the darkest pixel's colour, rounded to its hue
            int inked;   // pixels the text covers
        };
        // Draws the mark column, column 2, of row r into a 64 by 20 picture filled with black,
        // with selected standing for the current row.
        auto draw = [&](int r, bool current) {
            QImage img(64, 20, QImage::Format_RGB32);
            img.fill(Qt::black);
            QPainter p(&img);
            ui::DbGrid::CellState st;
            st.selected = current;
            w.dbgDubl->drawCellHandler()(p, img.rect(), r, 2, st);
            p.end();
            // The pixel at (1, 1) is taken as the background; every pixel that differs from it
            // counts as text.
            Cell c{img.pixelColor(1, 1), Qt::transparent, 0};
            // Starts above the largest possible sum of the three channels, 3 * 255 = 765, so the
            // first text pixel always becomes the darkest.
            int darkest = 3 * 255;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    const QColor px = img.pixelColor(x, y);
                    if (px == c.back) continue;
                    ++c.inked;
                    const int sum = px.red() + px.green() + px.blue();
                    if (sum < darkest) {
                        darkest = sum;
                        // Each channel is rounded at 127, so an antialiased pixel such as (200,
                        // 30, 220) counts as (255, 0, 255).
                        c.ink = QColor(px.red() > 127 ? 255 : 0, px.green() > 127 ? 255 : 0, px.blue() > 127 ? 255 : 0);
                    }
                }
            return c;
        };
        // Row 3 is the current з, row 1 Бобров with з, row 2 the first Борисов with д, and row 0
        // Алексеев without a mark.
        const Cell current = draw(3, true), replaced = draw(1, false), added = draw(2, false), none = draw(0, false);
        EXPECT_EQ(current.back, QColor(Qt::white));
        EXPECT_EQ(replaced.back, QColor(192, 192, 192));
        EXPECT_EQ(current.ink, QColor(255, 0, 255));
        EXPECT_EQ(replaced.ink, QColor(255, 0, 255));
        EXPECT_EQ(added.ink, QColor(0, 0, 255));
        EXPECT_EQ(none.inked, 0) << "no mark, no text in the mark column";
        // Bold glyphs cover more pixels than the same mark drawn regular.
        EXPECT_GT(current.inked, replaced.inked) << "the current row is bold";
        guitest::saveShot(&w, "person_duplicates");
        w.setModalResult(ui::mrOk);
    });
}

TEST_F(DuplicateWindows, ADraggedColumnGoesBackInThePersonWindowAndStaysInTheStatementWindow) {
    withPersons([&](TfmSpisDbl& w) {
        // Moves the mark column, section 2, to the front; the expectation below is that the
        // columns still read in their first order, with the name column at width 238.
        w.dbgDubl->horizontalHeader()->moveSection(2, 0);
        QStringList fields;
        for (int i = 0; i < 3; ++i) fields << w.dbgDubl->column(i).fieldName + ':' + w.dbgDubl->column(i).title;
        EXPECT_EQ(fields.join(','), utf("FIOI:Фамилия И.О.,DataRogF:Дата рожд.,INCL:Отм."));
        EXPECT_EQ(w.dbgDubl->column(0).width, 238);
        w.setModalResult(ui::mrOk);
    });
    append("DK_S", "SVB_32", {{{"FIO", "Антонов  А.А."}, {"IDDOK", "       1"}}});
    // The first opening drags INCL, section 3, to the front; the second opening must show it there
    // again, taken from what the first one stored.
    for (int opening = 0; opening < 2; ++opening) {
        bool ran = false;
        whenUp(named("fmSvedDbl"), [&](QWidget* m) {
            auto& w = *static_cast<TfmSvedDbl*>(m);
            ran = true;
            if (opening == 0) w.dbgSvDubl->horizontalHeader()->moveSection(3, 0);
            QStringList fields;
            for (int i = 0; i < 4; ++i) fields << w.dbgSvDubl->column(i).fieldName;
            EXPECT_EQ(fields.join(','), QStringLiteral("INCL,FIO,DSvedI,DSvedS"));
            EXPECT_EQ(w.dbgSvDubl->column(1).width, 238);
            w.setModalResult(ui::mrOk);
        });
        ShowSvedDbl(dm(), 2);
        EXPECT_TRUE(ran);
    }
    // The stored columns are separated by a comma and two spaces: INCL first, then for FIO its
    // field, width and title.
    const QString stored = SetupIni()->readString("GRIDS", "dbgSvDubl0").value_or("");
    EXPECT_TRUE(stored.startsWith(utf("INCL,  ")) && stored.contains(utf(",  Отм.,  FIO,  238,  Фамилия И.О.,  ")))
        << stored.toStdString();
    EXPECT_TRUE(SetupIni()->readString("FORMS", "fmSvedDbl0").has_value());
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join("\n").toStdString();
}

TEST_F(DuplicateWindows, EveryStatementRowShowsTheDateOfItsOwnExistingStatement) {
    // Антонов and Борисов are paired by IDDOK with the existing statements of SVBASE32; Васильев's
    // IDDOK has no existing statement, and Борисов has no own date.
    append("DK_S", "SVB_32",
           {{{"FIO", "Антонов  А.А."}, {"IDDOK", "       1"}, {"DSVED", "01.03.2000"}},
            {{"FIO", "Борисов  Б.Б."}, {"IDDOK", "       2"}},
            {{"FIO", "Васильев  В.В."}, {"IDDOK", "       9"}, {"DSVED", "02.03.2000"}}});
    append("DK_B", "SVBASE32",
           {{{"ID", "        1"}, {"IDDOK", "       1"}, {"DSVED", "10.01.2000"}},
            {{"ID", "        2"}, {"IDDOK", "       2"}, {"DSVED", "20.02.2000"}}});
    bool ran = false;
    whenUp(named("fmSvedDbl"), [&](QWidget* m) {
        auto& w = *static_cast<TfmSvedDbl*>(m);
        ran = true;
        focusGrid(w);
        auto dates = [&] {
            QStringList s;
            for (int r = 0; r < 3; ++r) s << w.dbgSvDubl->cellText(r, 1) + '/' + w.dbgSvDubl->cellText(r, 2);
            return s.join(' ');
        };
        // Per row, its own date and then its existing statement's date: Борисов lacks the first,
        // Васильев the second, and each date comes from the row's own pair.
        const QString want = QStringLiteral("01.03.2000/10.01.2000 /20.02.2000 02.03.2000/");
        EXPECT_EQ(dates(), want);
        // Marking every row with "Добавить все" must leave the date columns as they were.
        w.bbnAddAll->click();
        EXPECT_EQ(dates(), want);
        EXPECT_EQ(marks("SVB_32"), "ддд");
        // tbSved follows the grid's current row, so a move down brings the second row's existing
        // statement.
        EXPECT_EQ(w.tbSved.field("DSVED").asString(), "10.01.2000") << "the detail holds the row's statement";
        press(Qt::Key_Down);
        EXPECT_EQ(w.tbSved.field("DSVED").asString(), "20.02.2000");
        guitest::saveShot(&w, "statement_duplicates");
        w.setModalResult(ui::mrOk);
    });
    ShowSvedDbl(dm(), 3);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join("\n").toStdString();
}
