/*
 * Builds the question dialog from a design: the picture, three labels and three buttons, each
 * created with its object name. Each button is bound to its dialog result, and the "cancel" button
 * also answers Esc. Before each question, `showQuestion` fills the labels and moves the buttons to
 * the left positions stored for either the with-cancel or the without-cancel row.
 */
#include "question_dialog_base.h"

#include <QLabel>
#include <QPushButton>

namespace ui {

QuestionDialogBase::QuestionDialogBase(const QuestionDesign& d, QWidget* owner)
    : Form(owner), withCancel_(d.withCancel), withoutCancel_(d.withoutCancel) {
    setObjectName(QStringLiteral("fmQueston"));
    imQestion = setUpDialog(this, d.frame, "imQestion");
    lbMes1 = addLabel(this, "lbMes1", d.line1);
    lbMes2 = addLabel(this, "lbMes2", d.line2);
    lbQuest = addLabel(this, "lbQuest", d.question);
    OKBtn = addButton(this, "OKBtn", d.yes);
    CancelBtn = addButton(this, "CancelBtn", d.no);
    bbnCanc = addButton(this, "bbnCanc", d.cancel);
    // The results are 1 for "yes", 2 for "no" and 4 for "cancel".
    setButtonResult(OKBtn, 1);
    setButtonResult(CancelBtn, 2);  // the close box gives 2 as well
    setButtonResult(bbnCanc, 4);
    setCancelButton(bbnCanc);
}

void QuestionDialogBase::showQuestion(const QString& line1, const QString& line2,
                                      const QString& question, bool withCancel) {
    lbMes1->setText(line1);
    lbMes2->setText(line2);
    lbQuest->setText(question);
    // Both rows of left positions were copied from the design in the constructor, so the design
    // object need not outlive the dialog.
    const QuestionDesign::Lefts& lefts = withCancel ? withCancel_ : withoutCancel_;
    OKBtn->move(lefts.yes, OKBtn->y());
    CancelBtn->move(lefts.no, CancelBtn->y());
    // "Cancel" is moved only when it is shown, because the without-cancel row's cancel position is
    // not used.
    if (withCancel) bbnCanc->move(lefts.cancel, bbnCanc->y());
    bbnCanc->setVisible(withCancel);
}

void QuestionDialogBase::formShow() { OKBtn->setFocus(); }

}  // namespace ui
