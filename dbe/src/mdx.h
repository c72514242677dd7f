// dBase IV production index files (.mdx): up to 47 tags, each a B-tree of (key, record number)
// entries. MdxFile reads the files of other dBase software and writes files they read: block
// size 1024, the byte values of the CodeBase-style writers where a field's meaning is unknown.
//
// Keys are given and returned as raw key bytes of the tag's key length (see dbe/keys.h for the
// encodings). Entries are kept in (key, record number) order, keys reversed for descending
// tags. Foreign files may hold equal keys in another record order; reading copes with that.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbe/keys.h"
#include "mdx_layout.h"
#include "mdx_node.h"

namespace dbe {
class File;
}

namespace dbe::mdx {

struct TagInfo {
    std::string name;           // at most 10 characters; stored in upper case
    std::string expression;     // the key expression as typed, at most 220 characters
    std::string forExpression;  // empty: no FOR condition
    keys::KeyType type = keys::KeyType::Char;
    uint16_t keyLength = 0;  // C: 1..100, N: 12, D: 8
    bool unique = false;     // only the first record of a key is indexed
    bool descending = false;
};

struct Entry {
    std::string key;     // keyLength bytes; shorter character keys are padded with blanks
    uint32_t recno = 0;  // 1-based
};

// Keys for a bulk build: either entries, or keys laid end to end (keyLength bytes each) with
// their record numbers.
class KeyList {
public:
    explicit KeyList(const std::vector<Entry>& entries) : entries_(&entries) {}
    KeyList(std::string_view packed, const std::vector<uint32_t>& recnos, size_t keyLen)
        : packed_(reinterpret_cast<const uint8_t*>(packed.data())), recnos_(&recnos), keyLen_(keyLen) {}
    size_t size() const { return entries_ ? entries_->size() : recnos_->size(); }
    const uint8_t* key(size_t i) const {
        return entries_ ? reinterpret_cast<const uint8_t*>((*entries_)[i].key.data()) : packed_ + i * keyLen_;
    }
    uint32_t recno(size_t i) const { return entries_ ? (*entries_)[i].recno : (*recnos_)[i]; }

private:
    const std::vector<Entry>* entries_ = nullptr;
    const uint8_t* packed_ = nullptr;
    const std::vector<uint32_t>* recnos_ = nullptr;
    size_t keyLen_ = 0;
};

struct TagBuild {
    TagInfo info;
    std::vector<Entry> entries;
};

// True when expr is a bare field name (what dBase marks in the table's field descriptor).
bool isSingleFieldExpression(std::string_view expr);

class Cursor;

// Path from the root to a leaf position, the state of every tree walk.
inline constexpr int kMaxDepth = 24;
struct TreePath {
    struct Level {
        uint32_t page = 0;
        uint32_t pos = 0;  // branch: child index 0..n; leaf: entry index
    };
    Level level[kMaxDepth];
    int depth = 0;  // 0 = no position
};

class MdxFile {
  public:
    // Opens and validates an existing file (header, tag table, tag headers and every node of
    // every tag: pointers inside the file, counts within capacity, no node reached twice,
    // every leaf at one depth, a record number in every entry; the next new block inside the
    // file or right at its end).
    // Throws Error(IndexCorrupt) naming the path for a file no writer produces.
    //
    // With checkTrees false only the header, the tag table and the tag headers are read and
    // checked: a handle for deleting tags (which reads no tree) and for nothing else.
    //
    // A writable handle outside shared use is the file's only writer: the blocks that nothing
    // reaches (those of a deleted tag, or of a change killed half-way) are its spare blocks,
    // which its changes take before the free list and the end of the file; when it has changed
    // the file, the rest goes onto the free list as it closes.
    static std::unique_ptr<MdxFile> open(const std::string& path, bool writable,
                                         bool checkTrees = true);
    // A new production index without tags (replaces an existing file).
    static std::unique_ptr<MdxFile> create(const std::string& path, const std::string& tableName);
    // A complete new file with the given tags, laid out as a reindex lays it out: tag headers
    // first, then each tag's nodes bottom-up. Entries need not be sorted.
    static std::unique_ptr<MdxFile> build(const std::string& path, const std::string& tableName,
                                          std::vector<TagBuild> tags);
    ~MdxFile();
    MdxFile(const MdxFile&) = delete;
    MdxFile& operator=(const MdxFile&) = delete;

    const std::string& path() const { return path_; }
    bool writable() const { return writable_; }
    const std::string& tableName() const { return tableName_; }

    size_t tagCount() const { return tags_.size(); }
    const TagInfo& tag(size_t i) const { return tags_.at(i).info; }
    int findTag(std::string_view name) const;  // letter case ignored; -1 when absent

    // Adds a tag built in bulk from entries (in any order). IndexExists for a name in use,
    // InvalidParam for a definition the format cannot hold, DbLimit beyond 47 tags.
    void addTag(const TagInfo& info, std::vector<Entry> entries);
    // The same from keys laid end to end, each exactly the tag's key length, key i belonging to
    // record recnos[i] (no allocation per key for tags of large tables).
    void addTag(const TagInfo& info, std::string_view packedKeys, const std::vector<uint32_t>& recnos);
    // Closes the gap in the tag table (synced before anything else); the tag's blocks become
    // spare blocks of this handle, or go onto the free list in shared use. A handle that did
    // not check the trees leaves them to the next one that does. NoSuchIndex when absent.
    void deleteTag(std::string_view name);
    // Regenerates every tag from scratch (entriesPerTag[i] for tag i) into a fresh file that
    // replaces this one only when complete (written beside it as path + ".tmp").
    void rebuildAll(std::vector<std::vector<Entry>> entriesPerTag);

    // For a repair while other processes have the file mapped (mdx_repair.cpp). openForRepair
    // checks the header, the tag table and the tag headers and reads no tree (they may be
    // damaged); the handle never cuts the file. rebuildInPlace builds every tag anew inside
    // the file itself (entriesPerTag[i] for tag i, in any order): the file header, the tag
    // table and the tag headers stay where they are, every other block up to the end of the
    // file's contents goes to the new trees or onto the free list, and the file grows where
    // they need more. The caller holds the table's write lock.
    static std::unique_ptr<MdxFile> openForRepair(const std::string& path);
    void rebuildInPlace(std::vector<std::vector<Entry>> entriesPerTag);

    // Incremental maintenance. insert on a unique tag ignores a key already present; remove
    // returns false when the entry is not in the tag.
    void insert(size_t tag, std::string_view key, uint32_t recno);
    bool remove(size_t tag, std::string_view key, uint32_t recno);

    void flush();

    // Takes in what another program changed since: tag roots and counters, the free list and
    // the end of the file; a tag added or deleted elsewhere reloads (and validates) the whole
    // file. True when anything changed (cursors then find their entries again). A writer
    // calls it under the table's write lock; a reader without it checks the change sequence
    // around its read (SharedTable::readConsistent).
    bool refresh();

    // Shared use (mdx_share.cpp): the table is open in several processes. Every change of the
    // table by any of them (index entries and record bytes) lies between beginChange() and
    // endChange(), which make a change sequence odd and even again; it is kept in bytes 48-55
    // of the file header, which the format leaves unused, with a mark that tells it from what
    // other software leaves there. A reader that saw the same even value before and after its
    // read saw no change half made. In shared use refresh() reads nothing while the sequence
    // stands where it last saw it.
    void setSharedUse(bool on);
    uint64_t changeSequence() const;
    void beginChange();
    void endChange();
    // Whether the sequence is odd and ours: a change of this engine is under way, or, seen by
    // the holder of the table's write lock, was left unfinished by a writer that died in it.
    bool changeInterrupted() const;
    // The same for the index file at path, read without opening it as an index.
    static bool changeInterrupted(const std::string& path);
    // Reads nodes through private copies (a reader without the lock: a node written meanwhile
    // gives a torn copy, caught by the change sequence, never a count that changes under it).
    void setCopyReads(bool on) const { copyReads_ = on; }
    // Cuts the room reserved for growth after the last block (the caller knows that no other
    // process has the file open) and clears the change sequence if this handle wrote it (other
    // software keeps values of its own there) and no change is left unfinished; bytes beyond
    // the end that are not zero (another writer's data) stay.
    void trimToEnd();

    // Grows with every change to any tag; a cursor re-seeks its entry when it moved.
    uint64_t changeCount() const { return changes_; }
    // Grows when tags are added or deleted (tag numbers may have moved).
    uint64_t tagGeneration() const { return tagGeneration_; }

    Cursor cursor(size_t tag) const;

    // Walks the tag and returns its entries in order (tests, checks, rebuild comparisons).
    std::vector<Entry> entries(size_t tag) const;

    // False for a tag of other software that keeps equal keys out of record-number order: an
    // entry is then found by a walk over its key's entries. The first change of such a tag
    // rewrites it in (key, record number) order.
    bool equalKeysInRecordOrder(size_t tag) const { return tags_.at(tag).recordOrder; }

    // The entries the tag's tree held when it was last validated (at open, or when a tag
    // change of another program made this handle read the file anew); changes since then do
    // not count.
    uint64_t validatedEntries(size_t tag) const { return tags_.at(tag).validatedEntries; }

  private:
    friend class Cursor;
    struct Tag {
        TagInfo info;
        layout::TagRecord rec;
        KeyOrder order;
        bool recordOrder = true;  // equal keys by record number (see equalKeysInRecordOrder)
        uint64_t validatedEntries = 0;
    };
    // What to look for: the first entry at or after (key over len bytes, recno). A partial
    // key (len < key length) with recno > 0 means "after every entry with that prefix".
    struct Probe {
        const uint8_t* key;
        size_t len;
        uint32_t recno;
    };

    MdxFile() = default;
    // checkTrees false: the trees are neither validated nor read (a tag deletion, openForRepair).
    static std::unique_ptr<MdxFile> attach(std::unique_ptr<File> file, const std::string& path,
                                           bool writable, bool checkTrees = true);
    // Every node of the tag: pointers inside the file, no block reached twice, counts within
    // capacity, every leaf at one depth, record numbers in the leaves. Notes the order of
    // equal keys and the number of entries.
    void validateTree(Tag& t, std::vector<uint8_t>& seen) const;

    // The page where new blocks go (header bytes 32-35), as read from the file: IndexCorrupt
    // when it lies beyond the end of the file.
    void checkEnd(uint32_t end) const;
    // Block access; every page is checked against the file before use.
    bool pageOk(uint32_t page) const;
    const uint8_t* block(uint32_t page, std::vector<uint8_t>& scratch) const;
    NodeView node(const Tag& t, uint32_t page, std::vector<uint8_t>& scratch) const;
    void writeBlock(uint32_t page, const uint8_t* data);
    // A block for content (zeros when null), from the free list or at the end of the file.
    // When the write fails nothing has changed.
    uint32_t allocBlock(const uint8_t* content = nullptr);
    void freeBlock(uint32_t page);
    // Taking or freeing blocks needs the trees checked (InvalidParam otherwise).
    void requireTrees() const;
    // Spare blocks serve only the file's only writer.
    bool haveSpare() const { return !sharedUse_ && !spare_.empty(); }
    // Puts the spare blocks onto the file's free list.
    void freeSpareBlocks();
    void writeFileHeader();
    // The tag count, the other header fields and the tag table, in one write.
    void writeTagList();
    void writeTagHeader(const Tag& t);
    void writeSequence(uint64_t sequence);
    void touchTag(Tag& t, bool hasKeys);
    [[noreturn]] void corrupt(const std::string& what) const;
    void requireWritable() const;

    // Searching and walking (mdx_search.cpp).
    int compareToProbe(const Tag& t, const uint8_t* key, uint32_t recno, const Probe& p) const;
    uint32_t lastRecnoUnder(const Tag& t, uint32_t page) const;
    void descend(const Tag& t, const Probe& p, TreePath& path, std::vector<uint8_t>& scratch) const;
    bool descendEdge(const Tag& t, TreePath& path, int from, bool last,
                     std::vector<uint8_t>& scratch) const;
    bool climbNext(const Tag& t, TreePath& path, std::vector<uint8_t>& scratch) const;
    bool climbPrev(const Tag& t, TreePath& path, std::vector<uint8_t>& scratch) const;
    bool stepNext(const Tag& t, TreePath& path, std::vector<uint8_t>& scratch) const;
    bool stepPrev(const Tag& t, TreePath& path, std::vector<uint8_t>& scratch) const;
    // Moves a leaf position past the end of its leaf onto the next entry; false at the end.
    bool settle(const Tag& t, TreePath& path, std::vector<uint8_t>& scratch) const;
    bool findExact(const Tag& t, const uint8_t* key, uint32_t recno, TreePath& path) const;

    // Tree changes (mdx_tree.cpp).
    // Takes the blocks the splits of an insert at path will need, before anything changes.
    int reserveForInsert(const Tag& t, const TreePath& path, uint32_t* spare);
    void insertAt(Tag& t, TreePath& path, const uint8_t* key, uint32_t recno,
                  const uint32_t* spare);
    void removeAt(Tag& t, TreePath& path);
    // The blocks of a tree, root first.
    std::vector<uint32_t> treePages(const Tag& t, uint32_t root) const;

    // Bulk building (mdx_build.cpp): sorts entries and writes the tree, returns its root.
    uint32_t buildTree(Tag& t, const KeyList& list);
    void addBuiltTag(Tag t, const KeyList& list);
    // Writes a tag of other software anew with its equal keys in record order.
    void rewriteInOrder(Tag& t);
    static std::string checkedKey(const Tag& t, std::string_view key, const std::string& path);
    static Tag makeTag(const TagInfo& info, size_t blockBytes);

    std::unique_ptr<File> file_;
    std::string path_;
    std::string tableName_;
    bool writable_ = false;
    bool broken_ = false;  // a change failed half-way: no further changes
    layout::FileHeader header_;
    uint32_t blockBytes_ = 1024;
    std::vector<Tag> tags_;
    std::vector<uint8_t> tagTable_;  // the tag table as last read or written
    uint64_t changes_ = 0;
    uint64_t tagGeneration_ = 0;
    int64_t dateMinute_ = -1;
    mutable std::vector<uint8_t> scratch_;
    bool sharedUse_ = false;
    mutable bool copyReads_ = false;
    uint64_t seenSequence_ = 0;
    bool sequenceWritten_ = false;  // this handle has written the change sequence
    uint32_t usedEnd_ = layout::kHeaderPages;  // after the last block in use at open
    bool treesChecked_ = true;  // false: a handle for deleting tags only
    std::vector<uint32_t> spare_;  // blocks that nothing names, highest first (see open())
    bool changedFile_ = false;     // this handle has written a change
};

// Walks one tag in index order. Holds no pointers into the file between calls, so it stays
// usable while the index changes: after a change it finds its entry again by (key, recno)
// (or the entry after it, when its own was removed) before it moves.
class Cursor {
  public:
    Cursor(const MdxFile& file, size_t tag);

    bool seekFirst();
    bool seekLast();
    // First entry at or after (key, recno) in index order, comparing the first compareLen
    // bytes of character keys (the whole key for numeric and date tags). With a partial key,
    // recno 0 finds the first entry with that prefix and any other recno the first after them.
    bool seek(std::string_view key, size_t compareLen, uint32_t recno = 0);
    bool next();
    bool prev();

    bool valid() const { return valid_; }
    std::string_view key() const { return key_; }
    uint32_t recno() const { return recno_; }
    size_t tag() const { return tag_; }

  private:
    bool load();  // copies key and recno of the current leaf position
    bool resync();
    const MdxFile::Tag* tagState() const;

    const MdxFile* file_;
    size_t tag_;
    TreePath path_;
    bool valid_ = false;
    std::string key_;
    uint32_t recno_ = 0;
    uint64_t seenChanges_ = 0;
    uint64_t seenGeneration_ = 0;
    std::vector<uint8_t> scratch_;
};

}  // namespace dbe::mdx
