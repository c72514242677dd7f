// The notice and question dialogs: label and button layout, the 70-character cut, Enter, Esc
// and the close box.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "../../ui/gui_tests/design_check.h"
#include "../../ui/gui_tests/gui_test_util.h"
#include "pictures.h"
#include "question_dialog.h"
#include "warning_dialog.h"

using guitest::answerNextModal;
using namespace gorn;

namespace {

// Sixty letters plus eleven characters make 71, one past the 70-character cut, so every label that
// receives it is expected to show k71.left(70), which drops the final "X".
const QString k71 = QString(60, QChar(u'Я')) + QStringLiteral("0123456789X");  // 71 characters

// One row per pair of notice lines: the two texts, whether each label ends up visible, and the top
// each label is expected to have.
struct NoticeCase {
    const char* name;
    QString line1, line2;
    bool show1;
    int top1;
    bool show2;
    int top2;
};

}  // namespace

// The expected tops follow one rule. Two non-empty lines sit at 11 and 36. When only one line has
// text, that label moves to 30 and the empty one is hidden. With both empty, both are hidden at
// 30. A line made of blanks still counts as text.
TEST(ShowAhtung, PlacesTheLinesByWhichAreEmpty) {
    const NoticeCase cases[] = {
        {"two lines", "Первая строка", "Вторая строка", true, 11, true, 36},
        {"first empty", "", "Вторая строка", false, 11, true, 30},
        {"second empty", "Первая строка", "", true, 30, false, 36},
        {"both empty", "", "", false, 30, false, 30},
        {"blanks are shown", " ", "  ", true, 11, true, 36},
        {"cut to 70", k71, k71, true, 11, true, 36},
    };
    // Each case opens one modal dialog. The handler is set up before ShowAhtung, because that call
    // returns only after the dialog has been answered.
    for (const NoticeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Capturing c by reference is fine here because the handler runs inside ShowAhtung, within
        // the same loop pass.
        answerNextModal([&](QWidget* m) {
            auto* d = qobject_cast<TfmAhtung*>(m);
            ASSERT_TRUE(d);
            EXPECT_EQ(d->windowTitle(), "К Вашему сведению ...");
            EXPECT_EQ(d->size(), QSize(374, 120));
            EXPECT_EQ(d->lbMes1->isVisible(), c.show1);
            EXPECT_EQ(d->lbMes2->isVisible(), c.show2);
            EXPECT_EQ(d->lbMes1->y(), c.top1);
            EXPECT_EQ(d->lbMes2->y(), c.top2);
            // For the "cut to 70" case both labels hold only the first 70 characters. For shorter
            // lines left(70) is the line itself.
            EXPECT_EQ(d->lbMes1->text(), c.line1.left(70));
            EXPECT_EQ(d->lbMes2->text(), c.line2.left(70));
            EXPECT_EQ(d->OKBtn->geometry(), QRect(127, 90, 120, 27));
            EXPECT_EQ(d->lbMes2->palette().color(QPalette::WindowText), QColor(128, 0, 0));
            // This checks the family the font resolves to after the program's substitutions, not
            // the family the design asks for (see the expectLabel check below).
            EXPECT_EQ(QFontInfo(d->lbMes2->font()).family(), "Liberation Serif");
            EXPECT_TRUE(d->lbMes2->font().bold());
            EXPECT_EQ(d->lbMes2->font().pixelSize(), 13);
            EXPECT_EQ(d->OKBtn->text(), "&Продолжить");
            EXPECT_EQ(d->focusWidget(), d->OKBtn);
            // Only the two-line case saves a screenshot, so the picture shows both labels.
            if (QString(c.name) == "two lines") guitest::saveShot(d, "TfmAhtung");
            // Return on the focused button closes the dialog, and the call below must then return
            // true.
            QTest::keyClick(d->OKBtn, Qt::Key_Return);
        });
        EXPECT_TRUE(ShowAhtung(c.line1, c.line2));
    }
}

// Geometry, fonts, colours, picture and glyph of each component are compared with the design
// values. waitFramed must succeed first.
TEST(ShowAhtung, EveryComponentAsDesigned) {
    answerNextModal([](QWidget* m) {
        auto* d = qobject_cast<TfmAhtung*>(m);
        ASSERT_TRUE(d);
        ASSERT_TRUE(guitest::waitFramed(d));
        guitest::expectFixedAndCentred(d, QSize(374, 120));
        guitest::expectSilver(d);
        guitest::expectPanel(d, QRect(2, 2, 369, 81));
        guitest::expectPicture(d, "imVosclick", QRect(6, 16, 31, 53), exclamationPicture());
        // two lines: the first at top 11
        guitest::expectLabel(d, {"lbMes1", QRect(30, 11, 337, 23), "Times New Roman", 13, true, Qt::black, false});
        guitest::expectLabel(d, {"lbMes2", QRect(33, 36, 332, 40), "Times New Roman Cyr", 13, true,
                                 QColor(128, 0, 0), true});
        guitest::expectButton(d->OKBtn, "&Продолжить", QRect(127, 90, 120, 27), "Arial", 13);
        guitest::expectGlyph(d->OKBtn, glyphIcon(Glyph::Ok));
        d->OKBtn->click();
    });
    // The second line is longer than the 332-pixel-wide label can hold on one row; that label is
    // 40 pixels high, with room for a second row.
    EXPECT_TRUE(ShowAhtung("Первая строка", "Вторая строка, длинная: она переносится на второй ряд своей метки"));
}

// Escape must leave the notice open. Only the close box gets out, and then ShowAhtung returns
// false.
TEST(ShowAhtung, EscDoesNothingAndTheCloseBoxGivesFalse) {
    answerNextModal([](QWidget* m) {
        QTest::keyClick(m, Qt::Key_Escape);
        EXPECT_TRUE(m->isVisible());
        m->close();
    });
    EXPECT_FALSE(ShowAhtung("a", "b"));
}

namespace {

// The third flag shows the Отмена button. answer drives the dialog, and result is the code
// AskQuestion must return.
struct QuestionCase {
    const char* name;
    bool third;
    std::function<void(TfmQueston*)> answer;
    int result;
};

}  // namespace

// The codes are Да 1, Нет 2 and Отмена 4. Enter picks the focused Да. Escape acts as Отмена only
// when that button is shown. The close box gives 2 whether or not Отмена is there.
TEST(AskQuestion, ButtonLayoutAndAnswers) {
    const QuestionCase cases[] = {
        {"Да", false, [](TfmQueston* d) { QTest::mouseClick(d->OKBtn, Qt::LeftButton); }, 1},
        {"Нет", false, [](TfmQueston* d) { QTest::mouseClick(d->CancelBtn, Qt::LeftButton); }, 2},
        {"Отмена", true, [](TfmQueston* d) { QTest::mouseClick(d->bbnCanc, Qt::LeftButton); }, 4},
        {"Enter: the focused Да", false, [](TfmQueston* d) { QTest::keyClick(d, Qt::Key_Return); }, 1},
        {"Esc with Отмена", true, [](TfmQueston* d) { QTest::keyClick(d, Qt::Key_Escape); }, 4},
        {"Esc without it does nothing",
         false,
         [](TfmQueston* d) {
             QTest::keyClick(d, Qt::Key_Escape);
             EXPECT_TRUE(d->isVisible());
             QTest::mouseClick(d->CancelBtn, Qt::LeftButton);
         },
         2},
        {"close box", true, [](TfmQueston* d) { d->close(); }, 2},
    };
    for (const QuestionCase& c : cases) {
        SCOPED_TRACE(c.name);
        answerNextModal([&](QWidget* m) {
            auto* d = qobject_cast<TfmQueston*>(m);
            ASSERT_TRUE(d);
            EXPECT_EQ(d->windowTitle(), "Скажите пожалуйста ...");
            EXPECT_EQ(d->size(), QSize(399, 130));
            EXPECT_EQ(d->lbMes1->text(), k71.left(70));
            EXPECT_EQ(d->lbMes2->text(), "вторая");
            EXPECT_EQ(d->lbQuest->text(), "");  // an empty question keeps its empty row
            EXPECT_EQ(d->lbQuest->geometry(), QRect(30, 61, 362, 19));
            EXPECT_EQ(d->lbQuest->palette().color(QPalette::WindowText), QColor(128, 0, 0));
            EXPECT_EQ(QFontInfo(d->lbQuest->font()).family(), "Liberation Sans");
            EXPECT_EQ(d->lbQuest->font().pixelSize(), 15);
            EXPECT_TRUE(d->lbQuest->font().bold());
            // With three buttons they sit at 51, 150 and 252. With two, Да and Нет spread out to
            // 67 and 236.
            const int lefts[3] = {c.third ? 51 : 67, c.third ? 150 : 236, 252};
            const QPushButton* buttons[3] = {d->OKBtn, d->CancelBtn, d->bbnCanc};
            const int widths[3] = {80, 82, 89};
            const char* captions[3] = {"&Да", "&Нет", "&Отмена"};
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(buttons[i]->text(), captions[i]);
                EXPECT_EQ(buttons[i]->geometry().size(), QSize(widths[i], 28));
                EXPECT_EQ(buttons[i]->y(), 99);
                // A hidden bbnCanc has no place worth checking, so its x is compared only when it
                // is shown.
                if (i < 2 || c.third) {
                    EXPECT_EQ(buttons[i]->x(), lefts[i]) << i;
                }
            }
            EXPECT_EQ(d->bbnCanc->isVisible(), c.third);
            EXPECT_EQ(d->focusWidget(), d->OKBtn);
            // The three-button layout is photographed once, in the case that answers with Отмена.
            if (c.result == 4 && c.third && QString(c.name) == "Отмена")
                guitest::saveShot(d, "TfmQueston-3");
            if (QString(c.name) == "Да") guitest::saveShot(d, "TfmQueston");
            c.answer(d);
        });
        // Passing k71 checks the cut on the first line. The empty question checks that lbQuest
        // keeps its row and geometry with no text.
        EXPECT_EQ(AskQuestion(k71, "вторая", "", c.third), c.result);
    }
}

// This run shows all three buttons and a non-empty question, and answers with Нет, so the expected
// result is 2.
TEST(AskQuestion, EveryComponentAsDesigned) {
    answerNextModal([](QWidget* m) {
        auto* d = qobject_cast<TfmQueston*>(m);
        ASSERT_TRUE(d);
        ASSERT_TRUE(guitest::waitFramed(d));
        guitest::expectFixedAndCentred(d, QSize(399, 130));
        guitest::expectSilver(d);
        guitest::expectPanel(d, QRect(2, 2, 395, 93));
        guitest::expectPicture(d, "imQestion", QRect(7, 9, 41, 53), questionPicture());
        guitest::expectLabel(d, {"lbMes1", QRect(47, 17, 346, 17), "Arial", 13, false, Qt::black, false});
        guitest::expectLabel(d, {"lbMes2", QRect(48, 36, 345, 19), "Arial", 13, false, Qt::black, false});
        guitest::expectLabel(d, {"lbQuest", QRect(30, 61, 362, 19), "Arial Cyr", 15, true, QColor(128, 0, 0), false});
        guitest::expectButton(d->OKBtn, "&Да", QRect(51, 99, 80, 28), "Arial", 15);
        guitest::expectButton(d->CancelBtn, "&Нет", QRect(150, 99, 82, 28), "Arial", 15);
        guitest::expectButton(d->bbnCanc, "&Отмена", QRect(252, 99, 89, 28), "Arial", 15);
        guitest::expectGlyph(d->OKBtn, glyphIcon(Glyph::Yes));
        guitest::expectGlyph(d->CancelBtn, glyphIcon(Glyph::No));
        guitest::expectGlyph(d->bbnCanc, glyphIcon(Glyph::Cancel));
        d->CancelBtn->click();
    });
    EXPECT_EQ(AskQuestion("Первая", "Вторая", "Вопрос?", true), 2);
}

// All three texts get the same 70-character cut, and Да still returns 1.
TEST(AskQuestion, EveryTextIsCutTo70Characters) {
    answerNextModal([](QWidget* m) {
        auto* d = qobject_cast<TfmQueston*>(m);
        ASSERT_TRUE(d);
        for (const QLabel* l : {d->lbMes1, d->lbMes2, d->lbQuest}) EXPECT_EQ(l->text(), k71.left(70));
        d->OKBtn->click();
    });
    EXPECT_EQ(AskQuestion(k71, k71, k71, false), 1);
}
