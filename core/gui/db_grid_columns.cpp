/*
 * Presents a ui::DbGrid as the GridColumnList that the settings file reads and writes, working on
 * the grid's columns by index.
 */
#include "db_grid_columns.h"

#include "db_grid.h"
#include "tags.h"

namespace gorn {

QString DbGridColumns::gridName() const {
    return grid_.objectName();
}

int DbGridColumns::gridTag() const {
    return ui::tagOf(&grid_);
}

int DbGridColumns::columnCount() const {
    return grid_.columnCount();
}

GridColumn DbGridColumns::column(int i) const {
    const ui::DbColumn c = grid_.column(i);
    return {c.fieldName, c.width, c.title};
}

// The column is read first, so its other properties stay as they were and only the field, width
// and title change.
void DbGridColumns::setColumn(int i, const GridColumn& c) {
    ui::DbColumn d = grid_.column(i);
    d.fieldName = c.fieldName;
    d.width = c.width;
    d.title = c.title;
    grid_.setColumn(i, d);
}

}  // namespace gorn
