// The reference-book and data-service windows on a small installation.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "../../ui/gui_tests/gui_test_util.h"
#include "../tests/service_fixture.h"
#include "application.h"
#include "data_module.h"
#include "data_service.h"
#include "data_service_window.h"
#include "error_box.h"
#include "gauge.h"
#include "index_list.h"
#include "index_tags.h"
#include "reference_flags_window.h"
#include "window_settings.h"

using guitest::answerNextModal;
using guitest::waitFor;
using namespace gorn;
using svctest::Installation;

namespace {

// Creates the table of the dictionary with every tag of the index list.
void createIndexed(const std::string& alias, const std::string& name) {
    // The IndexListUse object lives until the end of the function, across the CreateIndexes call
    // that reads dk::CurrentIndexList().
    Installation::create(alias, name);
    dbe::Table t;
    t.setDatabaseName(alias);
    t.setTableName(name);
    dk::IndexListUse list;
    dk::CreateIndexes(t, dk::CurrentIndexList());
}

// Collects field f of each row in order. at() throws if a row lacks f.
std::vector<std::string> column(const std::vector<svctest::Row>& rows, const std::string& f) {
    std::vector<std::string> v;
    for (const svctest::Row& r : rows) v.push_back(r.at(f));
    return v;
}

class ServiceWindows : public ::testing::Test {
  protected:
    void SetUp() override {
        guitest::usePrivateRuntimeDir();
        ui::setProgramFolder(dir_.path());
        OpenIniFile("Gorn32");
        ui::setErrorBoxHandler([this](const QString& m) { errors_ << m; });
        // Every test starts from its own installation, built after the ini and error handler are
        // in place.
        freshInstallation();
    }
    void TearDown() override {
        // The data module goes before the installation, and both go before the ini is closed.
        dm_.reset();
        inst_.reset();
        CloseIniFile();
        ui::setErrorBoxHandler(nullptr);
        ui::setProgramFolder(QString());
    }
    // The reference books (DOLGN only when asked) and the data module's four tables.
    void createReference(bool withDolgn = true) {
        // DOLGN is optional so a reindex test can run without it and stop on the missing table.
        for (const char* n : {"KlDOC30", "KlDOX31", "KlSKID30", "KlSTR22", "KlVIC30", "K1REG", "K7SOCR"})
            createIndexed("DK_S", n);
        if (withDolgn) createIndexed("DK_S", "DOLGN");
        // USED starts as F, T, F for codes 01, 02, 03. The key test restores exactly this before
        // each case.
        svctest::append("DK_S", "Kldoc30",
                        {{{"CODE", "01"}, {"NAMEM", "Паспорт"}, {"USED", "F"}},
                         {{"CODE", "02"}, {"NAMEM", "Свидетельство"}, {"USED", "T"}},
                         {{"CODE", "03"}, {"NAMEM", "Военный билет"}, {"USED", "F"}}});
        svctest::append("DK_S", "KLDOX31", {{{"KOD", "1010"}, {"NAME", "Дивиденды"}, {"USED", "T"}}});
        svctest::append("DK_S", "Klvic30", {{{"KOD", "01"}, {"NAME", "Стандартный"}, {"USED", "F"}}});
    }
    void freshInstallation() {
        dm_.reset();
        inst_.reset();  // the old one's configuration goes first
        inst_ = std::make_unique<Installation>();
    }
    dk::TdmGORN& dm() {
        // The data module is created lazily, so tests can create and fill tables before it opens
        // them. Its exceptions go through ui::errorMessage into errors_.
        if (!dm_) dm_ = std::make_unique<dk::TdmGORN>([this](const std::exception& e) {
            errors_ << ui::errorMessage(e);
        });
        return *dm_;
    }

    QTemporaryDir dir_;
    std::unique_ptr<Installation> inst_;
    std::unique_ptr<dk::TdmGORN> dm_;
    QStringList errors_;
};

std::vector<std::string> usedFlags() {
    // Tests read the result as the flags of codes 01, 02, 03.
    return column(svctest::read("DK_S", "Kldoc30", {"CODE", "USED"}), "USED");
}

}  // namespace

TEST_F(ServiceWindows, ReferenceBookKeysToggleAndMoveOrSetTheWholeBook) {
    createReference();
    struct Case {
        const char* name;
        int startRow;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::vector<std::string> used;  // of codes 01, 02, 03 afterwards
        int rowAfter;
    };
    // Every case starts from F, T, F. On the last row (code 03), space turns 03 on and stays at
    // row 2, giving F, T, T. Plus and minus act only with KeypadModifier; from the main keyboard,
    // both leave the flags and the row unchanged.
    const Case cases[] = {
        {"insert toggles and moves down", 0, Qt::Key_Insert, Qt::NoModifier, {"T", "T", "F"}, 1},
        {"space toggles a used row off", 1, Qt::Key_Space, Qt::NoModifier, {"F", "F", "F"}, 2},
        {"space on the last row stays there", 2, Qt::Key_Space, Qt::NoModifier, {"F", "T", "T"}, 2},
        {"shifted space is the same", 0, Qt::Key_Space, Qt::ShiftModifier, {"T", "T", "F"}, 1},
        {"keypad plus sets all", 2, Qt::Key_Plus, Qt::KeypadModifier, {"T", "T", "T"}, 2},
        {"keypad minus clears all", 1, Qt::Key_Minus, Qt::KeypadModifier, {"F", "F", "F"}, 1},
        {"main keyboard plus does nothing", 0, Qt::Key_Plus, Qt::NoModifier, {"F", "T", "F"}, 0},
        {"main keyboard minus does nothing", 0, Qt::Key_Minus, Qt::NoModifier, {"F", "T", "F"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // put the book back as created
            dbe::Table t;
            t.setDatabaseName("DK_S");
            t.setTableName("Kldoc30");
            t.open();
            const char* flags[] = {"F", "T", "F"};
            int i = 0;
            for (t.first(); !t.eof(); t.next(), ++i) {
                t.edit();
                // The i < 3 guard sets any row past the third to "F".
                t.field("USED").setAsBoolean(i < 3 && std::string(flags[i]) == "T");
                t.post();
            }
        }
        // Mode 0 is the identity-document book, Kldoc30.
        TfmSprTools w(0);
        w.show();
        ASSERT_TRUE(guitest::waitFramed(&w));
        // Moving the window's table cursor puts the grid on the case's start row.
        w.CurSprTable->first();
        for (int i = 0; i < c.startRow; ++i) w.CurSprTable->next();
        QTest::keyClick(w.dbgSpr, c.key, c.modifiers);
        EXPECT_EQ(usedFlags(), c.used);
        // The data model's row and the view's current index must agree after the key.
        EXPECT_EQ(w.dbgSpr->dataModel()->currentRow(), c.rowAfter);
        EXPECT_EQ(w.dbgSpr->currentIndex().row(), c.rowAfter);
        // the toggle button fits the row now current, and the use column shows the marks
        const bool used = c.used[size_t(c.rowAfter)] == "T";
        EXPECT_TRUE(waitFor([&] { return w.bbnEdNot->isVisible() == used && w.bbnEdit->isVisible() != used; }));
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(w.dbgSpr->cellText(r, 2), c.used[size_t(r)] == "T" ? "*****" : "     ") << r;
        w.close();
    }
}

TEST_F(ServiceWindows, ReferenceBookModesAndButtons) {
    createReference();
    struct Case {
        int mode;
        QString caption, code, name;
        QString firstCode;
    };
    const Case cases[] = {
        {0, "Справочник - Документы, удостоверяющие личность", "CODE", "NAMEM", "01"},
        {1, "Справочник - Виды доходов", "KOD", "NAME", "1010"},
        {2, "Справочник - Виды вычетов", "KOD", "NAME", "01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        {
            // The inner scope destroys the window, so its layout and position are stored before
            // `again` is built from them.
            TfmSprTools w(c.mode);
            w.show();
            ASSERT_TRUE(guitest::waitFramed(&w));
            EXPECT_EQ(w.windowTitle(), c.caption);
            EXPECT_EQ(w.dbgSpr->column(0).fieldName, c.code);
            EXPECT_EQ(w.dbgSpr->column(1).fieldName, c.name);
            EXPECT_EQ(w.dbgSpr->column(2).fieldName, "SUSED");
            EXPECT_EQ(w.dbgSpr->cellText(0, 0), c.firstCode);
            EXPECT_EQ(w.dbgSpr->column(0).width, 42);
            guitest::saveShot(&w, QStringLiteral("sprtools-mode%1").arg(c.mode));
            // the two "all" buttons keep the current record and mark every row
            QTest::mouseClick(w.bbnSelAll, Qt::LeftButton);
            EXPECT_EQ(w.dbgSpr->cellText(0, 2), "*****");
            EXPECT_TRUE(w.bbnEdNot->isVisible());
            QTest::mouseClick(w.bbnEdNot, Qt::LeftButton);
            EXPECT_EQ(w.dbgSpr->cellText(0, 2), "     ");
            EXPECT_TRUE(waitFor([&] { return w.bbnEdit->isVisible() && !w.bbnEdNot->isVisible(); }));
            QTest::mouseClick(w.bbnUnSelAll, Qt::LeftButton);
            EXPECT_EQ(w.dbgSpr->cellText(0, 2), "     ");
            // each mode keeps its own column widths and position
            w.dbgSpr->setColumn(1, [&] {
                ui::DbColumn col = w.dbgSpr->column(1);
                col.width = 200 + c.mode;
                return col;
            }());
            w.move(50 + c.mode, 60);
        }
        // `again` is never shown: its constructor alone must restore width and position.
        TfmSprTools again(c.mode);
        EXPECT_EQ(again.dbgSpr->column(1).width, 200 + c.mode);
        EXPECT_EQ(again.bounds().left(), 50 + c.mode);
    }
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join("\n").toStdString();
}

namespace {

// What the data-service window showed while its run was going on.
struct RunWatch {
    QStringList tables;
    int closeAttempts = 0, closedWhileWorking = 0, keysThatClosed = 0;
};

}  // namespace

TEST_F(ServiceWindows, DataServiceRunsRefusesToCloseAndEndsClosable) {
    struct Case {
        const char* name;
        int mode;
        bool withDolgn;
        int maximum;
        QStringList tables;  // shown in the step line, in order
        bool error;
    };
    const QStringList reference = {"KlDOC30", "KlDOX31", "KlSKID30", "KlSTR22", "DOLGN", "KlVIC30"};
    QStringList statements;
    // Takes every second entry of DataServiceTables(10), starting at index 1, as table names
    // created in DK_B.
    for (size_t i = 1; i < dksvc::DataServiceTables(10).size(); i += 2)
        statements << QString::fromStdString(dksvc::DataServiceTables(10)[i]);
    // Without DOLGN, the reindex shows five tables and ends at the missing one. The maximum stays
    // 12, but progress falls short of it.
    const Case cases[] = {
        {"reindex of the reference books", 3, true, 12, reference, false},
        {"emptying of the statements", 10, true, 20, {}, false},  // emptying runs no messages
        {"reindex ended by a missing table", 3, false, 12, reference.mid(0, 5), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new installation, an empty error list, and a data module created only
        // after its tables.
        freshInstallation();
        errors_.clear();
        createReference(c.withDolgn);
        for (const QString& n : statements) svctest::Installation::create("DK_B", n.toStdString());
        svctest::Installation::create("DK_B", "SPISOK32");
        svctest::append("DK_B", "SPISOK32", {{{"FAM", "Иванов"}, {"ISSPRAV", "T"}, {"ISKART", "T"}}});
        // SVBASE32 gets two empty rows; mode 10 must leave it empty.
        svctest::append("DK_B", "SVBASE32", {{}, {}});
        dm();
        ASSERT_TRUE(errors_.isEmpty()) << errors_.join("\n").toStdString();

        RunWatch watch;
        QPointer<TfmDataServ> seen;
        bool enabledAtError = true;
        // Notes whether the close button was enabled when the error box appeared. seen stays null
        // until the window is up.
        ui::setErrorBoxHandler([&](const QString& m) {
            errors_ << m;
            if (seen) enabledAtError = seen->bbnClose->isEnabled();
        });
        bool checked = false;
        // The handler runs once ShowDataServ brings its window up as a modal, and the run happens
        // inside it.
        answerNextModal([&](QWidget* m) {
            auto* w = qobject_cast<TfmDataServ*>(m);
            ASSERT_TRUE(w);
            seen = w;
            EXPECT_EQ(w->windowTitle().toStdString(),
                      dbe::cp1251::toUtf8(dksvc::DataServiceCaption(c.mode)));
            EXPECT_FALSE(dm().tbReg.active());  // the data module let go of its tables
            EXPECT_FALSE(w->bbnClose->isEnabled());
            EXPECT_FALSE(w->close());  // waiting: refused
            // While the run lets messages through, try to close the window every time.
            QTimer poke;
            // A zero-interval timer fires on every pass of the event loop the run allows. Each
            // tick notes the table shown, tries close() and presses three keys on the button.
            QObject::connect(&poke, &QTimer::timeout, [&] {
                if (!w->working()) return;
                const QString t = w->lbTbl->text();
                if (!t.isEmpty() && (watch.tables.isEmpty() || watch.tables.back() != t)) watch.tables << t;
                ++watch.closeAttempts;
                if (w->close()) ++watch.closedWhileWorking;
                for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Space}) {
                    QTest::keyClick(w->bbnClose, Qt::Key(key));
                    if (!w->isVisible()) ++watch.keysThatClosed;
                }
            });
            poke.start(0);
            // The close button turns on when the run ends, whether it succeeded or failed.
            ASSERT_TRUE(waitFor([&] { return w->bbnClose->isEnabled(); }));
            poke.stop();
            EXPECT_EQ(w->ggImp->maxValue(), c.maximum);
            EXPECT_EQ(w->ggImp->progress() == c.maximum, !c.error);
            // After success the table label is empty; after an error it still shows text.
            EXPECT_EQ(w->lbTbl->text().isEmpty(), !c.error);
            if (!c.error) guitest::saveShot(w, QStringLiteral("dataserv-mode%1").arg(c.mode));
            // keys still do nothing; the button closes the window
            QTest::keyClick(w->bbnClose, Qt::Key_Escape);
            EXPECT_TRUE(w->isVisible());
            checked = true;
            QTest::mouseClick(w->bbnClose, Qt::LeftButton);
        });
        ShowDataServ(c.mode, dm());
        EXPECT_TRUE(checked);
        EXPECT_EQ(watch.tables, c.tables);
        EXPECT_EQ(watch.closedWhileWorking, 0);
        EXPECT_EQ(watch.keysThatClosed, 0);
        // Emptying lets no messages through, so the timer gets no tick to count.
        if (!c.tables.isEmpty()) {
            EXPECT_GT(watch.closeAttempts, 0);
        }
        EXPECT_EQ(errors_.size(), c.error ? 1 : 0) << errors_.join("\n").toStdString();
        if (c.error) {
            EXPECT_FALSE(enabledAtError);  // the box came first, then the button
        }
        // tbReg, released during the run, is active again after the window closed.
        EXPECT_TRUE(dm().tbReg.active());  // reopened when the window closed
        if (c.mode == 10) {
            EXPECT_TRUE(svctest::read("DK_B", "SVBASE32", {}).empty());
            const auto list = svctest::read("DK_B", "SPISOK32", {"ISSPRAV", "ISKART"});
            ASSERT_EQ(list.size(), 1u);
            EXPECT_EQ(list[0].at("ISSPRAV"), "F");
            EXPECT_EQ(list[0].at("ISKART"), "F");
        }
        // The default handler is put back before the locals captured above go out of scope. dm_ is
        // reset so the next case builds a new module.
        ui::setErrorBoxHandler([this](const QString& m) { errors_ << m; });
        dm_.reset();
    }
}

