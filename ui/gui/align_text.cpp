/*
 * Computes a text's left x inside a cell from the column's alignment, with fixed pixel margins on
 * the left and right.
 */
#include "align_text.h"

namespace ui {

int AlignTextX(const QRect& cell, int textWidth, Qt::Alignment columnAlignment) {
    const int left = cell.x();
    const int right = cell.x() + cell.width();
    if (columnAlignment & Qt::AlignRight) return right - textWidth - 3;
    if (columnAlignment & Qt::AlignHCenter) return left + (right - left - textWidth) / 2;
    return left + 2;
}

}  // namespace ui
