// The data grid of the windows: a read-only table view over a dbe::Table (see TableModel).
// Its current row follows the table's current record, and choosing a row moves the table
// there. Columns are kept in display order: a column the user drags to another place is
// moved in the column list and reported (from, to). A window may draw every data cell
// itself; it gets the painter, the cell rectangle, the row and column and the cell's state.
// The indicator column at the left is grey and marks the current row.
#pragma once

#include <QTableView>
#include <functional>
#include <vector>

#include "table_model.h"

namespace ui {

class DbGrid : public QTableView {
    Q_OBJECT
  public:
    struct CellState {
        bool selected = false;  // the cell belongs to the current row
        bool focused = false;   // the current cell of a grid that has the focus
    };
    using DrawCell = std::function<void(QPainter& painter, const QRect& cell, int row, int column,
                                        CellState state)>;

    explicit DbGrid(QWidget* parent = nullptr);
    ~DbGrid() override;

    void setTable(dbe::Table* table);
    dbe::Table* table() const { return model_->table(); }
    TableModel* dataModel() const { return model_; }

    void addCalcField(const QString& name, int size, TableModel::CalcText text) {
        model_->addCalcField(name, size, std::move(text));
    }

    void setColumns(std::vector<DbColumn> columns);
    int columnCount() const { return model_->columnCount(); }
    // The column with its current width.
    DbColumn column(int i) const;
    void setColumn(int i, const DbColumn& c);
    void moveColumn(int from, int to);
    void setTitleFont(const QFont& f) { model_->setTitleFont(f); }

    // The column of the current cell ("selected field"); -1 when there is none.
    int selectedColumn() const;
    void setSelectedColumn(int column);
    QString selectedField() const;
    // Makes the first column showing the field the selected one (letter case ignored).
    void setSelectedField(const QString& fieldName);

    // Text shown in a cell, and the display text of any field of a row, for drawing.
    QString cellText(int row, int column) const { return model_->cellText(row, column); }
    QString fieldText(int row, const QString& fieldName) const;

    void setDrawCellHandler(DrawCell handler) { drawCell_ = std::move(handler); }
    const DrawCell& drawCellHandler() const { return drawCell_; }

    // Puts the current row on the table's current record again.
    void syncToTable();

  signals:
    void columnMoved(int from, int to);
    void dblClick();
    void focusLost();

  protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

  private:
    void applyWidths();
    void onSectionMoved(int logical, int oldVisual, int newVisual);

    TableModel* model_;
    DrawCell drawCell_;
    bool syncing_ = false;
    int columnBeforeReset_ = -1;  // the selected column survives a reload of the rows
};

}  // namespace ui
