// A temporary installation of an earlier version for the migration tests: the main folder
// with BASE and SPRAV, an engine configuration pointing DK_B and DK_S at them, the current
// tables of the served database and builders of the earlier versions' tables.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dbe/config.h"
#include "dbe/cp1251.h"
#include "dbe/field.h"
#include "dbe/table.h"

namespace migrtest {

using dbe::FieldDef;
using dbe::LogicalType;
using Defs = std::vector<FieldDef>;
// A record: field name and value as text (UTF-8; numbers with a point, logicals T/F).
using Row = std::vector<std::pair<std::string, std::string>>;

inline FieldDef C(const char* n, int w) {
    return {n, LogicalType::Char, w};
}
inline FieldDef N(const char* n, int w) {
    return {n, LogicalType::Int32, w, 0};
}
inline FieldDef S(const char* n, int w) {
    return {n, LogicalType::Int16, w, 0};
}
inline FieldDef F(const char* n, int w, int d) {
    return {n, LogicalType::Float, w, d};
}
inline FieldDef L(const char* n) {
    return {n, LogicalType::Log, 1};
}
inline FieldDef D(const char* n) {
    return {n, LogicalType::Date, 8};
}

// The current layouts of the tables that the migration writes.
inline Defs spisok32Defs() {
    return {N("NOM", 11),    C("FAM", 25),   C("NAME", 15),     C("OTC", 15),   C("DKOD", 2),
            C("DNOM", 21),   D("DATEROG"),   C("JOBSTATUS", 1), C("STATUS", 1), C("STRCODE", 3),
            C("ADRES", 120), C("INNFL", 12), C("GNI", 4),       C("DOLJN", 24), D("DATADOLJN"),
            C("TABNMB", 12), L("ISSPRAV"),   L("ISKART")};
}

inline Defs svBase32Defs() {
    Defs d = {C("ID", 9),   C("IDDOK", 8), N("NOM", 11),
              C("FIO", 25), C("MES", 12),  C("JOBSTATUS", 1)};
    for (const char* n : {"SUMRASH", "VICHSUM"}) d.push_back(F(n, 9, 2));
    for (const char* n : {"SGDSUM", "OBLAGSUM", "ISCHDOHSUM", "ISDOHSUMR"})
        d.push_back(F(n, 10, 2));
    for (const char* n :
         {"UDSUM", "UDSUMR", "KOEFSUM", "KOEFOBL", "ISCHKOESUM", "ISKOESUMR", "KOEFUD", "KOEFUDR"})
        d.push_back(F(n, 9, 2));
    for (const char* n : {"TOTSUMMAT", "OBLSUMMAT", "ISCHSUMMAT", "ISSUMMATR"})
        d.push_back(F(n, 10, 2));
    for (const char* n :
         {"UDSUMMAT", "UDSUMMATR", "SUMNALINSP", "SUMNALGNIR", "SUMVOZVR", "SUMVOZVRR"})
        d.push_back(F(n, 9, 2));
    d.push_back(L("OSNNOTPAY"));
    d.push_back(C("ERROR", 20));
    d.push_back(D("DSVED"));
    d.push_back(D("DATAVID"));
    d.push_back(C("NOSIT", 8));
    static const char* const kMonths[] = {"SOVDOH1", "SOVDOH2",  "SOVDOH3",  "SOVDOH4",
                                          "SOVDOH5", "SOVDOH6",  "SOVDOH7",  "SOVDOH8",
                                          "SOVDOH9", "SOVDOH10", "SOVDOH11", "SOVDOH12"};
    for (const char* n : kMonths) d.push_back(F(n, 9, 2));
    d.push_back(S("REESTRNMB", 6));
    d.push_back(C("TSVED", 8));
    return d;
}

inline Defs doxod22Defs() {
    return {C("ID", 9), C("KOD", 4), F("SUM", 11, 0), C("KODSK", 2), F("SK", 11, 0)};
}
inline Defs vicet22Defs() {
    return {C("ID", 9), C("KOD", 2), F("SUM", 10, 2)};
}
inline Defs nh22Defs() {
    return {C("ID", 9), C("NAME", 150)};
}

inline Defs upi32Defs() {
    return {C("NAORG", 48),      S("TIPORG", 1),    C("INN", 12),        C("KPP", 9),
            C("AORG", 120),      C("DOLJNOTP", 20), C("FIOBUX", 18),     C("NAMEBUX", 15),
            C("OTCBUX", 15),     C("TORG", 10),     S("KOLSTR", 2),      S("OTSTUP", 2),
            S("BEGINNMB", 3),    S("NMBPOS", 3),    N("NOMOUT", 6),      C("GODSVED", 4),
            C("COMMAND", 45),    C("REGISTR", 12),  L("ERROR"),          L("REPETE"),
            C("COUNTRYREZ", 3),  C("GNI", 4),       C("GNIADR", 100),    C("GNITEL", 10),
            N("EXCFILE", 6),     S("EXCEL", 2),     C("AUTOADR", 100),   C("CALC", 12),
            C("EDIT4INSTR", 45), S("REESTRNMB", 3), C("FIOBOSS", 35),    C("FIOGLBUH", 35),
            C("DOLJNTEST1", 24), C("FIOTEST1", 35), C("DOLJNTEST2", 24), C("FIOTEST2", 35)};
}

inline void setText(dbe::Field& f, const std::string& utf8) {
    if (f.type() == dbe::FieldType::Float || f.type() == dbe::FieldType::SmallInt)
        f.setAsFloat(std::stod(utf8));
    else if (f.type() == dbe::FieldType::Boolean)
        f.setAsBoolean(utf8 == "T");
    else
        f.setAsString(dbe::cp1251::fromUtf8(utf8));
}

// A field's value as text: UTF-8, numbers as %.15g, logicals T/F, dates dd.mm.yyyy.
inline std::string cell(const dbe::Field& f) {
    switch (f.type()) {
        case dbe::FieldType::Float:
        case dbe::FieldType::SmallInt: {
            if (f.isNull()) return "";
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.15g", f.asFloat());
            return buf;
        }
        case dbe::FieldType::Boolean:
            return f.isNull() ? "" : (f.asBoolean() ? "T" : "F");
        default:
            return dbe::cp1251::toUtf8(f.asString());
    }
}

class Installation {
  public:
    Installation() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "migr-test-XXXXXX").string();
        root_ = ::mkdtemp(tmpl.data()) ? tmpl : std::string();
        main_ = root_ + "/Dannik";
        std::filesystem::create_directories(main_ + "/BASE");
        std::filesystem::create_directories(main_ + "/SPRAV");
        config_ = root_ + "/dbe.ini";
        std::ofstream(config_) << "[DK_B]\nPATH=" << main_ << "/BASE\n[DK_S]\nPATH=" << main_
                               << "/SPRAV\n";
        dbe::config::loadFile(config_);
    }
    ~Installation() {
        dbe::config::reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    const std::string& mainFolder() const { return main_; }
    std::string base() const { return main_ + "/BASE"; }
    const std::string& configFile() const { return config_; }

    // Creates a table of BASE (file name as given) and appends the rows.
    void make(const std::string& file, const Defs& defs, const std::vector<Row>& rows = {}) {
        dbe::Table t;
        t.setDatabaseName(base());
        t.setTableName(file);
        t.createTable(defs);
        append(file, rows);
    }
    // The tag NomX on the person number, as the earlier versions kept it.
    void addNomTag(const std::string& file) {
        dbe::Table t;
        t.setDatabaseName(base());
        t.setTableName(file);
        t.addIndex("NomX", "NOM");
    }
    // Cuts bytes off the end of a table of BASE, so that its header promises records its file
    // does not hold.
    void cutShort(const std::string& file, uintmax_t bytes) const {
        const std::string path = base() + "/" + file;
        std::filesystem::resize_file(path, std::filesystem::file_size(path) - bytes);
    }
    // Marks the records (1-based, in record order) deleted.
    void remove(const std::string& file, const std::vector<uint32_t>& recnos) {
        dbe::Table t;
        t.setDatabaseName(base());
        t.setTableName(file);
        t.open();
        for (uint32_t r : recnos) {
            for (t.first(); !t.eof() && t.recNo() != r; t.next()) {
            }
            if (t.recNo() == r) t.deleteRecord();
        }
    }
    void append(const std::string& file, const std::vector<Row>& rows) {
        dbe::Table t;
        t.setDatabaseName(base());
        t.setTableName(file);
        t.open();
        for (const Row& r : rows) {
            t.append();
            for (const auto& [name, value] : r) setText(t.field(name), value);
            t.post();
        }
    }
    // The current tables that a migration writes, as the product's installer leaves them: with
    // the index tags of the served database (UPI32 has none).
    void makeCurrentTables() {
        make("SPISOK32.DBF", spisok32Defs());
        make("SvBase32.dbf", svBase32Defs());
        make("Doxod22.dbf", doxod22Defs());
        make("Vicet22.dbf", vicet22Defs());
        make("NH22.dbf", nh22Defs());
        make("UPI32.dbf", upi32Defs());
        addTags("SPISOK32.DBF",
                {{"FIOBORN", "UPPER(FAM+NAME+OTC)+DTOS(DATEROG)"}, {"NOMX", "NOM"}});
        addTags("SvBase32.dbf", {{"IdX", "ID"},
                                 {"IdDokX", "IDDOK"},
                                 {"FIOX", "UPPER(FIO)"},
                                 {"DSvedX", "DSved"},
                                 {"DataVidX", "DataVid"},
                                 {"NomX", "Nom"}});
        addTags("Doxod22.dbf", {{"IdKodX", "ID+Kod"}});
        addTags("NH22.dbf", {{"IdX", "ID"}});
        addTags("Vicet22.dbf", {{"IdKodX", "ID+Kod"}});
    }
    void addTags(const std::string& file,
                 const std::vector<std::pair<std::string, std::string>>& tags) {
        dbe::Table t;
        t.setDatabaseName(base());
        t.setTableName(file);
        for (const auto& [name, expression] : tags) t.addIndex(name, expression);
    }
    // Every record of a table, field name -> cell().
    std::vector<std::map<std::string, std::string>> read(const std::string& table) const {
        dbe::Table t;
        t.setDatabaseName(base());
        t.setTableName(table);
        t.open();
        std::vector<std::map<std::string, std::string>> out;
        for (t.first(); !t.isEmpty() && !t.eof(); t.next()) {
            auto& m = out.emplace_back();
            for (dbe::Field* f : t.fields()) m[f->name()] = cell(*f);
        }
        return out;
    }
    // A file (or anything else) at an entry below the main folder.
    void touch(const std::string& rel) const {
        std::filesystem::create_directories(std::filesystem::path(main_ + rel).parent_path());
        std::ofstream(main_ + rel) << "x";
    }
    // The bytes of a file below the main folder (empty when there is none).
    std::vector<char> bytes(const std::string& rel) const {
        std::ifstream in(main_ + rel, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), {});
    }
    // The names in BASE that are neither tables nor index files (leftovers of a failed job).
    std::vector<std::string> strays() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(base())) {
            std::string ext = e.path().extension().string();
            for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (ext != ".dbf" && ext != ".mdx") out.push_back(e.path().filename().string());
        }
        return out;
    }
    bool exists(const std::string& rel) const {
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::symlink_status(main_ + rel, ec));
    }

  private:
    std::string root_, main_, config_;
};

}  // namespace migrtest
