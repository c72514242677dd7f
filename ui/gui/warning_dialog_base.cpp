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
    if (line1.isEmpty()) {
        lbMes1->hide();
        lbMes2->move(lbMes2->x(), aloneTop_);
    } else {
        lbMes2->move(lbMes2->x(), pairTop2_);
        lbMes1->show();
    }
    if (line2.isEmpty()) {
        lbMes2->hide();
        lbMes1->move(lbMes1->x(), aloneTop_);
    } else {
        lbMes1->move(lbMes1->x(), pairTop1_);
        lbMes2->show();
    }
}

void WarningDialogBase::formShow() { OKBtn->setFocus(); }

}  // namespace ui
