/*
 * Builds the question dialog by handing a design to ui::QuestionDialogBase and records how each
 * question ended. The buttons' x is 0 in the design because every call places them. A click on any
 * of the three buttons sets answered_, so a modal end with it still false counts as the close box.
 */
#include "question_dialog.h"

#include <QPushButton>

#include "fonts.h"
#include "pictures.h"

namespace migr {
namespace {

// withCancel holds the x of "Да", "Нет" and "Отмена" (51, 150, 252). Without "Отмена", the first
// two move to 67 and 236.
ui::QuestionDesign design() {
    const QFont buttons = pxFont("Arial", 15, false);
    return {
        .frame = {.caption = QStringLiteral("Скажите пожалуйста ..."),
                  .background = kSilver,
                  .client = QSize(399, 130),
                  .panel = QRect(2, 2, 395, 93),
                  .picturePlace = QRect(7, 9, 41, 53),
                  .picture = migrQuestionPicture()},
        .line1 = {QRect(47, 17, 346, 17), pxFont("Arial", 13, false), Qt::black},
        .line2 = {QRect(48, 36, 345, 19), pxFont("Arial", 13, false), Qt::black},
        .question = {QRect(30, 61, 362, 19), pxFont("Arial Cyr", 15, true), kMaroon},
        .yes = {QStringLiteral("&Да"), QRect(0, 99, 80, 28), buttons, migrGlyph(MigrGlyph::Yes)},
        .no = {QStringLiteral("&Нет"), QRect(0, 99, 82, 28), buttons, migrGlyph(MigrGlyph::No)},
        .cancel = {QStringLiteral("&Отмена"), QRect(0, 99, 89, 28), buttons, migrGlyph(MigrGlyph::Cancel)},
        .withCancel = {51, 150, 252},
        .withoutCancel = {67, 236, 0},
    };
}

}  // namespace

TfmQueston::TfmQueston(QWidget* owner) : ui::QuestionDialogBase(design(), owner) {
    for (QPushButton* b : {OKBtn, CancelBtn, bbnCanc})
        connect(b, &QPushButton::clicked, this, [this] { answered_ = true; });
    setDefaultButton(OKBtn);  // Enter where no button has the focus
}

int TfmQueston::AskQuestion(const QString& line1, const QString& line2, const QString& question,
                            bool withCancel) {
    showQuestion(line1, line2, question, withCancel);
    // Cleared on each call, so an earlier answer cannot mark this one as given by a button.
    answered_ = false;
    const int result = showModal();
    closedByBox_ = !answered_;
    return result;
}

}  // namespace migr
