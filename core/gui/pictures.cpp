/*
 * Draws the program's pictures with QPainter at run time: 16x16 glyphs for tool and dialog
 * buttons, the notice and question pictures, and the title picture. The About picture is the title
 * picture scaled down. Two helpers draw shared shapes, a sheet with a folded corner and an arrow.
 * glyph picks the drawing for each Glyph value and paints it on a transparent pixmap. Colours used
 * by several pictures are fixed once at the top.
 */
#include "pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "drawn_pictures.h"

namespace gorn {
namespace {

// Half-intensity RGB colours shared by several glyphs and pictures.
const QColor kTeal(0, 128, 128);
const QColor kMaroon(128, 0, 0);
const QColor kNavy(0, 0, 128);

// A sheet of paper with a folded corner, the mark of a data file.
void drawSheet(QPainter& p, const QRect& r, const QColor& ink) {
    // The outline runs clockwise from the top left, and the top right corner is cut 4 pixels each
    // way. For QRect(6, 1, 9, 13), right() is 14, so the top edge ends at x 10 and the cut meets
    // the right edge at y 5.
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - 4, r.top());
    path.lineTo(r.right(), r.top() + 4);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(ink, 1));
    p.setBrush(Qt::white);
    p.drawPath(path);
    // Text lines are drawn every 3 pixels, starting below the fold and stopping short of the
    // bottom. For the import sheet, bottom() is 13, so the lines fall at y 5, 8 and 11.
    for (int y = r.top() + 4; y < r.bottom() - 1; y += 3) p.drawLine(r.left() + 2, y, r.right() - 3, y);
}

void drawArrow(QPainter& p, QPoint from, QPoint to, const QColor& c) {
    p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    // d is the unit vector from the start to the tip; taking the max with 1 keeps a zero-length
    // arrow from dividing by zero. n is d turned a quarter turn and gives the direction of the
    // head's width.
    const QPointF d = QPointF(to - from) / std::max(1.0, std::hypot(double(to.x() - from.x()), double(to.y() - from.y())));
    const QPointF n(-d.y(), d.x());
    p.setBrush(c);
    // The head's point lies 2 pixels past the end of the line, and its base lies 3 pixels back and
    // 3 to each side. For (1,8) to (7,8), d is (1,0) and n is (0,1), so the corners are (9,8),
    // (4,11) and (4,5).
    p.drawPolygon(QPolygonF{QPointF(to) + d * 2, QPointF(to) - d * 3 + n * 3, QPointF(to) - d * 3 - n * 3});
}

QPixmap glyph(Glyph g) {
    // The pixmap starts transparent, so only the painted strokes show on the button.
    QPixmap pm = ui::transparentPixmap(16, 16);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(8);
    f.setBold(true);
    p.setFont(f);
    // Every Glyph value has a case. Values that share a case share a drawing, except where a test
    // on g picks the colour, the digit or the overlay.
    switch (g) {
        case Glyph::ImportDos:
        case Glyph::ImportWin:
            drawSheet(p, QRect(6, 1, 9, 13), kNavy);
            // The two import glyphs differ only in the arrow and digit colour (maroon or teal) and
            // in the digit drawn below the arrow.
            drawArrow(p, QPoint(1, 8), QPoint(7, 8), g == Glyph::ImportDos ? kMaroon : kTeal);
            p.setPen(g == Glyph::ImportDos ? kMaroon : kTeal);
            p.drawText(QRect(0, 9, 8, 7), Qt::AlignCenter, g == Glyph::ImportDos ? "2" : "3");
            break;
        case Glyph::KladrImport:
        case Glyph::KladrRemove:
            p.setPen(QPen(kNavy, 1));
            p.setBrush(QColor(255, 255, 192));
            p.drawEllipse(QRect(1, 1, 13, 13));
            p.drawLine(7, 1, 7, 14);
            p.drawLine(1, 7, 14, 7);
            // The import form adds a green arrow pointing down at the right, and the remove form
            // adds a red cross at the bottom right.
            if (g == Glyph::KladrImport) {
                drawArrow(p, QPoint(12, 0), QPoint(12, 10), QColor(0, 128, 0));
            } else {
                p.setPen(QPen(Qt::red, 2));
                p.drawLine(9, 9, 15, 15);
                p.drawLine(15, 9, 9, 15);
            }
            break;
        case Glyph::RunDannik:
            p.setPen(QPen(kNavy, 1));
            p.setBrush(QColor(192, 192, 192));
            p.drawRect(QRect(1, 2, 13, 11));
            p.fillRect(QRect(2, 3, 12, 3), kNavy);
            p.setBrush(QColor(0, 160, 0));
            p.setPen(Qt::NoPen);
            p.drawPolygon(QPolygon{QPoint(6, 7), QPoint(11, 10), QPoint(6, 13)});
            break;
        case Glyph::Exit:
            p.setPen(QPen(kMaroon, 1));
            p.setBrush(QColor(160, 96, 48));
            p.drawRect(QRect(2, 1, 8, 14));
            p.setBrush(Qt::yellow);
            p.drawEllipse(QRect(7, 8, 2, 2));
            drawArrow(p, QPoint(9, 5), QPoint(15, 5), Qt::red);
            break;
        case Glyph::Ok:
        case Glyph::Yes:
            // Ok and Yes share the same green tick, drawn with round caps and joins.
            p.setPen(QPen(QColor(0, 128, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygon{QPoint(2, 8), QPoint(6, 12), QPoint(14, 3)});
            break;
        case Glyph::No:
            p.setPen(QPen(Qt::red, 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(3, 3, 13, 13);
            p.drawLine(13, 3, 3, 13);
            break;
        case Glyph::Cancel:
            p.setPen(QPen(kNavy, 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRect(2, 2, 12, 12));
            p.drawLine(4, 12, 12, 4);
            break;
    }
    return pm;
}

}  // namespace

// disabled: light greys from 128 to 191
QIcon glyphIcon(Glyph g) { return ui::glyphWithGreyedForm(glyph(g), 128, 4); }

QPixmap exclamationPicture() {
    // At 31 by 53, the picture fills the dialog's picture place. The triangle with its black bar
    // and dot takes the rows from 4 to 47, and the rest stays transparent.
    QPixmap pm = ui::transparentPixmap(31, 53);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kMaroon, 1));
    p.setBrush(QColor(255, 220, 0));
    p.drawPolygon(QPolygon{QPoint(15, 4), QPoint(29, 47), QPoint(1, 47)});
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    p.drawRect(QRect(13, 16, 5, 20));
    p.drawEllipse(QRect(13, 39, 5, 5));
    return pm;
}

QPixmap questionPicture() {
    QPixmap pm = ui::transparentPixmap(41, 53);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kNavy, 1));
    p.setBrush(QColor(255, 255, 225));
    p.drawEllipse(QRect(1, 6, 38, 38));
    QFont f(QStringLiteral("Times New Roman"));
    f.setPixelSize(32);
    f.setBold(true);
    p.setFont(f);
    p.setPen(kNavy);
    // The question mark is centred in the same rectangle as the circle, so it sits in the circle's
    // middle.
    p.drawText(QRect(1, 6, 38, 38), Qt::AlignCenter, QStringLiteral("?"));
    return pm;
}

QPixmap titlePicture() {
    // This pixmap is not made transparent. The gradient fills every pixel before anything else is
    // drawn.
    QPixmap pm(388, 283);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 283);
    sky.setColorAt(0, QColor(0, 96, 128));
    sky.setColorAt(1, QColor(200, 230, 230));
    p.fillRect(pm.rect(), sky);
    // a stack of tables, the database being checked
    for (int i = 0; i < 3; ++i) {
        // Each table is shifted 18 right and 18 up from the one before it, so the boxes start at
        // (40,120), (58,102) and (76,84). Each box is 150 by 100, and later boxes are drawn over
        // earlier ones.
        const QRect r(40 + i * 18, 120 - i * 18, 150, 100);
        p.setPen(QPen(kNavy, 1));
        p.setBrush(QColor(255, 255, 255, 230));
        p.drawRect(r);
        p.fillRect(QRect(r.left() + 1, r.top() + 1, r.width() - 1, 14), QColor(0, 128, 128, 200));
        // Row lines run every 12 pixels below the 14-pixel header, and column lines every 50
        // pixels.
        for (int y = r.top() + 24; y < r.bottom(); y += 12) p.drawLine(r.left() + 6, y, r.right() - 6, y);
        for (int x = r.left() + 50; x < r.right(); x += 50) p.drawLine(x, r.top() + 16, x, r.bottom() - 4);
    }
    // a spanner across them
    p.setPen(QPen(QColor(96, 96, 96), 9, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(150, 230, 250, 130);
    p.setBrush(QColor(96, 96, 96));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(255, 125), 16, 16);
    // The brush is the same gradient as the background, so the rectangle cut into the top of the
    // head matches the sky at that height.
    p.setBrush(sky);
    p.drawRect(QRect(252, 106, 8, 16));
    QFont title(QStringLiteral("Times New Roman"));
    title.setPixelSize(40);
    title.setBold(true);
    title.setItalic(true);
    p.setFont(title);
    p.setPen(Qt::white);
    // The title, subtitle and version text are painted into the picture itself, so these strings
    // are the only place to change them.
    p.drawText(QRect(0, 10, 388, 50), Qt::AlignCenter, QStringLiteral("Наладка"));
    QFont sub(QStringLiteral("Arial"));
    sub.setPixelSize(18);
    sub.setBold(true);
    p.setFont(sub);
    p.setPen(QColor(255, 255, 200));
    p.drawText(QRect(0, 56, 388, 26), Qt::AlignCenter, QStringLiteral("для программы \"Данник\""));
    p.setPen(kNavy);
    QFont ver(QStringLiteral("Arial"));
    ver.setPixelSize(14);
    p.setFont(ver);
    p.drawText(QRect(200, 250, 180, 24), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Версия 3.2w"));
    return pm;
}

QPixmap aboutPicture() {
    // The scale ignores the aspect ratio: 388 by 283 has a ratio of about 1.37 and 96 by 74 about
    // 1.30, so the result is slightly squeezed across. Smooth transformation blends thin lines
    // rather than dropping them.
    return titlePicture().scaled(96, 74, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace gorn
