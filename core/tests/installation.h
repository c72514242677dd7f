// A temporary installation for the table-backed tests: two alias folders DK_B and DK_S in a
// scratch folder, the engine configured for them, and helpers to fill them.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dbe/config.h"
#include "dbe/table.h"
#include "engine_fields.h"
#include "index_list.h"
#include "table_dictionary.h"

namespace dktest {

class Installation {
  public:
    // folderName: the name of both alias folders' parent, so that tests can make long paths.
    explicit Installation(const std::string& folderName = "inst") {
        std::string t = (std::filesystem::temp_directory_path() / "dk-test-XXXXXX").string();
        root_ = ::mkdtemp(t.data());
        base_ = root_ + "/" + folderName + "/BASE";
        sprav_ = root_ + "/" + folderName + "/SPRAV";
        std::filesystem::create_directories(base_);
        std::filesystem::create_directories(sprav_);
        const std::string ini = root_ + "/dbe.ini";
        std::ofstream(ini) << "[DK_B]\nPATH=" << base_ << "\n[DK_S]\nPATH=" << sprav_ << "\n";
        dbe::config::loadFile(ini);
    }
    ~Installation() {
        dbe::config::reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    const std::string& base() const { return base_; }
    const std::string& sprav() const { return sprav_; }
    std::string folder(const std::string& alias) const { return alias == "DK_S" ? sprav_ : base_; }
    std::string path(const std::string& alias, const std::string& file) const {
        return folder(alias) + "/" + file;
    }

    // Creates a table of the dictionary with its layout, under the dictionary's file name.
    void createTable(const dk::TableDef& def) const {
        dbe::Table t;
        t.setDatabaseName(def.alias);
        t.setTableName(def.file);
        t.createTable(dk::EngineFieldDefs(def));
    }
    void createTable(const std::string& alias, const std::string& file,
                     const std::vector<dbe::FieldDef>& fields) const {
        dbe::Table t;
        t.setDatabaseName(alias);
        t.setTableName(file);
        t.createTable(fields);
    }
    // Every table of the dictionary and the four that only the index list names.
    void createAllTables() const {
        for (const dk::TableDef& def : dk::BuiltInTableDefs()) createTable(def);
        using LT = dbe::LogicalType;
        createTable("DK_B", "KD32_.DBF", {{"KOD", LT::Char, 4}});
        createTable("DK_B", "KDO32_.DBF", {{"KOD", LT::Char, 4}});
        createTable("DK_B", "KDS32_.DBF", {{"KODDOH", LT::Char, 4}, {"FLAG", LT::Char, 1}});
        createTable("DK_B", "KV32_.DBF", {{"KOD", LT::Char, 2}});
    }
    // A non-empty file in place of every index file of the index list: the check judges
    // index files by their size alone.
    void placeIndexFiles() const {
        for (const dk::IndexDef& e : dk::MakeIndexList().IndexDefs())
            std::ofstream(path(e.alias, dk::IndexFileName(e.file, ".MDX"))) << "index";
    }

    // The tags of an .mdx file in the order of its tag table, each as "NAME <expression>",
    // read from the bytes (tag table at 544, 32 bytes an entry: header page, name; the key
    // expression at byte 24 of the tag's header block).
    static std::vector<std::string> mdxTags(const std::string& file) {
        const std::string d = bytes(file);
        const auto u16 = [&](size_t o) { return size_t(uint8_t(d.at(o))) | size_t(uint8_t(d.at(o + 1))) << 8; };
        std::vector<std::string> tags;
        for (size_t i = 0; i < u16(28); ++i) {
            const size_t entry = 544 + 32 * i;
            const size_t page = u16(entry) | u16(entry + 2) << 16;
            const auto text = [&](size_t at) { return d.substr(at, d.find('\0', at) - at); };
            tags.push_back(text(entry + 4) + " <" + text(page * 512 + 24) + ">");
        }
        return tags;
    }

    static std::string bytes(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

  private:
    std::string root_, base_, sprav_;
};

}  // namespace dktest
