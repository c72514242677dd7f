#include "rollback.h"

#include <dirent.h>

#include <cstring>
#include <exception>
#include <vector>

#include "dbe/error.h"
#include "dbe/file.h"
#include "shared_table.h"

namespace dbe::journal {
namespace {

thread_local int gRecovering = 0;

struct Recovering {
    Recovering() { ++gRecovering; }
    ~Recovering() { --gRecovering; }
    Recovering(const Recovering&) = delete;
    Recovering& operator=(const Recovering&) = delete;
};

std::vector<std::string> journalsIn(const std::string& folder) {
    std::vector<std::string> out;
    const std::string suffix = kSuffix;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return out;
    while (dirent* e = ::readdir(dir)) {
        const std::string n = e->d_name;
        if (n.size() > suffix.size() &&
            n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
            out.push_back(joinPath(folder, n));
    }
    ::closedir(dir);
    return out;
}

// A table of the journal, opened shared for the time of its rollback.
class Opened {
  public:
    explicit Opened(const std::string& path) : t_(SharedTable::acquire(path, false)) {}
    ~Opened() { t_->release(false); }
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;
    SharedTable& operator*() const { return *t_; }
    SharedTable* operator->() const { return t_.get(); }

  private:
    std::shared_ptr<SharedTable> t_;
};

// Rolls back one table of a journal (nothing to do when its file is gone).
void recoverTable(const std::string& path, const Contents& c, uint16_t table) {
    if (path.empty()) return;
    Opened t(path);
    // A table of another layout, or with fewer records than the transaction found (emptied or
    // packed since), is no longer the one the journal describes.
    if (t->recordLen() != c.tables[table].recordLen ||
        t->recordCount() < c.tables[table].countAtStart)
        return;
    undoTable(*t, c, table, Undo::Recovery);
    t->sync();
}

}  // namespace

bool recovering() {
    return gRecovering > 0;
}

void undoTable(SharedTable& t, const Contents& c, uint16_t table, Undo how) {
    const size_t len = t.recordLen();
    const uint32_t start = c.tables.at(table).countAtStart;
    std::vector<uint8_t> now(len);
    bool appended = false;
    for (auto it = c.changes.rbegin(); it != c.changes.rend(); ++it) {
        if (it->table != table) continue;
        const uint32_t recno = it->recno;
        // Looking and writing in one step, so that no other program changes the record between.
        SharedTable::ChangeScope scope(t);
        if (recno == 0 || recno > t.recordCount()) continue;
        if (how == Undo::Recovery) {
            t.readRecord(recno, now.data());
            const bool wrote = std::memcmp(now.data(), c.after(*it), len) == 0;
            if (it->kind == Kind::Append) {
                // An append cut short is no record (the count follows the record bytes).
                if (recno <= start || !wrote) continue;
            } else {
                // The journal's last change may have been cut short while its record was written.
                const bool inFlight = it == c.changes.rbegin();
                if (std::memcmp(now.data(), c.before(*it), len) == 0 || !(wrote || inFlight))
                    continue;
            }
        }
        if (it->kind == Kind::Append) {
            appended = true;
            if (!t.removeLastRecord(recno) && !t.isDeleted(recno)) t.setDeleted(recno, true);
        } else {
            t.writeRecord(recno, c.before(*it));
        }
    }
    if (appended) t.trimEnd();
}

void recoverFolder(const std::string& folder, const std::string& tablePath) {
    if (recovering()) return;
    Recovering guard;
    const std::string wanted = tablePath.empty() ? std::string() : SharedTable::realPath(tablePath);
    std::exception_ptr mine;
    for (const std::string& path : journalsIn(folder)) {
        std::unique_ptr<JournalFile> j;
        try {
            j = JournalFile::takeOver(path);
        } catch (const Error&) {
            continue;  // unreadable now: a later open tries again
        }
        if (!j || !j->open()) continue;  // running, not ours, or nothing to undo (removed)
        Contents c;
        try {
            c = j->read();
        } catch (const Error&) {
            j->keep();
            continue;
        }
        std::vector<uint16_t> done;
        bool all = true;
        for (size_t k = 0; k < c.tables.size(); ++k) {
            if (c.done[k]) continue;
            const std::string table = resolveCaseInsensitive(joinPath(folder, c.tables[k].name));
            try {
                recoverTable(table, c, static_cast<uint16_t>(k));
                done.push_back(static_cast<uint16_t>(k));
            } catch (const Error& err) {
                all = false;
                if (mine || wanted.empty() || SharedTable::realPath(table) != wanted) continue;
                mine = std::make_exception_ptr(Error(
                    err.code(),
                    {"Table: " + table, "Journal: " + path,
                     "an interrupted transaction of the table cannot be rolled back", err.what()}));
            }
        }
        try {
            if (all) {
                if (j->writable()) j->end();
            } else {
                j->keep();
                if (j->writable())
                    for (uint16_t k : done) j->addDone(k);
            }
        } catch (const Error&) {
            j->keep();  // what was rolled back stays rolled back; the next open looks again
        }
    }
    if (mine) std::rethrow_exception(mine);
}

}  // namespace dbe::journal
