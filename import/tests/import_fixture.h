// A scratch installation for the import: the folders of DK_B and DK_S with the tables the run
// touches (created from the dictionary, with their tags from the index list), the program's
// folder with IMP and its DOS reference tables, a source folder for DOS 2.* or Win 3.2 data,
// rows written and read in UTF-8, statement keys and numbers, a reader of our tables through
// python3-dbfread, a table cut short, held by another program or write-protected, and a host
// that records what a run shows.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../../core/tests/refusing_fs.h"
#include "../../dbe/tests/command_output.h"
#include "dbe/config.h"
#include "dbe/cp1251.h"
#include "dbe/dbf_flags.h"
#include "dbe/table.h"
#include "engine_fields.h"
#include "index_list.h"
#include "index_tags.h"
#include "run_host.h"
#include "table_dictionary.h"

namespace imptest {

namespace fs = std::filesystem;
using Row = std::map<std::string, std::string>;  // field name -> UTF-8 text ("T"/"F" logical)
using LT = dbe::LogicalType;

// Creates a table in db (an alias or a folder) with its tags from the index list, if any.
inline void createTable(const std::string& db, const std::string& file, const std::vector<dbe::FieldDef>& fields,
                        bool tags = true, std::optional<uint8_t> languageDriver = std::nullopt) {
    dbe::Table t;
    t.setDatabaseName(db);
    t.setTableName(file);
    t.createTable(fields, languageDriver);
    if (!tags) return;
    const dk::IndexList list = dk::MakeIndexList();
    if (list.FindIndexDef(file) < 0) return;
    for (const dk::TagDef& tag : list.EntryOf(file).tags) dk::AddExpressionIndex(t, tag.name, tag.expression);
}
inline void createDictionaryTable(const std::string& db, const std::string& name) {
    createTable(db, dk::FindTableDef(name)->file, dk::EngineFieldDefs(*dk::FindTableDef(name)));
}

inline void append(const std::string& db, const std::string& name, const std::vector<Row>& rows) {
    dbe::Table t;
    t.setDatabaseName(db);
    t.setTableName(name);
    t.open();
    for (const Row& r : rows) {
        t.append();
        for (const auto& [f, v] : r) {
            dbe::Field& field = t.field(f);
            if (field.type() == dbe::FieldType::Boolean)
                field.setAsBoolean(v == "T");
            else
                field.setAsString(dbe::cp1251::fromUtf8(v));
        }
        t.post();
    }
    t.close();
}

// Header byte 29 (the language driver) of a table overwritten, as another writer leaves it:
// many DOS programs write 0 there whatever their text's code page.
inline void setLanguageDriverByte(const std::string& db, const std::string& name, uint8_t driver) {
    std::fstream f(dbe::tableFilePath(db, name), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(29);
    f.put(static_cast<char>(driver));
}

// A statement key (ID, 9 characters) and a statement number (IDDOK, 8) as the tables hold
// them: the number right-aligned.
inline std::string id9(int n) {
    return std::string(9 - std::to_string(n).size(), ' ') + std::to_string(n);
}
inline std::string dok8(int n) {
    return std::string(8 - std::to_string(n).size(), ' ') + std::to_string(n);
}

// DOS 2.* source tables (field names and types the import reads; widths ours).
inline std::vector<dbe::FieldDef> DosListFields() {
    std::vector<dbe::FieldDef> f = {
        {"NOM", LT::Int32, 6},      {"FAM", LT::Char, 25},     {"NAME", LT::Char, 15},   {"OTC", LT::Char, 15},
        {"DATEROG", LT::Date},      {"DOK", LT::Char, 40},     {"INN", LT::Char, 12},    {"MESTO", LT::Char, 1},
        {"STATUS", LT::Char, 1},    {"ADRES", LT::Char, 160},  {"NOMDOK", LT::Int32, 6}, {"PERIOD", LT::Char, 12},
        {"SGDSUM", LT::Float, 12, 2}, {"SGDOBL", LT::Float, 12, 2}, {"SGDIS", LT::Float, 12, 2},
        {"SGDUD", LT::Float, 12, 2},  {"KOEFSUM", LT::Float, 12, 2}, {"KOEFOBL", LT::Float, 12, 2},
        {"KOEFIS", LT::Float, 12, 2}, {"KOEFUD", LT::Float, 12, 2}, {"VIGSUM", LT::Float, 12, 2},
        {"VIGOBL", LT::Float, 12, 2}, {"VIGIS", LT::Float, 12, 2},  {"VIGUD", LT::Float, 12, 2},
        {"SUMGNI", LT::Float, 12, 2}, {"DSVED", LT::Date},          {"DATAVID", LT::Date},
        {"OSH", LT::Char, 20},        {"NOSIT", LT::Char, 10}};
    for (int m = 1; m <= 12; ++m) f.push_back({std::string("S").append(std::to_string(m)), LT::Float, 12, 2});
    return f;
}

// languageDriver: the code page of the tables (0x26: DOS 866; none: the engine's own).
inline void createDosSource(const std::string& folder, std::optional<uint8_t> languageDriver = std::nullopt) {
    createTable(folder, "spisok.dbf", DosListFields(), false, languageDriver);
    createTable(folder, "doxod.dbf",
                {{"NOM", LT::Int32, 6}, {"KOD", LT::Char, 4}, {"SUM", LT::Float, 15, 2}, {"KSK", LT::Char, 2},
                 {"SK", LT::Float, 12, 2}},
                false, languageDriver);
    createTable(folder, "vicet.dbf", {{"NOM", LT::Int32, 6}, {"KOD", LT::Char, 2}, {"SUM", LT::Float, 12, 2}}, false,
                languageDriver);
    createTable(folder, "object.dbf", {{"NOM", LT::Int32, 6}, {"OBJECT", LT::Char, 150}}, false, languageDriver);
}

// Win 3.2 source tables: the current layouts with their index files.
inline void createWinSource(const std::string& folder) {
    for (const char* name : {"SPISOK32", "SVBASE32", "DOXOD22", "VICET22", "NH22"})
        createDictionaryTable(folder, name);
}

// The IMP reference tables and their rows.
inline void createReference(const std::string& imp) {
    createTable(imp, "kldok.dbf", {{"D_MIDDLE", LT::Char, 20}, {"D_CODE", LT::Char, 2}}, false);
    createTable(imp, "k0str.dbf", {{"NAME", LT::Char, 40}, {"KOD", LT::Char, 3}}, false);
    createTable(imp, "k1reg.dbf", {{"NAME", LT::Char, 40}, {"KODREG", LT::Char, 2}}, false);
    append(imp, "kldok", {{{"D_MIDDLE", "Паспорт"}, {"D_CODE", "21"}},
                          {{"D_MIDDLE", "Свид о рожд"}, {"D_CODE", "03"}},
                          {{"D_MIDDLE", "ПАСПОРТ"}, {"D_CODE", "99"}},  // the first row of a name counts
                          {{"D_MIDDLE", "Военный билет"}, {"D_CODE", "07"}}});
    append(imp, "k0str", {{{"NAME", "Россия"}, {"KOD", "643"}},
                          {{"NAME", "Украина"}, {"KOD", "804"}},
                          {{"NAME", "Германия"}, {"KOD", "276"}}});
    append(imp, "k1reg", {{{"NAME", "Москва"}, {"KODREG", "77"}},
                          {{"NAME", "Московская"}, {"KODREG", "50"}},
                          {{"NAME", "Северная Осетия - Алания"}, {"KODREG", "15"}}});
}

class Installation {
  public:
    Installation() {
        std::string t = (fs::temp_directory_path() / "dkimp-test-XXXXXX").string();
        root_ = ::mkdtemp(t.data());
        for (const char* d : {"BASE", "SPRAV", "IMP", "SRC"}) fs::create_directories(root_ + "/" + d);
        std::ofstream(root_ + "/dbe.ini") << "[DK_B]\nPATH=" << root_ << "/BASE\n[DK_S]\nPATH=" << root_
                                          << "/SPRAV\n";
        dbe::config::loadFile(root_ + "/dbe.ini");
        for (const char* name : {"SPISOK32", "SVBASE32", "DOXOD22", "VICET22", "NH22", "UPI32"})
            createDictionaryTable("DK_B", name);
        for (const char* name : {"SPIS_D32", "SVB_32", "K1REG", "K7SOCR", "KLSTR22", "KLDOC30"})
            createDictionaryTable("DK_S", name);
        append("DK_B", "UPI32", {{{"COUNTRYREZ", "643"}}});
        createReference(imp());
    }
    ~Installation() {
        dbe::config::reset();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    const std::string& root() const { return root_; }  // the program's folder
    std::string base() const { return root_ + "/BASE"; }
    std::string sprav() const { return root_ + "/SPRAV"; }
    std::string imp() const { return root_ + "/IMP"; }
    std::string source() const { return root_ + "/SRC"; }

  private:
    std::string root_;
};

// Every visible record in record order, the named fields only.
inline std::vector<Row> read(const std::string& db, const std::string& name, const std::vector<std::string>& fields) {
    dbe::Table t;
    t.setDatabaseName(db);
    t.setTableName(name);
    t.open();
    std::vector<Row> out;
    for (t.first(); !t.eof(); t.next()) {
        Row r;
        for (const std::string& f : fields) {
            const dbe::Field& field = t.field(f);
            r[f] = field.type() == dbe::FieldType::Boolean ? (field.asBoolean() ? "T" : "F")
                                                           : dbe::cp1251::toUtf8(field.asString());
        }
        out.push_back(std::move(r));
    }
    return out;
}

// One field of every visible record, in the order of the index (natural order for none).
inline std::vector<std::string> column(const std::string& db, const std::string& name, const std::string& field,
                                       const std::string& index = {}) {
    dbe::Table t;
    t.setDatabaseName(db);
    t.setTableName(name);
    t.setIndexName(index);
    t.open();
    std::vector<std::string> out;
    for (t.first(); !t.eof(); t.next()) out.push_back(dbe::cp1251::toUtf8(t.field(field).asString()));
    return out;
}

// One line per record as python3-dbfread reads the file: "FIELD=repr|FIELD=repr" for the
// named fields (repr of Python: 'text', 12.5, None, datetime.date(1970, 2, 1), True).
inline std::string dbfread(const std::string& path, const std::vector<std::string>& fields) {
    const std::string script = fs::path(path).parent_path().string() + "/../read_table.py";
    std::ofstream(script) << "import sys, dbfread\n"
                             "t = dbfread.DBF(sys.argv[1], encoding='cp1251')\n"
                             "for r in t:\n"
                             "    print('|'.join(f + '=' + repr(r[f]) for f in sys.argv[2:]))\n";
    std::string cmd = "/usr/bin/python3 " + script + " '" + path + "'";
    for (const std::string& f : fields) cmd += " " + f;
    return dbetest::runCommand(cmd + " 2>&1").output;
}

// The entries of a character tag of the table's production index as Perl's XBase::Index
// reads them, in its order: "key|record number" per line, trailing blanks of the key cut.
inline std::string xbaseTag(const std::string& dbf, const std::string& tag) {
    const std::string mdx = dbf.substr(0, dbf.size() - 4) + ".MDX";
    const std::string script = fs::path(dbf).parent_path().string() + "/../read_tag.pl";
    std::ofstream(script) << "use strict; use warnings; use XBase; use XBase::Index;\n"
                             "my ($dbf, $mdx, $tag) = @ARGV;\n"
                             "my $t = XBase->new($dbf) or die XBase->errstr;\n"
                             "my $i = XBase::Index->new($mdx, dbf => $t, tag => $tag) or die XBase::Index->errstr;\n"
                             "$i->prepare_select;\n"
                             "while (my ($key, $rec) = $i->fetch) { $key =~ s/ +$//; print \"$key|$rec\\n\"; }\n";
    return dbe::cp1251::toUtf8(
        dbetest::runCommand("/usr/bin/perl " + script + " '" + dbf + "' '" + mdx + "' " + tag + " 2>&1").output);
}

// The file of a table cut short, so that its header promises more records than it holds, as
// a copy broken off leaves it.
inline void truncateTable(const std::string& db, const std::string& name) {
    const std::string path = dbe::tableFilePath(db, name);
    fs::resize_file(path, fs::file_size(path) - 2);
}

// A table held open by another program, a child process, for the lifetime of the object:
// shared, as another gorn32 holds it in its duplicate window, or exclusively.
class OpenElsewhere {
  public:
    OpenElsewhere(const std::string& db, const std::string& name, bool exclusive = false) {
        if (::pipe(opened_) != 0 || ::pipe(done_) != 0) return;
        pid_ = ::fork();
        if (pid_ != 0) {
            char c = 0;
            ok_ = pid_ > 0 && ::read(opened_[0], &c, 1) == 1 && c == 'o';
            return;
        }
        char c = 'x';
        try {
            dbe::Table t;
            t.setDatabaseName(db);
            t.setTableName(name);
            t.setExclusive(exclusive);
            t.open();
            c = 'o';
            (void)!::write(opened_[1], &c, 1);
            (void)!::read(done_[0], &c, 1);  // until the parent lets go
        } catch (...) {
            (void)!::write(opened_[1], &c, 1);
        }
        ::_exit(0);
    }
    ~OpenElsewhere() {
        if (pid_ > 0) {
            (void)!::write(done_[1], "d", 1);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        for (int fd : {opened_[0], opened_[1], done_[0], done_[1]})
            if (fd >= 0) ::close(fd);
    }
    OpenElsewhere(const OpenElsewhere&) = delete;
    OpenElsewhere& operator=(const OpenElsewhere&) = delete;
    bool opened() const { return ok_; }

  private:
    int opened_[2] = {-1, -1}, done_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool ok_ = false;
};

// A fault of one table for the lifetime of the object: its file cut short (whole again
// afterwards), the table held by another program, exclusively or shared (as its duplicate
// window holds it), or a file of it write-protected (the .dbf, or the index file for the name
// "<table>.mdx").
enum class TableFault { Truncated, HeldExclusively, OpenElsewhere, ReadOnly };

class FaultyTable {
  public:
    FaultyTable(const std::string& db, const std::string& name, TableFault fault)
        : file_(dbe::resolveCaseInsensitive(dbe::tableFilePath(db, name))) {
        switch (fault) {
            case TableFault::Truncated: {
                std::ifstream in(file_, std::ios::binary);
                whole_.assign(std::istreambuf_iterator<char>(in), {});
                truncateTable(db, name);
                holds_ = true;
                break;
            }
            case TableFault::HeldExclusively:
            case TableFault::OpenElsewhere:
                other_.emplace(db, name, fault == TableFault::HeldExclusively);
                holds_ = other_->opened();
                break;
            case TableFault::ReadOnly:
                refusing_ = std::make_unique<dktest::RefusingFileSystem>();
                refusing_->readOnly.push_back(file_);
                holds_ = !file_.empty();
                break;
        }
    }
    ~FaultyTable() {
        if (!whole_.empty()) std::ofstream(file_, std::ios::binary | std::ios::trunc) << whole_;
    }
    FaultyTable(const FaultyTable&) = delete;
    FaultyTable& operator=(const FaultyTable&) = delete;
    bool holds() const { return holds_; }
    // The file at fault as it lies in its folder.
    const std::string& file() const { return file_; }

  private:
    std::string file_;
    std::string whole_;  // the bytes of a file cut short
    bool holds_ = false;
    std::optional<OpenElsewhere> other_;
    std::unique_ptr<dktest::RefusingFileSystem> refusing_;
};

// What a run showed: the gauge, the message turns, its warnings and whether it completed;
// it asks to stop once stopAfter turns have passed (-1: never).
struct RecordingHost : dkimp::RunHost {
    int maximum = -1, position = 0, turns = 0, stopAfter = -1;
    bool completed = false;
    std::vector<std::string> warnings;  // "line1 / line2" in UTF-8
    void setGaugeMaximum(int m) override { maximum = m; }
    void setGaugePosition(int p) override { position = p; }
    void processMessages() override { ++turns; }
    bool stopRequested() override { return stopAfter >= 0 && turns >= stopAfter; }
    void warning(std::string_view l1, std::string_view l2) override {
        warnings.push_back(dbe::cp1251::toUtf8(l1) + " / " + dbe::cp1251::toUtf8(l2));
    }
    void runCompleted() override { completed = true; }
};

}  // namespace imptest
