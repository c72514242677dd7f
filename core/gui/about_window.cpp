/*
 * Builds the fixed-size about dialog by hand. A picture, word-wrapped and centred labels, a sunken
 * divider and one button are placed at fixed pixel positions on a grey background. The label
 * helper creates and styles every text line. The window position is restored when the dialog is
 * shown and saved when it is hidden. ShowAbout runs a dialog created on the stack modally, and it
 * is destroyed when showModal returns.
 */
#include "about_window.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "pictures.h"
#include "window_settings.h"

namespace gorn {
namespace {

// Creates a child label owned by parent, with the font family given by its Latin-1 name at a pixel
// size and the text colour set through the palette's WindowText; text is centred unless align says
// otherwise.
QLabel* label(QWidget* parent, const QString& text, QRect r, const char* family, int px, bool bold,
              const QColor& colour, Qt::Alignment align = Qt::AlignCenter) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(r);
    l->setAlignment(align);
    QFont f(QString::fromLatin1(family));
    f.setPixelSize(px);
    f.setBold(bold);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    return l;
}

// Colour of the product name and of the button text.
const QColor kTeal(0, 128, 128);

}  // namespace

TfmAbout::TfmAbout(QWidget* owner) : ui::Form(owner) {
    setObjectName(QStringLiteral("fmAbout"));
    setWindowTitle(QStringLiteral("О программе \"Наладка\""));
    // outer 433 x 376 with the usual dialog frame
    setFixedDialog(425, 349);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(pal);
    setAutoFillBackground(true);
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(13);
    setFont(arial);

    imAbout = new QLabel(this);
    imAbout->setObjectName(QStringLiteral("imAbout"));
    imAbout->setGeometry(8, 8, 96, 74);
    // Scaled contents stretch the picture to the 96 x 74 label.
    imAbout->setScaledContents(true);
    imAbout->setPixmap(aboutPicture());

    lbCapt = label(this,
                   QStringLiteral("  Программное  приложение  для  организации     технологической "
                                  "работы с базой данных програм- мы  \"Данник\",  вклю- чая "
                                  "импорт КЛАДР и данных из других программ"),
                   QRect(124, 8, 284, 120), "Arial", 16, true, QColor(128, 128, 128),
                   Qt::AlignLeft | Qt::AlignVCenter);
    lbCapt->setObjectName(QStringLiteral("lbCapt"));
    lbCapt->setWordWrap(true);

    lbName = label(this, QStringLiteral("\"Данник\""), QRect(8, 134, 409, 40), "Times New Roman", 31,
                   true, kTeal);
    lbName->setObjectName(QStringLiteral("lbName"));
    lbVersion = label(this, QStringLiteral("Версия-3.2w "), QRect(8, 176, 409, 20), "Arial", 14,
                      true, Qt::black);
    lbVersion->setObjectName(QStringLiteral("lbVersion"));

    label(this, QStringLiteral("Выполнено предприятием"), QRect(8, 206, 409, 18), "Arial", 13, false,
          Qt::black);
    label(this, QStringLiteral("«Наладка-Софт»"), QRect(8, 224, 409, 18), "Arial", 13, true,
          QColor(0, 0, 128));
    label(this, QStringLiteral("сборка для Linux: C++20, Qt 6, собственный движок dBase"),
          QRect(8, 242, 409, 18), "Arial", 12, false, Qt::black);
    label(this, QStringLiteral("таблицы .dbf и индексы .mdx в кодировке Windows-1251"),
          QRect(8, 260, 409, 18), "Arial", 12, false, Qt::black);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(8, 290, 409, 2);

    bnGoodLuck = new QPushButton(QStringLiteral("Комфортной работы!"), this);
    bnGoodLuck->setObjectName(QStringLiteral("bnGoodLuck"));
    bnGoodLuck->setGeometry(112, 303, 200, 34);
    QFont bf(QStringLiteral("Arial"));
    bf.setPixelSize(15);
    bnGoodLuck->setFont(bf);
    QPalette bp = bnGoodLuck->palette();
    bp.setColor(QPalette::ButtonText, kTeal);
    bnGoodLuck->setPalette(bp);
    // The one button carries mrOk and is also registered as both the default and the cancel
    // button.
    setButtonResult(bnGoodLuck, ui::mrOk);
    setDefaultButton(bnGoodLuck);
    setCancelButton(bnGoodLuck);
    bnGoodLuck->setFocus();
}

// formShow restores the saved position and formHide stores it.
void TfmAbout::formShow() { LoadFormPos(this); }
void TfmAbout::formHide() { SaveFormPos(this); }

void ShowAbout() {
    TfmAbout box;
    box.showModal();
}

}  // namespace gorn
