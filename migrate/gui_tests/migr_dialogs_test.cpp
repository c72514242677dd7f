// The question and notice dialogs of migr32: made once and reused, texts taken whole, the
// layout placed by each call, Esc, Enter and the close box.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "../../ui/gui_tests/design_check.h"
#include "../../ui/gui_tests/gui_test_util.h"
#include "pictures.h"
#include "question_dialog.h"
#include "warning_dialog.h"

using guitest::answerNextModal;
using namespace migr;

namespace {

// 60 copies of one letter plus 13 more characters makes 73, long enough that a label cutting its
// text would fail the whole-text comparisons.
const QString kLong = QString(60, QChar(u'Я')) + QStringLiteral("0123456789XYZ");  // 73

// The expected visibility and top of each label after one call.
struct NoticeCase {
    const char* name;
    QString line1, line2;
    bool show1;
    int top1;
    bool show2;
    int top2;
};

// One dialog serves every case. So "both again", after "second empty", checks that a call shows a
// label again after an earlier call hid it. The hidden label keeps its pair top, while the one
// shown alone moves to 30.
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
        // ShowAhtung returns only after the dialog closes, so the checks and the key press are set
        // up beforehand in this handler.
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
            // Return presses the button, so the modal result is ui::mrOk and ShowAhtung gives
            // true.
            QTest::keyClick(dlg.OKBtn, Qt::Key_Return);
        });
        EXPECT_TRUE(dlg.ShowAhtung(c.line1, c.line2));
    }
    // Ending the dialog without its button makes ShowAhtung give false.
    answerNextModal([](QWidget* m) { m->close(); });
    EXPECT_FALSE(dlg.ShowAhtung("", "закрыт"));
}

// Both message lines in 15-pixel type, the first aligned with the second; the rest as gorn32 has it.
TEST(MigrNotice, EveryComponentAsDesigned) {
    TfmAhtung dlg;
    answerNextModal([&](QWidget* m) {
        ASSERT_EQ(m, &dlg);
        ASSERT_TRUE(guitest::waitFramed(&dlg));
        guitest::expectFixedAndCentred(&dlg, QSize(374, 120));
        guitest::expectSilver(&dlg);
        guitest::expectPanel(&dlg, QRect(2, 2, 369, 81));
        guitest::expectPicture(&dlg, "imVosclick", QRect(6, 16, 31, 53), migrNoticePicture());
        guitest::expectLabel(&dlg, {"lbMes1", QRect(33, 11, 332, 23), "Times New Roman", 15, true, Qt::black, false});
        guitest::expectLabel(&dlg, {"lbMes2", QRect(33, 36, 332, 40), "Times New Roman Cyr", 15, true,
                                    QColor(128, 0, 0), true});
        guitest::expectButton(dlg.OKBtn, "&Продолжить", QRect(127, 90, 120, 27), "Arial", 13);
        guitest::expectGlyph(dlg.OKBtn, migrGlyph(MigrGlyph::Ok));
        // Focus starts on the button, so Enter alone answers the notice.
        EXPECT_EQ(dlg.focusWidget(), dlg.OKBtn);
        guitest::saveShot(&dlg, "migr_TfmAhtung-2");
        dlg.OKBtn->click();
    });
    // The second line is long enough to wrap, which the height of 40 and the wrapping flag of
    // lbMes2 allow.
    EXPECT_TRUE(dlg.ShowAhtung("Модификация данных", "Вторая строка, длинная: она переносится на второй ряд"));
}

TEST(MigrQuestion, EveryComponentAsDesigned) {
    TfmQueston dlg;
    // Both flags run on the same dialog, since each call re-places the buttons.
    for (const bool withCancel : {true, false}) {
        SCOPED_TRACE(withCancel);
        answerNextModal([&](QWidget* m) {
            ASSERT_EQ(m, &dlg);
            ASSERT_TRUE(guitest::waitFramed(&dlg));
            guitest::expectFixedAndCentred(&dlg, QSize(399, 130));
            guitest::expectSilver(&dlg);
            guitest::expectPanel(&dlg, QRect(2, 2, 395, 93));
            guitest::expectPicture(&dlg, "imQestion", QRect(7, 9, 41, 53), migrQuestionPicture());
            guitest::expectLabel(&dlg, {"lbMes1", QRect(47, 17, 346, 17), "Arial", 13, false, Qt::black, false});
            guitest::expectLabel(&dlg, {"lbMes2", QRect(48, 36, 345, 19), "Arial", 13, false, Qt::black, false});
            guitest::expectLabel(&dlg, {"lbQuest", QRect(30, 61, 362, 19), "Arial Cyr", 15, true,
                                        QColor(128, 0, 0), false});
            guitest::expectButton(dlg.OKBtn, "&Да", QRect(withCancel ? 51 : 67, 99, 80, 28), "Arial", 15);
            guitest::expectButton(dlg.CancelBtn, "&Нет", QRect(withCancel ? 150 : 236, 99, 82, 28), "Arial", 15);
            guitest::expectButton(dlg.bbnCanc, "&Отмена", QRect(252, 99, 89, 28), "Arial", 15);
            guitest::expectGlyph(dlg.OKBtn, migrGlyph(MigrGlyph::Yes));
            guitest::expectGlyph(dlg.CancelBtn, migrGlyph(MigrGlyph::No));
            guitest::expectGlyph(dlg.bbnCanc, migrGlyph(MigrGlyph::Cancel));
            // All three labels hold the whole 73 characters.
            for (const QLabel* l : {dlg.lbMes1, dlg.lbMes2, dlg.lbQuest}) EXPECT_EQ(l->text(), kLong);  // whole
            guitest::saveShot(&dlg, withCancel ? "migr_TfmQueston-3" : "migr_TfmQueston");
            dlg.OKBtn->click();
        });
        // "Да" gives 1 and does not count as the close box.
        EXPECT_EQ(dlg.AskQuestion(kLong, kLong, kLong, withCancel), 1);
        EXPECT_FALSE(dlg.closedByCloseBox());
    }
}

// The third case repeats the first after a call without "Отмена", to check that the hidden button
// comes back at 252.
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
            // Space presses "Нет" directly even though focus is on "Да", so each call returns 2.
            QTest::keyClick(dlg.CancelBtn, Qt::Key_Space);
        });
        EXPECT_EQ(dlg.AskQuestion(kLong, "вторая", "Продолжать?", c.withCancel), 2);
    }
    // Esc without "Отмена" does nothing; Enter gives the focused "Да"
    answerNextModal([&](QWidget*) {
        // With "Отмена" hidden, Esc leaves the dialog open.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_TRUE(dlg.isVisible());
        QTest::keyClick(dlg.OKBtn, Qt::Key_Return);
    });
    EXPECT_EQ(dlg.AskQuestion("a", "b", "c", false), 1);
    // With "Отмена" shown, Esc answers 4, which is still a button answer.
    answerNextModal([&](QWidget*) { QTest::keyClick(&dlg, Qt::Key_Escape); });
    EXPECT_EQ(dlg.AskQuestion("a", "b", "c", true), 4);
    EXPECT_FALSE(dlg.closedByCloseBox());
    // The close box also returns 2, like "Нет"; only closedByCloseBox tells the two apart.
    answerNextModal([](QWidget* m) { m->close(); });
    EXPECT_EQ(dlg.AskQuestion("a", "b", "c", false), 2);
    EXPECT_TRUE(dlg.closedByCloseBox());  // told apart from "Нет"
}

}  // namespace
