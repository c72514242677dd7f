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
// - with an index tag selected the order is the tag's (equal keys by record number) and a
//   range, when set, bounds first/last/next/prior and the end states like the table's ends.
//
// Shared opens: several programs may change the table at once (see shared_table.h). A record
// that a Table edits is locked for other programs from edit() until post or cancel: their
// edit() or deleteRecord() of it fails with RecordLocked. Tables of one program do not lock
// each other out.
//
// Code page: the text of a table whose language driver names code page 866 (see cp866.h), or
// that records none and is opened with 866 for that case (setNoDriverCodePage), is
// translated, so that its fields read and take Windows-1251 like every other table's. Keys,
// key search, ranges and locate work on the file's own bytes: values searched for are
// translated to the file's code page first, and UPPER() in keys and case-insensitive locate
// upper-case in it.
//
// Production index: when header byte 28 is 1 the table's .mdx opens with it (a missing file
// fails the open with NoSuchIndex); every change through any Table keeps every tag right,
// entries of deleted records stay (unless a FOR condition drops them) and are skipped.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbe/cp866.h"
#include "dbe/field.h"

namespace dbe {

class SharedTable;
class RecordOrder;
class TagOrder;
class Database;

enum class TableState { Inactive, Browse, Edit, Insert };

struct LocateOptions {
    bool partialKey = false;       // the field's text starts with the value
    bool caseInsensitive = false;  // upper case (Cyrillic included) on both sides
};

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
    // Index tag for the record order ("" = natural order), letter case ignored. On a closed
    // table the open checks it; on an open one the tag must exist (NoSuchIndex otherwise,
    // nothing changes), the current record stays current and an active range is cancelled.
    // A tag whose expression this engine cannot evaluate gives InvalidIndexExpr.
    void setIndexName(std::string name);
    const std::string& indexName() const { return indexName_; }
    // Tag names of the table's production index, in file order (none without one). On a
    // closed table the list is read from the file once and kept until clearIndexDefs().
    std::vector<std::string> indexNames();
    // Structure operations on a closed table that no other user has open (NeedExclusiveAccess).
    // addIndex adds an expression tag (not unique, ascending), built from every record; the
    // first tag creates <table>.mdx and sets header byte 28. IndexExists for a tag of that
    // name, InvalidIndexExpr for an expression that is no valid key.
    void addIndex(const std::string& name, const std::string& expression);
    // NoSuchIndex when the tag is absent. The last tag takes the .mdx with it and clears
    // header byte 28. Both keep field descriptor byte 31 (single-field key) right.
    void deleteIndex(const std::string& name);
    // Forgets the cached tag list, so that the next use reads the file again.
    void clearIndexDefs();
    void setExclusive(bool on);
    bool exclusive() const { return exclusive_; }
    void setReadOnly(bool on);
    bool readOnly() const { return readOnly_; }
    // The code page of the text when the header records no language driver (byte 29 is 0),
    // as many DOS programs leave it: none (the default) means the configured LANGDRIVER. A
    // byte that names a driver is obeyed whatever this says. It holds for this object's opens
    // (fields, keys, key search and the production index's keys) and for its structure
    // operations; a file this program has open through another Table in another code page
    // makes the open fail with InvalidParam.
    void setNoDriverCodePage(std::optional<CodePage> codePage);
    std::optional<CodePage> noDriverCodePage() const { return noDriverCodePage_; }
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

    // Key search in the current index: one value text per leading key field, converted and
    // blank-padded to its field (numbers by value); only the given fields are compared.
    // Found: the first matching record in index order becomes current. Not found: nothing
    // moves and the result is false. NoSuchIndex in natural order.
    bool findKey(const std::vector<std::string>& values);
    // The names of the current index's key fields in key order (the order findKey, findNearest
    // and setRange take their values in). NoSuchIndex in natural order.
    std::vector<std::string> keyFieldNames() const;
    // The first record whose key is at or after the values; false (and the end state on the
    // last record) when every key is smaller.
    bool findNearest(const std::vector<std::string>& values);
    // Limits the index order to keys between low and high, both inclusive, each compared
    // over its padded leading fields (a multi-field bound is one concatenated key). The first
    // record of the range becomes current (none: eof and bof). A tag switch, close or
    // cancelRange() ends it.
    void setRange(const std::vector<std::string>& low, const std::vector<std::string>& high);
    void cancelRange();
    bool rangeActive() const;
    // The first record, from the start in the current order, whose field equals the value
    // (trailing blanks ignored) or with partialKey starts with it. Character fields compare in
    // the file's code page (caseInsensitive: its upper case); a logical field compares as a
    // logical value (T/F, Y/N, 1/0, True/False, Да/Нет). Not found: nothing moves, false.
    bool locate(const std::string& fieldName, const std::string& value, LocateOptions options = {});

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
    // Throws ReadOnlyTable, naming the reason, when the open table takes no change: opened
    // read-only, or one of its files (.dbf, .mdx) write-protected. TableNotOpen when closed.
    void checkWritable() const;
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
    // Header byte 29 is the given language driver, else the configured LANGDRIVER.
    void createTable(const std::vector<FieldDef>& defs,
                     std::optional<uint8_t> languageDriver = std::nullopt);

    // Header bytes of the open table.
    uint8_t productionIndexFlag() const;
    uint8_t languageDriver() const;
    // The code page of the open table's text, by its language driver.
    CodePage codePage() const;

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
    friend class Database;  // enlists the open table's shared state in a transaction
    struct ListenerEntry {
        int id;
        bool control;
        Listener fn;
    };

    std::string resolvePath(bool mustExist) const;
    void checkClosed(const char* what) const;
    void checkActive() const;
    void checkBrowseMode();
    void bindFields();
    void unbindFields();
    void fetch();
    void setNoRecord();
    void moveToEnd(bool toLast);
    void computeCalcFields();
    void positionAfterLoss(uint32_t recno);
    void fire(TableEvent e, const Field* f = nullptr);
    void setState(TableState s);
    std::string context() const;
    // The record order for an index name on the open table (checks the tag).
    std::unique_ptr<RecordOrder> makeOrder(const std::string& indexName, TagOrder*& tag) const;
    TagOrder& requireTagOrder(const char* what) const;
    void placeAt(uint32_t recno, std::string key);
    void releaseRecordLock();
    // Search values in the file's code page.
    std::vector<std::string> fileValues(const std::vector<std::string>& values) const;

    // Field access (through Field).
    const uint8_t* recordData() const { return buffer_.data(); }
    uint8_t* beginFieldWrite(const Field& f);
    void endFieldWrite(const Field& f);

    std::string databaseName_, tableName_, indexName_;
    bool exclusive_ = false, readOnly_ = false;
    std::optional<CodePage> noDriverCodePage_;
    std::vector<std::unique_ptr<Field>> declared_;  // fixed list (persistent field objects)
    std::vector<std::unique_ptr<Field>> dynamic_;   // the file's fields when no list is fixed
    std::vector<Field*> fields_;
    CalcHandler calcHandler_;
    bool autoCalc_ = true;
    bool inCalc_ = false;
    bool hasCalcFields_ = false;

    std::shared_ptr<SharedTable> shared_;
    CodePage codePage_ = CodePage::Windows1251;  // of the open table
    std::unique_ptr<RecordOrder> order_;
    TagOrder* tagOrder_ = nullptr;  // order_ when it is an index order
    std::vector<std::string> indexDefs_;  // cached tag names of a closed table
    bool indexDefsRead_ = false;
    TableState state_ = TableState::Inactive;
    uint32_t recno_ = 0;       // current record (0: none)
    std::string key_;          // the order's part of the position
    uint32_t lockedRecno_ = 0;  // the record this Table edits under its lock (0: none)
    uint32_t savedRecno_ = 0;  // the record to return to when an append is cancelled
    std::string savedKey_;
    bool hasRecord_ = false, eof_ = true, bof_ = true, modified_ = false;
    std::vector<uint8_t> buffer_;  // current record
    uint64_t session_ = 0;

    std::vector<ListenerEntry> listeners_;
    int nextListenerId_ = 1;
    int controlsDisabled_ = 0;
};

// The table's controls disabled for a scope, enabled again however it is left.
class ControlsOff {
  public:
    explicit ControlsOff(Table& t) : t_(t) { t_.disableControls(); }
    ~ControlsOff() { t_.enableControls(); }
    ControlsOff(const ControlsOff&) = delete;
    ControlsOff& operator=(const ControlsOff&) = delete;

  private:
    Table& t_;
};

}  // namespace dbe
