// Index order: a Table walks the entries of one tag of the production index. Entries of
// deleted records are skipped. An entry that contradicts its record (no such record, a key or
// FOR condition the record does not give) is a damaged index: Error(IndexCorrupt) naming the
// table and the tag, never a record silently left out. A position is (record number, key); every move starts from there, so changes through other
// cursors (which move the index's change count) are taken in: the walk continues at the entry
// that follows the position in index order.
//
// In shared use every public operation is one consistent read (SharedTable::readConsistent):
// it sees no change of another program half made, and starts again from its position when one
// came in between.
//
// A range limits the walk to the entries whose key lies between two bounds, both inclusive,
// each compared over its own length (the padded leading key fields it was built from).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mdx.h"
#include "record_order.h"

namespace dbe {

class ProductionIndex;

class TagOrder final : public RecordOrder {
  public:
    TagOrder(SharedTable& table, ProductionIndex& index, size_t tag);

    bool first(CursorPos& p) override;
    bool last(CursorPos& p) override;
    bool next(CursorPos& p) override;
    bool prior(CursorPos& p) override;
    bool seekRecord(uint32_t recno, CursorPos& p) override;
    uint32_t count() override;

    size_t tag() const { return tag_; }
    // A search key over the leading key fields: the whole key (blank-padded) and the number
    // of leading bytes to compare.
    struct Bound {
        std::string key;
        size_t len = 0;
    };
    Bound boundFromValues(const std::vector<std::string>& values) const;
    // Field numbers of the key's fields, in key order.
    const std::vector<int>& keyFields() const;

    // The first visible entry whose key starts with the bound (exact: equal over its
    // length), or with nearest the first visible entry at or after it. Range limits apply.
    bool seekKey(const Bound& b, bool nearest, CursorPos& p);

    void setRange(Bound low, Bound high);
    void cancelRange() { ranged_ = false; }
    bool rangeActive() const { return ranged_; }

  private:
    // Runs read on a copy of p, as one consistent read; p takes the result when it succeeds.
    bool consistent(CursorPos& p, const std::function<bool(CursorPos&)>& read);
    bool lastNow(CursorPos& p);
    bool nextNow(CursorPos& p);
    bool priorNow(CursorPos& p);
    bool seekRecordNow(uint32_t recno, CursorPos& p);
    bool seekKeyNow(const Bound& b, bool nearest, CursorPos& p);
    enum class Match { Live, Deleted, Wrong };
    Match matchRecord();     // the cursor's entry against its record
    bool visible();          // the cursor's entry: a live record that matches
    int againstLow() const;  // the cursor's key against the range's low bound
    int againstHigh() const;
    bool take(CursorPos& p);               // the cursor's entry into p
    bool forwardFromCursor(CursorPos& p);  // first acceptable entry from the cursor on
    bool backwardFromCursor(CursorPos& p);
    // Puts the cursor on the entry at or after (key, recno); false at the end.
    bool seekAt(const std::string& key, uint32_t recno);

    SharedTable& table_;
    ProductionIndex& index_;
    size_t tag_;
    mdx::KeyOrder order_;
    mdx::Cursor cursor_;
    bool ranged_ = false;
    Bound low_, high_;
    std::vector<uint8_t> record_;
    std::string scratch_;
};

}  // namespace dbe
