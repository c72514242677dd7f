// The main window: menu and tool bar, the title checks at start, the startup check behind the
// splash window, the launch of the main product, the About box.
#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include "../../ui/gui_tests/gui_test_util.h"
#include "about_window.h"
#include "application.h"
#include "cp1251_text.h"
#include "dbe/error.h"
#include "error_box.h"
#include "main_window.h"
#include "question_dialog.h"
#include "shell.h"
#include "start_splash.h"
#include "tags.h"
#include "window_settings.h"

using guitest::answerNextModal;
using guitest::waitFor;
using namespace gorn;

namespace {

// One launch seen by the shell handler: file and parameters, the show mode, the milliseconds since
// destroy() started its clock (-1 when it had not started), and whether fmMain existed and was
// visible at that moment.
struct ShellCall {
    QString file, params;
    int show;
    qint64 msAfterDestroyBegan;
    bool windowVisible;
};

// Fixture that swaps the program folder, the terminate action, the error box and the shell handler
// for recorders. Tests can then count terminations, read error messages and inspect launches
// without anything really ending or starting.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        guitest::usePrivateRuntimeDir();
        ui::setProgramFolder(dir_.path());
        // Counts termination requests instead of ending the process; the title and launch tests
        // compare terminated_ against 0 or 1.
        ui::setTerminateAction([this] { ++terminated_; });
        ui::setErrorBoxHandler([this](const QString& m) { errors_ << m; });
        // Each launch is recorded and reported as successful by returning true; nothing is
        // started.
        ui::setShellHandler([this](const QString& f, const QString& p, int s) {
            shell_.push_back({f, p, s, destroyClock_.isValid() ? destroyClock_.elapsed() : -1,
                              fmMain && fmMain->isVisible()});
            return true;
        });
    }
    // The window is destroyed before the handlers are cleared, because its destruction can still
    // launch through the shell handler (the launch test sees its call only after destroy()).
    void TearDown() override {
        window_.reset();
        ui::setTerminateAction(nullptr);
        ui::setErrorBoxHandler(nullptr);
        ui::setShellHandler(nullptr);
        ui::setProgramFolder(QString());
        // Drops the registration made by start(), since that window no longer exists.
        ui::setMainWindow(nullptr);
    }
    // A check that only shows its message, so that tests need not wait for the splash.
    TfmMain* start(dk::StartCheckProc check = {}) {
        // Each call replaces the window of an earlier call, destroying it through the unique_ptr.
        window_ = std::make_unique<TfmMain>();
        // An empty check is replaced by the default one, which counts its runs in checks_; the
        // title test uses that count to tell whether startup got as far as the check.
        window_->setStartCheck(check ? check : [this](dk::StartCheckHost& host) {
            ++checks_;
            host.setMessage(ui::toCp1251("Проверка целостности данных"));
            host.processMessages();
        });
        // Registered before show(), so the window is already the main window when its startup
        // runs.
        ui::setMainWindow(window_.get());
        window_->show();
        return window_.get();
    }
    // False when waitFor gives up before startupFinished() turns true; callers wrap it in
    // ASSERT_TRUE.
    bool started() {
        return waitFor([this] { return window_->startupFinished(); });
    }
    // The clock starts before the reset so that a launch made during the destruction records how
    // long after the start of teardown it came, e.g. at least 500 ms in the launch tests.
    void destroy() {
        destroyClock_.start();
        window_.reset();
    }
    QString storedPlacement() {
        OpenIniFile("Gorn32");
        const QString v = SetupIni()->readString("FORMS", "fmMain0", "<none>");
        CloseIniFile();
        return v;
    }
    // The value has five fields. The startup test shows "0, 5, 6, 200, 600" giving bounds QRect(6,
    // 5, 600, 200): the second field is the top, the third the left, the fourth the height and the
    // fifth the width.
    void storePlacement(const QString& v) {
        OpenIniFile("Gorn32");
        SetupIni()->writeString("FORMS", "fmMain0", v);
        CloseIniFile();
    }

    QTemporaryDir dir_;
    std::unique_ptr<TfmMain> window_;
    int terminated_ = 0;
    int checks_ = 0;
    QStringList errors_;
    std::vector<ShellCall> shell_;
    QElapsedTimer destroyClock_;
};

// Items and separators inside a submenu get their own kinds, so the flat list still records how
// the menu is nested.
enum class Kind { Menu, Item, Separator, Submenu, SubItem, SubSeparator };

// One row of the flattened menu. Rows that leave out tag, shortcut or enabled expect 0, no
// shortcut and disabled.
struct MenuRow {
    Kind kind;
    QString name, caption, hint;
    int tag = 0;
    QString shortcut = {};
    bool enabled = false;  // once the startup has finished
};

// The expected menu in order: each top menu is followed by its items, and each submenu by its
// subitems. Rows left with the default enabled=false are the commands expected disabled after
// startup.
const QList<MenuRow> kMenu = {
    {Kind::Menu, "FuncMenu", "&Функции", "Функции, выполняемые программой", 0, {}, true},
    {Kind::Item, "miImpSved25", "Импорт данных программы \"Данник\" DOS-версий &2.*",
     "Импорт списка данников и  сведений о доходах программы \"Данник\" DOS-версий 2.*", 2},
    {Kind::Item, "Win21", "Импорт данных программы \"Данник\"  &Win-версии 3.2",
     "Импорт списка данников и  сведений о доходах программы \"Данник\" Win-версии 3.2", 3},
    {Kind::Separator, "", "", ""},
    {Kind::Item, "DKwsExec", "&Вызов программы \"Данник\"", "Вызов программы \"Данник\"", 0, {}, true},
    {Kind::Separator, "", "", ""},
    {Kind::Item, "ExitItem", "Выход", "Выход из программы", 0, "Alt+X", true},
    {Kind::Menu, "miKladr", "КЛАДР", "Работа с классификатором адресов РФ (КЛАДР)", 0, {}, true},
    {Kind::Item, "imClassImport", "Импорт записей &Классификатора адресов России (КЛАДР) ДОРТЕК",
     "Импорт записей Kлассификатора адресов России от ДОРТЕК"},
    {Kind::Item, "DelKlas", "&Удаление записей из установленного классификатора адресов России (КЛАДР)",
     "Удаление записей из установленного классификатора адресов России от ДОРТЕК"},
    {Kind::Menu, "miSprTools", "&Настройка справочников",
     "Настройка справочников на конкретное использование их значений", 0, {}, true},
    {Kind::Item, "miSpDUl", "Документы, удост. личность", "Документы, удостоверяющие личность", 0},
    {Kind::Item, "miDoh", "Доходы", "Виды доходов", 1},
    {Kind::Item, "miVichet", "Вычеты", "Виды вычетов", 2},
    {Kind::Menu, "miDB", "&Сервис Данных", "Сервис по обслуживанию структур данных программы", 0, {},
     true},
    {Kind::Submenu, "miReINdex", "&Переиндексация", "Переиндексация данных программы", 0, {}, true},
    {Kind::SubItem, "miFuncDB", "&Списка, Карточек и Справок",
     "Переиндексация списка данников, налог. карточек и справок", 1},
    {Kind::SubItem, "miReindKLadr", "&Классификатора адресов",
     "Переиндексация классификатора адресов (КЛАДР)", 2},
    {Kind::SubItem, "miReindSprav", "Справо&чников", "Переиндексация справочников", 3},
    {Kind::SubSeparator, "", "", ""},
    {Kind::SubItem, "miAllData", "&Всех данных", "Переиндексация всех данных программы", 0},
    {Kind::Submenu, "miPack", "&Уплотнение", "Уплотнение данных программы", 0, {}, true},
    {Kind::SubItem, "miPackFuncDB", "&Списка, Карточек и Справок",
     "Уплотнение списка данников, налог. карточек и справок", 5},
    {Kind::SubItem, "miPackKladr", "&Классификатора адресов", "Уплотнение классификатора адресов (КЛАДР)", 6},
    {Kind::SubItem, "miPackSprav", "Справо&чников", "Уплотнение справочников", 7},
    {Kind::SubSeparator, "", "", ""},
    {Kind::SubItem, "miPackAll", "&Всех данных", "Уплотнение всех данных программы", 4},
    {Kind::Submenu, "miEmpty", "Очистка", "Очистка (удаление всех записей) ", 0, {}, true},
    {Kind::SubItem, "miEmptySved", "&Сведений о доходах (Справок и Налоговых карточек)",
     "Очистка сведений о доходах ", 10},
    {Kind::SubSeparator, "", "", ""},
    {Kind::SubItem, "miEmptyDB", "Сведений о доходах и списка данников",
     "Очистка сведений о доходах и списка данников", 11},
    {Kind::Menu, "HelpMenu", "&Помощь", "В состоянии разработки", 0, {}, true},
    {Kind::Item, "AboutItem", "&О программе...", "Краткая информация о программе", 0, {}, true},
};

// x is the expected left edge; the test sorts the real buttons by x, so this list must stay in
// left-to-right order.
struct ButtonRow {
    int x;
    QString name, hint;
    int tag;
    bool enabled;
};

const QList<ButtonRow> kButtons = {
    {9, "sbnDKDOS2", "Импорт списка данников и  сведений о доходах программы \"Данник\" DOS-версий 2.*", 2, false},
    {42, "sbnDKW2", "Импорт списка данников и  сведений о доходах программы \"Данник\" Win-версии 3.2", 3, false},
    {113, "sbnKladrI", "Импорт записей Kлассификатора адресов России от ДОРТЕК", 0, false},
    {146, "sbnKladrD", "Удаление записей из установленного классификатора адресов России от ДОРТЕК", 0, false},
    {184, "sbnDKExec", "Вызов программы \"Данник\"", 0, true},
    {234, "sbnExit", "Выход из программы", 0, true},
};

// Depth-first walk that appends one row per action. A submenu row is followed at once by its own
// actions with sub set, and submenu rows carry no shortcut.
void describe(QList<MenuRow>& out, QMenu* menu, bool sub) {
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            out.push_back({sub ? Kind::SubSeparator : Kind::Separator, "", "", ""});
        } else if (a->menu()) {
            out.push_back({Kind::Submenu, a->objectName(), a->text(), a->statusTip(), ui::tagOf(a), {},
                           a->isEnabled()});
            describe(out, a->menu(), true);
        } else {
            out.push_back({sub ? Kind::SubItem : Kind::Item, a->objectName(), a->text(), a->statusTip(),
                           ui::tagOf(a), a->shortcut().toString(), a->isEnabled()});
        }
    }
}

// Renders a whole row as one string, so a mismatch prints every field of both rows; the kind
// appears as its integer value.
std::string show(const MenuRow& r) {
    return (QString::number(int(r.kind)) + " " + r.name + " [" + r.caption + "] [" + r.hint + "] " +
            QString::number(r.tag) + " " + r.shortcut + (r.enabled ? " on" : " off"))
        .toStdString();
}

}  // namespace

TEST_F(MainWindowTest, MenuAndToolBarAsDesignedWithForeignCommandsDisabled) {
    TfmMain* w = start();
    ASSERT_TRUE(started());
    EXPECT_EQ(w->windowTitle(), "Наладка для программы \"Данник\"");
    QList<MenuRow> built;
    // Each top-level action becomes a Menu row, followed by the rows of its menu.
    for (QAction* a : w->MainMenu->actions()) {
        built.push_back({Kind::Menu, a->objectName(), a->text(), a->statusTip(), ui::tagOf(a), {},
                         a->isEnabled()});
        describe(built, a->menu(), false);
    }
    // Sizes are compared first so that the index loop below never reads past either list.
    ASSERT_EQ(built.size(), kMenu.size());
    for (qsizetype i = 0; i < kMenu.size(); ++i) EXPECT_EQ(show(built[i]), show(kMenu[i])) << i;

    QList<QToolButton*> buttons = w->SpeedPanel->findChildren<QToolButton*>();
    // findChildren gives no positional order, so the buttons are sorted by their left edge to line
    // up with kButtons.
    std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    ASSERT_EQ(buttons.size(), kButtons.size());
    EXPECT_EQ(w->SpeedPanel->height(), 33);
    for (qsizetype i = 0; i < kButtons.size(); ++i) {
        const ButtonRow& r = kButtons[i];
        SCOPED_TRACE(r.name.toStdString());
        EXPECT_EQ(buttons[i]->objectName(), r.name);
        EXPECT_EQ(buttons[i]->geometry(), QRect(r.x, 2, 30, 29));
        EXPECT_EQ(buttons[i]->toolTip(), r.hint);
        EXPECT_EQ(buttons[i]->statusTip(), r.hint);
        EXPECT_EQ(ui::tagOf(buttons[i]), r.tag);
        EXPECT_EQ(buttons[i]->isEnabled(), r.enabled);
    }
    EXPECT_EQ(w->statusPanel(0)->text(), "Версия 3.2w");
    EXPECT_EQ(w->statusPanel(0)->width(), 100);
    EXPECT_EQ(w->StatusBar->height(), 26);
    guitest::saveShot(w, "TfmMain");

    // the commands of the later windows come in by their handler and get the tag used
    QList<int> tags;
    // The tags show which handler each command reaches. miPackKladr (tag 6) and miAllData (tag 0)
    // both reach miAllDataClick, and sbnDKW2 (tag 3) reaches miImpSved25Click, which gives {6, 0,
    // 3}.
    w->setCommand("miAllDataClick", [&](int t) { tags << t; });
    w->setCommand("miImpSved25Click", [&](int t) { tags << t; });
    ASSERT_TRUE(w->menuItem("miPackKladr")->isEnabled());
    w->menuItem("miPackKladr")->trigger();
    w->menuItem("miAllData")->trigger();
    QTest::mouseClick(w->speedButton("sbnDKW2"), Qt::LeftButton);
    EXPECT_EQ(tags, (QList<int>{6, 0, 3}));
}

TEST_F(MainWindowTest, HintsOfMenuItemsAndButtonsGoToStatusPanelOne) {
    TfmMain* w = start();
    ASSERT_TRUE(started());
    // The status tip goes to the window, which shows it in panel 1.
    w->menuItem("miKladr")->showStatusText(w);
    EXPECT_EQ(w->statusPanel(1)->text(), "Работа с классификатором адресов РФ (КЛАДР)");
    // Enter and leave events are sent straight to the button, with no real mouse; the leave is
    // expected to clear panel 1.
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    QCoreApplication::sendEvent(w->speedButton("sbnExit"), &enter);
    EXPECT_EQ(w->statusPanel(1)->text(), "Выход из программы");
    QCoreApplication::sendEvent(w->speedButton("sbnExit"), &leave);
    EXPECT_EQ(w->statusPanel(1)->text(), "");

    // a hint wider than the panel is cut there; the window keeps its size
    const QSize before = w->size();
    w->menuItem("Win21")->showStatusText(w);
    // Tripling the hint makes it wider than the panel.
    w->statusPanel(1)->setText(w->statusPanel(1)->text().repeated(3));
    // Pending layout events are run before the window size is compared with the earlier size.
    guitest::handlePending();
    EXPECT_EQ(w->size(), before);
    EXPECT_LE(w->statusPanel(1)->geometry().right(), w->StatusBar->width());
}

namespace {

// ReleaseThenYes first closes the held window named by the question, then answers Да, so the next
// check finds that program gone.
enum class Answer { Yes, ReleaseThenYes, No, CloseBox };

struct TitleStep {
    QString line1;
    Answer answer;
};

// dannik and migr say which other programs' titles are held during startup. steps lists the
// questions expected, in order, each with the answer given; terminated says whether the program
// should end.
struct TitleCase {
    const char* name;
    bool dannik, migr;
    QList<TitleStep> steps;
    bool terminated;
};

const QString kAskDannik = "Выполняется программа \"Данник\"";
const QString kAskMigr = "Выполняется программа \"Обновитель версий\"";

}  // namespace

TEST_F(MainWindowTest, TitleChecksAskUntilTheOtherProgramIsGoneOrEndTheProgram) {
    const TitleCase cases[] = {
        {"Да while it runs asks again; after it closed the start goes on", true, false,
         {{kAskDannik, Answer::Yes}, {kAskDannik, Answer::Yes}, {kAskDannik, Answer::ReleaseThenYes}},
         false},
        {"both running: the main product first, refused", true, true, {{kAskDannik, Answer::No}}, true},
        {"both running: then migr32, refused", true, true,
         {{kAskDannik, Answer::ReleaseThenYes}, {kAskMigr, Answer::No}}, true},
        {"closing the question refuses", false, true, {{kAskMigr, Answer::CloseBox}}, true},
        {"migr32 closed meanwhile", false, true, {{kAskMigr, Answer::ReleaseThenYes}}, false},
    };
    for (const TitleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Counters are reset per case, since the fixture keeps them across the loop.
        terminated_ = checks_ = 0;
        // A known placement is stored before each start, so a refusal's overwrite of it is visible
        // afterwards.
        storePlacement("0,  5,  6,  200,  600");
        std::unique_ptr<guitest::TitleHolder> dannik, migr;
        if (c.dannik) dannik = std::make_unique<guitest::TitleHolder>(QStringList{kDannikTitle});
        if (c.migr) migr = std::make_unique<guitest::TitleHolder>(QStringList{kMigrTitle});
        // The holders must have their windows up, or the checks would find nothing to ask about.
        ASSERT_TRUE(!dannik || dannik->ok());
        ASSERT_TRUE(!migr || migr->ok());

        QStringList asked;
        // Each answer arms the next question before it clicks, because the click can raise the
        // next modal question at once, before answerNextModal would otherwise be called.
        std::function<void(int)> arm = [&](int i) {
            answerNextModal([&, i](QWidget* m) {
                auto* q = qobject_cast<TfmQueston*>(m);
                ASSERT_TRUE(q);
                asked << q->lbMes1->text();
                EXPECT_EQ(q->lbMes2->text(), "для работы \"Наладки\" ее надо закрыть");
                EXPECT_EQ(q->lbQuest->text(), "Продолжать?");
                EXPECT_FALSE(q->bbnCanc->isVisible());
                EXPECT_FALSE(window_->menuItem("ExitItem")->isEnabled());  // blocked meanwhile
                if (i + 1 < c.steps.size()) arm(i + 1);
                switch (c.steps[i].answer) {
                    case Answer::ReleaseThenYes:
                        (q->lbMes1->text() == kAskDannik ? dannik : migr)->release();
                        [[fallthrough]];
                    case Answer::Yes: q->OKBtn->click(); break;
                    case Answer::No: q->CancelBtn->click(); break;
                    case Answer::CloseBox: q->close(); break;
                }
            });
        };
        arm(0);
        start();
        // A case ends either through the terminate action or through a finished startup, whichever
        // comes first.
        ASSERT_TRUE(waitFor([&] { return terminated_ > 0 || window_->startupFinished(); }));
        // Lets the remaining queued events run, so the splash is gone before it is checked.
        guitest::handlePending();
        QStringList expected;
        for (const TitleStep& s : c.steps) expected << s.line1;
        EXPECT_EQ(asked, expected);
        EXPECT_EQ(terminated_, c.terminated ? 1 : 0);
        EXPECT_EQ(checks_, c.terminated ? 0 : 1);  // a refusal ends before the startup check
        EXPECT_EQ(window_->splash(), nullptr);
        // Destroying the window stores its placement, which storedPlacement() then reads.
        destroy();
        // a refusal replaced the stored placement by the design one
        EXPECT_EQ(storedPlacement(), c.terminated ? "0,  108,  200,  122,  544" : "0,  5,  6,  200,  600");
        // No title case launches the main product.
        EXPECT_TRUE(shell_.empty());
    }
}

TEST_F(MainWindowTest, StartupCheckRunsBehindTheSplashWithCommandsBlocked) {
    storePlacement("0,  5,  6,  200,  600");
    QStringList seen;
    // This check runs while startup is in progress; it asserts the splash is shown, the hourglass
    // cursor is on and the commands are disabled.
    TfmMain* w = start([&](dk::StartCheckHost& host) {
        ++checks_;
        TfmProgOpen* s = window_->splash();
        EXPECT_TRUE(s && s->isVisible());
        EXPECT_TRUE(ui::hourglassCursor());
        EXPECT_FALSE(window_->menuItem("ExitItem")->isEnabled());
        EXPECT_FALSE(window_->speedButton("sbnExit")->isEnabled());
        EXPECT_FALSE(window_->menuItem("AboutItem")->isEnabled());
        host.setMessage(ui::toCp1251("Проверка целостности данных (Список данников)"));
        host.processMessages();
        // The splash label is read after processMessages(), so that the message set just before is
        // shown.
        seen << s->lbMess->text();
        EXPECT_EQ(s->size(), QSize(410, 319));
        EXPECT_EQ(s->lbMess->height(), 24);
        guitest::saveShot(s, "TfmProgOpen");
        // Keeps the check running a further 50 ms, with the splash still up.
        host.delay(50);
    });
    ASSERT_TRUE(started());
    EXPECT_EQ(seen, QStringList{"Проверка целостности данных (Список данников)"});
    // The splash may close after startupFinished() turns true, so the test waits for it.
    EXPECT_TRUE(waitFor([&] { return w->splash() == nullptr; }));
    EXPECT_FALSE(ui::hourglassCursor());
    EXPECT_FALSE(w->imScr->pixmap().isNull());  // the title picture taken over
    // The stored "0, 5, 6, 200, 600" applied: left 6, top 5, width 600, height 200.
    EXPECT_EQ(w->bounds(), QRect(6, 5, 600, 200));
    EXPECT_TRUE(w->menuItem("ExitItem")->isEnabled());
    EXPECT_TRUE(errors_.isEmpty());
    guitest::saveShot(w, "TfmMain-after-start");
}

TEST_F(MainWindowTest, AFailedStartupCheckShowsTheErrorThenClosesTheSplash) {
    storePlacement("0,  5,  6,  200,  600");
    TfmMain* w = start([](dk::StartCheckHost& host) {
        host.setMessage(ui::toCp1251("Проверка целостности данных"));
        // The exception leaves the check; the window shows its message through the error box
        // handler, which is why errors_ holds exactly this text.
        throw dbe::Error(dbe::code::NoSuchTable, {}, "Table does not exist: KD32_.dbf");
    });
    ASSERT_TRUE(started());
    EXPECT_EQ(errors_, QStringList{"Table does not exist: KD32_.dbf"});
    EXPECT_TRUE(waitFor([&] { return w->splash() == nullptr; }));
    EXPECT_FALSE(ui::hourglassCursor());
    EXPECT_TRUE(w->imScr->pixmap().isNull());
    EXPECT_EQ(w->bounds(), QRect(200, 108, 544, 122));  // the rest of the start did not run
    EXPECT_TRUE(w->menuItem("ExitItem")->isEnabled());  // the program goes on
}

TEST_F(MainWindowTest, LaunchCommandStartsTheMainProductAfterTheWindowWentDown) {
    struct Case {
        const char* name;
        bool viaButton;
        Answer answer;
        bool launched;
    };
    // The last case is recognised by its name starting with "exit" and uses the exit button, so
    // its answer is never consulted.
    const Case cases[] = {
        {"menu, Нет", false, Answer::No, false},
        {"button, close box", true, Answer::CloseBox, false},
        {"menu, Да", false, Answer::Yes, true},
        {"exit command never launches", true, Answer::Yes, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell_.clear();
        terminated_ = 0;
        TfmMain* w = start();
        ASSERT_TRUE(started());
        const bool exitCommand = QString(c.name).startsWith("exit");
        if (exitCommand) {
            QTest::mouseClick(w->speedButton("sbnExit"), Qt::LeftButton);
        } else {
            // Armed before the command, because the question is modal and the command returns only
            // once it is answered.
            answerNextModal([&](QWidget* m) {
                auto* q = qobject_cast<TfmQueston*>(m);
                ASSERT_TRUE(q);
                EXPECT_EQ(q->lbMes1->text(), "Вызов программы \"Данник\"");
                EXPECT_EQ(q->lbMes2->text(), "автоматически закроет \"Наладку\"");
                EXPECT_EQ(q->lbQuest->text(), "Продолжать?");
                if (c.answer == Answer::Yes) q->OKBtn->click();
                if (c.answer == Answer::No) q->CancelBtn->click();
                if (c.answer == Answer::CloseBox) q->close();
            });
            if (c.viaButton)
                QTest::mouseClick(w->speedButton("sbnDKExec"), Qt::LeftButton);
            else
                w->menuItem("DKwsExec")->trigger();
        }
        // The window hides for the exit command and for a confirmed launch, and for no other
        // answer.
        const bool closes = exitCommand || c.launched;
        EXPECT_EQ(w->isVisible(), !closes);
        EXPECT_TRUE(waitFor([&] { return terminated_ == (closes ? 1 : 0); }));
        // Only Да sets the flag that makes the program start the main product on exit.
        EXPECT_EQ(RunDKwsOnExit, c.launched);
        // While the window is alive nothing is launched; the launch happens during destroy().
        EXPECT_TRUE(shell_.empty());
        destroy();
        ASSERT_EQ(shell_.size(), c.launched ? 1u : 0u);
        if (c.launched) {
            EXPECT_EQ(shell_[0].file, QDir(dir_.path()).filePath("dkws32.EXE"));
            EXPECT_EQ(shell_[0].params, "");
            EXPECT_EQ(shell_[0].show, 1);
            // The launch comes at least 500 ms after destruction began, and with the main window
            // already hidden.
            EXPECT_GE(shell_[0].msAfterDestroyBegan, 500);
            EXPECT_FALSE(shell_[0].windowVisible);
        }
    }
}

TEST_F(MainWindowTest, TheExitWaitTakesNoInputWithTheWindowDisabled) {
    TfmMain* w = start();
    ASSERT_TRUE(started());
    answerNextModal([](QWidget* m) { qobject_cast<TfmQueston*>(m)->OKBtn->click(); });
    w->menuItem("DKwsExec")->trigger();  // "&Да": the main product is started at the end
    ASSERT_TRUE(RunDKwsOnExit);
    // While the program waits to start it, the user clicks a command and presses the exit key:
    // nothing may run, no question may come up.
    QStringList during;
    // looks counts the timer ticks that fall inside the exit wait: after destroy() has started and
    // before the launch, while fmMain still exists.
    int looks = 0;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        // Ticks outside that wait do nothing.
        if (!destroyClock_.isValid() || !shell_.empty() || !fmMain) return;
        ++looks;
        if (fmMain->isEnabled()) during << "enabled";
        if (QWidget* m = QApplication::activeModalWidget()) {
            during << m->objectName();
            m->close();
        }
        if (looks == 1)  // on its own, so that a question it brings up is closed by the next look
            QTimer::singleShot(0, [] {
                if (!fmMain) return;
                // A click on the launch button and Alt+X, sent during the wait; neither may run a
                // command or raise a window.
                QTest::mouseClick(fmMain->speedButton("sbnDKExec"), Qt::LeftButton);
                QTest::keyClick(fmMain, Qt::Key_X, Qt::AltModifier);
            });
    });
    user.start(20);
    destroy();
    // More than two looks means the wait lasted several ticks, so the input above arrived while it
    // was going on.
    EXPECT_GT(looks, 2);
    EXPECT_TRUE(during.isEmpty()) << during.join(", ").toStdString();
    ASSERT_EQ(shell_.size(), 1u);
    EXPECT_GE(shell_[0].msAfterDestroyBegan, 500);
}

TEST_F(MainWindowTest, AboutBoxRestoresWhereItWasClosed) {
    TfmMain* w = start();
    ASSERT_TRUE(started());
    // Round 0 moves the box and closes it with Escape; round 1 checks that it reopens at that same
    // position.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        answerNextModal([&](QWidget* m) {
            auto* a = qobject_cast<TfmAbout*>(m);
            ASSERT_TRUE(a);
            EXPECT_EQ(a->windowTitle(), "О программе \"Наладка\"");
            EXPECT_EQ(a->lbName->text(), "\"Данник\"");
            EXPECT_EQ(a->lbVersion->text(), "Версия-3.2w ");
            EXPECT_TRUE(a->lbCapt->text().startsWith("  Программное  приложение  для  организации     "));
            if (round == 0) {
                guitest::saveShot(a, "TfmAbout");
                a->move(33, 44);
                QTest::keyClick(a, Qt::Key_Escape);  // default and cancel button at once
            } else {
                // The position set in round 0 before closing is where the box comes up again.
                EXPECT_EQ(a->bounds().topLeft(), QPoint(33, 44));
                QTest::keyClick(a, Qt::Key_Return);
            }
        });
        w->menuItem("AboutItem")->trigger();
        // The command returns only after the box has closed, so no modal window remains.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}
