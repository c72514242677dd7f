// Opening, validating and creating .mdx files; blocks, the free list and the tag table.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>

#include "dbe/cp1251.h"
#include "dbe/error.h"
#include "dbe/file.h"
#include "mdx.h"

namespace dbe::mdx {
namespace {

using layout::kHeaderPages;
using layout::kPageSize;

// Opens and checks index files, creates new ones, and manages their blocks and their tag table.
// attach reads the header pages and every tag header, then walks each tag's tree and the free
// list, marking every page it reaches. Those marks decide whether the free list is kept, where new
// blocks go (usedEnd_, header_.endPage) and which unreached whole blocks become spare_. allocBlock
// takes a spare block first, then the head of the free list, and only then grows the file at
// endPage; freeBlock pushes a block onto the free list. Tag changes write and sync their blocks
// before the tag table that names them, and a failed change sets broken_, after which
// requireWritable refuses further changes.
bool isNameChar(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0xC0 || c == 0xA8 ||
           c == 0xB8;
}

}  // namespace

// Spaces are trimmed at both ends. What remains must be 1 to 10 characters, start with a name
// character and go on with name characters or digits: " NAME1 " passes, while "1NAME" and "A+B"
// fail.
bool isSingleFieldExpression(std::string_view expr) {
    while (!expr.empty() && expr.front() == ' ') expr.remove_prefix(1);
    while (!expr.empty() && expr.back() == ' ') expr.remove_suffix(1);
    if (expr.empty() || expr.size() > 10 || !isNameChar(static_cast<unsigned char>(expr[0])))
        return false;
    for (char c : expr) {
        const auto u = static_cast<unsigned char>(c);
        if (!isNameChar(u) && !(u >= '0' && u <= '9')) return false;
    }
    return true;
}

MdxFile::~MdxFile() {
    // Outside shared use this handle is the file's only writer: its spare blocks go onto the
    // free list and the room of its growth goes.
    if (sharedUse_) return;
    // A destructor must not throw, so a failure here only leaves the spare blocks unlisted, for a
    // later handle to find again.
    try {
        freeSpareBlocks();
        trimToEnd();
    } catch (...) {
    }
}

void MdxFile::corrupt(const std::string& what) const {
    layout::corrupt(path_, what);
}

std::unique_ptr<MdxFile> MdxFile::open(const std::string& path, bool writable, bool checkTrees) {
    // All checking happens in attach; only the open mode depends on writable.
    auto file = fileSystem().open(path, writable ? OpenMode::ReadWrite : OpenMode::ReadOnly);
    return attach(std::move(file), path, writable, checkTrees);
}

std::unique_ptr<MdxFile> MdxFile::attach(std::unique_ptr<File> file, const std::string& path,
                                         bool writable, bool checkTrees) {
    std::unique_ptr<MdxFile> m(new MdxFile);
    m->file_ = std::move(file);
    m->path_ = path;
    m->writable_ = writable;
    const uint64_t size = m->file_->size();
    // The fixed header pages must exist in full before they are read and parsed.
    if (size < kHeaderPages * kPageSize) m->corrupt("file too short for an index header");
    std::vector<uint8_t> head(kHeaderPages * kPageSize);
    m->file_->read(0, head.data(), head.size());
    m->header_ = layout::parseFileHeader(head.data(), size, path);
    m->blockBytes_ = m->header_.blockPages * kPageSize;
    // The table name is bytes 4 to 19 and ends at the first NUL or after 16 bytes.
    size_t nameLen = 0;
    while (nameLen < 16 && head[4 + nameLen]) ++nameLen;
    m->tableName_.assign(reinterpret_cast<const char*>(&head[4]), nameLen);
    // The end page exactly as stored, read before parseFileHeader raised it to the file length. It
    // is used by checkEnd and for the final endPage below.
    const uint32_t end = layout::u32(&head[32]);
    m->checkEnd(end);
    // Rounded up, so a file 2.5 pages long counts as 3 pages.
    const uint64_t pagesInFile = (size + kPageSize - 1) / kPageSize;

    // One mark per page: a page reached twice means a cycle or blocks that overlap.
    std::vector<uint8_t> seen(pagesInFile, 0);
    // The header pages count as reached from the start, so no tag or tree block may overlap them.
    std::fill(seen.begin(), seen.begin() + kHeaderPages, 1);
    auto mark = [&](uint32_t page, const std::string& what) {
        // pageOk has already made sure that page + blockPages does not pass pagesInFile, so every
        // index into seen is in range.
        for (uint32_t p = page; p < page + m->header_.blockPages; ++p) {
            if (seen[p]) m->corrupt(what + ": block " + std::to_string(page) + " reached twice");
            seen[p] = 1;
        }
    };
    for (size_t i = 0; i < m->header_.tagCount; ++i) {
        const uint8_t* entry = &head[layout::kTagTableOffset + i * layout::kTagEntrySize];
        // Each tag table entry starts with the page of that tag's header block, which parseTag
        // reads together with the entry.
        const uint32_t page = layout::u32(entry);
        if (!m->pageOk(page))
            m->corrupt("tag " + std::to_string(i + 1) + ": header outside the file");
        mark(page, "tag header");
        std::vector<uint8_t> scratch;
        const uint8_t* block = m->block(page, scratch);
        Tag t;
        t.rec = layout::parseTag(entry, block, m->blockBytes_, path);
        t.info = {t.rec.name,      t.rec.expression, t.rec.forExpression, t.rec.type,
                  t.rec.keyLength, t.rec.unique,     t.rec.descending};
        t.order = {t.rec.type, t.rec.keyLength, t.rec.descending};
        m->tags_.push_back(std::move(t));
    }
    // All kMaxTags slots are kept exactly as read, unused ones included.
    m->tagTable_.assign(
        head.begin() + layout::kTagTableOffset,
        head.begin() + layout::kTagTableOffset + layout::kMaxTags * layout::kTagEntrySize);
    if (!checkTrees) {
        // Nothing is allocated through this handle: the header keeps its values, and nothing a
        // tree may use is cut at close.
        m->treesChecked_ = false;
        m->header_.endPage = std::max(end, kHeaderPages);
        // Every page of the file counts as used, clamped because the page count is 64-bit.
        m->usedEnd_ = static_cast<uint32_t>(std::min<uint64_t>(pagesInFile, UINT32_MAX));
        return m;
    }
    // The trees mark their nodes into the same seen vector, so a node shared with a tag header or
    // with another tree is reported as reached twice.
    for (auto& t : m->tags_) m->validateTree(t, seen);

    // A broken free list only matters for writing; dropping it loses nothing but space (its
    // blocks are then reached by nothing, like any other block that is not in use).
    std::vector<uint32_t> listed;
    // Each link sits at byte 4 of a free block. A link outside the file, or onto a block already
    // marked by a tree or earlier in this list (a cycle), drops the whole list. The blocks listed
    // so far are then unmarked, so they can become spare blocks.
    for (uint32_t free = m->header_.freeHead; free != 0;) {
        bool ok = m->pageOk(free);
        for (uint32_t p = free; ok && p < free + m->header_.blockPages; ++p) ok = !seen[p];
        if (!ok) {
            m->header_.freeHead = 0;
            for (uint32_t b : listed)
                std::fill_n(seen.begin() + b, m->header_.blockPages, uint8_t(0));
            break;
        }
        std::fill_n(seen.begin() + free, m->header_.blockPages, uint8_t(1));
        listed.push_back(free);
        uint8_t next[4];
        m->file_->read(uint64_t(free) * kPageSize + 4, next, 4);
        free = layout::u32(next);
    }
    // New blocks go after the last block in use, or where the header says when that is later.
    // Beyond the last block the file may hold room that another process reserved for its
    // growth, or blocks that nothing reaches.
    uint32_t used = kHeaderPages;
    // Scans down from the last page to find the last marked one. used is one past it: if the
    // highest marked page is 9, used is 10.
    for (size_t p = seen.size(); p > kHeaderPages; --p)
        if (seen[p - 1]) {
            used = static_cast<uint32_t>(p);
            break;
        }
    m->usedEnd_ = used;
    m->header_.endPage = std::max(std::max(end, kHeaderPages), used);
    // The whole blocks before the end that nothing reaches are the spare blocks (see open()).
    if (writable) {
        const uint32_t bp = m->header_.blockPages;
        const uint64_t limit = std::min<uint64_t>(m->header_.endPage, seen.size());
        // Collects whole blocks of unmarked pages, counted from the header onward. For example,
        // with two pages per block and pages p to p+4 marked 0,0,1,0,0, the scan takes p, skips
        // the marked p+2 and takes p+3. In a partial run, p moves past the marked page that ended
        // it.
        for (uint32_t p = kHeaderPages; p + bp <= limit;) {
            uint32_t k = 0;
            while (k < bp && !seen[p + k]) ++k;
            if (k == bp) m->spare_.push_back(p);
            p += k == bp ? bp : k + 1;
        }
        // The scan produces ascending pages. Reversing them puts the lowest at the back, which is
        // where allocBlock takes from.
        std::reverse(m->spare_.begin(), m->spare_.end());
    }
    return m;
}

void MdxFile::checkEnd(uint32_t end) const {
    // Beyond the file, whose length includes the room reserved for its growth, the page is
    // damage: the next new block would make the file reach there.
    const uint64_t pagesInFile = (file_->size() + kPageSize - 1) / kPageSize;
    if (end > pagesInFile)
        corrupt("the next new block (page " + std::to_string(end) +
                ") lies beyond the end of the file (" + std::to_string(pagesInFile) + " pages)");
}

// Checks that every leaf is at the same depth, that no node is reached twice and that each entry
// has a record number. It also counts the entries and sets recordOrder.
void MdxFile::validateTree(Tag& t, std::vector<uint8_t>& seen) const {
    struct Item {
        uint32_t page;
        int depth;
    };
    // Depth first, children left to right: the leaves come in index order.
    std::vector<Item> stack{{t.rec.root, 1}};
    const std::string what = "tag " + t.rec.name;
    const size_t keyLen = t.rec.keyLength;
    int leafDepth = 0;
    std::vector<uint8_t> last(keyLen);  // the last key of the leaf before
    uint32_t lastRecno = 0;
    t.recordOrder = true;
    t.validatedEntries = 0;
    while (!stack.empty()) {
        const Item it = stack.back();
        stack.pop_back();
        // kMaxDepth bounds the stack even if the node counts are damaged.
        if (it.depth > kMaxDepth) corrupt(what + ": tree too deep");
        if (!pageOk(it.page))
            corrupt(what + ": node pointer " + std::to_string(it.page) + " outside the file");
        // pageOk has just confirmed that the whole block lies in the file, so these seen indexes
        // are valid.
        for (uint32_t p = it.page; p < it.page + header_.blockPages; ++p) {
            if (seen[p]) corrupt(what + ": node " + std::to_string(it.page) + " reached twice");
            seen[p] = 1;
        }
        const NodeView n = node(t, it.page, scratch_);
        const uint32_t count = n.count();
        if (!n.leaf()) {
            // A branch holds count + 1 child pointers. They are pushed last to first so that the
            // leftmost child is popped first.
            for (uint32_t i = count + 1; i-- > 0;) stack.push_back({n.ptr(i), it.depth + 1});
            continue;
        }
        // A node count changed by one turns a leaf into a branch or a branch into a leaf.
        if (leafDepth == 0) leafDepth = it.depth;
        if (it.depth != leafDepth)
            corrupt(what + ": node " + std::to_string(it.page) + " is a leaf at depth " +
                    std::to_string(it.depth) + ", the other leaves are at depth " +
                    std::to_string(leafDepth));
        t.validatedEntries += count;
        // The comparison with the previous leaf's last key applies only once an earlier leaf has
        // had entries. lastRecno can stand for that because record number 0 is rejected.
        const uint8_t* prev = lastRecno ? last.data() : nullptr;
        uint32_t prevRecno = lastRecno;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t recno = n.ptr(i);
            if (recno == 0)
                corrupt(what + ": node " + std::to_string(it.page) +
                        " holds an entry without a record number");
            // In a non-unique tag, equal keys must come in ascending record number. "A" with
            // record 7 followed by "A" with record 5 clears recordOrder.
            if (prev && recno <= prevRecno && !t.rec.unique && t.order.compare(prev, n.key(i)) == 0)
                t.recordOrder = false;
            prev = n.key(i);
            prevRecno = recno;
        }
        if (count) {
            // Keeps the last key of this leaf so the first key of the next leaf can be compared
            // with it.
            std::memcpy(last.data(), n.key(count - 1), keyLen);
            lastRecno = n.ptr(count - 1);
        }
    }
}

// Writes a fresh header that names no tags. The handle starts with no tags, and its block size is
// the size new files are written with.
std::unique_ptr<MdxFile> MdxFile::create(const std::string& path, const std::string& tableName) {
    auto file = fileSystem().open(path, OpenMode::Create);
    const auto head = layout::newFileHeader(tableName);
    file->write(0, head.data(), head.size());
    std::unique_ptr<MdxFile> m(new MdxFile);
    m->file_ = std::move(file);
    m->path_ = path;
    m->writable_ = true;
    // Cut to 15 bytes, the same limit newFileHeader applies to the name it writes.
    m->tableName_ = cp1251::upperLatin(tableName.substr(0, 15));
    m->blockBytes_ = layout::kWriteBlockPages * kPageSize;
    return m;
}

int MdxFile::findTag(std::string_view name) const {
    // Names compare case-insensitively through cp1251::upper. The result is the tag's index, or -1
    // when no tag has that name.
    const std::string want = cp1251::upper(name);
    for (size_t i = 0; i < tags_.size(); ++i)
        if (cp1251::upper(tags_[i].rec.name) == want) return static_cast<int>(i);
    return -1;
}

bool MdxFile::pageOk(uint32_t page) const {
    // A block must start past the header pages and end within the file. The product is computed in
    // 64 bits so a large page number cannot wrap.
    return page >= kHeaderPages && uint64_t(page) * kPageSize + blockBytes_ <= file_->size();
}

// Returns a view into the file when one is available and copyReads_ is not set; otherwise it
// copies the block into scratch. The result may point into scratch, so the caller must not reuse
// scratch while still reading it.
const uint8_t* MdxFile::block(uint32_t page, std::vector<uint8_t>& scratch) const {
    const uint64_t off = uint64_t(page) * kPageSize;
    if (!copyReads_)
        if (const uint8_t* v = file_->view(off, blockBytes_)) return v;
    scratch.resize(blockBytes_);
    file_->read(off, scratch.data(), blockBytes_);
    return scratch.data();
}

NodeView MdxFile::node(const Tag& t, uint32_t page, std::vector<uint8_t>& scratch) const {
    if (!pageOk(page))
        corrupt("tag " + t.rec.name + ": node pointer " + std::to_string(page) +
                " outside the file");
    const NodeView n{block(page, scratch), t.rec.itemLength};
    // Together with parseTag's capacity check, limiting the count to maxKeys keeps every ptr and
    // key read inside the block.
    if (n.count() > t.rec.maxKeys)
        corrupt("tag " + t.rec.name + ": node " + std::to_string(page) +
                " holds more entries than fit");
    return n;
}

void MdxFile::writeBlock(uint32_t page, const uint8_t* data) {
    file_->write(uint64_t(page) * kPageSize, data, blockBytes_);
}

void MdxFile::requireTrees() const {
    // Without the trees checked nothing tells which blocks are free.
    if (!treesChecked_)
        throw Error(code::InvalidParam,
                    {"File: " + path_, "the index is open for deleting tags only"});
}

// With no content given, the new block is zero-filled. Blocks come from spare_ first, then the
// free list, and only then from growth at endPage.
uint32_t MdxFile::allocBlock(const uint8_t* content) {
    requireTrees();
    std::vector<uint8_t> zeros;
    if (!content) {
        zeros.assign(blockBytes_, 0);
        content = zeros.data();
    }
    if (haveSpare()) {
        const uint32_t page = spare_.back();
        writeBlock(page, content);
        // Popped only after the write, so a failed write leaves the block spare.
        spare_.pop_back();
        return page;
    }
    if (header_.freeHead != 0) {
        const uint32_t page = header_.freeHead;
        if (!pageOk(page)) corrupt("free block outside the file");
        uint8_t next[4];
        file_->read(uint64_t(page) * kPageSize + 4, next, 4);
        const uint32_t n = layout::u32(next);
        writeBlock(page, content);
        // A next link outside the file ends the list instead of failing the allocation.
        header_.freeHead = n != 0 && pageOk(n) ? n : 0;
        return page;
    }
    const uint32_t page = header_.endPage;
    // Guards endPage + blockPages against 32-bit overflow.
    if (page > UINT32_MAX - header_.blockPages)
        throw Error(code::DbLimit, {"File: " + path_, "index file full"});
    writeBlock(page, content);
    header_.endPage += header_.blockPages;
    return page;
}

void MdxFile::freeBlock(uint32_t page) {
    requireTrees();
    // The block is zeroed apart from its link at byte 4, the offset attach and allocBlock read.
    // The new head stays in memory until the header is written.
    std::vector<uint8_t> b(blockBytes_, 0);
    layout::put32(&b[4], header_.freeHead);
    writeBlock(page, b.data());
    header_.freeHead = page;
}

void MdxFile::freeSpareBlocks() {
    // Only a writable, undamaged handle that has already changed the file links its spare blocks.
    if (!haveSpare() || !changedFile_ || !writable_ || broken_) return;
    // Links first, lowest block first in the list; a kill before the header names them leaves
    // them to the next handle that finds them.
    uint32_t next = header_.freeHead;
    // spare_ is kept in descending order and each page is put in front of the list. With spare {9,
    // 5} and head 3, block 9 links to 3, block 5 links to 9, and the head becomes 5.
    for (uint32_t page : spare_) {
        uint8_t link[4];
        layout::put32(link, next);
        file_->write(uint64_t(page) * kPageSize + 4, link, 4);
        next = page;
    }
    header_.freeHead = next;
    spare_.clear();
    writeFileHeader();
}

// Rewrites only the first 48 bytes: the tag count, the end page, the free head and, when a new
// minute has begun, the date.
void MdxFile::writeFileHeader() {
    uint8_t h[48];
    file_->read(0, h, sizeof h);
    header_.tagCount = static_cast<uint16_t>(tags_.size());
    // The last-update date: looked up once a minute, not on every key.
    const int64_t minute = static_cast<int64_t>(std::time(nullptr) / 60);
    layout::writeHeaderFields(h, header_, minute != dateMinute_);
    dateMinute_ = minute;
    file_->write(0, h, sizeof h);
    changedFile_ = true;
}

// Writes the header fields and the whole tag table in one write, always updating the date.
// tagTable_ then mirrors what was written.
void MdxFile::writeTagList() {
    std::vector<layout::TagRecord> recs;
    for (const auto& t : tags_) recs.push_back(t.rec);
    std::vector<uint8_t> head(layout::kTagTableOffset + layout::kMaxTags * layout::kTagEntrySize);
    file_->read(0, head.data(), head.size());
    header_.tagCount = static_cast<uint16_t>(tags_.size());
    layout::writeHeaderFields(head.data(), header_, true);
    dateMinute_ = static_cast<int64_t>(std::time(nullptr) / 60);
    layout::writeTagTable(&head[layout::kTagTableOffset], recs);
    file_->write(0, head.data(), head.size());
    tagTable_.assign(head.begin() + layout::kTagTableOffset, head.end());
    changedFile_ = true;
}

void MdxFile::writeTagHeader(const Tag& t) {
    const auto b = layout::tagHeaderBlock(t.rec, blockBytes_);
    writeBlock(t.rec.headerPage, b.data());
}

void MdxFile::touchTag(Tag& t, bool hasKeys) {
    // The counter is one byte and wraps from 255 to 0. hasKeys is only ever set here, never
    // cleared.
    t.rec.counter = static_cast<uint8_t>(t.rec.counter + 1);
    if (hasKeys) t.rec.hasKeys = true;
    // Updates only the root, counter and hasKeys fields in place instead of rewriting the tag
    // header block.
    const uint64_t off = uint64_t(t.rec.headerPage) * kPageSize;
    uint8_t root[4];
    layout::put32(root, t.rec.root);
    file_->write(off + layout::kTagRoot, root, 4);
    file_->write(off + layout::kTagCounter, &t.rec.counter, 1);
    const uint8_t has = t.rec.hasKeys ? 1 : 0;
    file_->write(off + layout::kTagHasKeys, &has, 1);
    ++changes_;
}

void MdxFile::requireWritable() const {
    if (!writable_) throw Error(code::ReadOnlyTable, {"File: " + path_});
    if (broken_)
        throw Error(code::WriteError, {"File: " + path_, "an earlier change of the index failed"});
}

// Checks the name, the expressions and the key length for the type, then fills in the stored
// record. A key length of 0 takes the fixed length for numeric and date keys. maxKeys depends on
// the block size passed in, because build calls this before any handle exists.
MdxFile::Tag MdxFile::makeTag(const TagInfo& info, size_t blockBytes) {
    auto bad = [&](const std::string& why) {
        throw Error(code::InvalidParam, {"Index: " + info.name, why});
    };
    if (info.name.empty() || info.name.size() > layout::kMaxTagName)
        bad("tag name must be 1 to 10 characters");
    for (char c : info.name)
        if (c == '\0' || c == ' ') bad("invalid tag name");
    if (info.expression.empty() || info.expression.size() > layout::kMaxExpression)
        bad("invalid key expression");
    if (info.forExpression.size() > layout::kMaxExpression) bad("FOR expression too long");
    Tag t;
    t.info = info;
    t.info.name = cp1251::upper(info.name);
    switch (info.type) {
        case keys::KeyType::Char:
            if (info.keyLength < 1 || info.keyLength > layout::kMaxCharKey)
                bad("character keys hold 1 to 100 bytes");
            break;
        case keys::KeyType::Numeric:
            if (info.keyLength == 0) t.info.keyLength = keys::kNumericKeyLen;
            if (t.info.keyLength != keys::kNumericKeyLen) bad("numeric keys are 12 bytes");
            break;
        case keys::KeyType::Date:
            if (info.keyLength == 0) t.info.keyLength = keys::kDateKeyLen;
            if (t.info.keyLength != keys::kDateKeyLen) bad("date keys are 8 bytes");
            break;
        default:
            bad("unknown key type");
    }
    auto& r = t.rec;
    r.name = t.info.name;
    r.expression = info.expression;
    r.forExpression = info.forExpression;
    r.type = info.type;
    r.keyLength = t.info.keyLength;
    r.itemLength = layout::itemLengthFor(r.keyLength);
    r.maxKeys = layout::maxKeysFor(blockBytes, r.itemLength);
    r.unique = info.unique;
    r.descending = info.descending;
    // The base format bit is always set; the unique and descending bits follow the request.
    r.keyFormat =
        static_cast<uint8_t>(layout::kFormatBase | (info.unique ? layout::kFormatUnique : 0) |
                             (info.descending ? layout::kFormatDescending : 0));
    t.order = {r.type, r.keyLength, r.descending};
    return t;
}

// A key of the exact length is returned as it is. A shorter character key is padded with spaces:
// "AB" for length 5 becomes "AB   ". Anything else throws.
std::string MdxFile::checkedKey(const Tag& t, std::string_view key, const std::string& path) {
    const size_t len = t.rec.keyLength;
    if (key.size() == len) return std::string(key);
    if (t.rec.type == keys::KeyType::Char && key.size() < len) {
        std::string k(key);
        k.resize(len, ' ');
        return k;
    }
    throw Error(code::InvalidParam,
                {"File: " + path, "Index: " + t.rec.name, "key of the wrong length"});
}

void MdxFile::addTag(const TagInfo& info, std::vector<Entry> entries) {
    requireWritable();
    Tag t = makeTag(info, blockBytes_);
    if (findTag(t.info.name) >= 0)
        throw Error(code::IndexExists, {"File: " + path_, "Index: " + t.info.name});
    if (tags_.size() >= layout::kMaxTags)
        throw Error(code::DbLimit, {"File: " + path_, "at most 47 tags"});
    for (auto& e : entries) {
        // Only keys of the wrong length go through checkedKey; the others are kept as they are.
        if (e.key.size() != t.rec.keyLength) e.key = checkedKey(t, e.key, path_);
        if (e.recno == 0) throw Error(code::InvalidParam, {"File: " + path_, "record number 0"});
    }
    addBuiltTag(std::move(t), KeyList(entries));
}

void MdxFile::addTag(const TagInfo& info, std::string_view packedKeys, const std::vector<uint32_t>& recnos) {
    requireWritable();
    Tag t = makeTag(info, blockBytes_);
    if (findTag(t.info.name) >= 0) throw Error(code::IndexExists, {"File: " + path_, "Index: " + t.info.name});
    if (tags_.size() >= layout::kMaxTags) throw Error(code::DbLimit, {"File: " + path_, "at most 47 tags"});
    // The keys lie end to end at keyLength bytes each: 3 record numbers with 8-byte keys need
    // exactly 24 bytes.
    if (packedKeys.size() != recnos.size() * t.rec.keyLength)
        throw Error(code::InvalidParam, {"File: " + path_, "Index: " + t.info.name, "keys of the wrong length"});
    for (uint32_t r : recnos)
        if (r == 0) throw Error(code::InvalidParam, {"File: " + path_, "record number 0"});
    const size_t keyLen = t.rec.keyLength;
    addBuiltTag(std::move(t), KeyList(packedKeys, recnos, keyLen));
}

void MdxFile::addBuiltTag(Tag t, const KeyList& list) {
    // The tag's blocks first, synced, then the tag table naming them. A failure or a kill
    // before the tag table leaves the tags as they were; the blocks written so far are merely
    // unused.
    t.rec.headerPage = allocBlock();
    t.rec.root = buildTree(t, list);
    t.rec.counter = 1;
    try {
        writeTagHeader(t);
        file_->sync();
        tags_.push_back(std::move(t));
        writeTagList();
        ++changes_;
        ++tagGeneration_;
    } catch (...) {
        broken_ = true;
        throw;
    }
}

void MdxFile::deleteTag(std::string_view name) {
    requireWritable();
    const int i = findTag(name);
    if (i < 0) throw Error(code::NoSuchIndex, {"File: " + path_, "Index: " + std::string(name)});
    // The tag table without the tag first, synced: from then on the tag is gone whatever
    // happens, and its blocks are merely unused until a change takes them (a kill meanwhile
    // leaves them to the next handle that checks the trees). The blocks of a damaged tree,
    // and those of a handle that did not check the trees, are left to that one too.
    std::vector<uint32_t> pages;
    if (treesChecked_) {
        try {
            pages = treePages(tags_[i], tags_[i].rec.root);
        } catch (const Error& e) {
            if (e.code() != code::IndexCorrupt) throw;
            pages.clear();
        }
        pages.push_back(tags_[i].rec.headerPage);
    }
    tags_.erase(tags_.begin() + i);
    ++changes_;
    ++tagGeneration_;
    try {
        writeTagList();
        file_->sync();
        if (sharedUse_) {
            // Other processes take free blocks from the file's free list only.
            for (uint32_t p : pages) freeBlock(p);
            writeFileHeader();
            return;
        }
        spare_.insert(spare_.end(), pages.begin(), pages.end());
        // Kept in descending order so allocBlock and freeSpareBlocks take the lowest page first.
        std::sort(spare_.begin(), spare_.end(), std::greater<>());
    } catch (...) {
        broken_ = true;
        throw;
    }
}

// Lists a tree's pages in depth-first order. It marks nothing, so kMaxDepth is what stops a cycle,
// and node() checks each page and its count.
std::vector<uint32_t> MdxFile::treePages(const Tag& t, uint32_t root) const {
    std::vector<uint32_t> pages;
    std::vector<std::pair<uint32_t, int>> stack{{root, 1}};
    while (!stack.empty()) {
        auto [page, depth] = stack.back();
        stack.pop_back();
        if (depth > kMaxDepth) corrupt("tag " + t.rec.name + ": tree too deep");
        const NodeView n = node(t, page, scratch_);
        pages.push_back(page);
        if (!n.leaf())
            for (uint32_t k = 0; k <= n.count(); ++k) stack.push_back({n.ptr(k), depth + 1});
    }
    return pages;
}

std::unique_ptr<MdxFile> MdxFile::build(const std::string& path, const std::string& tableName,
                                        std::vector<TagBuild> tags) {
    // Every tag is checked before the file is created, so invalid input leaves no file behind.
    if (tags.size() > layout::kMaxTags)
        throw Error(code::DbLimit, {"File: " + path, "at most 47 tags"});
    std::vector<Tag> states;
    for (auto& b : tags) {
        Tag t = makeTag(b.info, layout::kWriteBlockPages * kPageSize);
        // Names are already upper-cased by makeTag, so plain equality finds duplicates regardless
        // of case.
        for (const auto& s : states)
            if (s.info.name == t.info.name)
                throw Error(code::IndexExists, {"File: " + path, "Index: " + t.info.name});
        for (auto& e : b.entries) {
            if (e.key.size() != t.rec.keyLength) e.key = checkedKey(t, e.key, path);
            if (e.recno == 0) throw Error(code::InvalidParam, {"File: " + path, "record number 0"});
        }
        states.push_back(std::move(t));
    }
    auto m = create(path, tableName);
    // Tag headers first, then each tag's tree: the layout of a full reindex.
    for (auto& t : states) t.rec.headerPage = m->allocBlock();
    for (size_t i = 0; i < states.size(); ++i) {
        states[i].rec.root = m->buildTree(states[i], KeyList(tags[i].entries));
        states[i].rec.counter = 1;
        m->writeTagHeader(states[i]);
    }
    m->tags_ = std::move(states);
    m->writeTagList();
    return m;
}

void MdxFile::rebuildAll(std::vector<std::vector<Entry>> entriesPerTag) {
    requireWritable();
    if (entriesPerTag.size() != tags_.size())
        throw Error(code::InvalidParam, {"File: " + path_, "one entry list per tag expected"});
    std::vector<TagBuild> builds;
    for (size_t i = 0; i < tags_.size(); ++i)
        builds.push_back({tags_[i].info, std::move(entriesPerTag[i])});
    // The new file is built beside the old one under a .tmp name and only replaces it by rename
    // once it is complete and synced.
    const std::string tmp = path_ + ".tmp";
    FileSystem& fs = fileSystem();
    try {
        auto fresh = build(tmp, tableName_, std::move(builds));
        fresh->flush();
    } catch (...) {
        fs.remove(tmp);
        throw;
    }
    // The old file is closed before it is renamed over.
    file_.reset();
    try {
        fs.rename(tmp, path_);
    } catch (...) {
        fs.remove(tmp);
        try {
            file_ = fs.open(path_, OpenMode::ReadWrite);  // the old file, unchanged
        } catch (...) {
            broken_ = true;
            tags_.clear();
            ++tagGeneration_;
        }
        throw;
    }
    // Syncs the folder so that the rename itself is kept.
    fs.syncDir(folderOf(path_));
    spare_.clear();  // blocks of the old file
    try {
        // Reopening the new file checks it and yields its header and tags, which this handle takes
        // over in place of the old ones.
        auto fresh = open(path_, true);
        file_ = std::move(fresh->file_);
        header_ = fresh->header_;
        tags_ = std::move(fresh->tags_);
        tagTable_ = std::move(fresh->tagTable_);
        ++changes_;
    } catch (...) {
        // The new file is in place but cannot be used: no tags until it is opened again.
        broken_ = true;
        tags_.clear();
        ++changes_;
        ++tagGeneration_;
        throw;
    }
}

void MdxFile::flush() {
    // Does nothing for read-only handles or once the file is closed.
    if (writable_ && file_) file_->sync();
}

Cursor MdxFile::cursor(size_t tag) const {
    return Cursor(*this, tag);
}

// Copies every entry of the tag in cursor order, from the first key to the last.
std::vector<Entry> MdxFile::entries(size_t tag) const {
    std::vector<Entry> out;
    Cursor c(*this, tag);
    for (bool ok = c.seekFirst(); ok; ok = c.next())
        out.push_back({std::string(c.key()), c.recno()});
    return out;
}

}  // namespace dbe::mdx
