// A data grid seen as the column list the settings file stores and restores.
#pragma once

#include "grid_column_list.h"

namespace ui {
class DbGrid;
}

namespace gorn {

// Name: the grid's object name; tag: its tag number (ui::tagOf).
class DbGridColumns : public GridColumnList {
  public:
    explicit DbGridColumns(ui::DbGrid& grid) : grid_(grid) {}

    QString gridName() const override;
    int gridTag() const override;
    int columnCount() const override;
    GridColumn column(int i) const override;
    void setColumn(int i, const GridColumn& c) override;

  private:
    ui::DbGrid& grid_;
};

}  // namespace gorn
