#include "question_dialog.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "design_style.h"
#include "pictures.h"
#include "warning_dialog.h"

namespace gorn {
namespace {


QLabel* label(QWidget* parent, const char* name, QRect r, const QFont& f, const QColor& c) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(r);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
    return l;
}

}  // namespace

TfmQueston::TfmQueston(const QString& line1, const QString& line2, const QString& question,
                       bool thirdButton, QWidget* owner)
    : ui::Form(owner),
      mes1_(line1.left(kDialogLineMax)),
      mes2_(line2.left(kDialogLineMax)),
      quest_(question.left(kDialogLineMax)),
      third_(thirdButton) {
    setObjectName(QStringLiteral("fmQueston"));
    setWindowTitle(QStringLiteral("Скажите пожалуйста ..."));
    setFixedDialog(399, 130);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(pal);
    setAutoFillBackground(true);

    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setGeometry(2, 2, 395, 93);

    imQestion = new QLabel(this);
    imQestion->setObjectName(QStringLiteral("imQestion"));
    imQestion->setGeometry(7, 9, 41, 53);
    imQestion->setScaledContents(true);
    imQestion->setPixmap(questionPicture());

    lbMes1 = label(this, "lbMes1", QRect(47, 17, 346, 17), ui::pxFont("Arial", 13, false), Qt::black);
    lbMes2 = label(this, "lbMes2", QRect(48, 36, 345, 19), ui::pxFont("Arial", 13, false), Qt::black);
    lbQuest = label(this, "lbQuest", QRect(30, 61, 362, 19), ui::pxFont("Arial Cyr", 15, true),
                    QColor(128, 0, 0));

    auto button = [this](const char* name, const QString& caption, Glyph g, int width, int result) {
        auto* b = new QPushButton(glyphIcon(g), caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(0, 99, width, 28);
        b->setFont(ui::pxFont("Arial", 15, false));
        setButtonResult(b, result);
        return b;
    };
    OKBtn = button("OKBtn", QStringLiteral("&Да"), Glyph::Yes, 80, 1);
    CancelBtn = button("CancelBtn", QStringLiteral("&Нет"), Glyph::No, 82, 2);
    bbnCanc = button("bbnCanc", QStringLiteral("&Отмена"), Glyph::Cancel, 89, 4);
    setCancelButton(bbnCanc);
    OKBtn->setFocus();
}

void TfmQueston::formShow() {
    lbMes1->setText(mes1_);
    lbMes2->setText(mes2_);
    lbQuest->setText(quest_);
    if (third_) {
        OKBtn->move(51, 99);
        CancelBtn->move(150, 99);
        bbnCanc->move(252, 99);
        bbnCanc->show();
    } else {
        OKBtn->move(67, 99);
        CancelBtn->move(236, 99);
        bbnCanc->hide();
    }
    OKBtn->setFocus();
}

int AskQuestion(const QString& line1, const QString& line2, const QString& question,
                bool thirdButton) {
    TfmQueston dlg(line1, line2, question, thirdButton);
    return dlg.showModal();
}

}  // namespace gorn
