// ImportOldData and the import window as a user meets them: the captions of both kinds, the
// button in red until a full run turns it green, the run starting 700 ms after the window is
// shown, the flags afterwards; a press before the start, a stop during the run, an error that
// leaves the window open; a missing file and an unknown kind that open no window; the message
// turns of a run.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "../../ui/gui_tests/gui_test_util.h"
#include "../../ui/gui_tests/write_protect.h"
#include "../tests/import_fixture.h"
#include "application.h"
#include "data_module.h"
#include "error_box.h"
#include "gauge.h"
#include "import_window.h"
#include "window_settings.h"

using guitest::named;
using guitest::whenUp;
using namespace gorn;
using namespace imptest;

namespace {

// The two lines of a notice, and its button pressed.
QString answerNotice(QWidget* w) {
    const QString text = w->findChild<QLabel*>(QStringLiteral("lbMes1"))->text() + QStringLiteral(" / ") +
                         w->findChild<QLabel*>(QStringLiteral("lbMes2"))->text();
    QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("OKBtn")), Qt::LeftButton);
    return text;
}

QColor buttonColor(QPushButton* b) { return b->palette().color(QPalette::Active, QPalette::ButtonText); }

Row dosPerson(const char* nom, const char* fam, const char* nomDok) {
    return {{"NOM", nom},    {"FAM", fam},       {"NAME", "Петр"},   {"OTC", "Сидорович"},
            {"DOK", "Паспорт, 1"}, {"STATUS", "1"}, {"ADRES", ",  ,  Москва"}, {"NOMDOK", nomDok}};
}

class ImportWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        guitest::usePrivateRuntimeDir();
        ui::setProgramFolder(QString::fromStdString(inst_.root()));
        gorn::OpenIniFile(QStringLiteral("Gorn32"));
        ui::setErrorBoxHandler([this](const QString& m) { errors_ << m; });
        // A person identical to the first source person, so that a run writes a duplicate.
        append("DK_B", "SPISOK32", {{{"NOM", "1"}, {"FAM", "Иванов"}, {"NAME", "Петр"}, {"OTC", "Сидорович"},
                                     {"DKOD", "21"}, {"DNOM", "1"}, {"STATUS", "1"}}});
        createDosSource(inst_.source());
        append(inst_.source(), "spisok",
               {dosPerson("11", "Иванов", "0"), dosPerson("12", "Петров", "5"), dosPerson("13", "Сидоров", "6")});
        dm_ = std::make_unique<dk::TdmGORN>([this](const std::exception& e) { errors_ << QString::fromUtf8(e.what()); });
    }
    void TearDown() override {
        dm_.reset();
        gorn::CloseIniFile();
        ui::setProgramFolder(QString());
        ui::setErrorBoxHandler(nullptr);
    }

    Installation inst_;
    std::unique_ptr<dk::TdmGORN> dm_;
    QStringList errors_;
};

}  // namespace

TEST_F(ImportWindow, AWholeRunOfEachKind) {
    createWinSource(inst_.source());
    for (const int kind : {2, 3}) {
        SCOPED_TRACE(kind);
        bool seen = false;
        QElapsedTimer called;
        whenUp(named("fmImpSpis"), [&](QWidget* w) {
            auto* window = static_cast<TfmImpSpis*>(w);
            seen = true;
            EXPECT_EQ(window->windowTitle(), kind == 2 ? QStringLiteral("Импорт данных \"Данник\" DOS-версии 2.*")
                                                       : QStringLiteral("Импорт данных \"Данник\" Win-версии 3.2"));
            EXPECT_EQ(window->bbnClose->text(), QStringLiteral("? Стоп ?"));
            EXPECT_EQ(buttonColor(window->bbnClose), QColor(255, 0, 0));
            EXPECT_EQ(window->focusWidget(), window->bbnClose);
            EXPECT_EQ(window->ggImp->maxValue(), 10);
            EXPECT_TRUE(window->tmStart->isActive());
            // The run starts 700 ms after the window was shown (so after the call), never before.
            ASSERT_TRUE(guitest::waitFor([&] { return window->bbnClose->text() != QStringLiteral("? Стоп ?"); }));
            EXPECT_GE(called.elapsed(), 700);
            EXPECT_EQ(window->bbnClose->text(), QStringLiteral("! Готово !"));
            EXPECT_EQ(buttonColor(window->bbnClose), QColor(0, 128, 0));
            EXPECT_EQ(window->ggImp->maxValue(), kind == 2 ? 3 : 0);
            EXPECT_EQ(window->ggImp->progress(), window->ggImp->maxValue());
            EXPECT_TRUE(window->isVisible());  // a full run waits for the button
            guitest::saveShot(window, QStringLiteral("import_window_done_%1").arg(kind));
            QTest::mouseClick(window->bbnClose, Qt::LeftButton);
        });
        called.start();
        ImportOldData(*dm_, inst_.source() + "/", static_cast<uint8_t>(kind));
        EXPECT_TRUE(seen);
        EXPECT_TRUE(errors_.isEmpty()) << errors_.join("\n").toStdString();
        EXPECT_EQ(ImportKind, kind);
        EXPECT_EQ(ImpSourceDir, inst_.source());
        EXPECT_EQ(SpisDblFound, kind == 2);  // the Win source list is empty
        EXPECT_FALSE(SvedDblFound);
    }
    EXPECT_EQ(ImpSprDir, inst_.imp());
    EXPECT_EQ(read("DK_B", "SPISOK32", {"NOM"}).size(), 3u);
}

TEST_F(ImportWindow, APressBeforeTheStartClosesWithNothingDone) {
    bool seen = false;
    whenUp(named("fmImpSpis"), [&](QWidget* w) {
        seen = true;
        QTest::mouseClick(static_cast<TfmImpSpis*>(w)->bbnClose, Qt::LeftButton);
    });
    ImportOldData(*dm_, inst_.source(), 2);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(SpisDblFound);
    EXPECT_EQ(read("DK_B", "SPISOK32", {"NOM"}).size(), 1u);
    EXPECT_TRUE(errors_.isEmpty());
}

// A settings file that refuses to store the placement is reported, and the window closes all
// the same (it stayed, at every press, so the program could only be killed).
TEST_F(ImportWindow, ClosesWhenTheSettingsFileRefusesWrites) {
    gorn::SetupIni()->writeString("FORMS", "fmMain0", "0,  108,  200,  122,  544");
    guitest::WriteProtect lock(gorn::SetupIni()->path(), false);
    if (!lock.holds()) GTEST_SKIP() << "no way here to make a file refuse writes";
    bool seen = false;
    whenUp(named("fmImpSpis"), [&](QWidget* w) {
        seen = true;
        auto* button = static_cast<TfmImpSpis*>(w)->bbnClose;
        QTest::mouseClick(button, Qt::LeftButton);
        const bool closed = guitest::waitFor([&] { return !w->isVisible(); });
        EXPECT_TRUE(closed) << "the window stayed open";
        if (!closed) {
            lock.release();
            QTest::mouseClick(button, Qt::LeftButton);
        }
    });
    ImportOldData(*dm_, inst_.source(), 2);
    EXPECT_TRUE(seen);
    ASSERT_EQ(errors_.size(), 1);
    EXPECT_TRUE(errors_[0].contains("Unable to write to")) << errors_[0].toStdString();
}

TEST_F(ImportWindow, AStopDuringTheRunWarnsAndClosesTheWindow) {
    QString notice;
    bool stopped = false;
    whenUp(named("fmImpSpis"), [&](QWidget* w) {
        auto* window = static_cast<TfmImpSpis*>(w);
        // The press comes at the run's first message turn, after the first person, however
        // busy the machine is.
        auto* press = new QTimer(window);
        QObject::connect(press, &QTimer::timeout, window, [window, press, &stopped] {
            if (!window->running()) return;
            press->stop();
            stopped = true;
            QTest::mouseClick(window->bbnClose, Qt::LeftButton);
            EXPECT_TRUE(window->isVisible());  // it closes when the run has ended
        });
        press->start(0);
        whenUp(named("fmAhtung"), [&](QWidget* n) { notice = answerNotice(n); });
        // A run that went through without seeing the press waits for its button: closed, so
        // that the test fails instead of waiting.
        ASSERT_TRUE(guitest::waitFor([window] { return window->runEnded(); }));
        if (!window->stopRequested()) window->bbnClose->click();
    });
    ImportOldData(*dm_, inst_.source(), 2);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(notice, QStringLiteral("Процесс импорта остановлен пользователем / Cписок импортирован не полностью"));
    EXPECT_TRUE(SpisDblFound);  // the first person was handled
    EXPECT_EQ(read("DK_S", "SPIS_D32", {"NOM"}).size(), 1u);
    EXPECT_EQ(read("DK_B", "SPISOK32", {"NOM"}).size(), 1u);
}

TEST_F(ImportWindow, AnErrorLeavesTheWindowOpenWithItsStopButton) {
    // The third person's statement sum does not fit SGDSUM.
    append(inst_.source(), "spisok", {{{"NOM", "14"}, {"FAM", "Козлов"}, {"NOMDOK", "7"}, {"SGDSUM", "100000000"}}});
    bool seen = false;
    whenUp(named("fmImpSpis"), [&](QWidget* w) {
        auto* window = static_cast<TfmImpSpis*>(w);
        seen = true;
        ASSERT_TRUE(guitest::waitFor([&] { return !errors_.isEmpty(); }));
        EXPECT_FALSE(window->running());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->bbnClose->text(), QStringLiteral("? Стоп ?"));
        QTest::mouseClick(window->bbnClose, Qt::LeftButton);
    });
    ImportOldData(*dm_, inst_.source(), 2);
    EXPECT_TRUE(seen);
    ASSERT_EQ(errors_.size(), 1);
    EXPECT_TRUE(errors_[0].contains(QStringLiteral("SGDSUM"))) << errors_[0].toStdString();
    EXPECT_TRUE(SpisDblFound);
    EXPECT_EQ(read("DK_B", "SPISOK32", {"NOM"}).size(), 4u);  // the person came before its statement
    EXPECT_EQ(read("DK_B", "SVBASE32", {"NOM"}).size(), 2u);
    EXPECT_FALSE(dm_->tbSpisok.active());
}

TEST_F(ImportWindow, AMissingFileOrAnotherKindOpensNoWindow) {
    SpisDblFound = SvedDblFound = true;  // left by an earlier import
    QString notice;
    whenUp(named("fmAhtung"), [&](QWidget* n) { notice = answerNotice(n); });
    ImportOldData(*dm_, inst_.source(), 3);  // no Win 3.2 files
    EXPECT_EQ(notice, QStringLiteral("На указанном пути нет файла \"spisok32.dbf\" / Импорт не возможен"));
    EXPECT_FALSE(SpisDblFound || SvedDblFound);

    SpisDblFound = SvedDblFound = true;
    ImportOldData(*dm_, inst_.source(), 4);
    EXPECT_FALSE(SpisDblFound || SvedDblFound);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(read("DK_B", "SPISOK32", {"NOM"}).size(), 1u);
}

// The runs of the import let the window's messages through at every row they report, one
// right after the other too, so that the window repaints and the stop button acts at once.
TEST_F(ImportWindow, EveryMessageTurnOfARunLetsTheMessagesThrough) {
    struct Counter : QObject {
        int seen = 0;
        bool event(QEvent* e) override {
            if (e->type() != QEvent::User) return QObject::event(e);
            ++seen;
            return true;
        }
    } counter;
    TfmImpSpis w(*dm_);
    for (int turn = 1; turn <= 5; ++turn) {
        QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
        w.processMessages();
        EXPECT_EQ(counter.seen, turn);
    }
}
