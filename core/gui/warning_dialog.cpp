#include "warning_dialog.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "design_style.h"
#include "pictures.h"

namespace gorn {

TfmAhtung::TfmAhtung(const QString& line1, const QString& line2, QWidget* owner)
    : ui::Form(owner), mes1_(line1.left(kDialogLineMax)), mes2_(line2.left(kDialogLineMax)) {
    setObjectName(QStringLiteral("fmAhtung"));
    setWindowTitle(QStringLiteral("К Вашему сведению ..."));
    setFixedDialog(374, 120);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(pal);
    setAutoFillBackground(true);

    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setGeometry(2, 2, 369, 81);

    imVosclick = new QLabel(this);
    imVosclick->setObjectName(QStringLiteral("imVosclick"));
    imVosclick->setGeometry(6, 16, 31, 53);
    imVosclick->setScaledContents(true);
    imVosclick->setPixmap(exclamationPicture());

    lbMes1 = new QLabel(this);
    lbMes1->setObjectName(QStringLiteral("lbMes1"));
    lbMes1->setGeometry(30, 14, 337, 23);
    lbMes1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lbMes1->setFont(ui::pxFont("Times New Roman", 13, true));
    QPalette black = lbMes1->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    lbMes1->setPalette(black);

    lbMes2 = new QLabel(this);
    lbMes2->setObjectName(QStringLiteral("lbMes2"));
    lbMes2->setGeometry(33, 36, 332, 40);
    lbMes2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lbMes2->setWordWrap(true);
    lbMes2->setFont(ui::pxFont("Times New Roman Cyr", 13, true));
    QPalette maroon = lbMes2->palette();
    maroon.setColor(QPalette::WindowText, QColor(128, 0, 0));
    lbMes2->setPalette(maroon);

    OKBtn = new QPushButton(glyphIcon(Glyph::Ok), QStringLiteral("&Продолжить"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(127, 90, 120, 27);
    OKBtn->setFont(ui::pxFont("Arial", 13, false));
    setButtonResult(OKBtn, ui::mrOk);
    setDefaultButton(OKBtn);
    OKBtn->setFocus();
}

void TfmAhtung::formShow() {
    lbMes1->setText(mes1_);
    lbMes2->setText(mes2_);
    if (mes1_.isEmpty()) {
        lbMes1->hide();
        lbMes2->move(lbMes2->x(), 30);
    } else {
        lbMes2->move(lbMes2->x(), 36);
        lbMes1->show();
    }
    if (mes2_.isEmpty()) {
        lbMes2->hide();
        lbMes1->move(lbMes1->x(), 30);
    } else {
        lbMes1->move(lbMes1->x(), 11);
        lbMes2->show();
    }
    OKBtn->setFocus();
}

bool ShowAhtung(const QString& line1, const QString& line2) {
    TfmAhtung dlg(line1, line2);
    return dlg.showModal() == ui::mrOk;
}

}  // namespace gorn
