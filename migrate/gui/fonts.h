// Fonts in pixel sizes (the UI layer's) and the colours of the original windows.
#pragma once

#include <QColor>
#include <QFont>

#include "design_style.h"

class QWidget;

namespace migr {

inline const QColor kSilver(192, 192, 192);
inline const QColor kPurple(128, 0, 128);
inline const QColor kMaroon(128, 0, 0);
inline const QColor kNavy(0, 0, 128);
inline const QColor kAqua(0, 255, 255);
inline const QColor kRed(255, 0, 0);

using ui::pxFont;

void setSilverBackground(QWidget* w);
void setBackground(QWidget* w, const QColor& c);
void setTextColour(QWidget* w, const QColor& c);
QColor textColour(const QWidget* w);

}  // namespace migr
