/*
 * Checks a table's production index against its records. For each tag it computes, per record,
 * whether the record belongs under the tag's FOR condition and what key it should have. It then
 * walks the tag's entries in index order and reports each disagreement as an IndexDifference.
 * checkTableConsistency() opens the files and bounds the record range, compareIndex() does the
 * walk, and one Collector shared by all tags stops gathering at the limit; describe() turns a
 * difference into text.
 */
#include "consistency.h"

#include <map>

#include "dbe/error.h"
#include "dbe/file.h"
#include "index_regen.h"
#include "mdx.h"

namespace dbe {
namespace {

// Printable ASCII passes through and every other byte becomes \x with two upper-case hex digits:
// the bytes 'A', 0x01 give "A\x01".
std::string hexOf(const std::string& key) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (unsigned char c : key) {
        if (c >= 0x20 && c < 0x7F) {
            s += static_cast<char>(c);
        } else {
            s += "\\x";
            s += digits[c >> 4];
            s += digits[c & 15];
        }
    }
    return s;
}

struct Collector {
    std::vector<IndexDifference>& out;
    size_t limit;
    // Once full, add() drops further differences and the loops in compareIndex stop on full().
    bool full() const { return out.size() >= limit; }
    void add(IndexDifference::Kind k, const std::string& tag, uint32_t recno, std::string detail) {
        if (!full()) out.push_back({k, tag, recno, std::move(detail)});
    }
};

}  // namespace

std::vector<IndexDifference> compareIndex(const File& dbf, const DbfHeader& header, uint32_t count,
                                          const mdx::MdxFile& index, size_t limit) {
    using Kind = IndexDifference::Kind;
    std::vector<IndexDifference> out;
    Collector c{out, limit};
    std::vector<mdx::TagInfo> infos;
    for (size_t i = 0; i < index.tagCount(); ++i) infos.push_back(index.tag(i));
    std::unique_ptr<TagKeys> keys;
    try {
        // TagKeys compiles every tag's key and FOR expression; if any of them fails, the whole
        // index is reported as one IndexUnusable difference.
        keys = std::make_unique<TagKeys>(infos, header);
    } catch (const Error& e) {
        c.add(Kind::IndexUnusable, "", 0, e.what());
        return out;
    }
    RecordReader reader(dbf, header);
    // Per tag: the key each record should have ("" when it does not belong in the tag).
    std::vector<std::string> want(size_t(count) + 1);
    // Both vectors are indexed by record number with slot 0 unused; they are reused for every tag,
    // and want[r] is read only where belongs[r] was set for the current tag.
    std::vector<uint8_t> belongs(size_t(count) + 1);
    std::string key;
    for (size_t t = 0; t < infos.size() && !c.full(); ++t) {
        const mdx::TagInfo& info = infos[t];
        const mdx::KeyOrder order{info.type, info.keyLength, info.descending};
        for (uint32_t r = 1; r <= count; ++r) {
            const uint8_t* rec = reader.record(r);
            // A record the reader cannot return counts as not belonging.
            belongs[r] = rec && keys->qualifies(t, rec);
            if (belongs[r]) keys->key(t, rec, want[r]);
        }
        // Keys are compared by the tag's key type over keyLength bytes, not as raw strings.
        auto same = [&](const std::string& a, const std::string& b) {
            return keys::compareKeys(info.type, reinterpret_cast<const uint8_t*>(a.data()),
                                     reinterpret_cast<const uint8_t*>(b.data()),
                                     info.keyLength) == 0;
        };
        std::vector<uint8_t> seen(size_t(count) + 1);
        std::map<std::string, int> uniqueSeen;  // unique tags: entries per key
        std::string prev;
        bool first = true;
        mdx::Cursor cur = index.cursor(t);
        for (bool ok = cur.seekFirst(); ok && !c.full(); ok = cur.next()) {
            const std::string k(cur.key());
            const uint32_t r = cur.recno();
            // Order is checked against the previous entry whatever else is wrong with this one,
            // using the tag's descending flag, so falling keys in a descending tag are not
            // reported.
            if (!first && order.compare(reinterpret_cast<const uint8_t*>(prev.data()),
                                        reinterpret_cast<const uint8_t*>(k.data())) > 0)
                c.add(Kind::OutOfOrder, info.name, r, "key '" + hexOf(k) + "'");
            first = false;
            prev = k;
            // Record number 0, a number past the records the file holds, or a record failing the
            // FOR condition makes the entry extra, and it is not checked further.
            if (r == 0 || r > count || !belongs[r]) {
                c.add(Kind::ExtraEntry, info.name, r, "key '" + hexOf(k) + "'");
                continue;
            }
            if (!same(k, want[r])) {
                c.add(Kind::WrongKey, info.name, r,
                      "key '" + hexOf(k) + "', the record gives '" + hexOf(want[r]) + "'");
                continue;
            }
            if (seen[r]) c.add(Kind::Duplicate, info.name, r, "record held twice");
            seen[r] = 1;
            // Only the second entry with a key is reported, so three entries with one key give one
            // Duplicate.
            if (info.unique && ++uniqueSeen[want[r]] == 2)
                c.add(Kind::Duplicate, info.name, r,
                      "key '" + hexOf(k) + "' held twice in a unique tag");
        }
        // After the walk, each belonging record not seen is missing; in a unique tag a record is
        // excused when an entry already holds its key, and only the first record of each absent
        // key is reported.
        for (uint32_t r = 1; r <= count && !c.full(); ++r) {
            if (!belongs[r] || seen[r]) continue;
            if (info.unique) {
                if (uniqueSeen.count(want[r])) continue;
                uniqueSeen[want[r]] = 1;
            }
            c.add(Kind::MissingEntry, info.name, r, "key '" + hexOf(want[r]) + "'");
        }
    }
    return out;
}

std::vector<IndexDifference> checkTableConsistency(const std::string& dbfPath, size_t limit) {
    auto file = fileSystem().open(dbfPath, OpenMode::ReadOnly);
    const DbfHeader h = readDbfHeader(*file, dbfPath);
    // A table without the production index flag set to 1 yields no differences.
    if (h.mdxFlag != 1) return {};
    const uint64_t size = file->size();
    // The record count is capped by what the file holds: header length 100, record length 50 and a
    // file of 1100 bytes give room 20, so a header claiming 25 records is checked for 20.
    const uint64_t room = size > h.headerLen ? (size - h.headerLen) / h.recordLen : 0;
    const uint32_t count = room < h.recordCount ? static_cast<uint32_t>(room) : h.recordCount;
    const std::string mdxPath = productionIndexPath(dbfPath);
    if (mdxPath.empty())
        return {
            {IndexDifference::Kind::IndexUnusable, "", 0, "the production index file is missing"}};
    std::unique_ptr<mdx::MdxFile> index;
    try {
        index = mdx::MdxFile::open(mdxPath, false);
    } catch (const Error& e) {
        return {{IndexDifference::Kind::IndexUnusable, "", 0, e.what()}};
    }
    return compareIndex(*file, h, count, *index, limit);
}

std::string describe(const IndexDifference& d) {
    static const char* const names[] = {"index unusable", "missing entry", "extra entry",
                                        "wrong key",      "duplicate",     "out of order"};
    // Indexed by the enum value, so the names must follow the order of IndexDifference::Kind; a
    // result reads like "wrong key, tag NAME, record 7: key ...".
    std::string s = names[static_cast<int>(d.kind)];
    if (!d.tag.empty()) s += ", tag " + d.tag;
    if (d.recno) s += ", record " + std::to_string(d.recno);
    if (!d.detail.empty()) s += ": " + d.detail;
    return s;
}

}  // namespace dbe
