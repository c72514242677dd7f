// The rows of a dbe::Table in its current order (range included) as a Qt item model for the
// data grids. Rows are read on demand through a reading cursor of the model's own, so reading
// never moves the table itself nor tells its listeners anything; a window of rows around
// the last one asked for is kept, and sparse anchors let the model come back to any row
// without walking from the start. The row count is the table's record count.
//
// The model is a control listener of the table: while the table's controls are disabled it
// hears nothing, and it reloads when they are enabled again (or when the table opens, closes,
// posts, cancels or refreshes).
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "dbe/table.h"

namespace ui {

// A column of a data grid: the field it shows (a field of the table or a calculated field
// of the grid), its title and look.
struct DbColumn {
    QString fieldName;
    QString title;
    int width = 64;  // pixels; the grids' default width
    Qt::Alignment alignment = Qt::AlignLeft;
    Qt::Alignment titleAlignment = Qt::AlignLeft;
    QColor titleColor;      // invalid: the grid's own colour of fixed cells
    QColor titleFontColor;  // invalid: the grid's title font colour
};

class TableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    // Windows-1251 text of a calculated field for the record the given cursor stands on.
    using CalcText = std::function<std::string(dbe::Table& row)>;

    explicit TableModel(QObject* parent = nullptr);
    ~TableModel() override;

    // The table shown (nullptr: none). The model reads it while it is active.
    void setTable(dbe::Table* table);
    dbe::Table* table() const { return table_; }

    // Prepares the model's reading cursor like the table each time it opens, before any row
    // is read: whatever the table's properties do not carry (a key range set on the open
    // table) must be set on the reader here too. Takes effect at the next reload().
    using ReaderSetup = std::function<void(dbe::Table& reader)>;
    void setReaderSetup(ReaderSetup setup) { readerSetup_ = std::move(setup); }

    // A calculated field the columns may show, computed for each row as it is read. The
    // callback must not move the cursor it is given.
    void addCalcField(const QString& name, int size, CalcText text);
    // Characters a field of the grid can hold: the table field's width or the calculated
    // field's size; 0 for a name the grid does not know.
    int fieldSize(const QString& name) const;

    void setColumns(std::vector<DbColumn> columns);
    const std::vector<DbColumn>& columns() const { return columns_; }
    const DbColumn& column(int i) const { return columns_.at(size_t(i)); }
    void setColumn(int i, const DbColumn& c);
    // The column at from goes to position to; the others close up.
    void moveColumn(int from, int to);
    void setTitleFont(const QFont& f);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Display text (Windows-1251) of a field in a row; empty when the row or field is unknown.
    std::string fieldText(int row, const QString& fieldName) const;
    QString cellText(int row, int column) const;

    // The row of the table's current record; -1 when it has none (empty, closed, appending).
    int currentRow() const;
    // Makes the record of the row the table's current one (one record-move event).
    void moveTableToRow(int row);

    // Forgets every row read and counts the rows again.
    void reload();

  signals:
    // The table moved to another record while its controls were enabled.
    void tableRecordMoved();

  private:
    struct Row {
        dbe::Bookmark bookmark;  // of the reading cursor
        uint32_t recno = 0;
        std::vector<std::string> values;  // per field slot
    };
    struct Calc {
        QString name;
        int size = 0;
        CalcText text;
    };

    void onTableEvent(dbe::TableEvent e);
    void openReader();
    void closeReader();
    int slotOf(const QString& name) const;
    const Row* row(int r) const;
    void readAround(int r) const;
    Row readCurrent() const;
    void remember(int r, Row row) const;
    void addAnchor(int r) const;
    std::optional<int> knownRow(uint32_t recno) const;
    std::optional<int> walkToKnown(const dbe::Bookmark& from, bool back, int limit) const;
    void staleRows() const;

    dbe::Table* table_ = nullptr;
    int listenerId_ = 0;
    std::vector<Calc> calcs_;
    ReaderSetup readerSetup_;
    std::vector<DbColumn> columns_;
    std::optional<QFont> titleFont_;

    std::unique_ptr<dbe::Table> reader_;
    std::unordered_map<std::string, int> slots_;  // upper-cased field name -> slot
    int dataSlots_ = 0;
    int count_ = 0;
    mutable std::map<int, Row> cache_;
    mutable std::map<int, dbe::Bookmark> anchors_;
    mutable std::unordered_map<uint32_t, int> recnoRow_;
    mutable bool reloadQueued_ = false;
};

}  // namespace ui
