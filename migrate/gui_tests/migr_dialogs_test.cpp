// The question and notice dialogs of migr32: made once and reused, texts taken whole, the
// layout placed by each call, Esc, Enter and the close box.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "../../ui/gui_tests/gui_test_util.h"
#include "question_dialog.h"
#include "warning_dialog.h"

using guitest::answerNextModal;
using namespace migr;

namespace {

const QString kLong = QString(60, QChar(u'Я')) + QStringLiteral("0123456789XYZ");  // 73

struct NoticeCase {
    const char* name;
    QString line1, line2;
    bool show1;
    int top1;
    bool show2;
    int top2;
};

TEST(MigrNotice, OneDialogPlacesTheLinesOfEachCall) {
    TfmAhtung dlg;
    const NoticeCase cases[] = {
        {"two lines", "Первая строка", "Вторая строка", true, 11, true, 36},
        {"first empty", "", "Модификация завершена", false, 11, true, 30},
        {"second empty", "Первая строка", "", true, 30, false, 36},
        {"both again", "Первая", "Вторая", true, 11, true, 36},  // shown again after hiding
        {"not cut", kLong, kLong, true, 11, true, 36},
    };
    for (const NoticeCase& c : cases) {
        SCOPED_TRACE(c.name);
        answerNextModal([&](QWidget* m) {
            ASSERT_EQ(m, &dlg);
            EXPECT_EQ(dlg.windowTitle(), "К Вашему сведению ...");
            EXPECT_EQ(dlg.size(), QSize(374, 120));
            EXPECT_EQ(dlg.lbMes1->isVisible(), c.show1);
            EXPECT_EQ(dlg.lbMes2->isVisible(), c.show2);
            EXPECT_EQ(dlg.lbMes1->y(), c.top1);
            EXPECT_EQ(dlg.lbMes2->y(), c.top2);
            EXPECT_EQ(dlg.lbMes1->text(), c.line1);
            EXPECT_EQ(dlg.lbMes2->text(), c.line2);
            EXPECT_EQ(dlg.lbMes1->geometry().left(), 33);
            EXPECT_EQ(dlg.lbMes1->width(), 332);
            EXPECT_EQ(dlg.lbMes1->font().pixelSize(), 15);
            EXPECT_EQ(dlg.lbMes2->font().pixelSize(), 15);
            EXPECT_EQ(dlg.OKBtn->geometry(), QRect(127, 90, 120, 27));
            if (QString(c.name) == "first empty") guitest::saveShot(&dlg, "migr_TfmAhtung");
            QTest::keyClick(dlg.OKBtn, Qt::Key_Return);
        });
        EXPECT_TRUE(dlg.ShowAhtung(c.line1, c.line2));
    }
    answerNextModal([](QWidget* m) { m->close(); });
    EXPECT_FALSE(dlg.ShowAhtung("", "закрыт"));
}

TEST(MigrQuestion, ButtonsFollowTheFlagOfEachCall) {
    TfmQueston dlg;
    struct Case {
        bool withCancel;
        int yes, no;
        bool cancelShown;
    } cases[] = {{true, 51, 150, true}, {false, 67, 236, false}, {true, 51, 150, true}};
    for (const Case& c : cases) {
        answerNextModal([&](QWidget* m) {
            ASSERT_EQ(m, &dlg);
            EXPECT_EQ(dlg.windowTitle(), "Скажите пожалуйста ...");
            EXPECT_EQ(dlg.size(), QSize(399, 130));
            EXPECT_EQ(dlg.OKBtn->x(), c.yes);
            EXPECT_EQ(dlg.CancelBtn->x(), c.no);
            EXPECT_EQ(dlg.bbnCanc->isVisible(), c.cancelShown);
            if (c.cancelShown) {
                EXPECT_EQ(dlg.bbnCanc->x(), 252);
            }
            EXPECT_EQ(dlg.lbMes1->text(), kLong);
            EXPECT_EQ(dlg.lbQuest->text(), "Продолжать?");
            EXPECT_EQ(dlg.focusWidget(), dlg.OKBtn);
            QTest::keyClick(dlg.CancelBtn, Qt::Key_Space);
        });
        EXPECT_EQ(dlg.AskQuestion(kLong, "вторая", "Продолжать?", c.withCancel), 2);
    }
    // Esc without "Отмена" does nothing; Enter gives the focused "Да"
    answerNextModal([&](QWidget*) {
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_TRUE(dlg.isVisible());
        QTest::keyClick(dlg.OKBtn, Qt::Key_Return);
    });
    EXPECT_EQ(dlg.AskQuestion("a", "b", "c", false), 1);
    answerNextModal([&](QWidget*) { QTest::keyClick(&dlg, Qt::Key_Escape); });
    EXPECT_EQ(dlg.AskQuestion("a", "b", "c", true), 4);
    answerNextModal([](QWidget* m) { m->close(); });
    EXPECT_EQ(dlg.AskQuestion("a", "b", "c", false), 2);
}

}  // namespace
