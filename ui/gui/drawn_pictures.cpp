/*
 * Makes pictures at run time: a blank transparent pixmap, and an icon that pairs a glyph with a
 * grey copy, built pixel by pixel, for the disabled state.
 */
#include "drawn_pictures.h"

#include <QColor>
#include <QImage>

namespace ui {

QPixmap transparentPixmap(int width, int height) {
    QPixmap p(width, height);
    p.fill(Qt::transparent);
    return p;
}

QIcon glyphWithGreyedForm(const QPixmap& normal, int floor, int divisor) {
    QImage grey = normal.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x) {
            const QColor c = grey.pixelColor(x, y);
            // For example, with floor 128 and divisor 2, black (grey 0) becomes 128 and white
            // (255) becomes 255, so the disabled glyph is paler.
            const int v = floor + qGray(c.rgb()) / divisor;
            grey.setPixelColor(x, y, QColor(v, v, v, c.alpha()));
        }
    QIcon icon;
    icon.addPixmap(normal, QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(grey), QIcon::Disabled);
    return icon;
}

}  // namespace ui
