// Where the owner-drawn grids write a cell's text.
#pragma once

#include <QRect>
#include <Qt>

namespace ui {

// The x at which a text of the given width is drawn in the cell of a column with that
// alignment: left-aligned, left edge + 2; right-aligned, right edge - width - 3; centred,
// left edge + (right edge - left edge - width) / 2, truncated toward zero (so a text wider
// than the cell starts left of it). The right edge is the first pixel past the cell
// (left + width), as the programs' grids measured it.
int AlignTextX(const QRect& cell, int textWidth, Qt::Alignment columnAlignment);

}  // namespace ui
