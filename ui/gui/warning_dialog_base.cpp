/*
 * Builds the warning form from a WarningDesign: a picture, two labels, and an OK button that is
 * the default button and closes the form with mrOk. The three tops are kept from the design so
 * that showLines can later put each label at its pair position or its alone position. When a label
 * is empty, showLines hides it.
 */
#include "warning_dialog_base.h"

#include <QLabel>
#include <QPushButton>

namespace ui {

WarningDialogBase::WarningDialogBase(const WarningDesign& d, QWidget* owner)
    : Form(owner), pairTop1_(d.pairTop1), pairTop2_(d.pairTop2), aloneTop_(d.aloneTop) {
    setObjectName(QStringLiteral("fmAhtung"));
    imVosclick = setUpDialog(this, d.frame, "imVosclick");
    lbMes1 = addLabel(this, "lbMes1", d.line1);
    lbMes2 = addLabel(this, "lbMes2", d.line2);
    OKBtn = addButton(this, "OKBtn", d.button);
    setButtonResult(OKBtn, mrOk);
    setDefaultButton(OKBtn);
}

void WarningDialogBase::showLines(const QString& line1, const QString& line2) {
    lbMes1->setText(line1);
    lbMes2->setText(line2);
    // each line stands alone when the other is empty
    lbMes1->move(lbMes1->x(), line2.isEmpty() ? aloneTop_ : pairTop1_);
    lbMes2->move(lbMes2->x(), line1.isEmpty() ? aloneTop_ : pairTop2_);
    lbMes1->setVisible(!line1.isEmpty());
    lbMes2->setVisible(!line2.isEmpty());
}

void WarningDialogBase::formShow() { OKBtn->setFocus(); }

}  // namespace ui
