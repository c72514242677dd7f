// "Выполнить" of both duplicate windows and the progress windows of the inclusion runs: the
// record windows closed first, the caption and the button in red until a full run turns it
// green, the duplicate window closing without its question when no mark is left and staying
// open when some are; a stop in the middle of a run, a press before the run began, and the
// tables the progress windows set back.
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>

#include "gauge.h"
#include "person_duplicates_window.h"
#include "person_inclusion_window.h"
#include "person_record_windows.h"
#include "statement_duplicates_window.h"
#include "statement_inclusion_window.h"
#include "statement_record_windows.h"
#include "windows_fixture.h"

using namespace gorn;
using namespace wintest;

namespace {

QColor buttonColor(QPushButton* b) { return b->palette().color(QPalette::Active, QPalette::ButtonText); }

// Watches for the close question for a while without expecting it: when it comes, it is
// noted and answered "&Да", so that the test goes on.
std::shared_ptr<bool> noteCloseQuestion(int forMs) {
    auto asked = std::make_shared<bool>(false);
    auto* poll = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, clock, asked, forMs] {
        QWidget* m = QApplication::activeModalWidget();
        if (m && m->isVisible() && m->objectName() == QLatin1String("fmQueston")) {
            *asked = true;
            m->findChild<QPushButton*>("OKBtn")->click();
        }
        if (*asked || clock->elapsed() > forMs) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start(10);
    return asked;
}

std::vector<Row> marked(int n, const char* mark) {
    std::vector<Row> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back({{"NOM", "1"}, {"FAM", "Фамилия" + std::to_string(1000 + i)}, {"NAME", "Имя"}, {"INCL", mark}});
    return rows;
}

class InclusionWindows : public WindowsTest {
  protected:
    // How the progress window went: its caption, and what was seen.
    struct Seen {
        bool up = false, redWhileRunning = false, greenAtEnd = false, gaugeFull = false;
        QString caption;
    };
    // Waits for the run's end, then presses the button, which now closes the window.
    static void finishRun(RunWindow& w, Seen& seen, const char* shot) {
        seen.up = true;
        seen.caption = w.windowTitle();
        seen.redWhileRunning = w.bbnClose->text() == QStringLiteral("? Стоп ?") && buttonColor(w.bbnClose) == QColor(Qt::red);
        ASSERT_TRUE(guitest::waitFor([&] { return w.runEnded(); }));
        seen.greenAtEnd = w.bbnClose->text() == QStringLiteral("! Готово !") &&
                          buttonColor(w.bbnClose) == QColor(0, 128, 0);
        seen.gaugeFull = w.ggImp->progress() == w.ggImp->maxValue();
        if (shot) guitest::saveShot(&w, shot);
        w.bbnClose->click();
    }
    // The statement run reads the source lines where the import left the data module's
    // source tables: a Win 3.2 source here.
    void pointSourceTables() {
        imptest::createWinSource(inst_.source());
        append(inst_.source(), "DOXOD22", {{{"ID", "      101"}, {"KOD", "2000"}, {"SUM", "100"}, {"KODSK", "1"}}});
        const std::pair<dbe::Table*, const char*> sources[] = {
            {&dm().tbDosDoxod, "Doxod22"}, {&dm().tbDosVicet, "Vicet22"}, {&dm().tbDosNewHome, "NH22"}};
        for (const auto& [t, name] : sources) {
            t->setDatabaseName(inst_.source());
            t->setTableName(name);
        }
    }
};

}  // namespace

TEST_F(InclusionWindows, PersonRunWithEveryRowMarkedClosesTheWindowWithoutTheQuestion) {
    append("DK_B", "SPISOK32", {{{"NOM", "1"}, {"FAM", "Антонов"}, {"NAME", "Антон"}}});
    append("DK_S", "SPIS_D32",
           {{{"NOM", "1"}, {"FAM", "Антонов"}, {"NAME", "Антоний"}}, {{"NOM", "1"}, {"FAM", "Борисов"}, {"NAME", "Борис"}}});
    TfmIFLData ifl(dm());
    TfmSFLData sfl(dm());
    Seen seen;
    std::shared_ptr<bool> asked;
    whenUp(named("fmSpisDbl"), [&](QWidget* m) {
        auto& w = *static_cast<TfmSpisDbl*>(m);
        w.bbnReplAll->click();
        w.grid->setFocus();
        QTest::keyClick(w.grid, Qt::Key_Down);
        w.bbnAdd->click();  // Борисов д
        w.bnImp->click();
        w.bnDk->click();
        ASSERT_TRUE(ifl.isVisible() && sfl.isVisible());
        whenUp(named("fmProcInd"), [&](QWidget* p) {
            EXPECT_FALSE(ifl.isVisible() || sfl.isVisible()) << "the record windows close before the run";
            EXPECT_EQ(dm().tbSpisok.indexName(), "NomX");
            finishRun(*static_cast<RunWindow*>(p), seen, "person_inclusion_done");
            asked = noteCloseQuestion(3000);
        });
        w.OKBtn->click();
        EXPECT_FALSE(w.isVisible());
    });
    ShowSpisDbl(dm());
    EXPECT_TRUE(seen.up);
    EXPECT_EQ(seen.caption, QStringLiteral("Выполнение процесса включения данников"));
    EXPECT_TRUE(seen.redWhileRunning);
    EXPECT_TRUE(seen.greenAtEnd);
    EXPECT_TRUE(seen.gaugeFull);
    EXPECT_TRUE(asked && !*asked) << "no mark is left: no question";
    EXPECT_TRUE(column("DK_S", "SPIS_D32", "FAM").empty());
    EXPECT_EQ(column("DK_B", "SPISOK32", "NAME", "NOMX"), (std::vector<std::string>{"Антоний", "Борис"}));
    EXPECT_FALSE(dm().tbSpisok.active());
    EXPECT_EQ(dm().tbSpisok.indexName(), "FIOBORN");
    EXPECT_TRUE(SetupIni()->readString("FORMS", "fmProcInd0").has_value());
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join("\n").toStdString();
}

TEST_F(InclusionWindows, CtrlEnterWithoutAMarkRunsNothingAndCloses) {
    append("DK_S", "SPIS_D32", {{{"NOM", "1"}, {"FAM", "Антонов"}}});
    Seen seen;
    whenUp(named("fmSpisDbl"), [&](QWidget* m) {
        auto& w = *static_cast<TfmSpisDbl*>(m);
        EXPECT_FALSE(w.OKBtn->isEnabled());
        std::shared_ptr<bool> asked;
        whenUp(named("fmProcInd"), [&](QWidget* p) {
            finishRun(*static_cast<RunWindow*>(p), seen, nullptr);
            asked = noteCloseQuestion(3000);
        });
        ASSERT_TRUE(guitest::focusInWindow(&w, w.grid));
        press(Qt::Key_Return, Qt::ControlModifier);
        EXPECT_TRUE(asked && !*asked) << "no mark is left: no question";
        EXPECT_FALSE(w.isVisible());
    });
    ShowSpisDbl(dm());
    EXPECT_TRUE(seen.greenAtEnd);
    EXPECT_EQ(column("DK_S", "SPIS_D32", "FAM"), (std::vector<std::string>{"Антонов"})) << "the unmarked row stays";
    EXPECT_TRUE(column("DK_B", "SPISOK32", "FAM").empty());
}

TEST_F(InclusionWindows, AStoppedRunLeavesTheDuplicateWindowOpenOnTheRowsLeft) {
    append("DK_S", "SPIS_D32", marked(400, "д"));
    QString warned;
    int left = -1;
    bool ran = false;
    whenUp(named("fmSpisDbl"), [&](QWidget* m) {
        auto& w = *static_cast<TfmSpisDbl*>(m);
        w.CheckIncl();
        whenUp(named("fmProcInd"), [&](QWidget* p) {
            auto& run = *static_cast<RunWindow*>(p);
            whenUp(named("fmAhtung"), [&](QWidget* a) {
                warned = a->findChild<QLabel*>("lbMes1")->text() + '|' + a->findChild<QLabel*>("lbMes2")->text();
                a->findChild<QPushButton*>("OKBtn")->click();
            });
            // The stop, pressed once the run has done a row: the run lets messages through
            // after every row, so the press comes in while rows are left, however busy the
            // machine is; it is seen between rows.
            QTimer press;
            QObject::connect(&press, &QTimer::timeout, [&] {
                if (!run.running() || run.ggImp->progress() < 1) return;
                press.stop();
                run.bbnClose->click();
            });
            press.start(0);
            ASSERT_TRUE(guitest::waitFor([&] { return run.runEnded(); }));
            // A run that went through without seeing the press waits for its button: closed,
            // so that the test fails instead of waiting.
            if (!run.stopRequested()) run.bbnClose->click();
        });
        w.OKBtn->click();
        ran = true;
        EXPECT_TRUE(w.isVisible()) << "marks are left: the window stays";
        EXPECT_TRUE(w.OKBtn->isEnabled());
        EXPECT_EQ(w.grid->currentIndex().row(), 0);
        left = int(w.tbSpisDbl.recordCount());
        EXPECT_FALSE(w.tbSpisDbl.controlsDisabled());
        EXPECT_EQ(w.grid->model()->rowCount(), left) << "the grid follows its table again";
        w.setModalResult(ui::mrOk);
    });
    ShowSpisDbl(dm());
    EXPECT_TRUE(ran);
    EXPECT_EQ(warned, QStringLiteral("Процесс включения остановлен пользователем|"));
    EXPECT_GT(left, 0);
    EXPECT_LT(left, 400);
    EXPECT_EQ(column("DK_B", "SPISOK32", "FAM").size(), size_t(400 - left));
}

TEST_F(InclusionWindows, AButtonPressedBeforeTheStartDoesNothing) {
    append("DK_S", "SPIS_D32", marked(3, "з"));
    bool closed = false;
    whenUp(named("fmSpisDbl"), [&](QWidget* m) {
        auto& w = *static_cast<TfmSpisDbl*>(m);
        whenUp(named("fmProcInd"), [&](QWidget* p) {
            auto& run = *static_cast<RunWindow*>(p);
            EXPECT_FALSE(run.running());
            run.bbnClose->click();
            closed = !run.isVisible();
        });
        w.miExec->trigger();
        EXPECT_TRUE(w.isVisible());
        w.setModalResult(ui::mrOk);
    });
    ShowSpisDbl(dm());
    EXPECT_TRUE(closed);
    EXPECT_EQ(column("DK_S", "SPIS_D32", "INCL"), (std::vector<std::string>{"з", "з", "з"}));
}

TEST_F(InclusionWindows, StatementRunKeepsTheDuplicateWindowStillAndSetsItsTablesBack) {
    pointSourceTables();
    append("DK_B", "SVBASE32", {{{"ID", "        1"}, {"IDDOK", "       1"}, {"NOM", "1"}, {"FIO", "Старый"}}});
    append("DK_S", "SVB_32",
           {{{"FIO", "Антонов  А."}, {"NOM", "1"}, {"IDDOK", "       1"}, {"IDDOK_I", "       7"},
             {"IDWIN_I", "      101"}, {"DSVED", "01.02.2000"}},
            {{"FIO", "Борисов  Б."}, {"NOM", "1"}, {"IDDOK", "       1"}, {"IDDOK_I", "       8"},
             {"IDWIN_I", "      102"}}});
    TfmSvedRecI recI;
    TfmSvedRecS recS;
    Seen seen;
    bool stillDuringRun = false;
    whenUp(named("fmSvedDbl"), [&](QWidget* m) {
        auto& w = *static_cast<TfmSvedDbl*>(m);
        w.bbnReplAll->click();  // both "з" on one statement: the second no longer finds it
        w.bnImp->click();
        whenUp(named("fmSvedProc"), [&](QWidget* p) {
            auto& run = *static_cast<TfmSvedProc*>(p);
            EXPECT_FALSE(recI.isVisible());
            stillDuringRun = w.tbSvedDbl.controlsDisabled() && w.tbSved.controlsDisabled();
            EXPECT_EQ(run.kind(), 3);
            finishRun(run, seen, "statement_inclusion_done");
        });
        w.OKBtn->click();
        EXPECT_TRUE(w.isVisible()) << "the second row is left with its mark";
        EXPECT_FALSE(w.tbSvedDbl.controlsDisabled() || w.tbSved.controlsDisabled());
        EXPECT_EQ(w.grid->model()->rowCount(), 1);
        EXPECT_EQ(w.dbgSvDubl->cellText(0, 0), QString::fromUtf8("Борисов  Б."));
        w.setModalResult(ui::mrOk);
    });
    ShowSvedDbl(dm(), 3);
    EXPECT_TRUE(seen.up);
    EXPECT_EQ(seen.caption, QStringLiteral("Выполнение процесса включения сведений о доходах"));
    EXPECT_TRUE(seen.greenAtEnd);
    EXPECT_TRUE(stillDuringRun) << "the duplicate window does not follow the run";
    EXPECT_EQ(column("DK_B", "SVBASE32", "IDDOK"), (std::vector<std::string>{"       7"}));
    EXPECT_EQ(column("DK_B", "SVBASE32", "DSVED"), (std::vector<std::string>{"01.02.2000"}));
    EXPECT_EQ(column("DK_B", "DOXOD22", "SUM"), (std::vector<std::string>{"100"}));
    EXPECT_FALSE(dm().tbSved.active());
    EXPECT_EQ(dm().tbSved.indexName(), "NomX");
    for (dbe::Table* t : {&dm().tbDoxod, &dm().tbVicet, &dm().tbNewHome, &dm().tbDosDoxod})
        EXPECT_FALSE(t->active());
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join("\n").toStdString();
}

TEST_F(InclusionWindows, ATableInUseElsewhereLeavesTheIndexesTheImportSearchesBy) {
    pointSourceTables();
    struct Case {
        const char* what;
        const char* table;  // held exclusively by another program
        std::function<void()> show;
        dbe::Table* kept;   // the data module's table the window switches
        const char* index;  // the index it must be left on
    };
    const Case cases[] = {
        {"the person run, its list in use", "SPISOK32", [this] { ShowProcInd(dm()); }, &dm().tbSpisok, "FIOBORN"},
        {"the statement run, its statements in use", "SVBASE32", [this] { ShowSvedProc(dm(), 3); }, &dm().tbSved,
         "NomX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dbe::Table inUse;
        inUse.setDatabaseName("DK_B");
        inUse.setTableName(c.table);
        inUse.setExclusive(true);
        inUse.open();
        EXPECT_ANY_THROW(c.show());
        inUse.close();
        EXPECT_FALSE(c.kept->active());
        EXPECT_EQ(c.kept->indexName(), c.index);
    }
}
