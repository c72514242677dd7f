#include "question_dialog.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "fonts.h"
#include "pictures.h"

namespace migr {

TfmQueston::TfmQueston(QWidget* owner) : ui::Form(owner) {
    setObjectName(QStringLiteral("fmQueston"));
    setWindowTitle(QStringLiteral("Скажите пожалуйста ..."));
    setFixedDialog(399, 130);
    setSilverBackground(this);

    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setGeometry(2, 2, 395, 93);

    imQestion = new QLabel(this);
    imQestion->setObjectName(QStringLiteral("imQestion"));
    imQestion->setGeometry(7, 9, 41, 53);
    imQestion->setScaledContents(true);
    imQestion->setPixmap(migrQuestionPicture());

    auto line = [this](const char* name, int x, int y, int w, int h, const QFont& font,
                       const QColor& colour) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(x, y, w, h);
        l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        l->setFont(font);
        setTextColour(l, colour);
        return l;
    };
    lbMes1 = line("lbMes1", 47, 17, 346, 17, pxFont("Arial", 13, false), Qt::black);
    lbMes2 = line("lbMes2", 48, 36, 345, 19, pxFont("Arial", 13, false), Qt::black);
    lbQuest = line("lbQuest", 30, 61, 362, 19, pxFont("Arial Cyr", 15, true), kMaroon);

    auto button = [this](const char* name, MigrGlyph g, const QString& text, int w, int result) {
        auto* b = new QPushButton(migrGlyph(g), text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(0, 99, w, 28);
        b->setFont(pxFont("Arial", 15, false));
        connect(b, &QPushButton::clicked, this, [this] { answered_ = true; });
        setButtonResult(b, result);
        return b;
    };
    OKBtn = button("OKBtn", MigrGlyph::Yes, QStringLiteral("&Да"), 80, 1);
    CancelBtn = button("CancelBtn", MigrGlyph::No, QStringLiteral("&Нет"), 82, 2);
    bbnCanc = button("bbnCanc", MigrGlyph::Cancel, QStringLiteral("&Отмена"), 89, 4);
    setDefaultButton(OKBtn);
    setCancelButton(bbnCanc);
}

int TfmQueston::AskQuestion(const QString& line1, const QString& line2, const QString& question,
                            bool withCancel) {
    lbMes1->setText(line1);
    lbMes2->setText(line2);
    lbQuest->setText(question);
    if (withCancel) {
        OKBtn->move(51, OKBtn->y());
        CancelBtn->move(150, CancelBtn->y());
        bbnCanc->move(252, bbnCanc->y());
        bbnCanc->show();
    } else {
        OKBtn->move(67, OKBtn->y());
        CancelBtn->move(236, CancelBtn->y());
        bbnCanc->hide();
    }
    answered_ = false;
    const int result = showModal();
    closedByBox_ = !answered_;
    return result;
}

void TfmQueston::formShow() {
    OKBtn->setFocus();
}

}  // namespace migr
