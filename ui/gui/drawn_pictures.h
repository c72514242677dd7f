// Helpers of the pictures that the programs draw at run time: a transparent sheet to draw on,
// and a button glyph with its greyed form for the disabled state.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace ui {

QPixmap transparentPixmap(int width, int height);

// The glyph normal, and for the disabled state each of its pixels in grey: floor plus its grey
// level (0 to 255) divided by divisor, its transparency kept.
QIcon glyphWithGreyedForm(const QPixmap& normal, int floor, int divisor);

}  // namespace ui
