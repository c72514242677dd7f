/*
 * Builds the question dialog from a fixed layout handed to ui::QuestionDialogBase, and AskQuestion
 * runs it modally. The constructor cuts each text to kDialogLineMax characters and keeps the
 * texts. formShow hands them, with the choice of a third button, to showQuestion before the base
 * class's own show step.
 */
#include "question_dialog.h"

#include "design_style.h"
#include "pictures.h"
#include "warning_dialog.h"

namespace gorn {
namespace {

// The layout, with its picture and button icons, is built anew for each dialog. Positions are
// pixels in a client area of 399 by 130.
ui::QuestionDesign design() {
    const QFont buttons = ui::pxFont("Arial", 15);
    return {
        .frame = {.caption = QStringLiteral("Скажите пожалуйста ..."),
                  .background = ui::colors::kSilver,
                  .client = QSize(399, 130),
                  .panel = QRect(2, 2, 395, 93),
                  .picturePlace = QRect(7, 9, 41, 53),
                  .picture = questionPicture()},
        .line1 = {QRect(47, 17, 346, 17), ui::pxFont("Arial", 13), Qt::black},
        .line2 = {QRect(48, 36, 345, 19), ui::pxFont("Arial", 13), Qt::black},
        .question = {QRect(30, 61, 362, 19), ui::pxFont("Arial Cyr", 15, true), QColor(128, 0, 0)},
        .yes = {QStringLiteral("&Да"), QRect(0, 99, 80, 28), buttons, glyphIcon(Glyph::Yes)},
        .no = {QStringLiteral("&Нет"), QRect(0, 99, 82, 28), buttons, glyphIcon(Glyph::No)},
        .cancel = {QStringLiteral("&Отмена"), QRect(0, 99, 89, 28), buttons, glyphIcon(Glyph::Cancel)},
        .withCancel = {51, 150, 252},
        .withoutCancel = {67, 236, 0},
    };
}

}  // namespace

TfmQueston::TfmQueston(const QString& line1, const QString& line2, const QString& question,
                       bool thirdButton, QWidget* owner)
    : ui::QuestionDialogBase(design(), owner),
      mes1_(line1.left(kDialogLineMax)),
      mes2_(line2.left(kDialogLineMax)),
      quest_(question.left(kDialogLineMax)),
      third_(thirdButton) {}

void TfmQueston::formShow() {
    // The texts and button choice are handed over first, so they are already set when the base
    // class's show step runs.
    showQuestion(mes1_, mes2_, quest_, third_);
    QuestionDialogBase::formShow();
}

int AskQuestion(const QString& line1, const QString& line2, const QString& question,
                bool thirdButton) {
    // The dialog lives on the stack and is destroyed when AskQuestion returns. showModal's result
    // is passed on unchanged.
    TfmQueston dlg(line1, line2, question, thirdButton);
    return dlg.showModal();
}

}  // namespace gorn
