// A scratch installation for the service jobs: the folders of DK_B and DK_S with an engine
// configuration naming them, tables created from the dictionary, rows written and read in
// UTF-8, and a host that records what a job shows.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dbe/config.h"
#include "dbe/cp1251.h"
#include "dbe/table.h"
#include "job_host.h"
#include "engine_fields.h"
#include "table_dictionary.h"

namespace svctest {

namespace fs = std::filesystem;
using Row = std::map<std::string, std::string>;  // field name -> UTF-8 text ("T"/"F" logical)

class Installation {
  public:
    Installation() {
        std::string t = (fs::temp_directory_path() / "dksvc-test-XXXXXX").string();
        root_ = ::mkdtemp(t.data());
        fs::create_directories(root_ + "/BASE");
        fs::create_directories(root_ + "/SPRAV");
        fs::create_directories(root_ + "/KLADR");
        std::ofstream ini(root_ + "/dbe.ini");
        ini << "[DK_B]\nPATH=" << root_ << "/BASE\n[DK_S]\nPATH=" << root_ << "/SPRAV\n";
        ini.close();
        dbe::config::loadFile(root_ + "/dbe.ini");
    }
    ~Installation() {
        dbe::config::reset();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    std::string kladrFolder() const { return root_ + "/KLADR"; }
    const std::string& root() const { return root_; }

    // A table of the dictionary, empty.
    static void create(const std::string& alias, const std::string& name) {
        const dk::TableDef* def = dk::FindTableDef(name);
        if (!def) throw std::runtime_error("no dictionary entry " + name);
        dbe::Table t;
        t.setDatabaseName(alias);
        t.setTableName(name);
        t.createTable(dk::EngineFieldDefs(*def));
    }
    static void createWith(const std::string& db, const std::string& name,
                           const std::vector<dbe::FieldDef>& fields) {
        dbe::Table t;
        t.setDatabaseName(db);
        t.setTableName(name);
        t.createTable(fields);
    }

  private:
    std::string root_;
};

inline void append(const std::string& db, const std::string& name, const std::vector<Row>& rows) {
    dbe::Table t;
    t.setDatabaseName(db);
    t.setTableName(name);
    t.open();
    for (const Row& r : rows) {
        t.append();
        for (const auto& [f, v] : r) {
            dbe::Field& field = t.field(f);
            if (field.type() == dbe::FieldType::Boolean) field.setAsBoolean(v == "T");
            else field.setAsString(dbe::cp1251::fromUtf8(v));
        }
        t.post();
    }
    t.close();
}

// Every visible record in record order, the named fields only.
inline std::vector<Row> read(const std::string& db, const std::string& name,
                             const std::vector<std::string>& fields) {
    dbe::Table t;
    t.setDatabaseName(db);
    t.setTableName(name);
    t.open();
    std::vector<Row> out;
    for (t.first(); !t.eof() && !t.isEmpty(); t.next()) {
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

// What a job showed, in order: "text <utf8>", "max <n>", "pos <n>"; message turns counted.
struct RecordingHost : dksvc::JobHost {
    std::vector<std::string> events;
    std::vector<std::string> texts;
    std::vector<int> positions;
    int maximum = -1, position = 0, turns = 0;
    void setStepText(std::string_view text) override {
        texts.push_back(dbe::cp1251::toUtf8(text));
        events.push_back("text " + texts.back());
    }
    void setGaugeMaximum(int m) override {
        maximum = m;
        events.push_back("max " + std::to_string(m));
    }
    void setGaugePosition(int p) override {
        position = p;
        positions.push_back(p);
        events.push_back("pos " + std::to_string(p));
    }
    void processMessages() override { ++turns; }
};

}  // namespace svctest
