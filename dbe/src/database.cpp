#include "dbe/database.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <map>
#include <mutex>

#include "database_link.h"
#include "dbe/config.h"
#include "dbe/cp1251.h"
#include "dbe/error.h"
#include "dbe/file.h"
#include "dbe/table.h"
#include "journal.h"
#include "rollback.h"
#include "shared_table.h"

namespace dbe {

// The connection's state, and the record observer that writes the journal of its transaction
// on every table file a participating table has open.
struct Database::Impl final : RecordObserver {
    struct Member {
        Table* table;
        SharedTable* shared;
        bool wrote;     // changed a record in the open transaction
        bool enlisted;  // opened outside the connection, taking part in the open transaction
    };

    std::string name, alias, folder;
    bool connected = false;
    bool active = false;   // a transaction is open
    bool undoing = false;  // rollback writes are not logged
    std::vector<Member> members;
    std::unique_ptr<journal::JournalFile> journal;
    std::vector<SharedTable*> logged;  // the tables the open transaction changed, by number

    // The table's number in the journal of the open transaction; its first change writes its
    // entry (and the first change of all makes the journal).
    uint16_t numberOf(SharedTable& t) {
        for (size_t i = 0; i < logged.size(); ++i)
            if (logged[i] == &t) return static_cast<uint16_t>(i);
        if (logged.size() > UINT16_MAX)
            throw Error(code::DbLimit, {"Database: " + name, "too many tables in one transaction"});
        std::string file = t.path();
        const std::string in = folder.back() == kPathSeparator ? folder : folder + kPathSeparator;
        if (file.compare(0, in.size(), in) == 0)
            file.erase(0, in.size());
        else if (SharedTable::realPath(folderOf(file)) == SharedTable::realPath(folder))
            file = fileNameOf(file);  // enlisted through another spelling of the folder
        // The recovery finds the table by this name in the folder of the journal.
        if (!journal::isTableName(file))
            throw Error(code::InvalidParam,
                        {"Table: " + t.path(), "Database: " + name,
                         file.size() > journal::kMaxName
                             ? "a table whose name in the folder of the database is longer than " +
                                   std::to_string(journal::kMaxName) +
                                   " bytes cannot take part in its transactions"
                             : "a table outside the folder of the database cannot take part in "
                               "its transactions"});
        const auto number = static_cast<uint16_t>(logged.size());
        writeJournal(t, [&] {
            if (!journal) journal = journal::JournalFile::create(folder, name);
            journal->addTable(number, file, t.recordLen(), t.recordCount());
        });
        logged.push_back(&t);
        return number;
    }

    // A write to the journal for a change of t; its failure refuses the change.
    template <class F>
    void writeJournal(const SharedTable& t, F write) {
        try {
            write();
        } catch (const Error& e) {
            throw Error(e.code(), {"Table: " + t.path(), "Database: " + name, e.context()[0],
                                   "the journal of the transaction cannot be written: " +
                                       e.context()[1]});
        }
    }

    void recordChanging(SharedTable& t, uint32_t recno, const uint8_t* before,
                        const uint8_t* after) override {
        if (!active || undoing || !after) return;
        Member* m = nullptr;
        for (auto& x : members)
            if (x.shared == &t && x.table == t.writer()) m = &x;
        if (!m) return;  // a table outside the connection writes at once
        // Written before the change reaches the table: what cannot be written refuses it.
        const uint16_t number = numberOf(t);
        writeJournal(t, [&] {
            if (!before)
                journal->addAppend(number, recno, after, t.recordLen());
            else
                journal->addChange(number, recno, before, after, t.recordLen());
        });
        m->wrote = true;
    }

    void tableEmptying(SharedTable& t) override {
        if (!active) return;
        for (const auto& m : members)
            if (m.shared == &t)
                throw Error(code::TransactionActive,
                            {"Table: " + t.path(), "Database: " + name,
                             "a table cannot be emptied inside a transaction"});
    }

    void tableReplacing(SharedTable& t) override {
        if (!active) return;
        for (const auto& m : members)
            if (m.shared == &t)
                throw Error(code::TransactionActive,
                            {"Table: " + t.path(), "Database: " + name,
                             "a table cannot be packed inside a transaction"});
    }

    void attach(Table& table, SharedTable& shared, bool enlisted) {
        const bool first = std::none_of(members.begin(), members.end(),
                                        [&](const Member& m) { return m.shared == &shared; });
        members.push_back({&table, &shared, false, enlisted});
        if (first) shared.addObserver(this);
    }

    void detach(Table& table) {
        auto it = std::find_if(members.begin(), members.end(),
                               [&](const Member& m) { return m.table == &table; });
        if (it == members.end()) return;
        SharedTable* shared = it->shared;
        members.erase(it);
        if (std::none_of(members.begin(), members.end(),
                         [&](const Member& m) { return m.shared == shared; }))
            shared->removeObserver(this);
    }

    void finish() {
        logged.clear();
        for (auto& m : members) m.wrote = false;
        std::vector<Table*> enlisted;
        for (const auto& m : members)
            if (m.enlisted) enlisted.push_back(m.table);
        for (Table* t : enlisted) detach(*t);
        active = false;
    }

    // Undoes the transaction from its journal, table by table. Every table is tried even when
    // one fails (the first error is raised afterwards); the transaction is over either way,
    // and the journal keeps what could not be undone for the next open of those tables.
    void undo(const Table* closing) {
        undoing = true;
        std::exception_ptr failed;
        if (journal && journal->open()) {
            std::vector<uint16_t> done;
            try {
                const journal::Contents c = journal->read();
                const auto errors = journal::undoTables(c, logged, journal::Undo::Rollback);
                for (size_t k = 0; k < logged.size() && k < errors.size(); ++k) {
                    if (!errors[k])
                        done.push_back(static_cast<uint16_t>(k));
                    else if (!failed)
                        failed = errors[k];
                }
            } catch (...) {
                if (!failed) failed = std::current_exception();
            }
            try {
                if (done.size() == logged.size()) {
                    journal->end();
                } else {
                    for (uint16_t k : done) journal->addDone(k);
                    journal->keep();
                    journal.reset();  // let go of it: the next open rolls back the rest
                }
            } catch (...) {
                if (!failed) failed = std::current_exception();
                journal->keep();
                journal.reset();
            }
        }
        undoing = false;
        // Cursors standing on records that went away move to a neighbour; the others re-read.
        const auto copy = members;
        finish();
        for (const auto& m : copy) {
            if (m.table == closing || m.table->state() != TableState::Browse) continue;
            try {
                m.table->refresh();
            } catch (...) {
                if (!failed) failed = std::current_exception();
            }
        }
        if (failed) std::rethrow_exception(failed);
    }
};

namespace {

std::mutex gMutex;
std::map<std::string, Database::Impl*>& registry() {
    static std::map<std::string, Database::Impl*> r;
    return r;
}

std::string keyOf(const std::string& name) {
    return cp1251::upper(name);
}

Database::Impl* findByName(const std::string& name) {
    if (name.empty()) return nullptr;
    std::lock_guard lock(gMutex);
    auto it = registry().find(keyOf(name));
    return it == registry().end() ? nullptr : it->second;
}

Database::Impl* findByTable(const Table& table) {
    std::lock_guard lock(gMutex);
    for (auto& [key, impl] : registry())
        for (const auto& m : impl->members)
            if (m.table == &table) return impl;
    return nullptr;
}

void connectImpl(Database::Impl& d) {
    if (d.connected) return;
    if (d.alias.empty())
        throw Error(code::UnknownDatabase, {"Database: " + d.name, "the connection has no alias"});
    std::string folder = config::databaseFolder(d.alias);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw Error(code::DirNoAccess, {"Database: " + d.name, "Alias: " + d.alias,
                                        "Folder: " + folder, "the folder does not exist"});
    d.folder = std::move(folder);
    d.connected = true;
    // Transactions that programs which have ended left open here; a table that cannot be
    // rolled back now says so when it is opened.
    try {
        journal::recoverFolder(d.folder, {});
    } catch (const Error&) {
    }
}

}  // namespace

// ---- the table layer's side ------------------------------------------------------------

namespace detail {

std::string databaseFolder(const std::string& databaseName) {
    if (Database::Impl* d = findByName(databaseName)) {
        connectImpl(*d);
        return d->folder;
    }
    return config::databaseFolder(databaseName);
}

void joinConnection(Table& table, SharedTable& shared) {
    Database::Impl* d = findByName(table.databaseName());
    if (!d) return;
    connectImpl(*d);
    d->attach(table, shared, false);
}

void leaveConnection(Table& table) {
    Database::Impl* d = findByTable(table);
    if (!d) return;
    bool wrote = false;
    for (const auto& m : d->members)
        if (m.table == &table) wrote = m.wrote;
    std::exception_ptr failed;
    if (d->active && wrote) {
        try {
            d->undo(&table);
        } catch (...) {
            failed = std::current_exception();
        }
    }
    d->detach(table);
    if (failed) std::rethrow_exception(failed);
}

}  // namespace detail

// ---- Database ----------------------------------------------------------------------------

Database::Database() : impl_(std::make_unique<Impl>()) {}

Database::Database(std::string name, std::string alias) : Database() {
    setDatabaseName(std::move(name));
    impl_->alias = std::move(alias);
}

Database::~Database() {
    try {
        disconnect();
    } catch (...) {
    }
    std::lock_guard lock(gMutex);
    auto& reg = registry();
    for (auto it = reg.begin(); it != reg.end(); ++it)
        if (it->second == impl_.get()) {
            reg.erase(it);
            break;
        }
}

void Database::setDatabaseName(std::string name) {
    if (impl_->connected)
        throw Error(code::InvalidParam,
                    {"Database: " + impl_->name, "cannot rename a connected database"});
    std::lock_guard lock(gMutex);
    auto& reg = registry();
    if (!name.empty()) {
        auto it = reg.find(keyOf(name));
        if (it != reg.end() && it->second != impl_.get())
            throw Error(code::InvalidParam,
                        {"Database: " + name, "a database of that name exists in this program"});
    }
    if (!impl_->name.empty()) reg.erase(keyOf(impl_->name));
    impl_->name = std::move(name);
    if (!impl_->name.empty()) reg[keyOf(impl_->name)] = impl_.get();
}

const std::string& Database::databaseName() const {
    return impl_->name;
}

void Database::setAliasName(std::string alias) {
    if (impl_->connected)
        throw Error(code::InvalidParam, {"Database: " + impl_->name,
                                         "cannot change the alias of a connected database"});
    impl_->alias = std::move(alias);
}

const std::string& Database::aliasName() const {
    return impl_->alias;
}

void Database::connect() {
    connectImpl(*impl_);
}

void Database::disconnect() {
    Impl& d = *impl_;
    if (!d.connected) return;
    std::exception_ptr failed;
    if (d.active) {
        try {
            d.undo(nullptr);
        } catch (...) {
            failed = std::current_exception();
        }
    }
    // Tables cannot stay on a connection that is gone.
    while (!d.members.empty()) {
        Table* t = d.members.back().table;
        try {
            t->close();
        } catch (...) {
            if (!failed) failed = std::current_exception();
        }
        d.detach(*t);  // in case close() failed before leaving
    }
    d.journal.reset();
    d.connected = false;
    d.folder.clear();
    if (failed) std::rethrow_exception(failed);
}

bool Database::connected() const {
    return impl_->connected;
}
const std::string& Database::folder() const {
    return impl_->folder;
}

void Database::startTransaction() {
    if (impl_->active)
        throw Error(code::TransactionActive,
                    {"Database: " + impl_->name, "a transaction is already active"});
    connect();
    impl_->active = true;
}

void Database::commit() {
    if (!impl_->active)
        throw Error(code::NoTransaction, {"Database: " + impl_->name, "no transaction to commit"});
    if (impl_->journal) impl_->journal->end();  // the commit point
    impl_->finish();
}

void Database::rollback() {
    if (!impl_->active)
        throw Error(code::NoTransaction,
                    {"Database: " + impl_->name, "no transaction to roll back"});
    impl_->undo(nullptr);
}

void Database::enlist(Table& table) {
    Impl& d = *impl_;
    if (!d.active)
        throw Error(code::NoTransaction, {"Database: " + d.name, "no transaction to take part in"});
    if (!table.active()) throw Error(code::TableNotOpen, {"Table: " + table.tableName()});
    for (const auto& m : d.members)
        if (m.table == &table) return;
    SharedTable& shared = *table.shared_;
    // Once for every statement of a run: the real paths only when the names differ.
    const std::string in = folderOf(shared.path());
    if (in != d.folder && SharedTable::realPath(in) != SharedTable::realPath(d.folder))
        throw Error(code::InvalidParam, {"Table: " + shared.path(), "Database: " + d.name,
                                         "the table does not lie in the folder of the database"});
    d.attach(table, shared, true);
}

bool Database::inTransaction() const {
    return impl_->active;
}

std::vector<Table*> Database::tables() const {
    std::vector<Table*> r;
    for (const auto& m : impl_->members) r.push_back(m.table);
    return r;
}

}  // namespace dbe
