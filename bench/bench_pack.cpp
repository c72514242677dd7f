// Pack of a 1 000 000-record street table (K5ULI layout, one tag
// KODREG+KODRAI+KODTOW+KODNAS+UPPER(NAME)) with a third of its records deleted, against the
// floor: copying the table file (written and synced) plus the bulk build of the tag from the
// records that stay. Usage: bench_pack [records] [folder]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "dbe/date.h"
#include "dbe/dbf_flags.h"
#include "dbe/error.h"
#include "dbe/file.h"
#include "dbe/table.h"
#include "dbf_header.h"
#include "index_regen.h"
#include "mdx.h"

using namespace dbe;
using Clock = std::chrono::steady_clock;

namespace {

// Returns the seconds from t0 to now on the steady clock, as a fraction.
double since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Tag expression used by makeTable both to compile the key and as the definition stored in the new
// index.
const char* const kTag = "KODREG+KODRAI+KODTOW+KODNAS+UPPER(NAME)";

// Blank-fills the whole field, then copies at most f.width bytes of v, so a shorter value stays
// blank-padded (for example "12" in a width-3 field becomes "12 ") and a longer one is cut at the
// width.
void put(uint8_t* rec, const DbfField& f, const std::string& v) {
    std::memset(rec + f.offset, ' ', f.width);
    std::memcpy(rec + f.offset, v.data(), std::min<size_t>(v.size(), f.width));
}

// Writes the table and its index; every third record deleted.
void makeTable(const std::string& path, uint32_t n) {
    // Widths add up to 68 bytes; with the leading deletion byte each record is 69 bytes.
    const std::vector<std::pair<const char*, uint8_t>> defs = {
        {"NAME", 40},  {"TIP", 3},    {"KODREG", 2}, {"KODRAI", 3}, {"KODTOW", 3},
        {"KODNAS", 3}, {"KODULI", 4}, {"PINDEX", 6}, {"GNINMB", 4}};
    std::vector<DbfField> fields;
    // Offsets start at 1 because byte 0 of every record holds the deletion mark.
    uint32_t off = 1;
    for (const auto& [name, w] : defs) {
        fields.push_back({name, 'C', w, 0, off});
        off += w;
    }
    const uint16_t recLen = static_cast<uint16_t>(off);
    std::vector<uint8_t> bytes = buildDbfFile(fields, 0xC9, Date::today());
    bytes.pop_back();  // the end mark comes after the records
    // Taken after the end byte is dropped, so headerLen is where record 0 begins.
    const size_t headerLen = bytes.size();
    // The built header is patched in place with the record count n and a 1 at kDbfMdxFlagOffset.
    putU32(&bytes[kDbfCountOffset], n);
    bytes[kDbfMdxFlagOffset] = 1;
    // Room for n records plus one trailing byte, which receives kDbfEof once the records are
    // filled.
    bytes.resize(headerLen + size_t(n) * recLen + 1);
    // Fixed seed, so every run writes the same table.
    std::mt19937_64 rng(7);
    static const char letters[] =
        "\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xCA\xCB\xCC\xCD\xCE\xCF\xD0\xD1\xD2 ";
    for (uint32_t r = 0; r < n; ++r) {
        uint8_t* rec = &bytes[headerLen + size_t(r) * recLen];
        // Records with r % 3 == 2 get the deletion mark; for n = 1 000 000 that is 333 333 deleted
        // and 666 667 kept.
        rec[0] = r % 3 == 2 ? '*' : ' ';
        std::string name;
        // Twelve bytes drawn from letters; sizeof letters - 1 leaves out the string's terminating
        // NUL.
        for (int i = 0; i < 12; ++i) name += letters[rng() % (sizeof letters - 1)];
        char buf[16];
        put(rec, fields[0], name + " \xF3\xEB.");
        put(rec, fields[1], "\xF3\xEB");
        std::snprintf(buf, sizeof buf, "%02u", unsigned(rng() % 90 + 1));
        put(rec, fields[2], buf);
        std::snprintf(buf, sizeof buf, "%03u", unsigned(rng() % 60));
        put(rec, fields[3], buf);
        put(rec, fields[4], "000");
        std::snprintf(buf, sizeof buf, "%03u", unsigned(rng() % 200));
        put(rec, fields[5], buf);
        std::snprintf(buf, sizeof buf, "%04u", r % 10000);
        put(rec, fields[6], buf);
        std::snprintf(buf, sizeof buf, "%06u", unsigned(rng() % 1000000));
        put(rec, fields[7], buf);
        put(rec, fields[8], "0000");
    }
    bytes.back() = kDbfEof;
    {
        // The writing handle is released at the end of this block, before the file is reopened
        // read-only below.
        auto f = fileSystem().open(path, OpenMode::Create);
        f->write(0, bytes.data(), bytes.size());
    }
    auto file = fileSystem().open(path, OpenMode::ReadOnly);
    const DbfHeader h = readDbfHeader(*file, path);
    // The tag is compiled against the field layout read back from the written header; this gives
    // the key type and length for the tag definition.
    const auto key = expr::KeyExpr::compile(kTag, fieldInfosOf(h.fields));
    auto index = mdx::MdxFile::create(replaceExtension(path, ".mdx"), "K5ULI");
    // The tag is added with an empty entry list, and the index handle is released before
    // regenerateProductionIndex is called with the table, its header and n.
    index->addTag({"RRTNNMX", kTag, "", key.type(), uint16_t(key.keyLength()), false, false}, {});
    index.reset();
    regenerateProductionIndex(path, *file, h, n);
}

// The floor: the table file copied (written and synced) and the tag built from the records
// that stay after a pack.
double floorSeconds(const std::string& path, const std::string& copyPath) {
    // The clock starts before the source is opened, so the header read and the index-definition
    // read count toward the floor.
    const auto t0 = Clock::now();
    auto src = fileSystem().open(path, OpenMode::ReadOnly);
    const DbfHeader h = readDbfHeader(*src, path);
    {
        auto out = fileSystem().open(copyPath, OpenMode::Create);
        // Copied in 1 MiB chunks; the last chunk is min(chunk, size - off), so a file of 2.5 MiB
        // is copied as 1, 1 and 0.5 MiB.
        const size_t chunk = 1 << 20;
        std::vector<uint8_t> buf(chunk);
        for (uint64_t off = 0; off < src->size(); off += chunk) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(chunk, src->size() - off));
            src->read(off, buf.data(), n);
            out->write(off, buf.data(), n);
        }
        // Synced before the copy is closed, so the floor includes the flush to storage.
        out->sync();
    }
    // The tag definition is read back from the .mdx that makeTable wrote; kTag is not used here.
    const IndexDefinition def = readIndexDefinition(replaceExtension(path, ".mdx"));
    const TagKeys keys(def.tags, h);
    // One entry list, because the index holds one tag; entries[0] is moved into the build below.
    std::vector<std::vector<mdx::Entry>> entries(1);
    RecordReader reader(*src, h);
    uint32_t kept = 0;
    // Record numbers start at 1. kept renumbers the records that stay the way a pack does: if
    // records 1, 2, 4 survive and 3 is deleted, they get numbers 1, 2, 3.
    for (uint32_t r = 1; r <= h.recordCount; ++r) {
        const uint8_t* rec = reader.record(r);
        if (rec[0] != '*') keys.collect(rec, ++kept, entries);
    }
    // The index is written to copyPath plus ".mdx", next to the copy; remove_all at the end of
    // main deletes it with the folder.
    auto index = mdx::MdxFile::build(copyPath + ".mdx", def.tableName,
                                     {{def.tags[0], std::move(entries[0])}});
    index->flush();
    return since(t0);
}

}  // namespace

int main(int argc, char** argv) {
    const uint32_t n = argc > 1 ? static_cast<uint32_t>(std::atol(argv[1])) : 1000000;
    const std::filesystem::path dir = argc > 2
                                          ? std::filesystem::path(argv[2])
                                          : std::filesystem::temp_directory_path() / "bench_pack";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "K5ULI.dbf").string();
    auto t0 = Clock::now();
    makeTable(path, n);
    std::printf("table of %u records (a third deleted) with its index written: %.3f s\n", n,
                since(t0));
    std::printf("table file %.1f MB, index %.1f MB\n",
                double(std::filesystem::file_size(path)) / 1e6,
                double(std::filesystem::file_size(dir / "K5ULI.mdx")) / 1e6);

    // Measured before the pack, because the pack rewrites K5ULI.dbf in place.
    const double floor = floorSeconds(path, (dir / "COPY.dbf").string());
    std::printf("floor: copy of the file (synced) + bulk build of the tag: %.3f s\n", floor);

    Table t;
    t.setTableName(path);
    t.setExclusive(true);
    t.open();
    // Only pack() is timed; the exclusive open comes before the clock starts.
    t0 = Clock::now();
    const uint16_t rc = t.pack();
    const double packSecs = since(t0);
    // A nonzero return code is reported together with the text from lastErrorInfo, and the program
    // exits with 1.
    if (rc != 0) {
        std::printf("pack failed: %u %s\n", unsigned(rc), lastErrorInfo().codeText.c_str());
        return 1;
    }
    std::printf(
        "pack (%u records left, tag regenerated, files synced and moved into place): %.3f s, %.2fx "
        "the floor\n",
        t.recordCount(), packSecs, packSecs / floor);
    t.close();
    // Deletes the whole folder, including a folder given on the command line.
    std::filesystem::remove_all(dir);
    return 0;
}
