// The statement inclusion run and the import killed part-way: a child process runs one on a
// copy of an installation and ends right before one of its file operations (what it wrote
// stays, nothing after runs). Afterwards every statement stands with its old header and its
// old lines, or as the whole run leaves it, with all of its new lines; a duplicate row of the
// inclusion run that is gone was carried out; every table agrees with its tags. An inclusion
// run started again after the kill ends as the whole run does, with each imported statement
// written once per person.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>

#include "../../dbe/tests/fault_fs.h"
#include "data_module.h"
#include "dbe/config.h"
#include "dbe/cp1251.h"
#include "import_fixture.h"
#include "import_run.h"
#include "statement_inclusion.h"
#include "statement_window_tables.h"

using namespace imptest;
namespace fs = std::filesystem;

namespace {

// Every field of a record, "NAME=value" joined by '|'.
std::string wholeRecord(dbe::Table& t) {
    std::string s;
    for (dbe::Field* f : t.fields())
        s += f->name() + "=" + dbe::cp1251::toUtf8(f->asString()) + "|";
    return s;
}

// What the tables hold for each statement key: its statement record and its lines in record
// order; and the rows left in the duplicate table.
struct Statements {
    std::map<std::string, std::string> headers;             // ID -> record
    std::map<std::string, std::vector<std::string>> lines;  // ID -> "table: record" in order
    std::set<std::string> rows;                             // IDWIN_I of the rows left
};

// Reads the tables as the program would (an open rolls back what a killed run left), and
// checks each table against its tags: every tag walks the same records as the natural order.
Statements readStatements() {
    Statements s;
    auto walk = [](const std::string& db, const char* name,
                   const std::function<void(dbe::Table&)>& each) {
        dbe::Table t;
        t.setDatabaseName(db);
        t.setTableName(name);
        t.open();
        std::multiset<std::string> natural;
        for (t.first(); !t.eof() && !t.isEmpty(); t.next()) {
            natural.insert(wholeRecord(t));
            each(t);
        }
        for (const std::string& tag : t.indexNames()) {
            t.setIndexName(tag);
            std::multiset<std::string> tagged;
            for (t.first(); !t.eof() && !t.isEmpty(); t.next()) tagged.insert(wholeRecord(t));
            EXPECT_EQ(tagged, natural) << name << " in tag " << tag;
        }
    };
    walk("DK_B", "SVBASE32",
         [&](dbe::Table& t) { s.headers[t.field("ID").asString()] = wholeRecord(t); });
    for (const char* table : {"DOXOD22", "VICET22", "NH22"})
        walk("DK_B", table, [&](dbe::Table& t) {
            s.lines[t.field("ID").asString()].push_back(std::string(table) + ": " + wholeRecord(t));
        });
    walk("DK_S", "SVB_32", [&](dbe::Table& t) { s.rows.insert(t.field("IDWIN_I").asString()); });
    return s;
}

// An installation with three statements and their lines, and three marked duplicate rows:
// two replace a statement (one keeps its number, one takes the free imported number), one
// adds a statement; the Win 3.2 source holds the imported lines.
void fillForInclusion(const Installation& inst) {
    createWinSource(inst.source());
    append(
        "DK_B", "SVBASE32",
        {{{"ID", id9(1)}, {"IDDOK", dok8(10)}, {"NOM", "1"}, {"FIO", "Старый"}, {"SGDSUM", "100"}},
         {{"ID", id9(2)}, {"IDDOK", dok8(20)}, {"NOM", "2"}, {"FIO", "Старый"}, {"SGDSUM", "200"}},
         {{"ID", id9(3)}, {"IDDOK", dok8(30)}, {"NOM", "3"}, {"FIO", "Третий"}}});
    append("DK_B", "DOXOD22",
           {{{"ID", id9(1)}, {"KOD", "1000"}, {"SUM", "10"}, {"KODSK", "1"}},
            {{"ID", id9(2)}, {"KOD", "1000"}, {"SUM", "20"}, {"KODSK", "1"}},
            {{"ID", id9(1)}, {"KOD", "1010"}, {"SUM", "11"}, {"KODSK", "1"}},
            {{"ID", id9(3)}, {"KOD", "1000"}, {"SUM", "30"}, {"KODSK", "1"}},
            {{"ID", id9(2)}, {"KOD", "1020"}, {"SUM", "21"}, {"KODSK", "2"}}});
    append("DK_B", "VICET22",
           {{{"ID", id9(1)}, {"KOD", "01"}, {"SUM", "1"}},
            {{"ID", id9(2)}, {"KOD", "02"}, {"SUM", "2"}}});
    append("DK_B", "NH22", {{{"ID", id9(2)}, {"NAME", "Старый дом"}}});
    const std::string src = inst.source();
    append(src, "DOXOD22",
           {{{"ID", id9(101)}, {"KOD", "2000"}, {"SUM", "100"}, {"KODSK", "1"}, {"SK", "0"}},
            {{"ID", id9(102)}, {"KOD", "2000"}, {"SUM", "200"}, {"KODSK", "1"}, {"SK", "0"}},
            {{"ID", id9(101)}, {"KOD", "2010"}, {"SUM", "101"}, {"KODSK", ""}, {"SK", "1"}},
            {{"ID", id9(103)}, {"KOD", "2000"}, {"SUM", "300"}, {"KODSK", "3"}, {"SK", "0"}},
            {{"ID", id9(103)}, {"KOD", "2030"}, {"SUM", "301"}, {"KODSK", "3"}, {"SK", "0"}}});
    append(src, "VICET22",
           {{{"ID", id9(101)}, {"KOD", "05"}, {"SUM", "5"}},
            {{"ID", id9(103)}, {"KOD", "06"}, {"SUM", "6"}}});
    append(src, "NH22", {{{"ID", id9(102)}, {"NAME", "Новый дом"}}});
    append("DK_S", "SVB_32",
           {{{"FIO", "Антонов"},
             {"NOM", "1"},
             {"IDDOK", dok8(10)},
             {"IDDOK_I", dok8(10)},
             {"IDWIN_I", id9(101)},
             {"SGDSUM", "111"},
             {"INCL", "з"}},
            {{"FIO", "Борисов"},
             {"NOM", "2"},
             {"IDDOK", dok8(20)},
             {"IDDOK_I", dok8(25)},
             {"IDWIN_I", id9(102)},
             {"SGDSUM", "222"},
             {"INCL", "з"}},
            {{"FIO", "Васильев"},
             {"NOM", "3"},
             {"IDDOK", dok8(30)},
             {"IDDOK_I", dok8(35)},
             {"IDWIN_I", id9(103)},
             {"SGDSUM", "333"},
             {"INCL", "д"}}});
}

// A person with two statements and two imported ones, each paired with both: imported
// statement 101 replaces statement 10 (which keeps its number, the imported one), 102 is
// added. Each is marked on both of its rows, so that one row of it is carried out and the
// other goes without writing.
void fillForSiblings(const Installation& inst) {
    createWinSource(inst.source());
    append("DK_B", "SVBASE32",
           {{{"ID", id9(1)}, {"IDDOK", dok8(10)}, {"NOM", "1"}, {"FIO", "Старый"}, {"SGDSUM", "1"}},
            {{"ID", id9(2)}, {"IDDOK", dok8(20)}, {"NOM", "1"}, {"FIO", "Старый"}, {"SGDSUM", "2"}}});
    append("DK_B", "DOXOD22", {{{"ID", id9(1)}, {"KOD", "1000"}, {"SUM", "10"}, {"KODSK", "1"}}});
    const std::string src = inst.source();
    append(src, "DOXOD22", {{{"ID", id9(101)}, {"KOD", "2000"}, {"SUM", "100"}, {"KODSK", "1"}, {"SK", "0"}}});
    append(src, "NH22", {{{"ID", id9(102)}, {"NAME", "Новый дом"}}});
    auto row = [](int nom, int iddok, int source, const char* mark) {
        return Row{{"FIO", "Орлов  О."},
                   {"NOM", std::to_string(nom)},
                   {"IDDOK", dok8(iddok)},
                   {"IDDOK_I", dok8(source == 101 ? 10 : 12)},
                   {"IDWIN_I", id9(source)},
                   {"SGDSUM", source == 101 ? "111" : "222"},
                   {"INCL", mark}};
    };
    append("DK_S", "SVB_32",
           {row(1, 10, 101, "з"), row(1, 10, 102, "д"), row(1, 20, 101, "з"), row(1, 20, 102, "д")});
}

// The inclusion run as its window runs it, on the installation whose configuration is loaded;
// armed() right before the run starts.
void runInclusion(const std::string& source, const std::function<void()>& armed) {
    dk::TdmGORN dm;
    const StatementWindowTables tables(dm, source, 3);
    dbe::Table dup;
    dup.setDatabaseName("DK_S");
    dup.setTableName("SVB_32");
    dup.setIndexName("FIOX");
    dup.open();
    RecordingHost host;
    armed();
    dkimp::StatementInclusion(host, dm, dup, 3).Run();
}

// An existing person with a statement and its line; a Win 3.2 source with a new person who
// has two statements with lines, and the existing person again with a statement (a duplicate
// row, no lines).
void fillForImport(const Installation& inst) {
    append("DK_B", "SPISOK32",
           {{{"NOM", "1"}, {"FAM", "Петров"}, {"NAME", "Иван"}, {"DKOD", "21"}, {"DNOM", "1"}}});
    append("DK_B", "SVBASE32", {{{"NOM", "1"}, {"IDDOK", dok8(10)}, {"ID", id9(1)}}});
    append("DK_B", "DOXOD22", {{{"ID", id9(1)}, {"KOD", "1000"}, {"SUM", "10"}, {"KODSK", "1"}}});
    const std::string src = inst.source();
    createWinSource(src);
    append(src, "SPISOK32",
           {{{"NOM", "40"}, {"FAM", "Орлова"}, {"NAME", "Елена"}, {"DKOD", "21"}, {"DNOM", "40"}},
            {{"NOM", "41"}, {"FAM", "Петров"}, {"NAME", "Иван"}, {"DKOD", "21"}, {"DNOM", "1"}}});
    append(src, "SVBASE32",
           {{{"NOM", "40"}, {"IDDOK", dok8(3)}, {"ID", id9(71)}, {"SGDSUM", "700"}},
            {{"NOM", "40"}, {"IDDOK", dok8(4)}, {"ID", id9(72)}, {"SGDSUM", "720"}},
            {{"NOM", "41"}, {"IDDOK", dok8(5)}, {"ID", id9(75)}}});
    append(src, "DOXOD22",
           {{{"ID", id9(71)}, {"KOD", "2000"}, {"SUM", "500"}, {"SK", "0"}},
            {{"ID", id9(72)}, {"KOD", "2000"}, {"SUM", "510"}, {"SK", "0"}},
            {{"ID", id9(71)}, {"KOD", "2010"}, {"SUM", "700"}, {"KODSK", "02"}, {"SK", "50"}}});
    append(src, "VICET22", {{{"ID", id9(71)}, {"KOD", "01"}, {"SUM", "400"}}});
    append(src, "NH22", {{{"ID", id9(72)}, {"NAME", "Дом"}}});
}

void runImport(const std::string& source, const std::function<void()>& armed) {
    dk::TdmGORN dm;
    RecordingHost host;
    dkimp::ImportFlags flags;
    dkimp::ImportRun run(host, dm, flags);
    armed();
    run.Run({dkimp::kWinImport, source, ""});
}

// A copy of an installation with its own configuration, loaded while the copy lives.
class InstallationCopy {
  public:
    explicit InstallationCopy(const Installation& from) {
        std::string t = (fs::temp_directory_path() / "dkimp-kill-XXXXXX").string();
        root_ = ::mkdtemp(t.data());
        for (const char* d : {"BASE", "SPRAV", "SRC"})
            fs::copy(from.root() + "/" + d, root_ + "/" + d, fs::copy_options::recursive);
        std::ofstream(root_ + "/dbe.ini")
            << "[DK_B]\nPATH=" << root_ << "/BASE\n[DK_S]\nPATH=" << root_ << "/SPRAV\n";
        dbe::config::loadFile(root_ + "/dbe.ini");
    }
    ~InstallationCopy() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    InstallationCopy(const InstallationCopy&) = delete;
    InstallationCopy& operator=(const InstallationCopy&) = delete;
    std::string source() const { return root_ + "/SRC"; }
    std::string base() const { return root_ + "/BASE"; }

  private:
    std::string root_;
};

}  // namespace

struct KilledRun {
    const char* name;
    std::function<void(const Installation&)> fill;
    std::function<void(const std::string& source, const std::function<void()>& armed)> run;
    std::map<std::string, std::string> statementOfRow;  // IDWIN_I of a duplicate row -> ID
    // Run again after the kill: it ends as the whole run, and each of these imported
    // statements ("NOM=..|SGDSUM=..", the person and the sum that tells the statement) stands
    // once. The kill points are then every write to the duplicate rows (before a row takes
    // its statement's key, after the statement's commit before its other rows go, before the
    // row goes) and every seventh operation.
    std::vector<std::pair<std::string, std::string>> once = {};
};

// Whether a path names the statement-duplicate table's file.
bool isDuplicateTable(const std::string& path) {
    const std::string name = fs::path(path).filename().string();
    return dbe::cp1251::upper(name) == "SVB_32.DBF";
}

void PrintTo(const KilledRun& r, std::ostream* os) {
    *os << r.name;
}

class KilledRuns : public ::testing::TestWithParam<KilledRun> {};

TEST_P(KilledRuns, EachStatementIsLeftOldOrNewWithAllItsLines) {
    const KilledRun& c = GetParam();
    const Installation inst;
    c.fill(inst);
    Statements before, after;
    long total = 0;
    std::vector<std::string> files;  // of each file operation
    {
        const InstallationCopy copy(inst);
        before = readStatements();
        total = dbe::testing::countCalls([&](const auto& armed) { c.run(copy.source(), armed); },
                                         &files);
        after = readStatements();
    }
    ASSERT_NE(after.headers, before.headers);
    // Every file operation of the first third, then every seventh, which reaches each phase
    // of the rest.
    ASSERT_GT(total, 40);
    std::vector<long> points;
    for (long n = 1; n <= total; ++n) {
        const bool chosen = c.once.empty() ? n <= total / 3 : isDuplicateTable(files.at(n - 1));
        if (chosen || n % 7 == 0 || n == total) points.push_back(n);
    }
    for (const long n : points) {
        SCOPED_TRACE(::testing::Message()
                     << "killed before file operation " << n << " of " << total);
        const InstallationCopy copy(inst);
        ASSERT_EQ(dbe::testing::killedRunStatus(
                      n, [&](const auto& armed) { c.run(copy.source(), armed); }),
                  dbe::testing::FaultyFileSystem::kKilledStatus);
        const Statements now = readStatements();
        std::set<std::string> keys;
        const Statements* const all[] = {&before, &after, &now};
        for (const Statements* s : all) {
            for (const auto& [id, header] : s->headers) keys.insert(id);
            for (const auto& [id, lines] : s->lines) keys.insert(id);
        }
        for (const std::string& id : keys) {
            SCOPED_TRACE("statement " + id);
            auto headerIn = [&](const Statements& s) {
                auto it = s.headers.find(id);
                return it == s.headers.end() ? std::string("(none)") : it->second;
            };
            auto linesIn = [&](const Statements& s) {
                auto it = s.lines.find(id);
                return it == s.lines.end() ? std::vector<std::string>{} : it->second;
            };
            const bool old = headerIn(now) == headerIn(before) && linesIn(now) == linesIn(before);
            const bool done = headerIn(now) == headerIn(after) && linesIn(now) == linesIn(after);
            EXPECT_TRUE(old || done)
                << "header " << headerIn(now) << ", " << linesIn(now).size() << " lines";
        }
        // A row that is gone was carried out: its statement is the new one.
        for (const auto& [row, id] : c.statementOfRow)
            if (!now.rows.count(row)) {
                auto it = now.headers.find(id);
                EXPECT_TRUE(it != now.headers.end() && it->second == after.headers.at(id))
                    << "row " << row;
            }
        std::vector<std::string> journals;
        for (const auto& e : fs::directory_iterator(copy.base()))
            if (e.path().extension() == ".jnl") journals.push_back(e.path().filename().string());
        EXPECT_EQ(journals, std::vector<std::string>{});
        if (!c.once.empty()) {
            c.run(copy.source(), [] {});
            const Statements again = readStatements();
            EXPECT_EQ(again.headers, after.headers) << "run again";
            EXPECT_EQ(again.lines, after.lines) << "run again";
            EXPECT_EQ(again.rows, after.rows) << "run again";
            for (const auto& [nom, sum] : c.once) {
                int written = 0;
                for (const auto& [id, header] : again.headers)
                    written += header.find("|" + nom + "|") != std::string::npos &&
                               header.find("|" + sum + "|") != std::string::npos;
                EXPECT_EQ(written, 1) << nom << " " << sum;
            }
        }
        if (::testing::Test::HasFailure()) break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Journal, KilledRuns,
    ::testing::Values(KilledRun{"StatementInclusion",
                                fillForInclusion,
                                runInclusion,
                                {{id9(101), id9(1)}, {id9(102), id9(2)}, {id9(103), id9(4)}}},
                      KilledRun{"StatementInclusionOncePerPerson",
                                fillForSiblings,
                                runInclusion,
                                {},
                                {{"NOM=1", "SGDSUM=111"}, {"NOM=1", "SGDSUM=222"}}},
                      KilledRun{"WinImport", fillForImport, runImport, {}}),
    [](const ::testing::TestParamInfo<KilledRun>& p) { return std::string(p.param.name); });
