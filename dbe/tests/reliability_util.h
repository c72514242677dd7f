// Helpers of the pack and reliability tests: a small table NOM N(11,0), NAME C(20) with a
// production index of three tags (character with UPPER, numeric, and one with a FOR
// condition), readers of its visible records, and the consistency check as a test assertion.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>

#include <string>
#include <utility>
#include <vector>

#include "consistency.h"
#include "dbe/dbf_flags.h"
#include "dbe/file.h"
#include "dbe/table.h"
#include "expr.h"
#include "index_regen.h"
#include "mdx.h"

namespace dbetest {

struct Row {
    int nom;
    std::string name;
    bool operator==(const Row&) const = default;
};

inline std::string rowName(int nom) { return "Name " + std::to_string(nom * 7 % 1000); }

// Creates path with records NOM = 1..n, deletes every deleteEvery-th (0: none); with an index,
// builds its tags from the records and sets byte 28.
inline void makeIndexedTable(const std::string& path, int n, int deleteEvery, bool withIndex = true) {
    using namespace dbe;
    {
        Table t;
        t.setTableName(path);
        t.createTable({{"NOM", LogicalType::Int32}, {"NAME", LogicalType::Char, 20}});
        t.open();
        for (int i = 1; i <= n; ++i) {
            t.append();
            t.field("NOM").setAsInteger(i);
            t.field("NAME").setAsString(rowName(i));
            t.post();
        }
        if (deleteEvery > 0) {
            t.first();
            int i = 0;
            while (!t.eof() && !t.isEmpty()) {
                if (++i % deleteEvery == 0) {
                    const uint32_t before = t.recNo();
                    t.deleteRecord();
                    if (t.recNo() <= before) break;
                } else {
                    t.next();
                }
            }
        }
    }
    if (!withIndex) return;
    const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> tags = {
        {"NAMEU", {"UPPER(NAME)", ""}}, {"NOM", {"NOM", ""}}, {"LIVE", {"STR(NOM,11)+NAME", ".NOT. DELETED()"}}};
    const std::vector<expr::FieldInfo> fields = {{"NOM", 'N', 1, 11, 0}, {"NAME", 'C', 12, 20, 0}};
    const std::string mdxPath = replaceExtension(path, ".mdx");
    auto index = mdx::MdxFile::create(mdxPath, fileNameOf(replaceExtension(path, "")));
    for (const auto& [name, e] : tags) {
        const auto k = expr::KeyExpr::compile(e.first, fields);
        index->addTag({name, e.first, e.second, k.type(), uint16_t(k.keyLength()), false, false}, {});
    }
    index.reset();
    ASSERT_TRUE(writeMdxFlag(path, 1));
    auto file = fileSystem().open(path, OpenMode::ReadOnly);
    const DbfHeader h = readDbfHeader(*file, path);
    regenerateProductionIndex(path, *file, h, h.recordCount);
}

// The visible records in natural order.
inline std::vector<Row> visibleRows(const std::string& path) {
    dbe::Table t;
    t.setTableName(path);
    t.open();
    std::vector<Row> rows;
    for (t.first(); !t.eof() && !t.isEmpty(); t.next()) {
        rows.push_back({t.field("NOM").asInteger(), t.field("NAME").asString()});
        if (rows.size() > 100000) break;
    }
    return rows;
}

inline std::string differences(const std::string& path) {
    std::string s;
    for (const auto& d : dbe::checkTableConsistency(path)) s += dbe::describe(d) + "\n";
    return s;
}

// Files of the folder other than the table and its index (leftovers of the protocol).
inline std::vector<std::string> strayFiles(const std::string& folder) {
    std::vector<std::string> out;
    DIR* d = ::opendir(folder.c_str());
    while (dirent* e = d ? ::readdir(d) : nullptr) {
        const std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        const auto dot = n.find('.');
        const std::string ext = dot == std::string::npos ? "" : n.substr(dot);
        if (ext != ".dbf" && ext != ".mdx") out.push_back(n);
    }
    if (d) ::closedir(d);
    return out;
}

}  // namespace dbetest
