// What the fuzz tests do with one input: the table, index and SQL readers are run over it to
// the end; each must finish or throw dbe::Error, never crash, hang or allocate without bound.
// Shared by the bounded mutation test and the libFuzzer targets in dbe/fuzz.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "consistency.h"
#include "dbe/error.h"
#include "dbe/table.h"
#include "index_regen.h"
#include "mdx.h"
#include "sql.h"

namespace dbefuzz {

inline void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Opens the table (read-only), reads every field of every record, and compares its index
// with the records when an index file lies beside it.
inline void exerciseTable(const std::string& dbfPath) {
    try {
        dbe::Table t;
        t.setTableName(dbfPath);
        t.setReadOnly(true);
        t.open();
        std::string value;
        int guard = 0;
        for (t.first(); !t.eof() && !t.isEmpty() && guard < 100000; t.next(), ++guard)
            for (dbe::Field* f : t.fields()) {
                try {
                    f->asString(value);
                } catch (const dbe::Error&) {
                }
            }
    } catch (const dbe::Error&) {
    }
    try {
        (void)dbe::checkTableConsistency(dbfPath, 50);
    } catch (const dbe::Error&) {
    }
}

// Opens the index with full validation, walks every tag both ways and searches in it.
inline void exerciseIndex(const std::string& mdxPath) {
    try {
        (void)dbe::readIndexDefinition(mdxPath);
    } catch (const dbe::Error&) {
    }
    try {
        auto index = dbe::mdx::MdxFile::open(mdxPath, false);
        for (size_t i = 0; i < index->tagCount(); ++i) {
            const auto entries = index->entries(i);
            auto c = index->cursor(i);
            for (bool ok = c.seekLast(); ok; ok = c.prev()) {
            }
            if (!entries.empty()) {
                const std::string& k = entries[entries.size() / 2].key;
                c.seek(k, k.size());
                c.seek(k.substr(0, 1), 1, 1);
            }
        }
    } catch (const dbe::Error&) {
    }
}

inline void exerciseSql(std::string_view text) {
    try {
        (void)dbe::sql::parse(text);
    } catch (const dbe::Error&) {
    }
}

}  // namespace dbefuzz
