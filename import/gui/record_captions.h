// The captions that the record windows paint by their checks: a label's or a group's title
// colour, in every state of the window (the statement windows show their values on a
// disabled panel, whose captions must keep the colour all the same).
#pragma once

#include <QColor>
#include <QWidget>

#include "person_checks.h"

namespace gorn {

// Labels draw in WindowText, group titles (in this style) in Text; child edits keep their own.
inline void PaintCaption(QWidget* caption, const QColor& colour) {
    QPalette p = caption->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(g, QPalette::WindowText, colour);
        p.setColor(g, QPalette::Text, colour);
    }
    caption->setPalette(p);
}

inline QColor CaptionColour(const QWidget* caption) {
    return caption->palette().color(QPalette::Active, QPalette::WindowText);
}

// A painter for the checks of the data module (0xRRGGBB).
inline dk::CaptionPainter CaptionPainterOf(QWidget* caption) {
    return [caption](dk::CaptionColor c) { PaintCaption(caption, QColor::fromRgb(QRgb(c))); };
}

}  // namespace gorn
