/*
 * Rebuilds a table's production index from its records. The tag definitions are read from the
 * existing index file. Each tag's key and FOR expressions are compiled against the table's fields,
 * and then every record adds a key and record number to each tag it qualifies for. The new index
 * is written to a ".tmp" file and renamed over the old one, so a failure leaves the old index in
 * place.
 */
#include "index_regen.h"

#include <cstring>

#include "dbe/error.h"
#include "dbe/file.h"

namespace dbe {

// Keeps the order of the fields, so a position in this list is the field's number.
std::vector<expr::FieldInfo> fieldInfosOf(const std::vector<DbfField>& fields) {
    std::vector<expr::FieldInfo> out;
    out.reserve(fields.size());
    for (const auto& f : fields) out.push_back({f.name, f.type, f.offset, f.width, f.decimals});
    return out;
}

// An empty result means no index file was found.
std::string productionIndexPath(const std::string& dbfPath) {
    return resolveCaseInsensitive(replaceExtension(dbfPath, ".mdx"));
}

IndexDefinition readIndexDefinition(const std::string& mdxPath) {
    using namespace mdx::layout;
    auto file = fileSystem().open(mdxPath, OpenMode::ReadOnly);
    const uint64_t size = file->size();
    if (size < kHeaderPages * kPageSize) corrupt(mdxPath, "file too short for an index header");
    std::vector<uint8_t> head(kHeaderPages * kPageSize);
    file->read(0, head.data(), head.size());
    const FileHeader h = parseFileHeader(head.data(), size, mdxPath);
    const size_t blockBytes = size_t(h.blockPages) * kPageSize;
    IndexDefinition def;
    size_t nameLen = 0;
    while (nameLen < 16 && head[4 + nameLen]) ++nameLen;
    def.tableName.assign(reinterpret_cast<const char*>(&head[4]), nameLen);
    std::vector<uint8_t> block(blockBytes);
    for (size_t i = 0; i < h.tagCount; ++i) {
        const uint8_t* entry = &head[kTagTableOffset + i * kTagEntrySize];
        const uint64_t off = uint64_t(u32(entry)) * kPageSize;
        // A tag's block must start after the header pages and end inside the file; otherwise the
        // file is reported as corrupt.
        if (u32(entry) < kHeaderPages || off + blockBytes > size)
            corrupt(mdxPath, "tag " + std::to_string(i + 1) + ": header outside the file");
        file->read(off, block.data(), blockBytes);
        const TagRecord t = parseTag(entry, block.data(), blockBytes, mdxPath);
        def.tags.push_back(
            {t.name, t.expression, t.forExpression, t.type, t.keyLength, t.unique, t.descending});
    }
    return def;
}

TagKeys::TagKeys(const std::vector<mdx::TagInfo>& tags, const DbfHeader& table,
                 std::optional<CodePage> codePage) {
    const auto infos = fieldInfosOf(table.fields);
    // A given code page wins; otherwise it follows from the table's language driver.
    const CodePage cp = codePage.value_or(codePageOfDriver(table.langDriver));
    for (const auto& t : tags) {
        Tag k;
        try {
            k.key = expr::KeyExpr::compile(t.expression, infos, cp);
            if (!t.forExpression.empty()) {
                k.cond = expr::Condition::compile(t.forExpression, infos, cp);
                k.hasCond = true;
            }
        } catch (const Error& e) {
            // Compile errors are thrown again with the tag and its expression added before the
            // first two context lines of the original error.
            throw Error(code::InvalidIndexExpr, {"Tag: " + t.name, "Expression: " + t.expression,
                                                 e.context()[0], e.context()[1]});
        }
        // A key whose type differs from the tag's recorded type is rejected, since its keys could
        // not be compared with the index's.
        if (k.key.type() != t.type)
            throw Error(code::InvalidIndexExpr, {"Tag: " + t.name, "Expression: " + t.expression,
                                                 "the key type differs from the index"});
        k.keyLength = t.keyLength;
        tags_.push_back(std::move(k));
    }
}

bool TagKeys::qualifies(size_t i, const uint8_t* record) const {
    // A tag without a FOR condition takes every record.
    return !tags_[i].hasCond || tags_[i].cond.evaluate(record);
}

void TagKeys::key(size_t i, const uint8_t* record, std::string& out) const {
    tags_[i].key.evaluate(record, out);
    // A foreign file may give a character tag another length than the expression has.
    if (out.size() != tags_[i].keyLength) out.resize(tags_[i].keyLength, ' ');
}

void TagKeys::collect(const uint8_t* record, uint32_t recno,
                      std::vector<std::vector<mdx::Entry>>& out) const {
    for (size_t i = 0; i < tags_.size(); ++i) {
        if (!qualifies(i, record)) continue;
        // The key is built in the shared scratch_ string and copied into the entry, so out must
        // hold one vector per tag.
        key(i, record, scratch_);
        out[i].push_back({scratch_, recno});
    }
}

const uint8_t* RecordReader::record(uint32_t recno) {
    // Record numbers start at 1; the header comes before record 1.
    const uint64_t off = header_.headerLen + uint64_t(recno - 1) * header_.recordLen;
    if (const uint8_t* p = file_.view(off, header_.recordLen)) return p;
    if (off + header_.recordLen > file_.size()) return nullptr;
    // When the file gives no view, the record is copied into copy_, which the next call
    // overwrites.
    copy_.resize(header_.recordLen);
    file_.read(off, copy_.data(), copy_.size());
    return copy_.data();
}

std::vector<std::vector<mdx::Entry>> collectEntries(const TagKeys& keys, const File& dbf,
                                                    const DbfHeader& header, uint32_t count) {
    std::vector<std::vector<mdx::Entry>> entries(keys.size());
    RecordReader reader(dbf, header);
    for (uint32_t r = 1; r <= count; ++r) {
        const uint8_t* rec = reader.record(r);
        // Collection stops at the first record past the end of the file, even if count claims
        // more.
        if (!rec) break;
        keys.collect(rec, r, entries);
    }
    return entries;
}

void buildIndexFile(const std::string& path, const IndexDefinition& def, const TagKeys& keys,
                    const File& dbf, const DbfHeader& header, uint32_t count) {
    std::vector<std::vector<mdx::Entry>> entries = collectEntries(keys, dbf, header, count);
    std::vector<mdx::TagBuild> builds;
    // Entries pair with def.tags by position; this holds because TagKeys was built from the same
    // list in the same order.
    for (size_t i = 0; i < def.tags.size(); ++i)
        builds.push_back({def.tags[i], std::move(entries[i])});
    auto fresh = mdx::MdxFile::build(path, def.tableName, std::move(builds));
    fresh->flush();
}

void regenerateProductionIndex(const std::string& dbfPath, const File& dbf, const DbfHeader& header,
                               uint32_t count) {
    // Only a table whose header marks a production index (flag 1) has one to rebuild.
    if (header.mdxFlag != 1) return;
    const std::string mdxPath = productionIndexPath(dbfPath);
    if (mdxPath.empty()) return;
    const IndexDefinition def = readIndexDefinition(mdxPath);
    const TagKeys keys(def.tags, header);
    FileSystem& fs = fileSystem();
    const std::string tmp = mdxPath + ".tmp";
    try {
        buildIndexFile(tmp, def, keys, dbf, header, count);
        fs.rename(tmp, mdxPath);
    } catch (...) {
        // On any failure the partial file is removed and the error is passed on; the old index is
        // left untouched.
        fs.remove(tmp);
        throw;
    }
    // Syncing the folder makes the rename itself durable.
    fs.syncDir(folderOf(mdxPath));
}

}  // namespace dbe
