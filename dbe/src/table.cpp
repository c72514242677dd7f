/*
 * Implements the Table cursor. Settings made while it is closed (database, table name, modes,
 * declared fields) are kept until open(). open() joins the per-process SharedTable of the file,
 * binds the fields to the file's field descriptors, builds the record order and reads the first
 * record into buffer_. Navigation moves through order_ by record number and key and refills
 * buffer_ through fetch(). Field writes land in buffer_ during Edit or Insert, and post() hands
 * the buffer to SharedTable. An edit holds the record's lock from edit() until post, cancel,
 * delete or close. Each change of state or position is reported through fire(). empty, pack and
 * create work either on the open shared state or on one acquired exclusively for the call.
 */
#include "dbe/table.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "database_link.h"
#include "dbe/config.h"
#include "dbe/cp1251.h"
#include "dbe/error.h"
#include "dbe/file.h"
#include "dbf_header.h"
#include "pack.h"
#include "record_order.h"
#include "shared_table.h"

namespace dbe {
namespace {

// Each open and each successful pack takes a new number. Bookmarks carry this number, so one taken
// before a reopen or a pack is refused by gotoBookmark().
uint64_t gSessions = 0;

// Tells which dBase field type codes may back a declared field type. A Bytes field accepts any
// file field.
bool compatible(FieldType t, char dbf) {
    switch (t) {
        case FieldType::String:
            return dbf == 'C';
        case FieldType::SmallInt:
        case FieldType::Float:
            return dbf == 'N' || dbf == 'F';
        case FieldType::Date:
            return dbf == 'D';
        case FieldType::Boolean:
            return dbf == 'L';
        case FieldType::Bytes:
            return true;
    }
    return false;
}

// Value type of a file field when no field list is fixed. Numbers without decimals of at most
// four digits are 16-bit integers, every other number is floating point (INT32 columns are
// read as floating point too).
FieldType typeOfFileField(const DbfField& f) {
    switch (f.type) {
        case 'C':
            return FieldType::String;
        case 'D':
            return FieldType::Date;
        case 'L':
            return FieldType::Boolean;
        case 'N':
        case 'F':
            // For example, N(4,0) becomes SmallInt, while N(5,0) and N(4,2) become Float.
            return f.decimals == 0 && f.width <= 4 ? FieldType::SmallInt : FieldType::Float;
        default:
            return FieldType::Bytes;
    }
}

// Formats a field for mismatch messages, e.g. C(20), D(8), N(10,2); only numeric fields show their
// decimals.
std::string describe(const DbfField& f) {
    std::string s(1, f.type);
    s += "(" + std::to_string(f.width);
    if (f.type == 'N' || f.type == 'F') s += "," + std::to_string(f.decimals);
    return s + ")";
}

}  // namespace

Table::Table() = default;

// close() may throw, for instance when a rollback fails, and a destructor must not let that
// escape, so the error is dropped. With the listeners cleared first, close()'s StateChanged event
// reaches nobody.
Table::~Table() {
    listeners_.clear();  // whoever listened may be gone already
    try {
        close();
    } catch (...) {
    }
}

// ---- properties ------------------------------------------------------------------------

void Table::checkClosed(const char* what) const {
    // Every setter that changes what open() resolves or binds goes through this check, which
    // throws TableIsOpen while the table is active.
    if (active())
        throw Error(code::TableIsOpen, {"Table: " + tableName_, std::string("cannot change ") +
                                                                    what + " of an open table"});
}

void Table::setDatabaseName(std::string name) {
    checkClosed("the database");
    databaseName_ = std::move(name);
}
void Table::setTableName(std::string name) {
    checkClosed("the table name");
    tableName_ = std::move(name);
}
void Table::setExclusive(bool on) {
    checkClosed("the exclusive mode");
    exclusive_ = on;
}
void Table::setReadOnly(bool on) {
    checkClosed("the read-only mode");
    readOnly_ = on;
}
void Table::setNoDriverCodePage(std::optional<CodePage> codePage) {
    checkClosed("the code page");
    noDriverCodePage_ = codePage;
}

std::string Table::resolvePath(bool mustExist) const {
    // Gives ".dbf" only to a name whose file part has no dot: "people" becomes people.dbf, while
    // "people.txt" is left as it is. The path is then looked up in the alias folder without regard
    // to letter case. When nothing is found and mustExist is false (createTable), the path as
    // built is returned.
    if (tableName_.empty())
        throw Error(code::InvalidFileName, {"Database: " + databaseName_, "no table name"});
    const std::string folder = detail::databaseFolder(databaseName_);
    std::string name = tableName_;
    if (fileNameOf(name).find('.') == std::string::npos) name += ".dbf";
    const std::string want = joinPath(folder, name);
    std::string real = resolveCaseInsensitive(want);
    if (real.empty()) {
        if (mustExist) throw Error(code::NoSuchTable, {"Table: " + want});
        return want;
    }
    return real;
}

std::string Table::filePath() const {
    // While open, this is the path the shared state resolved; while closed, the path is resolved
    // now and must exist.
    if (shared_) return shared_->path();
    return resolvePath(true);
}

std::string Table::context() const {
    if (shared_) return "Table: " + shared_->path();
    return "Table: " + tableName_;
}

// ---- fields ----------------------------------------------------------------------------

Field& Table::addField(std::string name, FieldType type) {
    checkClosed("the fields");
    // Declared fields are owned by declared_ and survive close and reopen; bindFields() only gives
    // them the file's type, width and offset.
    declared_.push_back(std::unique_ptr<Field>(new Field(*this, std::move(name), type, false, 0)));
    return *declared_.back();
}

Field& Table::addCalcField(std::string name, FieldType type, int size) {
    checkClosed("the fields");
    declared_.push_back(
        std::unique_ptr<Field>(new Field(*this, std::move(name), type, true, size)));
    return *declared_.back();
}

void Table::clearFields() {
    checkClosed("the fields");
    declared_.clear();
}

void Table::setCalcHandler(CalcHandler handler) {
    calcHandler_ = std::move(handler);
}
void Table::setAutoCalcFields(bool on) {
    autoCalc_ = on;
}

int Table::fieldCount() const {
    return static_cast<int>(fields_.size());
}

// Indexes fields_, the bound list. A closed table has no bound fields, so any number throws there.
Field& Table::field(int no) {
    if (no < 0 || no >= fieldCount())
        throw Error(code::InvalidFieldName, {context(), "Field number " + std::to_string(no)});
    return *fields_[static_cast<size_t>(no)];
}

Field* Table::findField(std::string_view name) {
    // Names are compared in Windows-1251 upper case, so Cyrillic names match in any letter case.
    // Declared fields are searched separately only while closed, because once open they are
    // already in fields_.
    const std::string want = cp1251::upper(name);
    for (Field* f : fields_)
        if (cp1251::upper(f->name()) == want) return f;
    if (!active())
        for (auto& f : declared_)
            if (cp1251::upper(f->name()) == want) return f.get();
    return nullptr;
}

Field& Table::field(std::string_view name) {
    if (Field* f = findField(name)) return *f;
    throw Error(code::InvalidFieldName, {context(), "Field: " + std::string(name)});
}

void Table::bindFields() {
    const auto& file = shared_->fields();
    fields_.clear();
    auto bind = [](Field& f, const DbfField& d) {
        f.dbfType_ = d.type;
        f.width_ = d.width;
        f.decimals_ = d.decimals;
        f.offset_ = d.offset;
    };
    // With no declared fields, each file field gets a dynamic Field typed by typeOfFileField().
    // Otherwise each declared data field must find a file field of the same name and a compatible
    // type, and calculated fields start blank. The resulting order is that of declared_, not of
    // the file. On a mismatch the exception leaves fieldNo_ unset, and open() unbinds.
    if (declared_.empty()) {
        dynamic_.clear();
        for (const auto& d : file) {
            dynamic_.push_back(
                std::unique_ptr<Field>(new Field(*this, d.name, typeOfFileField(d), false, 0)));
            bind(*dynamic_.back(), d);
            fields_.push_back(dynamic_.back().get());
        }
    } else {
        for (auto& f : declared_) {
            if (!f->calculated_) {
                const std::string want = cp1251::upper(f->name());
                const DbfField* found = nullptr;
                for (const auto& d : file)
                    if (cp1251::upper(d.name) == want) {
                        found = &d;
                        break;
                    }
                if (!found)
                    throw Error(code::FieldListMismatch,
                                {"Table: " + shared_->path(), "Field: " + f->name(),
                                 "the table has no such field"});
                if (!compatible(f->type(), found->type))
                    throw Error(code::FieldListMismatch,
                                {"Table: " + shared_->path(), "Field: " + f->name(),
                                 std::string("expected ") + fieldTypeName(f->type()) +
                                     ", the file has " + describe(*found)});
                bind(*f, *found);
            } else {
                std::fill(f->calcValue_.begin(), f->calcValue_.end(), ' ');
            }
            fields_.push_back(f.get());
        }
    }
    hasCalcFields_ = false;
    // A field's number is its position in fields_; unbindFields() resets it to -1.
    for (size_t i = 0; i < fields_.size(); ++i) {
        fields_[i]->fieldNo_ = static_cast<int>(i);
        hasCalcFields_ = hasCalcFields_ || fields_[i]->calculated_;
    }
}

void Table::unbindFields() {
    for (Field* f : fields_) f->fieldNo_ = -1;
    fields_.clear();
    hasCalcFields_ = false;
    // Dynamic fields are destroyed on close, so a Field& obtained from an open table without
    // declared fields becomes invalid; declared fields stay alive.
    dynamic_.clear();
}

// ---- open / close ----------------------------------------------------------------------

void Table::open() {
    if (active()) return;
    const std::string path = resolvePath(true);
    // acquire() may throw (table locked, index missing, rollback failure) before this Table has
    // changed anything.
    auto shared = SharedTable::acquire(path, exclusive_, true, true, noDriverCodePage_);
    // If binding, building the order or joining the connection fails, the Table goes back to
    // closed and hands back its share of the shared state. The process's count of users on the
    // file then stays right.
    try {
        shared_ = shared;
        codePage_ = shared_->codePage();
        bindFields();
        order_ = makeOrder(indexName_, tagOrder_);
        detail::joinConnection(*this, *shared_);
    } catch (...) {
        unbindFields();
        shared_.reset();
        shared->release(exclusive_);
        throw;
    }
    buffer_.assign(shared_->recordLen(), ' ');
    // A new session number, so bookmarks from before this open are refused.
    session_ = ++gSessions;
    state_ = TableState::Browse;
    modified_ = false;
    CursorPos p;
    // When the order yields no record, the cursor goes to the no-record state with both EOF and
    // BOF set.
    if (order_->first(p)) {
        recno_ = p.recno;
        key_ = std::move(p.key);
        eof_ = bof_ = false;
        fetch();
    } else {
        setNoRecord();
    }
    fire(TableEvent::StateChanged);
    fire(TableEvent::DataSetChanged);
}

void Table::close() {
    if (!active()) return;
    // A table that wrote in its connection's open transaction rolls it back; the table closes
    // even when that fails, and the failure is raised afterwards.
    std::exception_ptr failed;
    // Leaving the connection comes first, while shared_ still exists. The record lock is also
    // released before shared_ goes, since unlocking needs the shared state. Listeners hear
    // StateChanged even when the rollback failed.
    try {
        detail::leaveConnection(*this);
    } catch (...) {
        failed = std::current_exception();
    }
    releaseRecordLock();
    order_.reset();
    tagOrder_ = nullptr;
    unbindFields();
    if (shared_) {
        shared_->release(exclusive_);
        shared_.reset();
    }
    state_ = TableState::Inactive;
    hasRecord_ = false;
    eof_ = bof_ = true;
    modified_ = false;
    recno_ = 0;
    fire(TableEvent::StateChanged);
    if (failed) std::rethrow_exception(failed);
}

void Table::checkActive() const {
    if (!active()) throw Error(code::TableNotOpen, {"Table: " + tableName_});
}

void Table::checkWritable() const {
    // Two levels are checked: this Table's own read-only mode, then whether the shared state could
    // open the file (or its .mdx) for writing.
    checkActive();
    if (readOnly_) throw Error(code::ReadOnlyTable, {context(), "the table is open read-only"});
    if (!shared_->writable()) throw Error(code::ReadOnlyTable, shared_->readOnlyContext());
}

void Table::checkBrowseMode() {
    checkActive();
    // Every navigation leaves Edit or Insert through this. A modified buffer is posted, which may
    // throw and leave the state as it was; an unmodified one is cancelled.
    if (state_ == TableState::Edit || state_ == TableState::Insert) {
        if (modified_)
            post();
        else
            cancel();
    }
}

// ---- records ---------------------------------------------------------------------------

void Table::fetch() {
    // Not a record that another program is writing at this moment.
    const bool there =
        shared_->readConsistent([&] { return shared_->readRecord(recno_, buffer_.data()); });
    if (!there) {
        std::fill(buffer_.begin(), buffer_.end(), ' ');
    }
    hasRecord_ = true;
    computeCalcFields();
}

void Table::setNoRecord() {
    hasRecord_ = false;
    recno_ = 0;
    key_.clear();
    eof_ = bof_ = true;
    std::fill(buffer_.begin(), buffer_.end(), ' ');
    computeCalcFields();
}

void Table::computeCalcFields() {
    // Calculated values are blanked first, so the handler starts from blanks and no value shows
    // without a current record. inCalc_ stops the handler from running again inside itself. The
    // catch resets it, so a throwing handler does not switch calculation off for good.
    if (!hasCalcFields_) return;
    bool any = false;
    for (Field* f : fields_)
        if (f->calculated_) {
            std::fill(f->calcValue_.begin(), f->calcValue_.end(), ' ');
            any = true;
        }
    if (!any || !calcHandler_ || !hasRecord_ || inCalc_) return;
    inCalc_ = true;
    try {
        calcHandler_(*this);
    } catch (...) {
        inCalc_ = false;
        throw;
    }
    inCalc_ = false;
}

uint8_t* Table::beginFieldWrite(const Field& f) {
    checkActive();
    // Returns a pointer into buffer_ at the field's offset. The Field writes its bytes there and
    // then calls endFieldWrite(). Field writes are refused while a calculation handler runs.
    if (inCalc_)
        throw Error(code::NotInEditMode, {context(), "Field: " + f.name(),
                                          "data fields cannot be set while calculating"});
    if (state_ != TableState::Edit && state_ != TableState::Insert)
        throw Error(code::NotInEditMode, {context(), "Field: " + f.name()});
    return buffer_.data() + f.offset();
}

void Table::endFieldWrite(const Field& f) {
    // Setting modified_ is what makes checkBrowseMode() post rather than cancel.
    modified_ = true;
    if (autoCalc_) computeCalcFields();
    fire(TableEvent::FieldChanged, &f);
}

// ---- navigation ------------------------------------------------------------------------

void Table::first() { moveToEnd(false); }

void Table::last() { moveToEnd(true); }

void Table::moveToEnd(bool toLast) {
    // A move posts or cancels a pending edit first. With an empty order it fires RecordMoved on
    // the no-record state.
    checkBrowseMode();
    CursorPos p;
    if (toLast ? order_->last(p) : order_->first(p)) {
        recno_ = p.recno;
        key_ = std::move(p.key);
        eof_ = bof_ = false;
        fetch();
    } else {
        setNoRecord();
    }
    fire(TableEvent::RecordMoved);
}

void Table::next() {
    checkBrowseMode();
    // At EOF nothing happens, and without a current record the call falls back to first(). When
    // there is no next record, EOF is set but the current record and buffer stay, and no event is
    // fired.
    if (eof_) return;
    if (!hasRecord_) return first();
    bof_ = false;  // a move clears the opposite end state, even when it fails
    CursorPos p{recno_, key_};
    if (order_->next(p)) {
        recno_ = p.recno;
        key_ = std::move(p.key);
        bof_ = false;
        fetch();
        fire(TableEvent::RecordMoved);
    } else {
        eof_ = true;
    }
}

void Table::prior() {
    checkBrowseMode();
    // Mirrors next(): at BOF nothing happens, and without a record it falls back to last().
    // Failing to move sets BOF and keeps the record.
    if (bof_) return;
    if (!hasRecord_) return last();
    eof_ = false;
    CursorPos p{recno_, key_};
    if (order_->prior(p)) {
        recno_ = p.recno;
        key_ = std::move(p.key);
        eof_ = false;
        fetch();
        fire(TableEvent::RecordMoved);
    } else {
        bof_ = true;
    }
}

uint32_t Table::recordCount() const {
    checkActive();
    // Counts what the order yields, which need not be the header's record count.
    return order_->count();
}

uint32_t Table::recNo() const {
    // While inserting the new record has no number until post(), so 0 is returned, as it is when
    // there is no record.
    if (!active() || !hasRecord_ || state_ == TableState::Insert) return 0;
    return recno_;
}

Bookmark Table::bookmark() const {
    Bookmark b;
    if (!active() || !hasRecord_ || state_ == TableState::Insert) return b;
    b.recno_ = recno_;
    b.key_ = key_;
    b.session_ = session_;
    return b;
}

void Table::gotoBookmark(const Bookmark& b) {
    checkBrowseMode();
    CursorPos p;
    // Refused when the bookmark is empty, was taken in another session of this Table (before a
    // reopen or a pack), or its record is no longer in the order.
    if (!b.valid() || b.session_ != session_ || !order_->seekRecord(b.recno_, p))
        throw Error(code::RecordNotFound, {context(), "the bookmarked record is not available"});
    recno_ = p.recno;
    key_ = std::move(p.key);
    eof_ = bof_ = false;
    fetch();
    fire(TableEvent::RecordMoved);
}

void Table::freeBookmark(Bookmark& b) {
    b = Bookmark();
}

Bookmark Table::adoptBookmark(const Table& source, const Bookmark& b) const {
    Bookmark out;
    // Another Table's bookmark becomes usable here only when both share one SharedTable and the
    // same index name (Latin letters compared without case). It is then restamped with this
    // Table's session; otherwise an empty bookmark is returned.
    if (!active() || !source.active() || !b.valid() || b.session_ != source.session_ ||
        shared_ != source.shared_ || cp1251::upperLatin(indexName_) != cp1251::upperLatin(source.indexName_))
        return out;
    out = b;
    out.session_ = session_;
    return out;
}

// Puts the cursor near a record that is no longer visible: the next one, else the previous
// one, else nothing.
void Table::positionAfterLoss(uint32_t recno) {
    CursorPos p{recno, key_};
    // p is rebuilt from recno and key_ before prior(), so both searches start from the lost
    // record. Example: record 7 gone, next() finds 8; were 7 the last, prior() would find 6.
    if (order_->next(p) || (p = CursorPos{recno, key_}, order_->prior(p))) {
        recno_ = p.recno;
        key_ = std::move(p.key);
        eof_ = bof_ = false;
        fetch();
    } else {
        setNoRecord();
    }
}

void Table::refresh() {
    checkBrowseMode();
    CursorPos p;
    // Three cases: the current record is found again and re-read; the record has gone and a
    // neighbour is taken; or there was no record and the first one is taken. In each case the
    // change is announced.
    if (hasRecord_ && order_->seekRecord(recno_, p)) {
        recno_ = p.recno;
        key_ = std::move(p.key);
        fetch();
    } else if (hasRecord_) {
        positionAfterLoss(recno_);
    } else if (order_->first(p)) {
        recno_ = p.recno;
        key_ = std::move(p.key);
        eof_ = bof_ = false;
        fetch();
    }
    fire(TableEvent::DataSetChanged);
    fire(TableEvent::RecordMoved);
}

// ---- editing ---------------------------------------------------------------------------

void Table::setState(TableState s) {
    state_ = s;
    fire(TableEvent::StateChanged);
}

void Table::append() {
    checkWritable();
    checkBrowseMode();
    // The saved position lets cancel() return to where the cursor stood. Nothing is locked or
    // written until post(). hasRecord_ is set so that fields of the blank new record can be read
    // and set.
    savedRecno_ = hasRecord_ ? recno_ : 0;
    savedKey_ = key_;
    std::fill(buffer_.begin(), buffer_.end(), ' ');
    modified_ = false;
    state_ = TableState::Insert;
    hasRecord_ = true;  // the new record is current
    computeCalcFields();
    fire(TableEvent::StateChanged);
}

void Table::insert() {
    append();
}

void Table::edit() {
    checkWritable();
    if (state_ == TableState::Edit || state_ == TableState::Insert) return;
    // Without a current record, edit() starts an append. The lock is taken before the fetch, so no
    // other process's edit or delete of this record can land between this read and this Table's
    // post.
    if (!hasRecord_) return append();
    // Another program editing the record holds its lock: the edit is refused, as in dBase.
    if (!shared_->lockRecord(recno_))
        throw Error(code::RecordLocked, {context(), "Record: " + std::to_string(recno_),
                                         "the record is being edited by another program"});
    lockedRecno_ = recno_;
    try {
        // Start from what is in the file now, not from what was read at the last move.
        fetch();
    } catch (...) {
        releaseRecordLock();
        throw;
    }
    modified_ = false;
    setState(TableState::Edit);
}

void Table::releaseRecordLock() {
    // lockedRecno_ 0 means that no lock is held, since record numbers start at 1.
    if (lockedRecno_ == 0) return;
    if (shared_) shared_->unlockRecord(lockedRecno_);
    lockedRecno_ = 0;
}

void Table::post() {
    checkActive();
    // Observers see this Table as the writer for the whole post.
    SharedTable::WriterScope writer(*shared_, this);
    if (state_ == TableState::Insert) {
        // The first byte of a record is its deletion mark; a posted insert is always written as an
        // active record.
        buffer_[0] = kActiveMark;
        const uint32_t recno = shared_->appendRecord(buffer_.data());
        CursorPos p;
        // The key is taken from the order, which indexed the new record from its bytes. When the
        // order has no entry for the record, key_ keeps its old value.
        if (order_->seekRecord(recno, p)) key_ = std::move(p.key);
        recno_ = recno;
        hasRecord_ = true;
        eof_ = bof_ = false;
    } else if (state_ == TableState::Edit) {
        {
            // Reading the deletion byte and writing the record happen under one write lock, so no
            // other process's change falls between them. The record lock is released only after
            // that write has finished.
            SharedTable::ChangeScope change(*shared_);
            // The deletion mark stays as the file has it (another cursor may have deleted it).
            std::vector<uint8_t> now(buffer_.size());
            if (shared_->readRecord(recno_, now.data())) buffer_[0] = now[0];
            shared_->writeRecord(recno_, buffer_.data());
        }
        releaseRecordLock();
        CursorPos p;
        if (order_->seekRecord(recno_, p)) key_ = std::move(p.key);
    } else {
        // In Browse there is nothing to post, and no event fires.
        return;
    }
    modified_ = false;
    setState(TableState::Browse);
    computeCalcFields();
    fire(TableEvent::RecordChanged);
}

void Table::cancel() {
    checkActive();
    // Nothing was written for an insert. The cursor returns to the saved record, to a neighbour if
    // that record has gone meanwhile, or else to the first record.
    if (state_ == TableState::Insert) {
        modified_ = false;
        state_ = TableState::Browse;
        CursorPos p;
        if (savedRecno_ && order_->seekRecord(savedRecno_, p)) {
            recno_ = p.recno;
            key_ = std::move(p.key);
            fetch();
        } else if (savedRecno_) {
            positionAfterLoss(savedRecno_);
        } else if (order_->first(p)) {
            recno_ = p.recno;
            key_ = std::move(p.key);
            eof_ = bof_ = false;
            fetch();
        } else {
            setNoRecord();
        }
    } else if (state_ == TableState::Edit) {
        // The edit's lock is dropped, and the buffer is read from the file again, discarding the
        // changes.
        modified_ = false;
        state_ = TableState::Browse;
        releaseRecordLock();
        fetch();
    } else {
        return;
    }
    fire(TableEvent::StateChanged);
    fire(TableEvent::RecordChanged);
}

void Table::deleteRecord() {
    checkWritable();
    // Deleting an unsaved new record is the same as cancelling it. Otherwise only the deletion
    // mark is set; the record stays in the file.
    if (state_ == TableState::Insert) return cancel();
    if (!hasRecord_) throw Error(code::NoCurrentRecord, {context(), "the table is empty"});
    const uint32_t gone = recno_;
    // The record's lock for the moment of the delete, unless this Table edits it already.
    const bool held = lockedRecno_ == gone;
    if (!held && !shared_->lockRecord(gone))
        throw Error(code::RecordLocked, {context(), "Record: " + std::to_string(gone),
                                         "the record is being edited by another program"});
    try {
        SharedTable::WriterScope writer(*shared_, this);
        shared_->setDeleted(gone, true);
    } catch (...) {
        if (!held) shared_->unlockRecord(gone);
        throw;
    }
    if (!held) shared_->unlockRecord(gone);
    modified_ = false;
    // In the held case this drops the edit's lock; the edit's unposted changes are dropped with
    // it.
    releaseRecordLock();
    if (state_ != TableState::Browse) setState(TableState::Browse);
    positionAfterLoss(gone);
    fire(TableEvent::DataSetChanged);
    fire(TableEvent::RecordMoved);
}

// ---- structure -------------------------------------------------------------------------

void Table::emptyTable() {
    // On a closed table, the file is acquired exclusively just for this call and released on both
    // paths.
    if (!active()) {
        const std::string path = resolvePath(true);
        auto shared = SharedTable::acquire(path, true, true, true, noDriverCodePage_);
        try {
            shared->empty();
        } catch (...) {
            shared->release(true);
            throw;
        }
        shared->release(true);
        return;
    }
    checkWritable();
    // A pending edit or insert is dropped, not posted.
    if (state_ == TableState::Edit || state_ == TableState::Insert) {
        modified_ = false;
        state_ = TableState::Browse;
        releaseRecordLock();
    }
    // The checks follow the lock protocol: first other Tables of this process, then the upgrade to
    // sole use. The shared lock is restored afterwards on both paths.
    if (shared_->users() > 1)
        throw Error(code::NeedExclusiveAccess,
                    {context(), "the table is open through another table object of this program"});
    if (!shared_->upgradeLock())
        throw Error(code::NeedExclusiveAccess,
                    {context(), "the table is in use by another program"});
    try {
        shared_->empty();
    } catch (...) {
        shared_->downgradeLock();
        throw;
    }
    shared_->downgradeLock();
    setNoRecord();
    fire(TableEvent::DataSetChanged);
    fire(TableEvent::RecordMoved);
}

uint16_t Table::pack() {
    // Failures come back as a code rather than an exception: the Error's own code, OutOfMemory for
    // bad_alloc, and SysFileIo for any other std::exception. On an open table, pack needs
    // exclusive use both as this Table's mode and in the shared state.
    try {
        if (!active()) {
            auto shared =
                SharedTable::acquire(resolvePath(true), true, true, true, noDriverCodePage_);
            try {
                packTable(*shared);
            } catch (...) {
                shared->release(true);
                throw;
            }
            shared->release(true);
            return code::Ok;
        }
        checkBrowseMode();
        if (!exclusive_ || !shared_->heldExclusive())
            throw Error(code::NeedExclusiveAccess, {context(), "the table is not open for exclusive use"});
        checkWritable();
        try {
            packTable(*shared_);
        } catch (...) {
            // After a half-finished replacement the records may have moved.
            if (recno_ > shared_->recordCount()) setNoRecord();
            throw;
        }
        // Records were renumbered, so the new session makes older bookmarks fail.
        session_ = ++gSessions;
        // The order walked the old index; the pack gave the table a new one.
        order_ = makeOrder(indexName_, tagOrder_);
        CursorPos p;
        if (order_->first(p)) {
            recno_ = p.recno;
            key_ = std::move(p.key);
            eof_ = bof_ = false;
            fetch();
        } else {
            setNoRecord();
        }
        fire(TableEvent::DataSetChanged);
        fire(TableEvent::RecordMoved);
        return code::Ok;
    } catch (const Error& e) {
        return e.code();
    } catch (const std::bad_alloc&) {
        return Error(code::OutOfMemory, {context(), "packing the table"}).code();
    } catch (const std::exception& e) {
        return Error(code::SysFileIo, {context(), e.what()}).code();
    }
}

void Table::createTable(const std::vector<FieldDef>& defs, std::optional<uint8_t> languageDriver) {
    if (active()) throw Error(code::TableIsOpen, {context(), "close the table before creating it"});
    const std::string path = resolvePath(false);
    auto bad = [&](const std::string& field, const std::string& what) {
        throw Error(code::InvalidParam, {"Table: " + path, "Field: " + field, what});
    };
    if (defs.empty()) bad("", "a table needs at least one field");
    if (defs.size() > 255) bad("", "more than 255 fields");
    std::vector<DbfField> fields;
    // Offsets start at 1, because byte 0 is the deletion mark. Example: C(10) followed by N(6)
    // gives offsets 1 and 11 and a record length of 17.
    size_t recLen = 1;
    for (const auto& d : defs) {
        if (d.name.empty() || d.name.size() > kMaxFieldNameLen)
            bad(d.name, "a field name has 1 to 10 characters");
        for (unsigned char c : d.name)
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '_'))
                bad(d.name, "a field name holds only Latin letters, digits and '_'");
        for (const auto& f : fields)
            if (cp1251::upperLatin(f.name) == cp1251::upperLatin(d.name))
                bad(d.name, "the name is used twice");
        DbfField f;
        f.name = d.name;
        int width = d.width, dec = d.decimals;
        switch (d.type) {
            case LogicalType::Char:
                f.type = 'C';
                if (width < 1 || width > 254) bad(d.name, "a character field is 1 to 254 wide");
                dec = 0;
                break;
            case LogicalType::Date:
                f.type = 'D';
                width = 8;
                dec = 0;
                break;
            case LogicalType::Log:
                f.type = 'L';
                width = 1;
                dec = 0;
                break;
            case LogicalType::Int16:
            case LogicalType::Int32:
            case LogicalType::Float: {
                f.type = 'N';
                const bool isFloat = d.type == LogicalType::Float;
                // Without a width, Int16 becomes N(6,0), Int32 N(11,0) and Float N(20,4). Integers
                // always get 0 decimals, and a Float with negative decimals and a given width gets
                // 0. The decimals check leaves room for a digit and the point: width 8 allows 6
                // decimals, not 7.
                if (width <= 0) {
                    width = d.type == LogicalType::Int16   ? 6
                            : d.type == LogicalType::Int32 ? 11
                                                           : 20;
                    if (dec < 0) dec = isFloat ? 4 : 0;
                }
                if (dec < 0 || !isFloat) dec = isFloat ? std::max(dec, 0) : 0;
                if (width > 20) bad(d.name, "a numeric field is 1 to 20 wide");
                if (dec > 0 && dec > width - 2) bad(d.name, "too many decimals for the width");
                break;
            }
        }
        f.width = static_cast<uint8_t>(width);
        f.decimals = static_cast<uint8_t>(dec);
        f.offset = static_cast<uint32_t>(recLen);
        recLen += f.width;
        fields.push_back(std::move(f));
    }
    // The limit counts the deletion byte too.
    if (recLen > 4000) bad("", "the record is longer than 4000 bytes");

    // Replace the existing file only when nobody uses it; keep its lock until the new file
    // is in its place.
    std::unique_ptr<File> old;
    // The old file is locked exclusively, and the lock is kept in `old` until the rename has put
    // the new file in place. The replacement fails when this process has the table open or another
    // process holds any lock on it.
    if (fileExists(path)) {
        if (SharedTable::isOpenInProcess(path))
            throw Error(code::NeedExclusiveAccess,
                        {"Table: " + path, "the table is open in this program"});
        old = fileSystem().open(path, OpenMode::ReadOnly);
        if (!old->tryLock(LockMode::Exclusive))
            throw Error(code::NeedExclusiveAccess,
                        {"Table: " + path, "the table is in use by another program"});
    }
    const std::vector<uint8_t> bytes = buildDbfFile(
        fields, languageDriver ? *languageDriver : config::languageDriver(), Date::today());
    // The new file is written and synced under path + ".tmp", then renamed over the path, so the
    // path holds either the old file or the complete new one. The temporary file is removed when a
    // step fails, and the directory is synced so the rename lasts.
    const std::string tmp = path + ".tmp";
    {
        auto f = fileSystem().open(tmp, OpenMode::Create);
        try {
            f->write(0, bytes.data(), bytes.size());
            f->sync();
        } catch (...) {
            f.reset();
            fileSystem().remove(tmp);
            throw;
        }
    }
    try {
        fileSystem().rename(tmp, path);
    } catch (...) {
        fileSystem().remove(tmp);
        throw;
    }
    fileSystem().syncDir(folderOf(path));
    // The old production index belongs to the replaced table.
    const std::string mdx = resolveCaseInsensitive(replaceExtension(path, ".mdx"));
    // An existing .mdx is found without regard to letter case and removed.
    if (!mdx.empty()) fileSystem().remove(mdx);
}

uint8_t Table::productionIndexFlag() const {
    checkActive();
    return shared_->mdxFlag();
}

uint8_t Table::languageDriver() const {
    checkActive();
    return shared_->header().langDriver;
}

CodePage Table::codePage() const {
    checkActive();
    return codePage_;
}

// ---- listeners -------------------------------------------------------------------------

int Table::addListener(Listener l) {
    // Ids come from one increasing counter. Control listeners differ only in being skipped while
    // controls are disabled.
    listeners_.push_back({nextListenerId_, false, std::move(l)});
    return nextListenerId_++;
}

int Table::addControlListener(Listener l) {
    listeners_.push_back({nextListenerId_, true, std::move(l)});
    return nextListenerId_++;
}

void Table::removeListener(int id) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [id](const ListenerEntry& e) { return e.id == id; }),
                     listeners_.end());
}

void Table::disableControls() {
    // Calls nest; only the matching last enableControls() turns controls back on.
    ++controlsDisabled_;
}

void Table::enableControls() {
    // An extra enable is ignored. The last one sends a single DataSetChanged to control listeners
    // only, standing for whatever they missed.
    if (controlsDisabled_ == 0) return;
    if (--controlsDisabled_ == 0) {
        const auto copy = listeners_;
        for (const auto& e : copy)
            if (e.control) e.fn(*this, TableEvent::DataSetChanged, nullptr);
    }
}

void Table::fire(TableEvent ev, const Field* f) {
    if (listeners_.empty()) return;
    // Listeners added or removed during the loop take effect from the next event on.
    const auto copy = listeners_;  // a listener may add or remove listeners
    for (const auto& e : copy) {
        if (e.control && controlsDisabled_ > 0) continue;
        e.fn(*this, ev, f);
    }
}

}  // namespace dbe
