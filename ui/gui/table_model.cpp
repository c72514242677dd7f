/*
 * Shows a `dbe::Table` as a grid model by reading its records through a separate read-only cursor,
 * `reader_`, opened on the same database, table and index. On a cache miss, `row()` calls
 * `readAround`, which puts the reader at the nearest known position (a cached row, an anchor, the
 * first or the last record) and reads a window of rows into `cache_`. `recnoRow_` maps record
 * numbers to rows so `currentRow` can find the table's own record, and `anchors_` keep bookmarks
 * every 256 rows. Table events reset the model, while any navigation failure queues one deferred
 * reload through `staleRows`.
 */
#include "table_model.h"

#include <QTimer>
#include <algorithm>
#include <cstdlib>

#include "cp1251_text.h"
#include "dbe/cp1251.h"
#include "dbe/error.h"

namespace ui {
namespace {

constexpr int kBehind = 32;       // rows read before the one asked for
constexpr int kAhead = 96;        // and after it
// `remember` starts dropping distant rows once the cache reaches this size.
constexpr int kMaxCached = 1024;  // rows kept
constexpr int kAnchorStep = 256;  // rows between remembered positions

std::string upperName(const QString& name) {
    return dbe::cp1251::upperLatin(name.toStdString());
}

}  // namespace

TableModel::TableModel(QObject* parent) : QAbstractTableModel(parent) {}

TableModel::~TableModel() {
    // The listener lambda captures this, so it is removed here to keep events from reaching a
    // destroyed model.
    if (table_ && listenerId_) table_->removeListener(listenerId_);
}

void TableModel::setTable(dbe::Table* table) {
    beginResetModel();
    if (table_ && listenerId_) table_->removeListener(listenerId_);
    listenerId_ = 0;
    table_ = table;
    // The reader is closed inside the reset, so views see zero rows until a new reader counts
    // them.
    closeReader();
    if (table_) {
        listenerId_ = table_->addControlListener(
            [this](dbe::Table&, dbe::TableEvent e, const dbe::Field*) { onTableEvent(e); });
        // For a table that is not active, the model stays empty until a `StateChanged` event
        // reports that it opened.
        if (table_->active()) openReader();
    }
    endResetModel();
}

void TableModel::addCalcField(const QString& name, int size, CalcText text) {
    beginResetModel();
    calcs_.push_back({name, size, std::move(text)});
    if (reader_) {
        // Calculated slots follow the data slots: with 5 fields, the first calculated field gets
        // slot 5. Cached rows lack the new value and are dropped. Without a reader, `openReader`
        // assigns the slots later.
        slots_[upperName(name)] = dataSlots_ + int(calcs_.size()) - 1;
        cache_.clear();
        anchors_.clear();
        recnoRow_.clear();
    }
    endResetModel();
}

int TableModel::fieldSize(const QString& name) const {
    // Calculated names are checked first, so a calculated field shadows a table field of the same
    // name.
    for (const Calc& c : calcs_)
        if (upperName(c.name) == upperName(name)) return c.size;
    if (table_ && table_->active())
        if (dbe::Field* f = table_->findField(name.toStdString())) return f->size();
    return 0;
}

void TableModel::setColumns(std::vector<DbColumn> columns) {
    beginResetModel();
    columns_ = std::move(columns);
    endResetModel();
}

void TableModel::setColumn(int i, const DbColumn& c) {
    columns_.at(size_t(i)) = c;
    emit headerDataChanged(Qt::Horizontal, i, i);
    // The whole column is reported as changed only when some rows have been read.
    if (!cache_.empty()) emit dataChanged(index(0, i), index(rowCount() - 1, i));
}

void TableModel::moveColumn(int from, int to) {
    const int n = int(columns_.size());
    if (from < 0 || from >= n || to < 0 || to >= n || from == to) return;
    emit layoutAboutToBeChanged();
    // The column is copied before it is erased; inserting it at `to` in the shortened list puts it
    // at final index `to`, so [A,B,C] with from 0 and to 2 becomes [B,C,A].
    DbColumn c = columns_[size_t(from)];
    columns_.erase(columns_.begin() + from);
    columns_.insert(columns_.begin() + to, c);
    emit layoutChanged();
    emit headerDataChanged(Qt::Horizontal, 0, n - 1);
}

void TableModel::setTitleFont(const QFont& f) {
    titleFont_ = f;
    if (!columns_.empty()) emit headerDataChanged(Qt::Horizontal, 0, int(columns_.size()) - 1);
}

int TableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count_;
}

int TableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const DbColumn& c = columns_.at(size_t(index.column()));
    switch (role) {
        case Qt::DisplayRole:
            return fromCp1251(fieldText(index.row(), c.fieldName));
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(c.alignment | Qt::AlignVCenter));
        default:
            return {};
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation o, int role) const {
    // Rows have no header text, only an empty string for display.
    if (o != Qt::Horizontal) return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    if (section < 0 || section >= int(columns_.size())) return {};
    const DbColumn& c = columns_[size_t(section)];
    switch (role) {
        case Qt::DisplayRole:
            return c.title;
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(c.titleAlignment | Qt::AlignVCenter));
        case Qt::BackgroundRole:
            return c.titleColor.isValid() ? QVariant(c.titleColor) : QVariant();
        case Qt::ForegroundRole:
            return c.titleFontColor.isValid() ? QVariant(c.titleFontColor) : QVariant();
        case Qt::FontRole:
            return titleFont_ ? QVariant(*titleFont_) : QVariant();
        default:
            return {};
    }
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

std::string TableModel::fieldText(int r, const QString& fieldName) const {
    const int slot = slotOf(fieldName);
    if (slot < 0) return {};
    const Row* x = row(r);
    return x ? x->values[size_t(slot)] : std::string();
}

QString TableModel::cellText(int r, int column) const {
    if (column < 0 || column >= int(columns_.size())) return {};
    return fromCp1251(fieldText(r, columns_[size_t(column)].fieldName));
}

void TableModel::onTableEvent(dbe::TableEvent e) {
    switch (e) {
        case dbe::TableEvent::RecordMoved:
            emit tableRecordMoved();
            break;
        case dbe::TableEvent::FieldChanged:
            break;  // an edit in progress; the row is read again when it is posted
        case dbe::TableEvent::StateChanged:
            // When the table closes, the model empties. When it is active but has no reader (it
            // opened, or its controls came back on), the model reads it again.
            if (!table_->active()) {
                beginResetModel();
                closeReader();
                endResetModel();
            } else if (!reader_) {
                reload();
            }
            break;
        case dbe::TableEvent::RecordChanged:
        case dbe::TableEvent::DataSetChanged:
            reload();
            // After posting, cancelling or refreshing, the table's record may also have changed,
            // so views are told to find it again.
            emit tableRecordMoved();
            break;
    }
}

void TableModel::reload() {
    beginResetModel();
    closeReader();
    if (table_ && table_->active()) openReader();
    endResetModel();
}

void TableModel::openReader() {
    auto r = std::make_unique<dbe::Table>();
    r->setDatabaseName(table_->databaseName());
    r->setTableName(table_->tableName());
    r->setIndexName(table_->indexName());
    r->setReadOnly(true);
    r->open();
    // The setup runs after `open` but before slots and `recordCount`, so a range it sets already
    // limits the row count.
    if (readerSetup_) readerSetup_(*r);
    reader_ = std::move(r);
    slots_.clear();
    // Table fields take slots 0 to `dataSlots_`-1 in field order, and the calculated fields take
    // the slots after them.
    dataSlots_ = reader_->fieldCount();
    for (int i = 0; i < dataSlots_; ++i)
        slots_[upperName(QString::fromStdString(reader_->field(i).name()))] = i;
    for (size_t i = 0; i < calcs_.size(); ++i)
        slots_[upperName(calcs_[i].name)] = dataSlots_ + int(i);
    count_ = int(reader_->recordCount());
}

void TableModel::closeReader() {
    reader_.reset();
    cache_.clear();
    anchors_.clear();
    recnoRow_.clear();
    slots_.clear();
    dataSlots_ = 0;
    count_ = 0;
}

int TableModel::slotOf(const QString& name) const {
    auto it = slots_.find(upperName(name));
    return it == slots_.end() ? -1 : it->second;
}

TableModel::Row TableModel::readCurrent() const {
    Row x;
    x.bookmark = reader_->bookmark();
    x.recno = reader_->recNo();
    // Values are sized for every slot; a calculated value whose callback throws keeps its empty
    // string.
    x.values.resize(size_t(dataSlots_) + calcs_.size());
    for (int i = 0; i < dataSlots_; ++i) reader_->field(i).asString(x.values[size_t(i)]);
    for (size_t i = 0; i < calcs_.size(); ++i) {
        try {
            x.values[size_t(dataSlots_) + i] = calcs_[i].text(*reader_);
        } catch (const std::exception&) {
            // a value that cannot be computed shows empty, like a calculated field left unset
        }
    }
    return x;
}

void TableModel::remember(int r, Row x) const {
    if (int(cache_.size()) >= kMaxCached) {
        for (auto it = cache_.begin(); it != cache_.end();) {
            // When the cache is full, rows more than 512 away from r are dropped; for r=2000, rows
            // 1488 to 2512 stay. The record-number mapping of an anchored row is kept, so
            // `currentRow` can still place that row.
            if (std::abs(it->first - r) > kMaxCached / 2) {
                if (!anchors_.count(it->first)) recnoRow_.erase(it->second.recno);
                it = cache_.erase(it);
            } else {
                ++it;
            }
        }
    }
    recnoRow_[x.recno] = r;
    cache_[r] = std::move(x);
}

void TableModel::addAnchor(int r) const {
    // This records wherever the reader stands, so it is called only while the reader is on row r.
    anchors_[r] = reader_->bookmark();
    recnoRow_[reader_->recNo()] = r;
}

std::optional<int> TableModel::knownRow(uint32_t recno) const {
    auto it = recnoRow_.find(recno);
    if (it == recnoRow_.end()) return std::nullopt;
    return it->second;
}

void TableModel::staleRows() const {
    // Another cursor changed the table under the model: count and read again, once.
    if (reloadQueued_) return;
    // The flag merges repeated failures into one reload. The zero-delay timer runs it after the
    // current call, so `data()`, which is const and may be running inside a view's paint, is not
    // reset midway.
    reloadQueued_ = true;
    QTimer::singleShot(0, const_cast<TableModel*>(this), [this] {
        reloadQueued_ = false;
        const_cast<TableModel*>(this)->reload();
    });
}

const TableModel::Row* TableModel::row(int r) const {
    if (!reader_ || r < 0 || r >= count_) return nullptr;
    auto it = cache_.find(r);
    if (it != cache_.end()) return &it->second;
    try {
        readAround(r);
    } catch (const dbe::Error&) {
        // A database error while reading is treated the same as a table that changed under the
        // model.
        staleRows();
        return nullptr;
    }
    it = cache_.find(r);
    // `readAround` can stop early through `staleRows`, so row r may still be missing.
    return it == cache_.end() ? nullptr : &it->second;
}

void TableModel::readAround(int r) const {
    const int lo = std::max(0, r - kBehind);
    // With r=100 and 150 rows, the window is rows 68 to 149.
    const int hi = std::min(count_ - 1, r + kAhead);
    // Start from the known position nearest to lo: a row read, an anchor, the first or the last.
    int pos = 0;
    const dbe::Bookmark* start = nullptr;
    // `best` starts as the distance from the first record, which is `pos` 0 with no bookmark. With
    // 1000 rows and lo=900, the last record (99 away) beats the first (900 away), so the walk goes
    // back from the end.
    int best = lo;
    auto consider = [&](int p, const dbe::Bookmark* b) {
        if (std::abs(p - lo) < best) {
            best = std::abs(p - lo);
            pos = p;
            start = b;
        }
    };
    if (count_ - 1 - lo < best) {
        best = count_ - 1 - lo;
        pos = count_ - 1;
    }
    // Only the nearest anchor and the nearest cached row on each side of lo are considered.
    auto a = anchors_.lower_bound(lo);
    if (a != anchors_.end()) consider(a->first, &a->second);
    if (a != anchors_.begin()) consider(std::prev(a)->first, &std::prev(a)->second);
    auto c = cache_.lower_bound(lo);
    if (c != cache_.end()) consider(c->first, &c->second.bookmark);
    if (c != cache_.begin()) consider(std::prev(c)->first, &std::prev(c)->second.bookmark);

    if (start) {
        reader_->gotoBookmark(*start);
    } else if (pos == 0) {
        reader_->first();
    } else {
        reader_->last();
    }
    // An empty reader, or hitting either end early, means the count no longer matches the table.
    if (reader_->isEmpty()) return staleRows();
    while (pos < lo) {
        reader_->next();
        if (reader_->eof()) return staleRows();
        // Anchors are laid every 256 rows while walking, so later jumps to this region are
        // shorter.
        if (++pos % kAnchorStep == 0) addAnchor(pos);
    }
    while (pos > lo) {
        reader_->prior();
        if (reader_->bof()) return staleRows();
        if (--pos % kAnchorStep == 0) addAnchor(pos);
    }
    for (;;) {
        // Rows already cached are not read again, though the reader still steps over them.
        if (!cache_.count(pos)) remember(pos, readCurrent());
        if (pos % kAnchorStep == 0) addAnchor(pos);
        if (pos >= hi) break;
        reader_->next();
        if (reader_->eof()) return staleRows();
        ++pos;
    }
}

std::optional<int> TableModel::walkToKnown(const dbe::Bookmark& from, bool back, int limit) const {
    reader_->gotoBookmark(from);
    for (int steps = 0; steps < limit;) {
        back ? reader_->prior() : reader_->next();
        // Stepping back from row R reaches bof on step R+1 (steps = R). Stepping forward reaches
        // eof after `count_`-1-R steps. Finding known row k after s moves back gives R = k+s; for
        // example, row 40 found three records back gives 43.
        if (back ? reader_->bof() : reader_->eof()) return back ? steps : count_ - 1 - steps;
        ++steps;
        if (auto k = knownRow(reader_->recNo())) return back ? *k + steps : *k - steps;
    }
    return std::nullopt;
}

int TableModel::currentRow() const {
    if (!table_ || !reader_ || !table_->active() || table_->isEmpty() ||
        table_->state() == dbe::TableState::Insert)
        return -1;
    if (auto k = knownRow(table_->recNo())) return *k;
    try {
        // The table's bookmark is converted into one the reader's cursor can use.
        const dbe::Bookmark mine = reader_->adoptBookmark(*table_, table_->bookmark());
        if (!mine.valid()) return -1;
        // Walk both ways, further each round, until a row of known position turns up.
        for (int limit = 64;; limit *= 4) {
            std::optional<int> r = walkToKnown(mine, true, limit);
            if (!r) r = walkToKnown(mine, false, limit);
            if (r) {
                // A position outside the row count means `count_` is out of date.
                if (*r < 0 || *r >= count_) {
                    staleRows();
                    return -1;
                }
                // The reader is put back on the record, so `addAnchor` stores its bookmark and
                // record number for the row just found.
                reader_->gotoBookmark(mine);
                addAnchor(*r);
                return *r;
            }
        }
    } catch (const dbe::Error&) {
        staleRows();
        return -1;
    }
}

void TableModel::moveTableToRow(int r) {
    if (!table_ || !table_->active()) return;
    const Row* x = row(r);
    // The move is skipped only when the table already stands on that record in browse state;
    // otherwise it is made even on the same record.
    if (!x || (table_->recNo() == x->recno && table_->state() == dbe::TableState::Browse)) return;
    // The reader's bookmark is converted into one valid for the table's own cursor.
    const dbe::Bookmark b = table_->adoptBookmark(*reader_, x->bookmark);
    if (!b.valid()) return;
    table_->gotoBookmark(b);
}

}  // namespace ui
