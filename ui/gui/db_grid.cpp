/*
 * Wraps a TableModel in a QTableView and keeps the view's current row and the table's current
 * record following each other. The model's tableRecordMoved and reset signals call syncToTable,
 * and currentChanged moves the table when the user picks a row. The syncing_ flag marks changes
 * the grid makes itself, so neither currentChanged nor the resize handler feeds them back into the
 * table or the model. Column widths live in the model's DbColumn list, and applyWidths pushes them
 * to the header. Header drags are undone and replayed as model moves, which keeps logical and
 * visual order equal. A delegate hands cell painting to the window's handler when one is set.
 */
#include "db_grid.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include "cp1251_text.h"
#include "design_style.h"
#include "error_box.h"

namespace ui {
namespace {

class OwnerDrawDelegate : public QStyledItemDelegate {
  public:
    explicit OwnerDrawDelegate(DbGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    // With no handler, the standard painting is used. With one, the painter is clipped to the
    // cell, given the option's font, and saved and restored so the handler's changes do not leak
    // into the next cell. Exceptions from the handler are caught by guarded.
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const DbGrid::DrawCell& draw = grid_->drawCellHandler();
        if (!draw) return QStyledItemDelegate::paint(p, option, index);
        DbGrid::CellState st;
        // The grid selects whole rows, so every cell of the current row reports selected.
        st.selected = option.state & QStyle::State_Selected;
        st.focused = option.state & QStyle::State_HasFocus;
        p->save();
        p->setClipRect(option.rect);
        p->setFont(option.font);
        guarded([&] { draw(*p, option.rect, index.row(), index.column(), st); });
        p->restore();
    }

  private:
    DbGrid* grid_;
};

// The indicator column at the left of the rows: grey cells, raised like the titles, whatever
// colours the grid's rows have, and on the current row its mark, a black triangle pointing at
// the row.
class IndicatorColumn : public QHeaderView {
  public:
    explicit IndicatorColumn(DbGrid* grid) : QHeaderView(Qt::Vertical, grid), grid_(grid) {}

  protected:
    void paintSection(QPainter* p, const QRect& rect, int logicalIndex) const override {
        if (!rect.isValid()) return;
        p->save();
        p->fillRect(rect, colors::kSilver);
        p->setPen(Qt::white);
        p->drawLine(rect.topLeft(), rect.topRight());
        p->drawLine(rect.topLeft(), rect.bottomLeft());
        p->setPen(QColor(128, 128, 128));
        p->drawLine(rect.bottomLeft(), rect.bottomRight());
        p->drawLine(rect.topRight(), rect.bottomRight());
        // The mark follows the current index's row; currentChanged repaints the column whenever
        // that row changes.
        if (logicalIndex == grid_->currentIndex().row()) {
            const QPoint c = rect.center();
            // A right-pointing triangle 4 px wide and 8 px tall. For a centre at (6,10) its
            // corners are (4,6), (8,10) and (4,14).
            const QPoint mark[] = {{c.x() - 2, c.y() - 4}, {c.x() + 2, c.y()}, {c.x() - 2, c.y() + 4}};
            p->setPen(Qt::NoPen);
            p->setBrush(Qt::black);
            p->drawPolygon(mark, 3);
        }
        p->restore();
    }

  private:
    DbGrid* grid_;
};

}  // namespace

DbGrid::DbGrid(QWidget* parent) : QTableView(parent), model_(new TableModel(this)) {
    setVerticalHeader(new IndicatorColumn(this));
    setModel(model_);
    setItemDelegate(new OwnerDrawDelegate(this));
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectRows);
    setTabKeyNavigation(true);
    setWordWrap(false);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    // Rows are the font height plus 6 pixels tall, and the indicator column is a fixed 12 pixels
    // wide.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setMinimumSectionSize(8);
    verticalHeader()->setFixedWidth(12);
    connect(model_, &TableModel::tableRecordMoved, this, &DbGrid::syncToTable);
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { columnBeforeReset_ = currentIndex().column(); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        applyWidths();
        syncToTable();
        columnBeforeReset_ = -1;
    });
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, &DbGrid::onSectionMoved);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int i, int, int w) {
        // Only user resizes are stored; widths the grid sets itself are skipped. Columns beyond
        // the model's count are skipped as well.
        if (syncing_ || i >= model_->columnCount()) return;
        DbColumn c = model_->column(i);
        c.width = w;
        const QSignalBlocker block(model_);  // a width is no change of the data
        model_->setColumn(i, c);
    });
}

DbGrid::~DbGrid() = default;

void DbGrid::setTable(dbe::Table* table) {
    model_->setTable(table);
}

void DbGrid::setColumns(std::vector<DbColumn> columns) {
    model_->setColumns(std::move(columns));
    applyWidths();
}

DbColumn DbGrid::column(int i) const {
    DbColumn c = model_->column(i);
    // The header holds the live width, which may be newer than the model's copy.
    c.width = horizontalHeader()->sectionSize(i);
    return c;
}

void DbGrid::setColumn(int i, const DbColumn& c) {
    model_->setColumn(i, c);
    // The flag stops the sectionResized handler from writing back the width just set.
    syncing_ = true;
    horizontalHeader()->resizeSection(i, c.width);
    syncing_ = false;
}

void DbGrid::moveColumn(int from, int to) {
    // The selected column is read before the move changes indices. Only a moved selected column is
    // followed: selected 2 moved to 0 selects 0. Other shifted columns are not followed.
    const int selected = selectedColumn();
    model_->moveColumn(from, to);
    applyWidths();
    if (selected == from) setSelectedColumn(to);
}

void DbGrid::applyWidths() {
    syncing_ = true;
    for (int i = 0; i < model_->columnCount(); ++i)
        horizontalHeader()->resizeSection(i, model_->column(i).width);
    syncing_ = false;
}

void DbGrid::onSectionMoved(int, int oldVisual, int newVisual) {
    // Keep logical order = display order: undo the header's move and move the column itself.
    {
        const QSignalBlocker block(horizontalHeader());
        // The header's move is undone with its signals blocked, so no second sectionMoved fires.
        // The model then moves the column, and applyWidths sets the widths again.
        horizontalHeader()->moveSection(newVisual, oldVisual);
    }
    moveColumn(oldVisual, newVisual);
    emit columnMoved(oldVisual, newVisual);
}

int DbGrid::selectedColumn() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : -1;
}

void DbGrid::setSelectedColumn(int column) {
    if (column < 0 || column >= model_->columnCount()) return;
    int row = currentIndex().row();
    // With no current index, the model's current row is used; if the table has no current record,
    // nothing changes.
    if (row < 0) row = model_->currentRow();
    if (row < 0) return;
    syncing_ = true;
    setCurrentIndex(model_->index(row, column));
    syncing_ = false;
}

QString DbGrid::selectedField() const {
    const int c = selectedColumn();
    return c < 0 ? QString() : model_->column(c).fieldName;
}

void DbGrid::setSelectedField(const QString& fieldName) {
    // The first matching column wins.
    for (int i = 0; i < model_->columnCount(); ++i)
        if (model_->column(i).fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return setSelectedColumn(i);
}

QString DbGrid::fieldText(int row, const QString& fieldName) const {
    return fromCp1251(model_->fieldText(row, fieldName));
}

void DbGrid::syncToTable() {
    const int row = model_->currentRow();
    const QModelIndex cur = currentIndex();
    // With no current record, the grid clears its current index.
    if (row < 0) {
        if (cur.isValid()) {
            syncing_ = true;
            setCurrentIndex({});
            syncing_ = false;
        }
        return;
    }
    // Already on the record: the user's column is kept.
    if (cur.isValid() && cur.row() == row) return;
    syncing_ = true;
    // The column comes from the current cell, else from the one remembered before a reset, else 0.
    // For example, after a reset with 3 remembered, 5 columns give 3 and 2 columns give 0.
    int column = cur.isValid() ? cur.column() : columnBeforeReset_;
    if (column < 0 || column >= model_->columnCount()) column = 0;
    const QModelIndex to = model_->index(row, column);
    setCurrentIndex(to);
    scrollTo(to);
    syncing_ = false;
}

void DbGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (current.row() != previous.row()) verticalHeader()->viewport()->update();  // the mark
    // Only row changes made by the user move the table; a column change within the same row does
    // not.
    if (syncing_ || !current.isValid() || current.row() == previous.row()) return;
    // If moving the table throws, the grid goes back to the table's record.
    if (!guarded([&] { model_->moveTableToRow(current.row()); })) syncToTable();
}

void DbGrid::focusOutEvent(QFocusEvent* e) {
    QTableView::focusOutEvent(e);
    // Another control took the focus; a window or a menu coming up in front does not count.
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
        emit focusLost();
}

void DbGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    QTableView::mouseDoubleClickEvent(e);
    // Emitted after Qt's own double-click handling has run.
    emit dblClick();
}

}  // namespace ui
