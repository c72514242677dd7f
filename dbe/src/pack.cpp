/*
 * Packs a table in three steps: the surviving records go to a temporary table file, a new
 * production index is built from keys collected along the way, and both files are moved into place
 * through recovery::replaceFiles. Every check that can refuse runs before the temporary file is
 * created. Records are renumbered by their new position, and the index entries use those new
 * numbers. The handle that wrote the new table, with its exclusive lock, becomes the table's file
 * once the move is done.
 */
#include "pack.h"

#include <cstring>

#include "crash_safety.h"
#include "dbe/date.h"
#include "dbe/error.h"
#include "dbe/file.h"
#include "index_regen.h"
#include "shared_table.h"

namespace dbe {
namespace {

// The new table file keeps the handle (and the lock) it was written through; only its name
// changed.
class RenamedFile final : public ForwardingFile {
  public:
    // Only the reported path differs; everything else is forwarded to the handle that wrote the
    // file.
    RenamedFile(std::unique_ptr<File> inner, std::string path)
        : ForwardingFile(std::move(inner)), path_(std::move(path)) {}
    const std::string& path() const override { return path_; }

  private:
    std::string path_;
};

// Kept records are buffered until they reach this size and are then written in one call; the
// buffer reserves one extra record so crossing the limit does not reallocate.
constexpr size_t kChunk = 256 * 1024;

}  // namespace

void packTable(SharedTable& table) {
    const std::string path = table.path();
    // Any second user of the shared state would still be reading the old file.
    if (!table.heldExclusive() || table.users() != 1)
        throw Error(code::NeedExclusiveAccess,
                    {"Table: " + path, "the table is not open for exclusive use"});
    if (!table.writable()) throw Error(code::ReadOnlyTable, table.readOnlyContext());
    if (table.broken())
        throw Error(code::WriteError, {"Table: " + path, "an earlier write to the table failed"});
    table.checkReplaceable();
    const DbfHeader& h = table.header();
    const File& src = table.file();
    const uint32_t count = table.recordCount();

    // Everything that can refuse is checked before anything is written.
    const std::string mdxPath = h.mdxFlag == 1 ? productionIndexPath(path) : std::string();
    IndexDefinition def;
    std::unique_ptr<TagKeys> keys;
    if (!mdxPath.empty()) {
        def = readIndexDefinition(mdxPath);
        keys = std::make_unique<TagKeys>(def.tags, h, table.codePage());
    }

    FileSystem& fs = fileSystem();
    const std::string tmp = recovery::tempPath(path);
    const std::string tmpMdx = mdxPath.empty() ? std::string() : recovery::tempPath(mdxPath);
    bool keepTemps = false;
    std::unique_ptr<File> out;
    try {
        out = fs.open(tmp, OpenMode::Create);
        if (!out->tryLock(LockMode::Exclusive))
            throw Error(code::TableLocked, {"File: " + tmp, "the new table file is in use"});
        std::vector<uint8_t> head(h.headerLen);
        src.read(0, head.data(), head.size());
        std::vector<std::vector<mdx::Entry>> entries(keys ? keys->size() : 0);
        for (auto& e : entries) e.reserve(count);
        std::vector<uint8_t> buf;
        buf.reserve(kChunk + h.recordLen);
        uint64_t at = h.headerLen;
        uint32_t kept = 0;
        RecordReader reader(src, h);
        // r walks the old record numbers and kept counts the new ones; the loop stops at the first
        // record the reader cannot return.
        for (uint32_t r = 1; r <= count; ++r) {
            const uint8_t* rec = reader.record(r);
            if (!rec) break;
            if (rec[0] == kDeletedMark) continue;
            ++kept;
            if (keys) keys->collect(rec, kept, entries);
            buf.insert(buf.end(), rec, rec + h.recordLen);
            if (buf.size() >= kChunk) {
                out->write(at, buf.data(), buf.size());
                at += buf.size();
                buf.clear();
            }
        }
        // The end-of-file mark goes out with the last, partial chunk.
        buf.push_back(kDbfEof);
        out->write(at, buf.data(), buf.size());
        int y, m, d;
        Date::today().ymd(y, m, d);
        head[1] = static_cast<uint8_t>(y - 1900);
        head[2] = static_cast<uint8_t>(m);
        head[3] = static_cast<uint8_t>(d);
        putU32(&head[kDbfCountOffset], kept);
        // The header is written after the records, with the new count, and everything is synced
        // before any rename.
        out->write(0, head.data(), head.size());
        out->sync();

        std::vector<recovery::Move> moves{{tmp, path}};
        if (keys) {
            std::vector<mdx::TagBuild> builds;
            for (size_t i = 0; i < def.tags.size(); ++i)
                builds.push_back({def.tags[i], std::move(entries[i])});
            auto index = mdx::MdxFile::build(tmpMdx, def.tableName, std::move(builds));
            index->flush();
            // The index is closed so its file is complete before it is moved.
            index.reset();
            moves.push_back({tmpMdx, mdxPath});
        }
        bool moved = false;
        try {
            recovery::replaceFiles(path, moves, moved);
        } catch (...) {
            if (moved) {
                // The table file is the new one already: work on it, the next open ends the job.
                keepTemps = true;
                // The temporary index is kept so the next open can finish the move, and the table
                // refuses writes until then.
                table.replaceFile(std::make_unique<RenamedFile>(std::move(out), path));
                table.markBroken();
            }
            throw;
        }
    } catch (...) {
        if (!keepTemps) {
            out.reset();
            fs.remove(tmp);
            if (!tmpMdx.empty()) fs.remove(tmpMdx);
        }
        throw;
    }
    // The table keeps the same handle and lock, now under the table's own name.
    table.replaceFile(std::make_unique<RenamedFile>(std::move(out), path));
}

}  // namespace dbe
