#include "shared_repair.h"

#include <algorithm>
#include <vector>

#include "dbe/file.h"
#include "dbf_header.h"
#include "index_regen.h"
#include "mdx.h"

namespace dbe::recovery {
namespace {

// The end-of-file mark after the last counted record, where an append that died before its
// count left its record: the rest of that record goes too, so the room after the mark holds
// zeros again (the last program to close the table cuts it there).
void endRecordsAt(File& dbf, const DbfHeader& h, uint32_t count) {
    const uint64_t end = h.headerLen + uint64_t(count) * h.recordLen;
    if (end >= dbf.size()) return;  // no mark, as some writers leave it
    uint8_t b = 0;
    dbf.read(end, &b, 1);
    if (b == kDbfEof) return;
    std::vector<uint8_t> tail(static_cast<size_t>(std::min<uint64_t>(dbf.size() - end, h.recordLen + 1)), 0);
    tail[0] = kDbfEof;
    dbf.write(end, tail.data(), tail.size());
}

}  // namespace

bool repairInterruptedChange(const std::string& dbfPath, File& dbf, const std::string& mdxPath,
                             CodePage codePage) {
    auto index = mdx::MdxFile::openForRepair(mdxPath);
    if (!index->changeInterrupted()) return false;
    (void)dbf.view(dbf.size(), 1);  // takes in the file's length
    const DbfHeader h = readDbfHeader(dbf, dbfPath);
    const uint64_t room = dbf.size() > h.headerLen ? (dbf.size() - h.headerLen) / h.recordLen : 0;
    const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(h.recordCount, room));
    std::vector<mdx::TagInfo> tags;
    for (size_t i = 0; i < index->tagCount(); ++i) tags.push_back(index->tag(i));
    std::vector<std::vector<mdx::Entry>> entries = collectEntries(TagKeys(tags, h, codePage), dbf, h, count);
    // A change of its own: the sequence moves on (still odd) and is even only at the end.
    index->beginChange();
    index->rebuildInPlace(std::move(entries));
    endRecordsAt(dbf, h, count);
    index->endChange();
    return true;
}

}  // namespace dbe::recovery
