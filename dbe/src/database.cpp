#include "dbe/database.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <map>
#include <mutex>

#include "database_link.h"
#include "dbe/config.h"
#include "dbe/cp1251.h"
#include "dbe/error.h"
#include "dbe/table.h"
#include "shared_table.h"

namespace dbe {

// The connection's state, and the record observer that keeps the undo log of its
// transaction on every table file a participating table has open.
struct Database::Impl final : RecordObserver {
    struct Member {
        Table* table;
        SharedTable* shared;
        bool wrote;  // changed a record in the open transaction
    };
    enum class Kind : uint8_t { Append, Change };
    struct Entry {
        SharedTable* shared;
        uint32_t recno;
        Kind kind;
        size_t image;  // offset of the record's earlier bytes in images (Change)
    };

    std::string name, alias, folder;
    bool connected = false;
    bool active = false;   // a transaction is open
    bool undoing = false;  // rollback writes are not logged
    std::vector<Member> members;
    std::vector<Entry> log;
    std::vector<uint8_t> images;

    void recordChanging(SharedTable& t, uint32_t recno, const uint8_t* before,
                        const uint8_t* after) override {
        if (!active || undoing || !after) return;
        Member* m = nullptr;
        for (auto& x : members)
            if (x.shared == &t && x.table == t.writer()) m = &x;
        if (!m) return;  // a table outside the connection writes at once
        m->wrote = true;
        if (!before) {
            log.push_back({&t, recno, Kind::Append, 0});
        } else {
            log.push_back({&t, recno, Kind::Change, images.size()});
            images.insert(images.end(), before, before + t.recordLen());
        }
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

    void attach(Table& table, SharedTable& shared) {
        const bool first = std::none_of(members.begin(), members.end(),
                                        [&](const Member& m) { return m.shared == &shared; });
        members.push_back({&table, &shared, false});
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
        log.clear();
        log.shrink_to_fit();
        images.clear();
        images.shrink_to_fit();
        for (auto& m : members) m.wrote = false;
        active = false;
    }

    // Undoes the log newest first. Every entry is tried even when one fails (the first error
    // is raised afterwards); the transaction is over either way.
    void undo(const Table* closing) {
        undoing = true;
        std::exception_ptr failed;
        for (auto it = log.rbegin(); it != log.rend(); ++it) {
            try {
                SharedTable& t = *it->shared;
                if (it->kind == Kind::Append) {
                    if (!t.removeLastRecord(it->recno) && it->recno <= t.recordCount() &&
                        !t.isDeleted(it->recno))
                        t.setDeleted(it->recno, true);
                } else if (it->recno <= t.recordCount()) {
                    t.writeRecord(it->recno, images.data() + it->image);
                }
            } catch (...) {
                if (!failed) failed = std::current_exception();
            }
        }
        // Records taken out leave bytes after the end mark; cut them once per file.
        std::vector<SharedTable*> cut;
        for (const auto& e : log)
            if (e.kind == Kind::Append && std::find(cut.begin(), cut.end(), e.shared) == cut.end())
                cut.push_back(e.shared);
        for (SharedTable* t : cut) {
            try {
                t->trimEnd();
            } catch (...) {
                if (!failed) failed = std::current_exception();
            }
        }
        undoing = false;
        finish();
        // Cursors standing on records that went away move to a neighbour; the others re-read.
        const auto copy = members;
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
    d->attach(table, shared);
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
    impl_->finish();
}

void Database::rollback() {
    if (!impl_->active)
        throw Error(code::NoTransaction,
                    {"Database: " + impl_->name, "no transaction to roll back"});
    impl_->undo(nullptr);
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
