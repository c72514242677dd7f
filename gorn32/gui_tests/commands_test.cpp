// The main window's service and KLADR commands on a small installation: each opens its
// window, the emptying commands only after the question.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include "../../service/tests/service_fixture.h"
#include "../../ui/gui_tests/gui_test_util.h"
#include "application.h"
#include "data_module.h"
#include "data_service_window.h"
#include "error_box.h"
#include "index_list.h"
#include "index_tags.h"
#include "kladr_commands.h"
#include "kladr_region_window.h"
#include "main_window.h"
#include "service_commands.h"
#include "window_settings.h"

using guitest::answerNextModal;
using guitest::waitFor;
using guitest::named;
using guitest::whenUp;
using namespace gorn;
using svctest::Installation;

namespace {

// The reference books with every tag of the index list, and the data module on them.
class MainCommands : public ::testing::Test {
  protected:
    // Each test gets a private runtime folder and program folder, and the error boxes are
    // collected in errors_ instead of being shown.
    void SetUp() override {
        guitest::usePrivateRuntimeDir();
        ui::setProgramFolder(dir_.path());
        OpenIniFile("Gorn32");
        ui::setErrorBoxHandler([this](const QString& m) { errors_ << m; });
        const dk::IndexList list = dk::MakeIndexList();
        // Every reference table is created in DK_S and given every tag of the index list.
        for (const char* n : {"KlDOC30", "KlDOX31", "KlSKID30", "KlSTR22", "KlVIC30", "DOLGN", "K1REG", "K2RAI",
                              "K3TOW", "K4NAS", "K5ULI", "K6DOM", "K7SOCR"}) {
            Installation::create("DK_S", n);
            dbe::Table t;
            t.setDatabaseName("DK_S");
            t.setTableName(n);
            dk::CreateIndexes(t, list);
        }
        // One region row and one income row give the KLADR and reference windows something to
        // list.
        svctest::append("DK_S", "K1REG", {{{"KODREG", "01"}, {"NAME", "Адыгея"}, {"TIP", "101"}, {"YES", "T"}}});
        svctest::append("DK_S", "KLDOX31", {{{"KOD", "1010"}, {"NAME", "Дивиденды"}, {"USED", "T"}}});
        for (const char* n : {"SVBASE32", "SPISOK32"}) Installation::create("DK_B", n);
        // The data module collects its errors in errors_ as well.
        dm_ = std::make_unique<dk::TdmGORN>([this](const std::exception& e) { errors_ << ui::errorMessage(e); });
    }
    // The data module is released before the settings file is closed and the handlers are reset.
    void TearDown() override {
        dm_.reset();
        CloseIniFile();
        ui::setErrorBoxHandler(nullptr);
        ui::setProgramFolder(QString());
    }
    dk::TdmGORN& dm() { return *dm_; }

    QTemporaryDir dir_;
    Installation inst_;
    std::unique_ptr<dk::TdmGORN> dm_;
    QStringList errors_;
};

// One menu item, the question answer it needs, and the window and mode expected after it.
struct CommandCase {
    const char* name;
    QString item;
    QString answer;  // button of the question ("" = no question expected, "close")
    QString opened;  // window that comes up after it ("" = none)
    int mode = 0;    // the mode it opens with (its tag number)
    QString caption = {};
};

}  // namespace

TEST_F(MainCommands, ServiceCommandsAskOnlyBeforeEmptying) {
    // The two emptying items are cancelled or closed at the question. The other items open their
    // window directly, with the tag from kMenu as the mode.
    const CommandCase cases[] = {
        {"emptying answered no opens nothing", "miEmptySved", "CancelBtn", ""},
        {"emptying question closed opens nothing", "miEmptyDB", "close", ""},
        {"identity documents", "miSpDUl", "", "fmSprTools", 0, "Справочник - Документы, удостоверяющие личность"},
        {"income kinds", "miDoh", "", "fmSprTools", 1, "Справочник - Виды доходов"},
        {"deduction kinds", "miVichet", "", "fmSprTools", 2, "Справочник - Виды вычетов"},
        {"reindex opens at once", "miReindSprav", "", "fmDataServ", 3},
        {"pack opens at once", "miPackKladr", "", "fmDataServ", 6},
    };
    TfmMain main;
    // An empty start check lets startup finish at once, which enables the items.
    main.setStartCheck([](dk::StartCheckHost&) {});
    ui::setMainWindow(&main);
    registerServiceCommands(main, dm());
    main.show();
    ASSERT_TRUE(waitFor([&] { return main.startupFinished(); }));
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList modals;
        // Records the opened window, checks its mode and title, and closes it. The data-service
        // window is closed through bbnClose once that button is enabled.
        std::function<void(QWidget*)> onOpened = [&](QWidget* m) {
            modals << m->objectName();
            auto* f = qobject_cast<ui::Form*>(m);
            ASSERT_TRUE(f);
            EXPECT_EQ(f->tag(), c.mode);  // the mode of the item used
            if (!c.caption.isEmpty()) {
                EXPECT_EQ(f->windowTitle(), c.caption);
            }
            if (auto* d = qobject_cast<TfmDataServ*>(m)) {
                EXPECT_TRUE(waitFor([&] { return d->bbnClose->isEnabled(); }));
                QTest::mouseClick(d->bbnClose, Qt::LeftButton);
            } else {
                m->close();
            }
        };
        if (!c.answer.isEmpty()) {
            answerNextModal([&](QWidget* q) {
                modals << q->objectName();
                const QList<QLabel*> lines = q->findChildren<QLabel*>();
                QStringList texts;
                for (QLabel* l : lines) texts << l->text();
                EXPECT_TRUE(texts.contains("Вы совершенно уверены в выполнении"));
                EXPECT_TRUE(texts.contains("операции очистки ?"));
                auto* third = q->findChild<QPushButton*>("bbnCanc");
                ASSERT_TRUE(third);
                // miEmptySvedClick asks with false as the last argument, and the test expects the
                // third button to be hidden then.
                EXPECT_FALSE(third->isVisible());
                if (c.answer == "close") {
                    q->close();
                } else {
                    auto* b = q->findChild<QPushButton*>(c.answer);
                    ASSERT_TRUE(b);
                    QTest::mouseClick(b, Qt::LeftButton);
                }
            });
        } else {
            answerNextModal(onOpened);
        }
        QAction* item = main.menuItem(c.item);
        ASSERT_TRUE(item);
        ASSERT_TRUE(item->isEnabled());
        // The checks below rely on the question and the window being handled before trigger
        // returns.
        item->trigger();
        QStringList expected;
        if (!c.answer.isEmpty()) expected << "fmQueston";
        if (!c.opened.isEmpty()) expected << c.opened;
        EXPECT_EQ(modals, expected);
        // No modal window may be left open after a case.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    // "&Да" goes on to the emptying itself
    QStringList modals;
    // The second handler is set inside the first, so it catches the data-service window that opens
    // only after OK is clicked on the question.
    answerNextModal([&](QWidget* q) {
        modals << q->objectName();
        answerNextModal([&](QWidget* m) {
            modals << m->objectName();
            auto* d = qobject_cast<TfmDataServ*>(m);
            ASSERT_TRUE(d);
            // miEmptySved carries tag 10 in kMenu.
            EXPECT_EQ(d->tag(), 10);
            ASSERT_TRUE(waitFor([&] { return d->bbnClose->isEnabled(); }));
            QTest::mouseClick(d->bbnClose, Qt::LeftButton);
        });
        QTest::mouseClick(q->findChild<QPushButton*>("OKBtn"), Qt::LeftButton);
    });
    main.menuItem("miEmptySved")->trigger();
    EXPECT_EQ(modals, QStringList({"fmQueston", "fmDataServ"}));
    main.hide();
    ui::setMainWindow(nullptr);
}

// Each KLADR item, from the menu and from the tool bar, must open fmImpKladr with the title of its
// mode.
TEST_F(MainCommands, KladrCommandsOpenTheRegionWindow) {
    gorn::TfmMain main;
    main.setStartCheck([](dk::StartCheckHost&) {});
    registerKladrCommands(main, dm());
    main.show();
    ASSERT_TRUE(guitest::waitFor([&] { return main.startupFinished(); }));
    struct Case {
        const char* object;
        bool menu;
        QString caption;
    };
    const QString import = QStringLiteral("Импорт классификатора адресов (КЛАДР ДОРТЕК)");
    const QString removal = QStringLiteral("Удалаение записей из установленного классификатора адресов (КЛАДР ДОРТЕК)");
    const Case cases[] = {
        {"imClassImport", true, import},
        {"sbnKladrI", false, import},
        {"DelKlas", true, removal},
        {"sbnKladrD", false, removal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        QString seen;
        // The window is closed through bbnExit as soon as it comes up, and its title is recorded
        // for the check.
        whenUp(named("fmImpKladr"), [&](QWidget* w) {
            seen = w->windowTitle();
            static_cast<TfmImpKladr*>(w)->bbnExit->click();
        });
        if (c.menu) {
            QAction* a = main.menuItem(c.object);
            ASSERT_TRUE(a && a->isEnabled());
            a->trigger();
        } else {
            QToolButton* b = main.speedButton(c.object);
            ASSERT_TRUE(b && b->isEnabled());
            b->click();
        }
        EXPECT_EQ(seen, c.caption);
    }
    main.close();
}
