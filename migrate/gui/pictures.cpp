/*
 * Draws each picture of the program with QPainter. Each function makes a pixmap of its declared
 * size, paints it with antialiasing and ends the painter before returning it. The small pictures
 * start from ui::transparentPixmap so only the drawn shapes show. migrGlyph also passes its pixmap
 * to ui::glyphWithGreyedForm, which yields the icon together with a greyed form for disabled
 * buttons.
 */
#include "pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "drawn_pictures.h"

namespace migr {

// One pen of width 2.2 with round caps serves every stroked glyph, and each case sets only its
// colour (Execute also narrows it to 1.8). Ok and Yes share the tick. No and Cancel share the
// cross, which Cancel draws in purple inside a ring.
QIcon migrGlyph(MigrGlyph g) {
    QPixmap p = ui::transparentPixmap(16, 16);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen;
    pen.setWidthF(2.2);
    pen.setCapStyle(Qt::RoundCap);
    switch (g) {
        case MigrGlyph::Close:  // an open door with an arrow
            painter.setPen(QPen(QColor(96, 64, 0), 1.5));
            painter.setBrush(QColor(200, 160, 80));
            painter.drawRect(QRectF(2.5, 1.5, 8, 13));
            pen.setColor(QColor(0, 128, 0));
            painter.setPen(pen);
            painter.drawLine(QPointF(7, 8), QPointF(14, 8));
            painter.drawLine(QPointF(11, 5), QPointF(14, 8));
            painter.drawLine(QPointF(11, 11), QPointF(14, 8));
            break;
        case MigrGlyph::Execute: {  // two tables and an arrow between them
            painter.setPen(QPen(QColor(0, 0, 128), 1));
            painter.setBrush(QColor(230, 230, 255));
            // The .5 offsets put the 1-pixel outlines on pixel centres, so with antialiasing they
            // stay sharp instead of spreading over two pixels.
            painter.drawRect(QRectF(0.5, 2.5, 5, 11));
            painter.setBrush(QColor(255, 255, 200));
            painter.drawRect(QRectF(10.5, 2.5, 5, 11));
            pen.setColor(QColor(128, 0, 0));
            pen.setWidthF(1.8);
            painter.setPen(pen);
            painter.drawLine(QPointF(6.5, 8), QPointF(9.5, 8));
            painter.drawLine(QPointF(8, 6), QPointF(9.5, 8));
            painter.drawLine(QPointF(8, 10), QPointF(9.5, 8));
            break;
        }
        case MigrGlyph::Ok:
        case MigrGlyph::Yes:
            pen.setColor(QColor(0, 128, 0));
            painter.setPen(pen);
            painter.drawLine(QPointF(3, 8.5), QPointF(6.5, 12));
            painter.drawLine(QPointF(6.5, 12), QPointF(13, 3.5));
            break;
        case MigrGlyph::No:
        case MigrGlyph::Cancel:
            pen.setColor(g == MigrGlyph::No ? QColor(192, 0, 0) : QColor(128, 0, 128));
            painter.setPen(pen);
            painter.drawLine(QPointF(4, 4), QPointF(12, 12));
            painter.drawLine(QPointF(12, 4), QPointF(4, 12));
            if (g == MigrGlyph::Cancel) painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
            break;
    }
    // The painting is finished before the pixmap is turned into an icon.
    painter.end();
    return ui::glyphWithGreyedForm(p, 96, 2);  // disabled: greys from 96 to 223
}

QPixmap migrTitlePicture() {
    // This pixmap has no transparent ground: the gradient fill below covers all 295 x 104 pixels,
    // so it must come before the other drawing.
    QPixmap p(295, 104);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 104);
    sky.setColorAt(0, QColor(0, 0, 128));
    sky.setColorAt(1, QColor(0, 128, 192));
    painter.fillRect(p.rect(), sky);
    // an old and a new table, the data going over
    for (int i = 0; i < 2; ++i) {
        // The tables span x 14 to 58 and 76 to 120, each 60 high, and the arrow further down, from
        // 61 to 73, fits in the gap between them. The lines every 10 pixels (y 32 to 72) split
        // each table into six rows.
        const QRectF t(14 + i * 62, 22, 44, 60);
        painter.setPen(QPen(Qt::white, 1));
        painter.setBrush(i == 0 ? QColor(160, 160, 160) : QColor(255, 255, 160));
        painter.drawRect(t);
        for (int r = 1; r < 6; ++r)
            painter.drawLine(QPointF(t.left(), t.top() + r * 10),
                             QPointF(t.right(), t.top() + r * 10));
    }
    painter.setPen(QPen(QColor(255, 200, 0), 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(61, 52), QPointF(73, 52));
    painter.drawLine(QPointF(67, 45), QPointF(73, 52));
    painter.drawLine(QPointF(67, 59), QPointF(73, 52));
    QFont f(QStringLiteral("Times New Roman"));
    f.setPixelSize(26);
    f.setBold(true);
    f.setItalic(true);
    painter.setFont(f);
    painter.setPen(Qt::white);
    // Both text lines keep to x 130 to 290, right of the second table and inside the 295-pixel
    // width.
    painter.drawText(QRect(130, 14, 160, 40), Qt::AlignCenter, QStringLiteral("Обновитель"));
    f.setPixelSize(20);
    painter.setFont(f);
    painter.setPen(QColor(255, 255, 0));
    painter.drawText(QRect(130, 54, 160, 36), Qt::AlignCenter, QStringLiteral("\"Данника\""));
    painter.end();
    return p;
}

QPixmap migrNoticePicture() {
    // The triangle's apex at 15.5 is the middle of the 31-pixel width. The "!" is drawn with the
    // black pen still set from the outline, in the box from y 16 to 42, where the triangle is
    // wide.
    QPixmap p = ui::transparentPixmap(31, 53);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath tri;
    tri.moveTo(15.5, 10);
    tri.lineTo(30, 42);
    tri.lineTo(1, 42);
    tri.closeSubpath();
    painter.setPen(QPen(Qt::black, 1.5));
    painter.setBrush(QColor(255, 255, 0));
    painter.drawPath(tri);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(22);
    f.setBold(true);
    painter.setFont(f);
    painter.drawText(QRect(0, 16, 31, 26), Qt::AlignCenter, QStringLiteral("!"));
    painter.end();
    return p;
}

QPixmap migrQuestionPicture() {
    QPixmap p = ui::transparentPixmap(41, 53);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 128), 1.5));
    painter.setBrush(QColor(255, 255, 255));
    // The 37-pixel circle leaves 2 pixels on each side of the 41-pixel width. The "?" is centred
    // in the same rectangle, so it sits inside the circle.
    painter.drawEllipse(QRectF(2, 8, 37, 37));
    QFont f(QStringLiteral("Times New Roman"));
    f.setPixelSize(30);
    f.setBold(true);
    painter.setFont(f);
    painter.setPen(QColor(0, 0, 192));
    painter.drawText(QRect(2, 8, 37, 37), Qt::AlignCenter, QStringLiteral("?"));
    painter.end();
    return p;
}

}  // namespace migr
