#include "warning_dialog.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "fonts.h"
#include "pictures.h"

namespace migr {

TfmAhtung::TfmAhtung(QWidget* owner) : ui::Form(owner) {
    setObjectName(QStringLiteral("fmAhtung"));
    setWindowTitle(QStringLiteral("К Вашему сведению ..."));
    setFixedDialog(374, 120);
    setSilverBackground(this);

    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setGeometry(2, 2, 369, 81);

    imVosclick = new QLabel(this);
    imVosclick->setObjectName(QStringLiteral("imVosclick"));
    imVosclick->setGeometry(6, 16, 31, 53);
    imVosclick->setScaledContents(true);
    imVosclick->setPixmap(migrNoticePicture());

    // Both lines in 15-pixel type, the first aligned with the second.
    lbMes1 = new QLabel(this);
    lbMes1->setObjectName(QStringLiteral("lbMes1"));
    lbMes1->setGeometry(33, 14, 332, 23);
    lbMes1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lbMes1->setFont(pxFont("Times New Roman", 15, true));
    setTextColour(lbMes1, Qt::black);

    lbMes2 = new QLabel(this);
    lbMes2->setObjectName(QStringLiteral("lbMes2"));
    lbMes2->setGeometry(33, 36, 332, 40);
    lbMes2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lbMes2->setWordWrap(true);
    lbMes2->setFont(pxFont("Times New Roman Cyr", 15, true));
    setTextColour(lbMes2, kMaroon);

    OKBtn = new QPushButton(migrGlyph(MigrGlyph::Ok), QStringLiteral("&Продолжить"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(127, 90, 120, 27);
    OKBtn->setFont(pxFont("Arial", 13, false));
    setButtonResult(OKBtn, ui::mrOk);
    setDefaultButton(OKBtn);
}

bool TfmAhtung::ShowAhtung(const QString& line1, const QString& line2) {
    lbMes1->setText(line1);
    lbMes2->setText(line2);
    if (line1.isEmpty()) {
        lbMes1->hide();
        lbMes2->move(lbMes2->x(), 30);
    } else {
        lbMes2->move(lbMes2->x(), 36);
        lbMes1->show();
    }
    if (line2.isEmpty()) {
        lbMes2->hide();
        lbMes1->move(lbMes1->x(), 30);
    } else {
        lbMes1->move(lbMes1->x(), 11);
        lbMes2->show();
    }
    return showModal() == ui::mrOk;
}

void TfmAhtung::formShow() {
    OKBtn->setFocus();
}

}  // namespace migr
