#include "rollback.h"

#include <dirent.h>

#include <algorithm>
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
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return out;
    while (dirent* e = ::readdir(dir))
        if (isJournalName(e->d_name)) out.push_back(joinPath(folder, e->d_name));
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

// Whether a record holds at every byte the one before a write or the one after it.
bool between(const uint8_t* now, const uint8_t* before, const uint8_t* after, size_t len) {
    for (size_t i = 0; i < len; ++i)
        if (now[i] != before[i] && now[i] != after[i]) return false;
    return true;
}

// Undoes one change (newest: the journal's last); appended: set when an append is taken out.
void undoChange(SharedTable& t, const Contents& c, const Change& ch, Undo how, bool newest,
                std::vector<uint8_t>& now, bool& appended) {
    const size_t len = t.recordLen();
    const uint32_t recno = ch.recno;
    // Looking and writing in one step, so that no other program changes the record between.
    SharedTable::ChangeScope scope(t);
    if (recno == 0 || recno > t.recordCount()) return;
    if (how == Undo::Recovery) {
        now.resize(len);
        t.readRecord(recno, now.data());
        const bool wrote = std::memcmp(now.data(), ch.after, len) == 0;
        if (ch.kind == Kind::Append) {
            // An append cut short is no record (the count follows the record bytes).
            if (recno <= c.tables[ch.table].countAtStart || !wrote) return;
        } else {
            // The journal's last change may have been cut short while its record was written.
            if (std::memcmp(now.data(), ch.before, len) == 0) return;
            if (!wrote && !(newest && between(now.data(), ch.before, ch.after, len))) return;
        }
    }
    if (ch.kind == Kind::Append) {
        appended = true;
        if (!t.removeLastRecord(recno) && !t.isDeleted(recno)) t.setDeleted(recno, true);
    } else {
        t.writeRecord(recno, ch.before);
    }
}

}  // namespace

bool recovering() {
    return gRecovering > 0;
}

std::vector<std::exception_ptr> undoTables(const Contents& c,
                                           const std::vector<SharedTable*>& given, Undo how) {
    std::vector<SharedTable*> tables(c.tables.size(), nullptr);
    for (size_t k = 0; k < tables.size() && k < given.size(); ++k) tables[k] = given[k];
    std::vector<std::exception_ptr> failed(tables.size());
    std::vector<bool> appended(tables.size(), false);
    std::vector<uint8_t> now;
    bool newest = true;
    try {
        c.newestFirst([&](const Change& ch) {
            const bool first = newest;
            newest = false;
            SharedTable* t = tables[ch.table];
            if (!t) return;
            bool a = false;
            try {
                undoChange(*t, c, ch, how, first, now, a);
            } catch (...) {
                failed[ch.table] = std::current_exception();
                tables[ch.table] = nullptr;
            }
            if (a) appended[ch.table] = true;
        });
    } catch (...) {
        // The journal could not be read to its start: no table is undone whole.
        for (size_t k = 0; k < tables.size(); ++k)
            if (tables[k]) {
                failed[k] = std::current_exception();
                tables[k] = nullptr;
            }
    }
    for (size_t k = 0; k < tables.size(); ++k) {
        if (!tables[k] || !appended[k]) continue;
        try {
            tables[k]->trimEnd();
        } catch (...) {
            failed[k] = std::current_exception();
        }
    }
    return failed;
}

void recoverFolder(const std::string& folder, const std::string& tablePath) {
    if (recovering()) return;
    Recovering guard;
    const std::string wanted = tablePath.empty() ? std::string() : SharedTable::realPath(tablePath);
    std::exception_ptr mine;
    // The refusal of the open of tablePath by the first journal that holds it back: one that
    // holds back table (a path; any table of the folder when empty and any).
    auto refuse = [&](const std::string& table, bool any, const std::string& journal,
                      const std::string& why, const std::exception_ptr& error) {
        if (mine || wanted.empty()) return;
        if (!any && (table.empty() || SharedTable::realPath(table) != wanted)) return;
        try {
            std::rethrow_exception(error);
        } catch (const Error& err) {
            mine = std::make_exception_ptr(Error(
                err.code(),
                {"Table: " + (any ? tablePath : table), "Journal: " + journal, why, err.what()}));
        } catch (...) {
            mine = error;
        }
    };
    for (const std::string& path : journalsIn(folder)) {
        std::unique_ptr<JournalFile> j;
        Contents c;
        try {
            j = JournalFile::takeOver(path);
            if (!j || !j->open()) continue;  // running, not ours, or nothing to undo (removed)
            c = j->read();
        } catch (const Error&) {
            // Which tables it names is not known: any of the folder may be half rolled back.
            if (j) j->keep();
            refuse({}, true, path,
                   "the journal of an interrupted transaction in the folder cannot be read",
                   std::current_exception());
            continue;
        }
        std::vector<std::string> tables(c.tables.size());
        for (size_t k = 0; k < c.tables.size(); ++k)
            if (!c.done[k]) tables[k] = resolveCaseInsensitive(joinPath(folder, c.tables[k].name));
        try {
            j->checkWritable();
        } catch (const Error&) {
            // Rolled back now, it would be rolled back again at every later open, over the
            // changes made in between.
            j->keep();
            for (size_t k = 0; k < c.tables.size(); ++k)
                if (!c.done[k])
                    refuse(tables[k], false, path,
                           "the journal of an interrupted transaction of the table cannot be "
                           "written, so the transaction is not rolled back",
                           std::current_exception());
            continue;
        }
        std::vector<std::exception_ptr> failed(c.tables.size());
        {
            std::vector<std::unique_ptr<Opened>> opened(c.tables.size());
            std::vector<SharedTable*> undo(c.tables.size(), nullptr);
            for (size_t k = 0; k < c.tables.size(); ++k) {
                if (tables[k].empty()) continue;  // done, or its file is gone
                try {
                    opened[k] = std::make_unique<Opened>(tables[k]);
                    SharedTable& t = **opened[k];
                    // A table of another layout, or with fewer records than the transaction
                    // found (emptied or packed since), is no longer the one the journal
                    // describes.
                    if (t.recordLen() == c.tables[k].recordLen &&
                        t.recordCount() >= c.tables[k].countAtStart)
                        undo[k] = &t;
                } catch (...) {
                    failed[k] = std::current_exception();
                }
            }
            const auto undone = undoTables(c, undo, Undo::Recovery);
            for (size_t k = 0; k < c.tables.size(); ++k) {
                if (!undo[k]) continue;
                failed[k] = undone[k];
                if (failed[k]) continue;
                try {
                    undo[k]->sync();
                } catch (...) {
                    failed[k] = std::current_exception();
                }
            }
        }
        std::vector<uint16_t> done;
        for (size_t k = 0; k < c.tables.size(); ++k) {
            if (c.done[k]) continue;
            if (!failed[k]) {
                done.push_back(static_cast<uint16_t>(k));
                continue;
            }
            refuse(tables[k], false, path,
                   "an interrupted transaction of the table cannot be rolled back", failed[k]);
        }
        const bool all =
            done.size() + size_t(std::count(c.done.begin(), c.done.end(), true)) == c.tables.size();
        try {
            if (all) {
                j->end();
            } else {
                j->keep();
                for (uint16_t k : done) j->addDone(k);
            }
        } catch (const Error&) {
            // What was rolled back stays rolled back; the next open looks again (an end that
            // failed after all: the removal ends the journal).
        }
    }
    if (mine) std::rethrow_exception(mine);
}

}  // namespace dbe::journal
