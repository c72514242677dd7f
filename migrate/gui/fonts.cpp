/*
 * Sets a widget's background or text colour through its palette, in both the window role and the
 * input-field role, and reads the text colour back.
 */
#include "fonts.h"

#include <QPalette>
#include <QWidget>

namespace migr {

void setBackground(QWidget* w, const QColor& c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, c);
    pal.setColor(QPalette::Base, c);
    w->setPalette(pal);
    // Without auto-fill the widget does not paint the Window colour set above.
    w->setAutoFillBackground(true);
}

void setSilverBackground(QWidget* w) {
    setBackground(w, kSilver);
}

void setTextColour(QWidget* w, const QColor& c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, c);
    pal.setColor(QPalette::Text, c);
    w->setPalette(pal);
}

QColor textColour(const QWidget* w) {
    return w->palette().color(QPalette::Text);
}

}  // namespace migr
