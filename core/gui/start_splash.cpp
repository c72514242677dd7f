/*
 * Builds the splash window shown during the startup check. It is a frameless window of fixed size,
 * with a framed panel holding the title picture above a teal message line. As a
 * dk::StartCheckHost, it gets the check's messages through setMessage, keeps the screen updating
 * through processMessages and waits through delay. Closing frees the window and restores the
 * default cursor.
 */
#include "start_splash.h"

#include <QFrame>
#include <QLabel>

#include "application.h"
#include "cp1251_text.h"
#include "delay.h"
#include "pictures.h"

namespace gorn {

TfmProgOpen::TfmProgOpen(QWidget* owner)
    : ui::Form(owner, Qt::SplashScreen | Qt::FramelessWindowHint), picture_(gorn::titlePicture()) {
    setObjectName(QStringLiteral("fmProgOpen"));
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setFixedSize(410, 319);
    setCentredOnScreen(true);
    setCloseAction(ui::CloseAction::Free);

    plFund = new QFrame(this);
    plFund->setObjectName(QStringLiteral("plFund"));
    plFund->setGeometry(0, 0, 410, 319);
    plFund->setFrameStyle(QFrame::Box | QFrame::Plain);
    plFund->setLineWidth(1);
    auto* bevel = new QFrame(plFund);  // the lowered inner bevel, 3 pixels wide
    bevel->setGeometry(1, 1, 408, 317);
    bevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bevel->setLineWidth(3);

    lbMess = new QLabel(plFund);
    lbMess->setObjectName(QStringLiteral("lbMess"));
    // The message line sits 4 pixels inside the bottom and side edges, inside the 3-pixel bevel: y
    // is 319 - 4 - 24 = 291, and a width of 402 leaves 4 pixels on each side.
    lbMess->setGeometry(4, 319 - 4 - 24, 402, 24);
    lbMess->setAlignment(Qt::AlignCenter);
    lbMess->setAutoFillBackground(true);
    QPalette p = lbMess->palette();
    p.setColor(QPalette::Window, QColor(0, 128, 128));
    p.setColor(QPalette::WindowText, Qt::white);
    lbMess->setPalette(p);
    QFont f(QStringLiteral("Arial Cyr"));
    f.setPixelSize(12);
    f.setBold(true);
    f.setItalic(true);
    lbMess->setFont(f);

    imTitul = new QLabel(plFund);
    imTitul->setObjectName(QStringLiteral("imTitul"));
    // The picture area runs from y 4 down to the message line, a height of 291 - 4 = 287.
    // setScaledContents stretches the 388 by 283 title picture to 402 by 287.
    imTitul->setGeometry(4, 4, 402, lbMess->y() - 4);
    imTitul->setScaledContents(true);
    imTitul->setPixmap(picture_);
}

// The check's texts arrive as code page 1251 bytes and are turned into a QString here.
void TfmProgOpen::setMessage(std::string_view text) { lbMess->setText(ui::fromCp1251(text)); }

void TfmProgOpen::processMessages() { ui::processMessages(); }

void TfmProgOpen::delay(int ms) { ui::Delay(ms); }

void TfmProgOpen::formClose(ui::CloseAction& action) {
    // The window is freed whatever action the caller proposed.
    action = ui::CloseAction::Free;
    ui::setDefaultCursor();
}

}  // namespace gorn
