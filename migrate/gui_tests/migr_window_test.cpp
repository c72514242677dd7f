// The main window of migr32: its layout, the main folder, the title checks against a second
// process, the enabling of "Выполнить", the refused close while Busy and whole runs.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>

#include "../../ui/gui_tests/gui_test_util.h"
#include "../tests/installation.h"
#include "../tests/versions_data.h"
#include "application.h"
#include "converter.h"
#include "error_box.h"
#include "fonts.h"
#include "gauge.h"
#include "migration_window.h"
#include "question_dialog.h"
#include "warning_dialog.h"
#include "window_titles.h"

using guitest::answerNextModal;
using namespace migr;

namespace {

class MigrWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        guitest::usePrivateRuntimeDir();
        ui::setTerminateAction([this] { ++terminations; });
        ui::setErrorBoxHandler([this](const QString& m) { errors << m; });
        ui::setMainWindow(nullptr);
    }
    void TearDown() override {
        ui::setTerminateAction(nullptr);
        ui::setErrorBoxHandler(nullptr);
    }
    // The three windows as the program makes them.
    void makeWindows() {
        w = std::make_unique<TfmMigr>();
        q = std::make_unique<TfmQueston>();
        a = std::make_unique<TfmAhtung>();
        w->attachDialogs(q.get(), a.get());
    }
    void pick(int index) {
        w->cbPreVer->setCurrentIndex(index);
        emit w->cbPreVer->activated(index);
    }

    std::unique_ptr<TfmMigr> w;
    std::unique_ptr<TfmQueston> q;
    std::unique_ptr<TfmAhtung> a;
    int terminations = 0;
    QStringList errors;
};

TEST_F(MigrWindow, LayoutTextsAndStartState) {
    migrtest::Installation inst;
    makeWindows();
    w->show();
    EXPECT_EQ(w->windowTitle(), "Модификация данных ранее установленных версий программы");
    // outer 492 x 276 with the usual dialog frame (borders of 4, a caption of 19)
    EXPECT_EQ(w->size(), QSize(492 - 8, 276 - 27));
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    struct Place {
        QWidget* widget;
        QRect rect;
    } places[] = {
        {w->imPict, {5, 5, 295, 104}},      {w->stWarn, {305, 20, 161, 66}},
        {w->lbMainDir, {10, 116, 220, 15}}, {w->edMDir, {230, 112, 249, 23}},
        {w->gbPreVer, {5, 142, 203, 49}},   {w->Bevel3, {230, 148, 248, 44}},
        {w->cbDel, {235, 163, 238, 17}},    {w->pnMes, {135, 10, 251, 42}},
        {w->bbnClose, {10, 221, 89, 25}},   {w->bbnExec, {181, 221, 94, 25}},
    };
    for (const Place& p : places)
        EXPECT_EQ(p.widget->geometry(), p.rect) << p.widget->objectName().toStdString();
    EXPECT_EQ(w->cbPreVer->geometry().topLeft(), QPoint(16, 18));
    EXPECT_EQ(w->cbPreVer->width(), 145);
    EXPECT_EQ(w->pnData->height(), 216);
    EXPECT_EQ(w->stWarn->text(),
              "Модификация выполняется только в случае установки новой версии  "
              "в основную директорию старой версии");
    EXPECT_EQ(w->lbModif->text(), "Выполняется модификация");
    EXPECT_EQ(w->cbPreVer->count(), 8);
    EXPECT_EQ(w->cbPreVer->itemText(0), "Версия 2.0w");
    EXPECT_EQ(w->cbPreVer->itemText(7), "Версия 3.1w");
    EXPECT_EQ(w->cbPreVer->currentIndex(), -1);
    EXPECT_EQ(w->cbPreVer->maxVisibleItems(), 4);
    EXPECT_FALSE(w->cbPreVer->isEditable());
    EXPECT_FALSE(w->cbDel->isChecked());
    EXPECT_FALSE(w->pnMes->isVisible());
    EXPECT_FALSE(w->bbnExec->isEnabled());
    EXPECT_TRUE(w->edMDir->isReadOnly());
    EXPECT_EQ(textColour(w->edMDir), kPurple);
    EXPECT_EQ(textColour(w->stWarn), kPurple);
    EXPECT_EQ(w->gg->foreColor(), kNavy);
    EXPECT_EQ(w->bbnClose->text(), "&Закрыть");
    EXPECT_EQ(w->bbnExec->text(), "&Выполнить");
    EXPECT_EQ(w->edMDir->text(), QString::fromStdString(inst.mainFolder()));
    EXPECT_EQ(w->focusWidget(), w->cbPreVer);
    pick(migr::kVersion21);
    EXPECT_TRUE(w->bbnExec->isEnabled());
    guitest::saveShot(w.get(), "migr32");
    // Esc presses "Закрыть", which closes the window
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
}

struct FolderCase {
    const char* name;
    std::string config;  // the engine configuration ("" writes none)
    bool red;
};

void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.name;
}

class MigrFolder : public MigrWindow, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(MigrFolder, EnablesExecuteOnlyWithAnInstallation) {
    const FolderCase& k = GetParam();
    migrtest::Installation inst;
    std::ofstream(inst.configFile()) << k.config;
    dbe::config::loadFile(inst.configFile());
    makeWindows();
    w->show();
    EXPECT_EQ(w->noInstallation(), k.red);
    if (k.red) {
        EXPECT_EQ(w->edMDir->text(), kNoInstallationText);
        // read from its first letter, and whole: with the cursor at its end the first letter
        // still stands at the left edge
        EXPECT_EQ(w->edMDir->cursorPosition(), 0);
        EXPECT_EQ(w->edMDir->font().pixelSize(), 11);
        w->edMDir->setCursorPosition(int(w->edMDir->text().size()));
        (void)w->edMDir->grab();  // a line edit scrolls to its cursor when it paints
        EXPECT_EQ(w->edMDir->cursorPositionAt(QPoint(5, w->edMDir->height() / 2)), 0);
        w->edMDir->setCursorPosition(0);
    }
    EXPECT_FALSE(w->bbnExec->isEnabled());
    pick(migr::kVersion30);
    EXPECT_EQ(w->bbnExec->isEnabled(), !k.red);
    pick(migr::kVersion20);  // a later pick never disables
    EXPECT_EQ(w->bbnExec->isEnabled(), !k.red);
    if (k.red) guitest::saveShot(w.get(), "migr32_no_installation");
    w->close();
}

const FolderCase kFolders[] = {
    {"Found", "[DK_B]\nPATH=/srv/dk/BASE/\n", false},
    {"NoAlias", "[DK_S]\nPATH=/srv/dk/SPRAV\n", true},
    {"EmptyPath", "[DK_B]\nPATH=\n", true},
    {"RootHasNoParent", "[DK_B]\nPATH=/\n", true},
};

INSTANTIATE_TEST_SUITE_P(Cases, MigrFolder, ::testing::ValuesIn(kFolders),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(MigrWindow, FolderIsTheParentWithoutTheTrailingSeparator) {
    migrtest::Installation inst;
    std::ofstream(inst.configFile()) << "[DK_B]\nPATH=/srv/dk/BASE/\n";
    dbe::config::loadFile(inst.configFile());
    makeWindows();
    w->show();
    EXPECT_EQ(w->edMDir->text(), "/srv/dk");
    w->close();
}

// gorn32 is asked about first and again on every "Да"; the main product only when no gorn32
// window is left; "Нет" ends the program before the folder is looked for.
TEST_F(MigrWindow, TitleChecksAgainstASecondProcess) {
    migrtest::Installation inst;
    auto gorn = std::make_unique<guitest::TitleHolder>(QStringList{kGornTitle});
    guitest::TitleHolder dannik({kDannikTitle});
    ASSERT_TRUE(gorn->ok());
    ASSERT_TRUE(dannik.ok());
    ASSERT_TRUE(ui::topLevelWindowExists(kGornTitle));
    makeWindows();

    QStringList asked;
    auto record = [&](QWidget* m) {
        auto* d = qobject_cast<TfmQueston*>(m);
        EXPECT_EQ(d, q.get());
        asked << d->lbMes1->text();
        EXPECT_EQ(d->lbMes2->text(), "для работы < Обновителя > ее надо закрыть");
        EXPECT_EQ(d->lbQuest->text(), "Продолжать?");
        EXPECT_FALSE(d->bbnCanc->isVisible());
        return d;
    };
    answerNextModal([&](QWidget* m) {
        record(m)->OKBtn->click();  // "Да" while gorn32 still runs: asked again
        answerNextModal([&](QWidget* m2) {
            gorn->release();  // gorn32 ends meanwhile
            record(m2)->OKBtn->click();
            answerNextModal([&](QWidget* m3) { record(m3)->CancelBtn->click(); });
        });
    });
    w->show();
    EXPECT_EQ(asked,
              (QStringList{"Выполняется программа \"Наладка\"", "Выполняется программа \"Наладка\"",
                           "Выполняется программа \"Данник\""}));
    EXPECT_EQ(terminations, 1);
    EXPECT_TRUE(w->edMDir->text().isEmpty());
}

// A whole run of 2.0w: a close request while it converts is refused; the files are deleted
// after the chain and the final notice is the success text.
TEST_F(MigrWindow, RunRefusesToCloseWhileBusy) {
    migrtest::Installation inst;
    inst.makeCurrentTables();
    migrtest::buildEarlierVersion(inst, migr::kVersion20);
    if (!inst.exists("/BASE/spisok.mdx")) inst.touch("/BASE/spisok.mdx");  // the list's index
    inst.touch("/SPRAV/k5uli.mdx");
    inst.touch("/dk_serv.exe");
    makeWindows();
    ui::setMainWindow(w.get());
    w->show();
    pick(migr::kVersion20);

    bool triedClose = false, stayedOpen = false, busyThen = false;
    QTimer poke;
    QObject::connect(&poke, &QTimer::timeout, [&] {
        if (!triedClose && w->lbModif->text().endsWith("spisok")) {
            triedClose = true;
            busyThen = w->busy();
            stayedOpen = !w->close() && w->isVisible();
        }
    });
    poke.start(0);
    QString notice;
    answerNextModal([&](QWidget* m) {
        EXPECT_EQ(m, q.get());
        EXPECT_EQ(q->lbMes1->text(), "Если Вы не уверены в своих действиях");
        q->CancelBtn->click();  // "Нет": go on
        answerNextModal([&](QWidget* m2) {
            EXPECT_EQ(m2, a.get());
            EXPECT_FALSE(w->pnMes->isVisible());
            EXPECT_FALSE(w->busy());
            notice = a->lbMes2->text();
            a->OKBtn->click();
        });
    });
    w->bbnExec->click();
    poke.stop();
    EXPECT_TRUE(triedClose);
    EXPECT_TRUE(busyThen);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(notice, "Модификация завершена");
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->bbnExec->isEnabled());
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_FALSE(inst.exists("/BASE/spisok.mdx"));
    EXPECT_FALSE(inst.exists("/SPRAV/k5uli.mdx"));
    EXPECT_TRUE(inst.exists("/dk_serv.exe"));  // box unticked
    EXPECT_EQ(inst.read("SPISOK32").size(), 4u);
    EXPECT_EQ(w->gg->progress(), w->gg->maxValue());
}

// A run that an error ends: the error box, then a final notice that is not the success text.
TEST_F(MigrWindow, FailedRunShowsTheErrorAndNoSuccess) {
    migrtest::Installation inst;
    inst.makeCurrentTables();
    migrtest::buildEarlierVersion(inst, migr::kVersion31);
    std::filesystem::remove(inst.base() + "/SvBase32.dbf");
    inst.touch("/dkws31.exe");
    makeWindows();
    w->show();
    pick(migr::kVersion31);
    w->cbDel->setChecked(true);
    QString notice;
    answerNextModal([&](QWidget*) {
        q->CancelBtn->click();
        answerNextModal([&](QWidget*) {
            notice = a->lbMes2->text();
            a->OKBtn->click();
        });
    });
    w->bbnExec->click();
    EXPECT_EQ(errors.size(), 1);
    EXPECT_NE(notice, "Модификация завершена");
    EXPECT_EQ(notice, "Модификация не завершена");
    EXPECT_TRUE(inst.exists("/dkws31.exe"));
    EXPECT_FALSE(w->isVisible());
}

// "Да" to the last warning, or closing it by its close box, closes at once; nothing is
// converted.
TEST_F(MigrWindow, YesOrTheCloseBoxAtTheWarningClosesAtOnce) {
    for (bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Да");
        migrtest::Installation inst;
        inst.makeCurrentTables();
        inst.append("UPI32.dbf", {migrtest::upi32AsLeftByGorn()});
        migrtest::buildEarlierVersion(inst, migr::kVersion24);
        makeWindows();
        w->show();
        pick(migr::kVersion24);
        bool asked = false;
        QStringList unexpected;  // windows that came up after the warning (closed again)
        QTimer rescue;
        QObject::connect(&rescue, &QTimer::timeout, [&] {
            if (QWidget* m = QApplication::activeModalWidget()) {
                unexpected << m->objectName();
                m->close();
            }
        });
        answerNextModal([&](QWidget* m) {
            asked = m == q.get() && q->lbQuest->text() == "Закрыть программу ?";
            if (closeBox)
                m->close();
            else
                q->OKBtn->click();
            rescue.start(300);
        });
        w->bbnExec->click();
        rescue.stop();
        EXPECT_TRUE(asked);
        EXPECT_EQ(unexpected, QStringList());
        EXPECT_FALSE(w->isVisible());
        EXPECT_FALSE(a->isVisible());
        EXPECT_EQ(inst.read("UPI32")[0].at("NAORG"), "старое");
        EXPECT_TRUE(inst.read("SPISOK32").empty());
    }
}

// The version list shows four rows when it opens, with a scroll bar for the other four.
TEST_F(MigrWindow, VersionListShowsFourRowsWithAScrollBar) {
    migrtest::Installation inst;
    makeWindows();
    w->show();
    w->cbPreVer->showPopup();
    QAbstractItemView* view = w->cbPreVer->view();
    ASSERT_TRUE(guitest::waitFor([&] { return view->isVisible(); }));
    const int row = view->sizeHintForRow(0);
    ASSERT_GT(row, 0);
    EXPECT_EQ(view->viewport()->height() / row, 4);
    EXPECT_TRUE(view->verticalScrollBar()->isVisible());
    guitest::saveShot(view->window(), "migr32_versions");
    w->cbPreVer->hidePopup();
    w->close();
}

// The gauge steps once per converted record; it redraws only when its bar or its percentage
// changes, since a redraw per record of a large table costs more than the conversion itself.
TEST_F(MigrWindow, GaugeRedrawsOnlyWhenItsBarOrPercentageChanges) {
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    makeWindows();
    w->show();
    w->showProgressPanel(true);
    ASSERT_TRUE(guitest::waitFramed(w.get()));
    ASSERT_TRUE(w->gg->isVisible());
    w->setGaugeMax(100000);
    w->setGaugeProgress(0);
    w->gg->installEventFilter(&counter);
    for (int i = 1; i <= 100; ++i) w->setGaugeProgress(i);  // under a percent and a pixel
    EXPECT_EQ(counter.paints, 0);
    w->setGaugeProgress(100000);
    EXPECT_GT(counter.paints, 0);
    EXPECT_EQ(w->gg->progress(), 100000);
    EXPECT_EQ(w->gg->percentText(), "100%");
    w->gg->removeEventFilter(&counter);
    w->close();
}

// A close request while a run of 2.1w converts: the window goes at once, the run goes on to its
// end, and the error box of a failed run and the final notice still wait for the user; the
// program ends after them. The program's own message loop runs here, with its real end.
class MigrCloseDuringRun : public MigrWindow, public ::testing::WithParamInterface<bool> {};

TEST_P(MigrCloseDuringRun, TheEndStepsStillWait) {
    const bool fails = GetParam();
    migrtest::Installation inst;
    inst.makeCurrentTables();
    migrtest::buildEarlierVersion(inst, migr::kVersion21);
    if (fails) std::filesystem::remove(inst.base() + "/NH22.dbf");  // the last conversion fails
    makeWindows();
    ui::setMainWindow(w.get());
    ui::setTerminateAction(nullptr);
    ui::setErrorBoxHandler(nullptr);
    w->show();
    pick(migr::kVersion21);

    bool closed = false, hidden = false, busyThen = true;
    QTimer poke;
    QObject::connect(&poke, &QTimer::timeout, [&] {
        if (!closed && w->lbModif->text().endsWith("spisok")) {
            closed = true;
            busyThen = w->busy();
            w->close();
            hidden = !w->isVisible();
        }
    });
    poke.start(0);
    QStringList waited;  // the dialogs that came up and waited for an answer
    auto waitsThenClick = [&](QWidget* m, const QString& what, QAbstractButton* button) {
        guitest::handlePending();
        if (m->isVisible() && QApplication::activeModalWidget() == m) waited << what;
        button->click();
    };
    answerNextModal(
        [&](QWidget*) {
            q->CancelBtn->click();  // "Нет": go on
            auto notice = [&](QWidget* m) { waitsThenClick(m, a->lbMes2->text(), a->OKBtn); };
            if (!fails) {
                answerNextModal(notice);
                return;
            }
            answerNextModal(
                [&, notice](QWidget* m) {
                    auto* box = qobject_cast<QMessageBox*>(m);
                    ASSERT_TRUE(box);
                    waitsThenClick(m, "error", box->button(QMessageBox::Ok));
                    answerNextModal(notice);
                });
        });
    QTimer::singleShot(0, w.get(), [&] { w->bbnExec->click(); });
    QTimer::singleShot(guitest::kPatienceMs, [] { QCoreApplication::exit(7); });  // a hang fails, not blocks
    const int rc = QCoreApplication::exec();
    poke.stop();
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(busyThen);
    EXPECT_TRUE(hidden);
    EXPECT_EQ(waited, fails ? QStringList({"error", "Модификация не завершена"})
                            : QStringList({"Модификация завершена"}));
    EXPECT_TRUE(ui::terminated());
    EXPECT_EQ(inst.read("SPISOK32").size(), 4u);  // converted before the failing step
}

INSTANTIATE_TEST_SUITE_P(Runs, MigrCloseDuringRun, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Failing" : "Completing"; });

}  // namespace
