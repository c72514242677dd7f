/*
 * Keeps the compiled key expressions and FOR conditions of a table's MDX tags in step with the
 * file's own tag list, so that tags_[i] and file_->tag(i) are the same tag. The constructor
 * compiles every tag the file holds and stores any failure in the Tag's error instead of throwing.
 * addTag and deleteTag change the file and tags_ together. recordChanging works out and checks
 * every tag's change before it writes any, and tableEmptying resets every tag to empty.
 */
#include "production_index.h"

#include <algorithm>
#include <cstring>

#include "dbe/cp1251.h"
#include "dbe/error.h"
#include "dbe/file.h"
#include "prefault.h"

namespace dbe {

// Copies each field's name, type, offset, width and decimals into the form the expression compiler
// takes, keeping the table's field order.
std::vector<expr::FieldInfo> fieldInfos(const std::vector<DbfField>& fields) {
    std::vector<expr::FieldInfo> out;
    out.reserve(fields.size());
    for (const auto& f : fields) out.push_back({f.name, f.type, f.offset, f.width, f.decimals});
    return out;
}

std::string ProductionIndex::findFile(const std::string& dbfPath) {
    return resolveCaseInsensitive(replaceExtension(dbfPath, ".mdx"));
}

// Any lower-case letter after the last dot of the table's file name gives ".mdx", otherwise
// ".MDX": "stock.dbf" gives the lower-case extension, while "STOCK.DBF" or a name without a dot
// gives the upper-case one.
std::string ProductionIndex::newFilePath(const std::string& dbfPath) {
    const std::string name = fileNameOf(dbfPath);
    const auto dot = name.find_last_of('.');
    bool lower = false;
    if (dot != std::string::npos)
        for (size_t i = dot + 1; i < name.size(); ++i)
            if (name[i] >= 'a' && name[i] <= 'z') lower = true;
    return replaceExtension(dbfPath, lower ? ".mdx" : ".MDX");
}

ProductionIndex::ProductionIndex(std::unique_ptr<mdx::MdxFile> file, const DbfHeader& table,
                                 CodePage codePage)
    : file_(std::move(file)), fields_(fieldInfos(table.fields)), codePage_(codePage) {
    // One compiled Tag per file tag, in the file's order, so the same index names the same tag in
    // tags_ and in file_.
    for (size_t i = 0; i < file_->tagCount(); ++i) tags_.push_back(compileTag(file_->tag(i)));
}

std::unique_ptr<ProductionIndex> ProductionIndex::open(const std::string& mdxPath,
                                                       const DbfHeader& table, CodePage codePage,
                                                       bool writable, bool checkTrees) {
    auto f = mdx::MdxFile::open(mdxPath, writable, checkTrees);
    return std::unique_ptr<ProductionIndex>(new ProductionIndex(std::move(f), table, codePage));
}

std::unique_ptr<ProductionIndex> ProductionIndex::create(const std::string& mdxPath,
                                                         const std::string& tableName,
                                                         const DbfHeader& table,
                                                         CodePage codePage) {
    auto f = mdx::MdxFile::create(mdxPath, tableName);
    return std::unique_ptr<ProductionIndex>(new ProductionIndex(std::move(f), table, codePage));
}

// A compile failure, or a key whose type or length differs from what the file records, is kept as
// the Tag's error rather than thrown, so the table still opens. For example, an expression giving
// C keys of 10 bytes against an index of C keys of 12 bytes yields an error naming both.
ProductionIndex::Tag ProductionIndex::compileTag(const mdx::TagInfo& info) const {
    Tag t;
    try {
        t.key = expr::KeyExpr::compile(info.expression, fields_, codePage_);
        if (!info.forExpression.empty())
            t.condition = expr::Condition::compile(info.forExpression, fields_, codePage_);
        if (t.key.type() != info.type || t.key.keyLength() != info.keyLength)
            t.error = "the key expression \"" + info.expression + "\" gives " +
                      std::string(1, static_cast<char>(t.key.type())) + " keys of " +
                      std::to_string(t.key.keyLength()) + " bytes, the index holds " +
                      std::string(1, static_cast<char>(info.type)) + " keys of " +
                      std::to_string(info.keyLength);
    } catch (const Error& e) {
        t.error = e.what();
    }
    return t;
}

void ProductionIndex::requireUsable(size_t i) const {
    const Tag& t = tags_.at(i);
    if (!t.usable())
        throw Error(code::InvalidIndexExpr,
                    {"File: " + file_->path(), "Index: " + tagName(i), t.error},
                    "Index " + tagName(i) + " of " + file_->path() +
                        " cannot be used by this program: " + t.error);
}

void ProductionIndex::checkEntryCounts(const std::string& tablePath, uint32_t records) const {
    for (size_t i = 0; i < file_->tagCount(); ++i) {
        const mdx::TagInfo& info = file_->tag(i);
        const uint64_t entries = file_->validatedEntries(i);
        // A tag that has no FOR condition and is not unique must hold exactly one entry per
        // record; any other tag may hold fewer. With 1000 records, a plain tag needs exactly 1000
        // entries, and a unique or filtered one may hold up to 1000.
        const bool onePerRecord = info.forExpression.empty() && !info.unique;
        if (onePerRecord ? entries == records : entries <= records) continue;
        throw Error(code::IndexCorrupt,
                    {"Table: " + tablePath, "Index: " + info.name,
                     std::to_string(entries) + " entries for " + std::to_string(records) +
                         " records"});
    }
}

void ProductionIndex::addTag(const SharedTable& table, const std::string& name,
                             const std::string& expression, const std::string& forExpression) {
    // Unlike compileTag, a compile failure here propagates as the Error itself, and nothing has
    // been written to the file yet.
    if (file_->findTag(name) >= 0)
        throw Error(code::IndexExists, {"File: " + file_->path(), "Index: " + name});
    Tag t;
    t.key = expr::KeyExpr::compile(expression, fields_, codePage_);
    if (!forExpression.empty())
        t.condition = expr::Condition::compile(forExpression, fields_, codePage_);
    mdx::TagInfo info;
    info.name = name;
    info.expression = expression;
    info.forExpression = forExpression;
    info.type = t.key.type();
    info.keyLength = static_cast<uint16_t>(t.key.keyLength());

    // Keys end to end: no allocation per record for tables of a million records.
    const uint32_t n = table.recordCount();
    const size_t len = t.key.keyLength();
    std::string packed;
    packed.reserve(size_t(n) * len);
    prefault(packed.data(), size_t(n) * len);
    std::vector<uint32_t> recnos;
    recnos.reserve(n);
    prefault(recnos.data(), size_t(n) * sizeof(uint32_t));
    // The records in large reads rather than one by one.
    const size_t recLen = table.recordLen();
    // The number of records per 1 MiB read, at least 1 when a record is larger than that. With a
    // record length of 200, this is 1048576 / 200 = 5242.
    const uint32_t perRead = static_cast<uint32_t>(std::max<size_t>(1, (size_t(1) << 20) / recLen));
    // The buffer holds one read but no more than n records, so an empty table gives an empty
    // buffer and the loop below never runs.
    std::vector<uint8_t> records(size_t(std::min(perRead, n)) * recLen);
    std::string key;
    for (uint32_t first = 1; first <= n; first += perRead) {
        // The last read takes what remains: with n = 12000 and perRead = 5242, the reads are 5242,
        // 5242 and 1516 records.
        const uint32_t count = std::min(perRead, n - first + 1);
        // Record r starts at headerLen + (r - 1) * recLen; computing in 64 bits keeps offsets
        // beyond 4 GiB from wrapping.
        table.file().read(table.header().headerLen + uint64_t(first - 1) * recLen, records.data(),
                          size_t(count) * recLen);
        for (uint32_t k = 0; k < count; ++k) {
            const uint8_t* rec = &records[size_t(k) * recLen];
            if (!t.condition.evaluate(rec)) continue;
            t.key.evaluate(rec, key);
            packed += key;
            // The j-th record number belongs to the j-th key of packed, and each key takes len
            // bytes.
            recnos.push_back(first + k);
        }
    }
    file_->addTag(info, packed, recnos);
    file_->flush();
    tags_.push_back(std::move(t));
}

void ProductionIndex::deleteTag(const std::string& name) {
    // The position is taken before the file drops the tag, and the same position is erased from
    // tags_, which keeps the two lists aligned.
    const int i = file_->findTag(name);
    if (i < 0) throw Error(code::NoSuchIndex, {"File: " + file_->path(), "Index: " + name});
    file_->deleteTag(name);  // synced: the tag is gone on disk when it returns
    tags_.erase(tags_.begin() + i);
}

// Only expressions that isSingleFieldExpression accepts are compared, with surrounding spaces
// dropped and letter case ignored, so an expression " name " matches the field NAME.
bool ProductionIndex::isSingleFieldKey(const std::vector<DbfField>& fields, size_t field) const {
    const std::string want = cp1251::upper(fields.at(field).name);
    for (size_t i = 0; i < file_->tagCount(); ++i) {
        std::string_view e = file_->tag(i).expression;
        if (!mdx::isSingleFieldExpression(e)) continue;
        while (!e.empty() && e.front() == ' ') e.remove_prefix(1);
        while (!e.empty() && e.back() == ' ') e.remove_suffix(1);
        if (cp1251::upper(e) == want) return true;
    }
    return false;
}

// A null before means the record had no old key, and a null after means the record is taken out.
void ProductionIndex::recordChanging(SharedTable&, uint32_t recno, const uint8_t* before,
                                     const uint8_t* after) {
    const size_t n = tags_.size();
    // These are per-tag scratch strings reused across calls, so their capacity is kept.
    oldKeys_.resize(n);
    newKeys_.resize(n);
    // Work out every change first: a tag that cannot be kept right refuses the whole change
    // before any tag is touched.
    std::vector<uint8_t> what(n, 0);  // bit 1: remove the old key, bit 2: insert the new one
    for (size_t i = 0; i < n; ++i) {
        const Tag& t = tags_[i];
        // Throwing here, in the first pass, stops the change before the second pass writes
        // anything.
        requireUsable(i);
        const bool wasIn = before && t.condition.evaluate(before);
        const bool isIn = after && t.condition.evaluate(after);  // none: record taken out
        if (wasIn) t.key.evaluate(before, oldKeys_[i]);
        if (isIn) t.key.evaluate(after, newKeys_[i]);
        if (wasIn && isIn && oldKeys_[i] == newKeys_[i]) continue;
        // A record that leaves the FOR condition gets 1 (remove only), one that enters it gets 2,
        // and one whose key changes gets 3.
        what[i] = static_cast<uint8_t>((wasIn ? 1 : 0) | (isIn ? 2 : 0));
    }
    for (size_t i = 0; i < n; ++i) {
        // For each tag, the old entry is removed before the new one is inserted.
        if (what[i] & 1) file_->remove(i, oldKeys_[i], recno);
        if (what[i] & 2) file_->insert(i, newKeys_[i], recno);
    }
}

void ProductionIndex::tableEmptying(SharedTable&) {
    if (tags_.empty()) return;
    // requireUsable is not called here, so tags that cannot be compiled are emptied as well.
    file_->rebuildAll(std::vector<std::vector<mdx::Entry>>(tags_.size()));
}

}  // namespace dbe
