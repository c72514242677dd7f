// The fonts and named colours that the windows' designs give: fonts by family and pixel
// height (the designs measure text in pixels, not points), colours by their classic names.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

namespace ui {

inline QFont pxFont(const QString& family, int px, bool bold = false) {
    QFont f(family);
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}
inline QFont pxFont(const char* family, int px, bool bold = false) {
    return pxFont(QString::fromLatin1(family), px, bold);
}

namespace colors {
inline const QColor kSilver(192, 192, 192);
inline const QColor kNavy(0, 0, 128);
inline const QColor kTeal(0, 128, 128);
inline const QColor kGreen(0, 128, 0);
inline const QColor kAqua(0, 255, 255);
inline const QColor kYellow(255, 255, 0);
}  // namespace colors

}  // namespace ui
