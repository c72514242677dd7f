// The KLADR region and job windows on a small installation: the keys and buttons of the
// region window, the texts of both modes, a whole import and a removal through the windows,
// and an error in the middle of the job.
#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <fstream>
#include <memory>

#include "../../ui/gui_tests/gui_test_util.h"
#include "../../ui/gui_tests/write_protect.h"
#include "../tests/service_fixture.h"
#include "application.h"
#include "data_module.h"
#include "db_grid.h"
#include "dbe/dbf_flags.h"
#include "error_box.h"
#include "gauge.h"
#include "index_list.h"
#include "index_tags.h"
#include "kladr_job_window.h"
#include "kladr_region_window.h"
#include "window_settings.h"

using namespace dksvc;
using guitest::named;
using guitest::whenUp;
using namespace gorn;
using svctest::Installation;
using svctest::Row;
using dbe::LogicalType;

namespace {

bool isFileDialog(QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; }

// Sends the press and then the release to whichever widget has focus, as a real keystroke would
// arrive. If nothing has focus, the ASSERT fails the test and returns from this helper only. The
// release goes to the widget focused after the press, because the press may move focus or close
// the window. If nothing has focus by then, the release is dropped.
void sendKey(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QWidget* to = QApplication::focusWidget();
    ASSERT_TRUE(to);
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    if (QWidget* now = QApplication::focusWidget()) QCoreApplication::sendEvent(now, &release);
}

// YES2INS of the regions in the order of their names, as "1010".
std::string chosenByName() {
    // Opening K1REG through the NAMEX index makes the string follow that index's order. The loop
    // also stops at once on an empty table, giving "". With the fixture's four regions, "1010"
    // means the first and third in that order are chosen.
    dbe::Table t;
    t.setDatabaseName("DK_S");
    t.setTableName("K1REG");
    t.setIndexName("NAMEX");
    t.open();
    std::string s;
    for (t.first(); !t.eof() && !t.isEmpty(); t.next()) s += t.field("YES2INS").asBoolean() ? '1' : '0';
    return s;
}

// Reads the single byte at offset 28 of the table file in binary mode. The error test compares it
// with the value it set there through dbe::writeMdxFlag. If the file cannot be opened, get()
// returns EOF, which the cast turns into 255.
uint8_t flagByte(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(28);
    return static_cast<uint8_t>(in.get());
}

// Collects one field of every row of a DK_S table, in the order svctest::read returns the rows.
std::vector<std::string> column(const std::string& table, const std::string& field) {
    std::vector<std::string> out;
    for (const Row& r : svctest::read("DK_S", table, {field})) out.push_back(r.at(field));
    return out;
}

using Source = std::vector<std::tuple<std::string, std::string, std::string>>;  // name, socr, code

// Creates a source table with five character fields and fills it. CODE's width comes from
// codeWidth: 13 for the KLADR source and 17 for STREET. Each row gets the same INDEX and GNINMB,
// so only name, abbreviation and code vary between rows.
void writeSource(const std::string& folder, const char* name, const Source& rows, int codeWidth) {
    Installation::createWith(folder, name,
                             {{"NAME", LogicalType::Char, 40}, {"SOCR", LogicalType::Char, 10},
                              {"CODE", LogicalType::Char, codeWidth}, {"INDEX", LogicalType::Char, 6},
                              {"GNINMB", LogicalType::Char, 4}});
    std::vector<Row> r;
    for (const auto& [n, s, c] : rows) r.push_back({{"NAME", n}, {"SOCR", s}, {"CODE", c}, {"INDEX", "385000"}, {"GNINMB", "0105"}});
    svctest::append(folder, name, r);
}

// The first two digits of each code match a KODREG of the fixture: 01, 02 and 04. With Адыгея and
// Башкортостан chosen, the import test expects Майкоп and Уфа as towns, and Горно-Алтайск stays
// out.
const Source kKladr = {
    {"Адыгея", "Респ", "0100000000000"},
    {"Майкопский", "р-н", "0100100000000"},
    {"Майкоп", "г", "0100000100000"},
    {"Уфа", "г", "0200000100000"},
    {"Горно-Алтайск", "г", "0400000100000"},
};
// Both street rows carry one 17-character code. The import with streets expects only Ленина in
// K5ULI.
const Source kStreet = {
    {"Ленина", "ул", "01000001000000100"},
    {"1", "ДОМ", "01000001000000100"},
};

class KladrWindows : public ::testing::Test {
  protected:
    // The runtime dir and program folder are set first, so the ini opened next lives in the
    // temporary dir. Error boxes go into errors_, so tests assert on the messages instead of
    // facing modal boxes. Every KLADR table then gets all index tags, K1REG gets four regions and
    // K7SOCR two abbreviations. The data module is built last, after its tables exist.
    void SetUp() override {
        guitest::usePrivateRuntimeDir();
        ui::setProgramFolder(ini_.path());
        gorn::OpenIniFile(QStringLiteral("Gorn32"));
        ui::setErrorBoxHandler([this](const QString& m) { errors_ << m; });
        // One index list serves every table created in the loop below.
        const dk::IndexList list = dk::MakeIndexList();
        for (const char* name : {"K1REG", "K2RAI", "K3TOW", "K4NAS", "K5ULI", "K6DOM", "K7SOCR", "Klstr22", "Kldoc30"}) {
            Installation::create("DK_S", name);
            dbe::Table t;
            t.setDatabaseName("DK_S");
            t.setTableName(name);
            dk::CreateIndexes(t, list);
        }
        std::vector<Row> regions;
        // YES differs per region while YES2INS is "T" for all four. The region window's opening
        // must clear YES2INS, and the removal test follows YES.
        for (const auto& [code, name, yes] : std::vector<std::tuple<const char*, const char*, const char*>>{
                 {"01", "Адыгея", "T"}, {"02", "Башкортостан", "F"}, {"03", "Бурятия", "T"}, {"04", "Алтай", "F"}})
            regions.push_back({{"KODREG", code}, {"NAME", name}, {"TIP", "101"}, {"GNINMB", "0100"},
                               {"YES", yes}, {"YES2INS", "T"}});  // choices left over from before
        svctest::append("DK_S", "K1REG", regions);
        svctest::append("DK_S", "K7SOCR", {{{"LEV", "1"}, {"NAME", "Респ"}, {"CODE", "101"}},
                                           {{"LEV", "2"}, {"NAME", "р-н"}, {"CODE", "102"}}});
        // Exceptions the data module reports reach errors_ as UTF-8 text from what().
        dm_ = std::make_unique<dk::TdmGORN>([this](const std::exception& e) { errors_ << QString::fromUtf8(e.what()); });
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the data module goes while the ini is still open, and only then
        // is the ini closed and the folder and handler reset.
        dm_.reset();
        gorn::CloseIniFile();
        ui::setProgramFolder(QString());
        ui::setErrorBoxHandler(nullptr);
    }

    // Shows the region window in the mode and runs act() while it is up; act must close it.
    void withRegionWindow(bool import, const std::function<void(TfmImpKladr&)>& act) {
        bool ran = false;
        // The handler is registered before ShowImpKladr, because that call returns only once act
        // has closed the window. ran then proves the window came up at all.
        whenUp(named("fmImpKladr"), [&](QWidget* w) {
            auto* window = static_cast<TfmImpKladr*>(w);
            // Key events from sendKey go to the focus widget, so the grid must own focus and have
            // a valid current row before act starts.
            ASSERT_TRUE(guitest::focusInWindow(window, window->dbgImpKladr));
            ASSERT_TRUE(guitest::waitFor([&] { return window->dbgImpKladr->currentIndex().isValid(); }));
            ran = true;
            act(*window);
        });
        ShowImpKladr(*dm_, import);
        EXPECT_TRUE(ran);
    }

    QTemporaryDir ini_;
    Installation inst_;
    std::unique_ptr<dk::TdmGORN> dm_;
    QStringList errors_;
};

TEST_F(KladrWindows, KeysAndButtonsOfTheRegionWindow) {
    // Regions by name: Адыгея, Алтай, Башкортостан, Бурятия.
    struct Step {
        const char* what;
        std::function<void(TfmImpKladr&)> act;
        const char* chosen;
        int row;
        bool imp;
        bool edNot;  // "Исключить" shows in place of "Включить"
    };
    // Builds an action sending one key to the focus widget. text carries the typed character where
    // it matters: space, the keypad signs and the search letters, which use key 0.
    auto key = [](int k, Qt::KeyboardModifiers m = Qt::NoModifier, QString text = {}) {
        return [=](TfmImpKladr&) { sendKey(k, m, text); };
    };
    // Takes a pointer to a button member, so one helper can click any of the window's buttons.
    auto click = [](QPushButton* TfmImpKladr::*b) { return [b](TfmImpKladr& w) { (w.*b)->click(); }; };
    // The steps run in order on a single window, each starting where the last ended. After "keypad
    // plus chooses all" gives 1111 at row 1, a shifted space unchooses Алтай, giving 1011, and
    // moves to row 2. Typing "А" jumps to Адыгея (row 0), and "л" extends the search to Алтай (row
    // 1). A double click there chooses only Алтай, giving 0100 without moving. "Выполнить" is
    // disabled exactly when chosen is 0000.
    const Step steps[] = {
        {"space toggles and moves down", key(Qt::Key_Space, Qt::NoModifier, " "), "1000", 1, true, false},
        {"insert toggles and moves down", key(Qt::Key_Insert), "1100", 2, true, false},
        {"up", key(Qt::Key_Up), "1100", 1, true, true},
        {"Исключить", click(&TfmImpKladr::bbnEdNot), "1000", 1, true, false},
        {"Включить", click(&TfmImpKladr::bbnEdit), "1100", 1, true, true},
        {"keypad minus clears all", key(Qt::Key_Minus, Qt::KeypadModifier, "-"), "0000", 1, false, false},
        {"keypad plus chooses all", key(Qt::Key_Plus, Qt::KeypadModifier, "+"), "1111", 1, true, true},
        {"shifted space toggles too", key(Qt::Key_Space, Qt::ShiftModifier, " "), "1011", 2, true, true},
        {"Искл. все", click(&TfmImpKladr::bbnUnSelAll), "0000", 2, false, false},
        {"a toggle enables", key(Qt::Key_Space, Qt::NoModifier, " "), "0010", 3, true, false},
        {"up", key(Qt::Key_Up), "0010", 2, true, true},
        {"the last choice undone disables", key(Qt::Key_Space, Qt::NoModifier, " "), "0000", 3, false, false},
        {"typing finds by name", key(0, Qt::NoModifier, QStringLiteral("А")), "0000", 0, false, false},
        {"typing goes on", key(0, Qt::NoModifier, QStringLiteral("л")), "0000", 1, false, false},
        {"the typed text shows in the title",
         [](TfmImpKladr& w) { EXPECT_EQ(w.dbgImpKladr->column(0).title, QStringLiteral("Ал")); }, "0000", 1, false,
         false},
        {"double click toggles in place", [](TfmImpKladr& w) { emit w.dbgImpKladr->dblClick(); }, "0100", 1, true, true},
        {"Включ. все", click(&TfmImpKladr::bbnSelAll), "1111", 1, true, true},
    };
    withRegionWindow(true, [&](TfmImpKladr& w) {
        EXPECT_EQ(chosenByName(), "0000");  // opening clears what was left
        EXPECT_FALSE(w.bbnImp->isEnabled());
        EXPECT_EQ(w.dbgImpKladr->currentIndex().row(), 0);
        EXPECT_TRUE(w.dbgImpKladr->hasFocus());
        // SCOPED_TRACE names the step in any failure message.
        for (const Step& s : steps) {
            SCOPED_TRACE(s.what);
            s.act(w);
            EXPECT_EQ(chosenByName(), s.chosen);
            // Row and button visibility may settle only after queued events, hence waitFor. On
            // failure, the actual row is printed.
            EXPECT_TRUE(guitest::waitFor([&] { return w.dbgImpKladr->currentIndex().row() == s.row; }))
                << w.dbgImpKladr->currentIndex().row();
            EXPECT_EQ(w.bbnImp->isEnabled(), s.imp);
            EXPECT_TRUE(guitest::waitFor([&] { return w.bbnEdNot->isVisible() == s.edNot && w.bbnEdit->isVisible() == !s.edNot; }));
        }
        sendKey(Qt::Key_Escape);  // presses "Закрыть"
    });
    // After the window has closed, the saved grid layout is read back from the settings ini.
    const QString grid = gorn::SetupIni()->readString("GRIDS", "dbgImpKladr0").value_or("");
    // The search title went back before the columns were saved.
    EXPECT_TRUE(grid.startsWith(QStringLiteral("NameReg,  316,  Наименование региона,  KODREG,  23,  Код,")))
        << grid.toStdString();
    // The choice column's saved entry must carry the import-mode title, Импорт.
    EXPECT_TRUE(grid.contains(QStringLiteral("Yes2InsC,  64,  Импорт"))) << grid.toStdString();
    // The region window's placement was stored under the FORMS section.
    EXPECT_TRUE(gorn::SetupIni()->readString("FORMS", "fmImpKladr222").has_value());
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join("\n").toStdString();
}

TEST_F(KladrWindows, TextsOfBothModes) {
    struct Mode {
        bool import;
        QString caption, title, hintEdit, hintEdNot, hintAll, hintNone, hintImp;
    };
    // The third mode repeats the first, showing that the removal layout stored in between does not
    // carry its title into import mode.
    const Mode modes[] = {
        {true, "Импорт классификатора адресов (КЛАДР ДОРТЕК)", "Импорт", "Включить для импорта",
         "Исключить из импорта", "Включить все регионы для импорта", "Исключить все регионы из импорта",
         "Выполнить импорт"},
        {false, "Удалаение записей из установленного классификатора адресов (КЛАДР ДОРТЕК)", "Удален.",
         "Включить для удаления", "Исключить из удаления", "Включить все регионы для удаления",
         "Исключить все регионы из удаления", "Выполнить удаление записей"},
        {true, "Импорт классификатора адресов (КЛАДР ДОРТЕК)", "Импорт", "Включить для импорта",
         "Исключить из импорта", "Включить все регионы для импорта", "Исключить все регионы из импорта",
         "Выполнить импорт"},  // again after a removal stored its column layout
    };
    // n counts the windows shown, so only the first two get screenshots; the third would repeat
    // the import shot.
    int n = 0;
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.caption.toStdString());
        withRegionWindow(m.import, [&](TfmImpKladr& w) {
            EXPECT_EQ(w.windowTitle(), m.caption);
            EXPECT_EQ(w.dbgImpKladr->column(4).title, m.title);
            EXPECT_EQ(w.bbnEdit->toolTip(), m.hintEdit);
            EXPECT_EQ(w.bbnEdNot->toolTip(), m.hintEdNot);
            EXPECT_EQ(w.bbnSelAll->toolTip(), m.hintAll);
            EXPECT_EQ(w.bbnUnSelAll->toolTip(), m.hintNone);
            EXPECT_EQ(w.bbnImp->toolTip(), m.hintImp);
            EXPECT_EQ(w.bbnExit->toolTip(), QStringLiteral("Закрыть список"));
            // Column 3 mirrors YES: Адыгея has "T" in the fixture and shows stars, while Алтай
            // (row 1 by name) has "F" and shows blanks.
            EXPECT_EQ(w.dbgImpKladr->cellText(0, 0), QStringLiteral("Адыгея  Респ"));
            EXPECT_EQ(w.dbgImpKladr->cellText(0, 3), QStringLiteral("*****"));
            EXPECT_EQ(w.dbgImpKladr->cellText(1, 3), QStringLiteral("     "));
            // Space chooses Адыгея and moves to row 1. Column 4 then marks row 0, and the
            // indicator puts its mark on the second row.
            sendKey(Qt::Key_Space, Qt::NoModifier, " ");
            EXPECT_EQ(w.dbgImpKladr->cellText(0, 4), QStringLiteral("!!!!!"));
            // the indicator column as in the other grids, grey with the current row's mark
            EXPECT_EQ(guitest::indicatorCells(w.dbgImpKladr), QStringList({"grey", "mark", "grey", "grey"}));
            if (n++ < 2) guitest::saveShot(&w, m.import ? "kladr_regions_import" : "kladr_regions_removal");
            w.bbnExit->click();
        });
    }
    // Each window's opening clears what the previous one left, and its space then chooses Адыгея
    // again, so 1000 remains at the end.
    EXPECT_EQ(chosenByName(), "1000") << "closing keeps the choices";
}

TEST_F(KladrWindows, ImportThroughTheWindows) {
    struct Case {
        const char* name;
        bool streets;
        const char* chosen;  // K1REG by name before "Выполнить"
        // towns and streetNames are K3TOW and K5ULI read in stored order after the job.
        std::vector<std::string> towns, streetNames;
    };
    const Case cases[] = {
        {"with streets", true, "1010", {"Майкоп", "Уфа"}, {"Ленина"}},
        // Башкортостан stays as the first import left it; Адыгея's street goes and none comes.
        {"without streets, after the question", false, "1000", {"Уфа", "Майкоп"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate folder per case keeps the second case free of the first case's STREET file,
        // which makes the job ask its question.
        const std::string folder = inst_.kladrFolder() + "/" + (c.streets ? "full" : "kladr");
        std::filesystem::create_directories(folder);
        // Writes the KLADR source, with its 13-character codes, into the case's folder.
        writeSource(folder, "Kladr", kKladr, 13);
        // The STREET source, with 17-character codes, is written only in the case that imports
        // streets.
        if (c.streets) writeSource(folder, "STREET", kStreet, 17);
        bool jobSeen = false;
        withRegionWindow(true, [&](TfmImpKladr& w) {
            // Space chooses the row and moves down, while Down only moves. So "1010" becomes
            // Space, Down, Space, Down over the four regions in name order.
            for (size_t i = 0; i < 4; ++i) sendKey(c.chosen[i] == '1' ? Qt::Key_Space : Qt::Key_Down, Qt::NoModifier,
                                                  c.chosen[i] == '1' ? " " : "");
            ASSERT_EQ(chosenByName(), c.chosen);
            // The later windows' handlers are registered inside the file dialog's handler, before
            // a file is chosen, because choosing it opens them.
            whenUp(isFileDialog, [&](QWidget* d) {
                auto* dialog = static_cast<QFileDialog*>(d);
                if (!c.streets) {
                    whenUp(named("fmQueston"), [&](QWidget* q) {
                        EXPECT_EQ(q->findChild<QLabel*>("lbMes2")->text(), QStringLiteral("катор улиц (файл street.dbf)"));
                        q->findChild<QPushButton*>("OKBtn")->click();
                    });
                }
                whenUp(named("fmImpExec"), [&](QWidget* e) {
                    auto* job = static_cast<TfmImpExec*>(e);
                    EXPECT_EQ(job->windowTitle(), QStringLiteral("Выполнение импорта КЛАДР ДОРТЕК"));
                    EXPECT_FALSE(job->bbnClose->isEnabled());
                    // Results are read only once the job has ended. The close button was disabled
                    // while the job ran.
                    ASSERT_TRUE(guitest::waitFor([&] { return job->jobEnded(); }));
                    jobSeen = true;
                    EXPECT_EQ(job->stFileName->text(), QStringLiteral("Импорт КЛАДР успешно выполнен"));
                    EXPECT_EQ(job->ggImp->progress(), job->ggImp->maxValue());
                    // The gauge maximum is the source rows plus a fixed 137: 5 + 2 + 137 = 144
                    // with streets, and 5 + 137 = 142 without.
                    EXPECT_EQ(job->ggImp->maxValue(), int(kKladr.size() + (c.streets ? kStreet.size() : 0) + 137));
                    EXPECT_TRUE(job->bbnClose->isEnabled());
                    if (c.streets) guitest::saveShot(job, "kladr_job_import");
                    job->bbnClose->click();
                });
                // Street.dbf names the same folder as Kladr.dbf.
                guitest::chooseFile(dialog, QString::fromStdString(dbe::tableFilePath(folder, c.streets ? "STREET" : "Kladr")));
            });
            // Clicking "Выполнить" opens the file dialog, and from there the handlers above take
            // over.
            w.bbnImp->click();
        });
        EXPECT_TRUE(jobSeen);
        EXPECT_EQ(column("K3TOW", "NAME"), c.towns);
        EXPECT_EQ(column("K5ULI", "NAME"), c.streetNames);
        // A finished import clears every region's choice.
        EXPECT_EQ(chosenByName(), "0000");
        EXPECT_TRUE(errors_.isEmpty()) << errors_.join("\n").toStdString();
        // The job window's placement was saved on close.
        EXPECT_TRUE(gorn::SetupIni()->readString("FORMS", "fmImpExec0").has_value());
    }
}

TEST_F(KladrWindows, RemovalThroughTheWindows) {
    // Two settlements of region 01 and one of region 02. Only the 01 rows are in range of the
    // removal of Адыгея.
    svctest::append("DK_S", "K4NAS", {{{"NAME", "Первый"}, {"KODREG", "01"}, {"KODNAS", "001"}},
                                      {{"NAME", "Второй"}, {"KODREG", "01"}, {"KODNAS", "002"}},
                                      {{"NAME", "Уфимский"}, {"KODREG", "02"}, {"KODNAS", "002"}}});
    bool jobSeen = false;
    withRegionWindow(false, [&](TfmImpKladr& w) {
        sendKey(Qt::Key_Space, Qt::NoModifier, " ");  // Адыгея
        // The job window's handler is registered inside the question's handler, before OK is
        // clicked, because OK starts the job.
        whenUp(named("fmQueston"), [&](QWidget* q) {
            EXPECT_EQ(q->findChild<QLabel*>("lbQuest")->text(), QStringLiteral("Если уверены нажмите \"ДА\""));
            whenUp(named("fmImpExec"), [&](QWidget* e) {
                auto* job = static_cast<TfmImpExec*>(e);
                EXPECT_EQ(job->windowTitle(), QStringLiteral("Удаление записей из установленного КЛАДР"));
                ASSERT_TRUE(guitest::waitFor([&] { return job->jobEnded(); }));
                jobSeen = true;
                EXPECT_EQ(job->stFileName->text(), QStringLiteral("Удаление записей КЛАДР успешно выполнено"));
                EXPECT_EQ(job->ggImp->maxValue(), 1 + 6);
                EXPECT_EQ(job->ggImp->progress(), 7);
                guitest::saveShot(job, "kladr_job_removal");
                job->bbnClose->click();
            });
            q->findChild<QPushButton*>("OKBtn")->click();
        });
        w.bbnImp->click();
    });
    EXPECT_TRUE(jobSeen);
    // Of the two Адыгея settlements, only Второй is expected to go, and Башкортостан's Уфимский
    // must stay.
    EXPECT_EQ(column("K4NAS", "NAME"), (std::vector<std::string>{"Первый", "Уфимский"}));
    // Read in stored order 01 to 04: Адыгея's YES goes from "T" to "F", while Бурятия keeps its
    // "T".
    EXPECT_EQ(column("K1REG", "YES"), (std::vector<std::string>{"F", "F", "T", "F"}));
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join("\n").toStdString();
}

TEST_F(KladrWindows, AnErrorInTheJobLeavesAClosableWindowAndTheSourceFlags) {
    // Every abbreviation code is taken, so the first new one ends the job; the sources carry
    // an index flag without an index file, so the job clears it to open them.
    svctest::append("DK_S", "K7SOCR", {{{"LEV", "5"}, {"NAME", "пер"}, {"CODE", "999"}}});
    const std::string folder = inst_.kladrFolder();
    writeSource(folder, "KLADR", kKladr, 13);
    writeSource(folder, "STREET", kStreet, 17);
    const std::string kladr = dbe::tableFilePath(folder, "KLADR");
    const std::string street = dbe::tableFilePath(folder, "STREET");
    // Both sources are given a set flag before the job, so the test can check afterwards that the
    // job put the flag back.
    ASSERT_TRUE(dbe::writeMdxFlag(kladr, 1));
    ASSERT_TRUE(dbe::writeMdxFlag(street, 1));
    bool jobSeen = false;
    withRegionWindow(true, [&](TfmImpKladr& w) {
        sendKey(Qt::Key_Space, Qt::NoModifier, " ");
        whenUp(isFileDialog, [&](QWidget* d) {
            whenUp(named("fmImpExec"), [&](QWidget* e) {
                auto* job = static_cast<TfmImpExec*>(e);
                ASSERT_TRUE(guitest::waitFor([&] { return job->jobEnded(); }));
                jobSeen = true;
                // The one error is the abbreviation-code failure described above.
                EXPECT_EQ(errors_.size(), 1);
                EXPECT_TRUE(job->bbnClose->isEnabled());
                EXPECT_NE(job->stFileName->text(), QStringLiteral("Импорт КЛАДР успешно выполнен"));
                EXPECT_LT(job->ggImp->progress(), job->ggImp->maxValue());
                // Even after the error, the byte the job cleared to open the sources is back at 1.
                EXPECT_EQ(flagByte(kladr), 1);
                EXPECT_EQ(flagByte(street), 1);
                // After the error, the job no longer holds an index list.
                EXPECT_FALSE(dk::HasIndexList());
                guitest::saveShot(job, "kladr_job_error");
                job->bbnClose->click();
            });
            guitest::chooseFile(static_cast<QFileDialog*>(d), QString::fromStdString(kladr));
        });
        w.bbnImp->click();
    });
    EXPECT_TRUE(jobSeen);
    // The job wrote no new abbreviation before it failed.
    EXPECT_EQ(column("K7SOCR", "CODE"), (std::vector<std::string>{"101", "102", "999"}));
}

}  // namespace

// A settings file that refuses writes is reported when a window saves its placement, and the
// window closes all the same: neither window could be closed before, the program was stuck.
TEST_F(KladrWindows, BothWindowsCloseWhenTheSettingsFileRefusesWrites) {
    // Gives the settings file an entry before it is locked against writes.
    gorn::SetupIni()->writeString("FORMS", "fmMain0", "0,  108,  200,  122,  544");
    guitest::WriteProtect lock(gorn::SetupIni()->path(), false);
    // Platforms where a file cannot be made read-only skip the test instead of failing it.
    if (!lock.holds()) GTEST_SKIP() << "no way here to make a file refuse writes";
    // Closes the window by its button; a window that stays is closed with the file writable.
    auto closes = [&](ui::Form* w, QPushButton* button) {
        button->click();
        const bool closed = guitest::waitFor([&] { return !w->isVisible(); });
        EXPECT_TRUE(closed) << w->objectName().toStdString() << " stayed open";
        if (!closed) {
            lock.release();
            button->click();
        }
    };
    bool jobSeen = false;
    withRegionWindow(false, [&](TfmImpKladr& w) {
        sendKey(Qt::Key_Space, Qt::NoModifier, " ");  // Адыгея
        whenUp(named("fmQueston"), [&](QWidget* q) {
            whenUp(named("fmImpExec"), [&](QWidget* e) {
                auto* job = static_cast<TfmImpExec*>(e);
                ASSERT_TRUE(guitest::waitFor([&] { return job->jobEnded(); }));
                jobSeen = true;
                // The job window is closed while the settings file is still locked.
                closes(job, job->bbnClose);
            });
            q->findChild<QPushButton*>("OKBtn")->click();
        });
        w.bbnImp->click();
        // The region window is closed after the job, also under the lock.
        closes(&w, w.bbnExit);
    });
    EXPECT_TRUE(jobSeen);
    // At least one report is expected from each window saving its placement.
    EXPECT_GE(errors_.size(), 2);
    // Every collected message must be the write failure; any other error fails here.
    for (const QString& e : errors_) EXPECT_TRUE(e.contains("Unable to write to")) << e.toStdString();
}
