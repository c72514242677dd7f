// Helpers of the journal tests: the tables LINES and OTHER in a folder, changes through a
// connection, a child that dies inside a transaction, the records as the file holds them.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "dbe/database.h"
#include "dbe/error.h"
#include "dbe/table.h"
#include "reliability_util.h"
#include "table_test_util.h"

namespace dbetest::journal_tests {

using namespace dbe;

inline void openOn(Table& t, const std::string& db, const std::string& name,
                   const std::string& tag = "NOM") {
    t.setDatabaseName(db);
    t.setTableName(name);
    t.setIndexName(tag);
    t.open();
}

inline void appendRow(Table& t, int nom) {
    t.append();
    t.field("NOM").setAsInteger(nom);
    t.field("NAME").setAsString(dbetest::rowName(nom));
    t.post();
}

inline void findRow(Table& t, int nom) {
    if (!t.findKey({std::to_string(nom)}))
        throw Error(code::RecordNotFound, {"NOM " + std::to_string(nom)});
}

inline void editRow(Table& t, int nom, const std::string& name) {
    findRow(t, nom);
    t.edit();
    t.field("NAME").setAsString(name);
    t.post();
}

inline void deleteRow(Table& t, int nom) {
    findRow(t, nom);
    t.deleteRecord();
}

// The header's count and every record's bytes as the file holds them, without opening it.
inline std::string rawRecords(const std::string& path) {
    auto f = posixFileSystem().open(path, OpenMode::ReadOnly);
    const DbfHeader h = readDbfHeader(*f, path);
    std::string s(size_t(h.recordCount) * h.recordLen, '\0');
    if (!s.empty()) f->read(h.headerLen, s.data(), s.size());
    return std::to_string(h.recordCount) + " records: " + s;
}

// The same after an open of the table (which rolls back what a program that ended left open).
inline std::string recordsOf(const std::string& path) {
    {
        Table t;
        t.setTableName(path);
        t.open();
    }
    return rawRecords(path);
}

// Where the sweeps make their folders: a memory file system where there is one (a kill keeps
// what was written either way, and the many syncs of a sweep then cost nothing).
inline std::string memoryFolder() {
    std::error_code ec;
    const std::string shm = "/dev/shm";
    if (std::filesystem::is_directory(shm, ec) && ::access(shm.c_str(), W_OK) == 0) return shm;
    return std::filesystem::temp_directory_path().string();
}

// The tables LINES (60 records, every fifth deleted) and OTHER (20) in a folder.
struct Tables {
    dbetest::ScratchDir dir{memoryFolder()};
    std::string lines = dir.file("LINES.dbf"), other = dir.file("OTHER.dbf");
    Tables() {
        dbetest::makeIndexedTable(lines, 60, 5);
        dbetest::makeIndexedTable(other, 20, 0);
    }
    struct State {
        std::string lines, other;
        bool operator==(const State&) const = default;
    };
    static State stateIn(const std::string& folder) {
        return {recordsOf(folder + "/LINES.dbf"), recordsOf(folder + "/OTHER.dbf")};
    }
    State state() const { return stateIn(dir.path()); }
};

inline void waitForExit(pid_t pid, int expected) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    ASSERT_EQ(WEXITSTATUS(status), expected);
}

inline size_t journalsIn(const std::string& folder) {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        n += e.path().extension() == ".jnl";
    return n;
}

// A child that runs changes in a transaction through a connection on folder and ends as if
// killed (no commit, no destructor).
inline pid_t dyingChild(const std::string& folder,
                        const std::function<void(Table& lines, Table& other)>& changes) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    try {
        Database db("dbGorn", folder);
        Table l, o;
        openOn(l, "dbGorn", "LINES");
        openOn(o, "dbGorn", "OTHER");
        db.startTransaction();
        changes(l, o);
        ::_exit(0);
    } catch (...) {
    }
    ::_exit(2);
}

// A child that runs changes of LINES in a transaction through a connection on folder and keeps
// the transaction open, until told to commit, and runs on until killed (at the latest when
// destroyed).
class RunningChild {
  public:
    RunningChild(const std::string& folder, const std::function<void(Table& lines)>& changes) {
        if (::pipe(up_) != 0 || ::pipe(down_) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(up_[0]);
            ::close(down_[1]);
            try {
                Database db("dbGorn", folder);
                Table l;
                openOn(l, "dbGorn", "LINES");
                db.startTransaction();
                changes(l);
                (void)!::write(up_[1], "r", 1);
                char c = 0;
                if (::read(down_[0], &c, 1) == 1 && c == 'c') {
                    db.commit();
                    (void)!::write(up_[1], "c", 1);
                }
                while (::read(down_[0], &c, 1) == 1) {
                }  // until killed
            } catch (...) {
            }
            ::_exit(2);
        }
        ::close(up_[1]);
        ::close(down_[0]);
        char c = 0;
        started_ = pid_ > 0 && ::read(up_[0], &c, 1) == 1;
    }
    ~RunningChild() {
        kill();
        ::close(up_[0]);
        ::close(down_[1]);
    }
    RunningChild(const RunningChild&) = delete;
    RunningChild& operator=(const RunningChild&) = delete;

    // Whether the changes have been made.
    bool started() const { return started_; }
    // Whether the child committed.
    bool commit() {
        char c = 'c';
        return ::write(down_[1], &c, 1) == 1 && ::read(up_[0], &c, 1) == 1;
    }
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

  private:
    int up_[2] = {-1, -1}, down_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool started_ = false;
};

}  // namespace dbetest::journal_tests
