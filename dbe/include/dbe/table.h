// A cursor on one dBase table (.dbf), the way the programs use tables: properties set while
// closed, open/close, navigation with end and start states, editing, events for the user
// interface, and the structure operations create and empty.
//
// Several Table objects on one file in one process share one per-process state (the open
// file, its header, its locks), so a record posted through one is seen by the others at their
// next positioning. Exclusive and shared opens are enforced between processes with file locks
// (see shared_table.h for the protocol).
//
// Positioning rules:
// - first()/last() go to the first/last visible record; eof() becomes true only when next()
//   fails on the last record (which stays current), bof() likewise for prior(); an empty
//   table has both. While eof() is set next() does nothing, while bof() prior() nothing; a
//   move in one direction clears the other end state, even when it fails.
// - deleted records are never visited; recordCount() counts the visible ones.
// - moving (and closing) while editing posts a modified record and cancels an unmodified one.
// - deleteRecord() marks the record deleted; the cursor then stands on the next record, or on
//   the previous one when it was the last, or on nothing when none is left.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbe/field.h"

namespace dbe {

class SharedTable;
class RecordOrder;

enum class TableState { Inactive, Browse, Edit, Insert };

enum class TableEvent {
    RecordMoved,     // another record became current ("after scroll")
    FieldChanged,    // a field of the current record was set (the field is passed)
    RecordChanged,   // the current record's data changed as a whole (post, cancel, refresh)
    StateChanged,    // open, close, edit, insert, browse
    DataSetChanged,  // many records changed (open, empty, refresh, controls re-enabled)
};

// A remembered position. Valid for the Table that made it while it stays open.
class Bookmark {
  public:
    bool valid() const { return recno_ != 0; }

  private:
    friend class Table;
    uint32_t recno_ = 0;
    std::string key_;  // the order's own part of a position (index key), empty in natural order
    uint64_t session_ = 0;
};

class Table {
  public:
    using Listener = std::function<void(Table&, TableEvent, const Field*)>;
    using CalcHandler = std::function<void(Table&)>;

    Table();
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // Properties, set while closed. The database name is an alias of the engine configuration
    // or an absolute folder path; empty means the table name is a path by itself. ".dbf" is
    // added to a table name without a '.'; the file name matches whatever its letter case.
    void setDatabaseName(std::string name);
    const std::string& databaseName() const { return databaseName_; }
    void setTableName(std::string name);
    const std::string& tableName() const { return tableName_; }
    // Index tag for the record order. Tables have no production index support in this
    // version: opening with a non-empty index name fails with NoSuchIndex.
    void setIndexName(std::string name);
    const std::string& indexName() const { return indexName_; }
    void setExclusive(bool on);
    bool exclusive() const { return exclusive_; }
    void setReadOnly(bool on);
    bool readOnly() const { return readOnly_; }
    // The table's file on disk (the existing entry when one matches); throws NoSuchTable when
    // none does, UnknownDatabase for an unknown alias.
    std::string filePath() const;

    // Fixed field list, declared while closed: once a field is added the table exposes exactly
    // these fields, in this order. At open each data field must exist in the file (letter case
    // ignored) with a compatible type, else the open fails with FieldListMismatch; other fields
    // of the file stay hidden. Calculated fields take their value from the calc handler,
    // called for each record as it is fetched and, with auto calc on (the default), again
    // after every field change while editing. The returned objects live as long as the Table.
    Field& addField(std::string name, FieldType type);
    Field& addCalcField(std::string name, FieldType type, int size = 0);
    void clearFields();
    void setCalcHandler(CalcHandler handler);
    void setAutoCalcFields(bool on);
    bool autoCalcFields() const { return autoCalc_; }

    void open();
    void close();  // discards an unposted edit or append
    bool active() const { return state_ != TableState::Inactive; }
    TableState state() const { return state_; }

    int fieldCount() const;
    Field& field(int fieldNo);
    Field& field(std::string_view name);  // letter case ignored; InvalidFieldName if absent
    Field* findField(std::string_view name);
    const std::vector<Field*>& fields() const { return fields_; }

    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool isEmpty() const { return !hasRecord_; }
    uint32_t recordCount() const;
    // Physical number (1-based) of the current record; 0 when there is none or while appending.
    uint32_t recNo() const;

    Bookmark bookmark() const;
    void gotoBookmark(const Bookmark& b);  // clears eof/bof; RecordNotFound if it is gone
    void freeBookmark(Bookmark& b);
    // The same record as a bookmark of another open Table on this file in the same order (a
    // grid reads rows through a cursor of its own and moves this one to the row chosen);
    // an invalid bookmark when the two do not share file and order.
    Bookmark adoptBookmark(const Table& source, const Bookmark& b) const;
    // Re-reads the current record (kept where it still exists).
    void refresh();

    void append();
    void insert();  // tables have no physical insert: same as append
    void edit();    // on an empty table: append
    void post();
    void cancel();
    void deleteRecord();
    bool modified() const { return modified_; }

    // Removes all records; file, structure and header flags stay. Works open or closed and
    // needs the table free of every other user (NeedExclusiveAccess otherwise).
    void emptyTable();
    // Drops the deleted records and regenerates every tag of the production index, crash-safe
    // (new files are written beside the old ones and moved into place). Works on a table open
    // exclusively through this object (it then stands on the first record, bookmarks become
    // invalid) or on a closed one (opened exclusively for the time of the pack). Returns 0, or
    // the engine code of the failure, whose details lastErrorInfo() then holds:
    // NeedExclusiveAccess for a table open shared or in use elsewhere, NoSuchTable for a missing
    // file, ReadOnlyTable, InvalidIndexExpr, IndexCorrupt, WriteError, NoDiskSpace and so on.
    uint16_t pack();
    // Creates the table's file from definitions, replacing a file of that name (and its
    // production index); the new table has no index and header byte 28 = 0. Table closed.
    void createTable(const std::vector<FieldDef>& defs);

    // Header bytes of the open table.
    uint8_t productionIndexFlag() const;
    uint8_t languageDriver() const;

    // Listeners. Data-set listeners are always told; control listeners (grids, edits bound to
    // the table) are not told while controls are disabled and get DataSetChanged when the
    // last enableControls() re-enables them.
    int addListener(Listener l);
    int addControlListener(Listener l);
    void removeListener(int id);
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return controlsDisabled_ > 0; }

  private:
    friend class Field;
    struct ListenerEntry {
        int id;
        bool control;
        Listener fn;
    };

    std::string resolvePath(bool mustExist) const;
    void checkClosed(const char* what) const;
    void checkActive() const;
    void checkWritable() const;
    void checkBrowseMode();
    void bindFields();
    void unbindFields();
    void fetch();
    void setNoRecord();
    void computeCalcFields();
    void positionAfterLoss(uint32_t recno);
    void fire(TableEvent e, const Field* f = nullptr);
    void setState(TableState s);
    std::string context() const;

    // Field access (through Field).
    const uint8_t* recordData() const { return buffer_.data(); }
    uint8_t* beginFieldWrite(const Field& f);
    void endFieldWrite(const Field& f);

    std::string databaseName_, tableName_, indexName_;
    bool exclusive_ = false, readOnly_ = false;
    std::vector<std::unique_ptr<Field>> declared_;  // fixed list (persistent field objects)
    std::vector<std::unique_ptr<Field>> dynamic_;   // the file's fields when no list is fixed
    std::vector<Field*> fields_;
    CalcHandler calcHandler_;
    bool autoCalc_ = true;
    bool inCalc_ = false;
    bool hasCalcFields_ = false;

    std::shared_ptr<SharedTable> shared_;
    std::unique_ptr<RecordOrder> order_;
    TableState state_ = TableState::Inactive;
    uint32_t recno_ = 0;       // current record (0: none)
    std::string key_;          // the order's part of the position
    uint32_t savedRecno_ = 0;  // the record to return to when an append is cancelled
    std::string savedKey_;
    bool hasRecord_ = false, eof_ = true, bof_ = true, modified_ = false;
    std::vector<uint8_t> buffer_;  // current record
    uint64_t session_ = 0;

    std::vector<ListenerEntry> listeners_;
    int nextListenerId_ = 1;
    int controlsDisabled_ = 0;
};

}  // namespace dbe
