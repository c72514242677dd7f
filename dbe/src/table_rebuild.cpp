#include "dbe/table_rebuild.h"

#include <optional>
#include <vector>

#include "crash_safety.h"
#include "dbe/date.h"
#include "dbe/error.h"
#include "dbe/file.h"
#include "dbf_header.h"
#include "index_regen.h"

namespace dbe {

struct TableRebuild::State {
    Table held;   // the table, open exclusively so that nobody changes it meanwhile
    Table fresh;  // the new table, NAME.dbf.tmp
    std::string path, tmp;
    std::string mdxPath;  // the table's production index; empty when it has none
    IndexDefinition def;
    std::optional<TagKeys> keys;
    bool done = false;

    // Closes both tables and removes the new files (nothing of the table is touched).
    void abandon() noexcept {
        try {
            fresh.close();
        } catch (...) {
        }
        FileSystem& fs = fileSystem();
        fs.remove(tmp);
        if (!mdxPath.empty()) fs.remove(recovery::tempPath(mdxPath));
        try {
            held.close();
        } catch (...) {
        }
        done = true;
    }

    // The error as the user knows the table: the new files are the table's own to him.
    Error named(const Error& e) const {
        std::vector<std::pair<std::string, std::string>> names{{tmp, path}};
        if (!mdxPath.empty()) names.emplace_back(recovery::tempPath(mdxPath), mdxPath);
        const auto rename = [&](std::string text) {
            for (const auto& [from, to] : names)
                for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
                    text.replace(at, from.size(), to);
            return text;
        };
        Error::Context context = e.context();
        for (std::string& c : context) c = rename(c);
        return Error(e.code(), context, rename(e.what()));
    }
    // Rethrows the error being handled, an engine error as named() gives it.
    [[noreturn]] void rethrowNamed() const {
        try {
            throw;
        } catch (const Error& e) {
            throw named(e);
        }
    }
};

TableRebuild::TableRebuild(const Table& target) : s_(std::make_unique<State>()) {
    State& s = *s_;
    s.path = target.filePath();
    s.tmp = recovery::tempPath(s.path);
    s.held.setTableName(s.path);
    s.held.setExclusive(true);
    s.held.open();  // a leftover of an interrupted job is recovered here first
    try {
        FileSystem& fs = fileSystem();
        std::vector<uint8_t> head;
        {
            auto file = fs.open(s.path, OpenMode::ReadWrite);  // a read-only table stays
            const DbfHeader h = readDbfHeader(*file, s.path);
            if (h.mdxFlag == 1) {
                s.mdxPath = productionIndexPath(s.path);
                s.def = readIndexDefinition(s.mdxPath);
                s.keys.emplace(s.def.tags, h);  // every tag must be buildable
            }
            head.resize(h.headerLen);
            file->read(0, head.data(), head.size());
        }
        // The table's own header and field descriptors, without records and without the
        // index flag while it fills.
        int y, m, d;
        Date::today().ymd(y, m, d);
        head[1] = static_cast<uint8_t>(y - 1900);
        head[2] = static_cast<uint8_t>(m);
        head[3] = static_cast<uint8_t>(d);
        putU32(&head[kDbfCountOffset], 0);
        head[kDbfMdxFlagOffset] = 0;
        head.push_back(kDbfEof);
        fs.open(s.tmp, OpenMode::Create)->write(0, head.data(), head.size());
        s.fresh.setTableName(s.tmp);
        s.fresh.setExclusive(true);
        s.fresh.open();
    } catch (...) {
        s.abandon();
        s.rethrowNamed();
    }
}

TableRebuild::~TableRebuild() {
    if (!s_->done) s_->abandon();
}

Table& TableRebuild::table() {
    return s_->fresh;
}

const std::string& TableRebuild::path() const {
    return s_->path;
}

Error TableRebuild::tableError(const Error& e) const {
    return s_->named(e);
}

void TableRebuild::commit() {
    State& s = *s_;
    if (s.done)
        throw Error(code::TableNotOpen, {"Table: " + s.path, "the rebuild has ended already"});
    FileSystem& fs = fileSystem();
    const std::string tmpMdx = s.mdxPath.empty() ? std::string() : recovery::tempPath(s.mdxPath);
    bool moved = false;
    try {
        s.fresh.close();
        // Locked from here until the files are in place, so that no opener of the table can
        // take the half-moved pair for an interrupted job of its own.
        auto out = fs.open(s.tmp, OpenMode::ReadWrite);
        if (!out->tryLock(LockMode::Exclusive))
            throw Error(code::TableLocked, {"File: " + s.tmp, "the new table file is in use"});
        DbfHeader h = readDbfHeader(*out, s.tmp);
        checkRecordsPresent(h, out->size(), s.tmp);
        std::vector<recovery::Move> moves{{s.tmp, s.path}};
        if (s.keys) {
            buildIndexFile(tmpMdx, s.def, *s.keys, *out, h, h.recordCount);
            const uint8_t flag = 1;
            out->write(kDbfMdxFlagOffset, &flag, 1);
            moves.push_back({tmpMdx, s.mdxPath});
        }
        out->sync();
        recovery::replaceFiles(s.path, moves, moved);
    } catch (...) {
        if (moved) {
            // The table file is the new one already; the next open moves the index too.
            try {
                s.held.close();
            } catch (...) {
            }
            s.done = true;
        } else {
            s.abandon();
        }
        s.rethrowNamed();
    }
    s.done = true;
    s.held.close();
}

}  // namespace dbe
