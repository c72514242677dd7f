/*
 * Walks one tag of the production index through an mdx cursor and checks every entry against the
 * record it names before handing it out. Each public move wraps a private *Now helper in
 * consistent(), which runs it as one SharedTable read on a copy of the caller's position and gives
 * a fresh cursor when that read has to start again. A position is (record number, key), so every
 * move finds its place again by seeking that pair. An active range bounds the walk, with each
 * bound compared over its own length.
 */
#include "tag_order.h"

#include <climits>

#include "dbe/error.h"
#include "dbf_header.h"
#include "production_index.h"
#include "shared_table.h"

namespace dbe {
namespace {

const uint8_t* bytes(std::string_view s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

}  // namespace

TagOrder::TagOrder(SharedTable& table, ProductionIndex& index, size_t tag)
    : table_(table),
      index_(index),
      tag_(tag),
      cursor_(index.file().cursor(tag)),
      record_(table.recordLen()) {
    index_.requireUsable(tag);
    const mdx::TagInfo& info = index.file().tag(tag);
    order_ = {info.type, info.keyLength, info.descending};
}

TagOrder::Bound TagOrder::boundFromValues(const std::vector<std::string>& values) const {
    // Empty values are refused here, so a Bound built by this method has a length set by
    // keyFromValues from at least one value.
    if (values.empty())
        throw Error(code::InvalidParam, {"Index: " + index_.tagName(tag_), "no key values given"});
    Bound b;
    b.len = index_.tag(tag_).key.keyFromValues(values, b.key);
    return b;
}

const std::vector<int>& TagOrder::keyFields() const { return index_.tag(tag_).key.keyFields(); }

// Checks in order: the record can be read, its FOR condition holds, and its recomputed key equals
// the entry's key over the full key length. The deleted mark is looked at only after all of these,
// so an entry of a deleted record is Deleted only when it is otherwise right.
TagOrder::Match TagOrder::matchRecord() {
    const uint32_t r = cursor_.recno();
    if (!table_.readRecord(r, record_.data())) return Match::Wrong;
    const ProductionIndex::Tag& t = index_.tag(tag_);
    if (!t.condition.evaluate(record_.data())) return Match::Wrong;
    t.key.evaluate(record_.data(), scratch_);
    if (scratch_.size() != order_.keyLen ||
        order_.compare(bytes(scratch_), bytes(cursor_.key())) != 0)
        return Match::Wrong;
    return record_[0] == kDeletedMark ? Match::Deleted : Match::Live;
}

bool TagOrder::visible() {
    // In shared use this runs inside a consistent read: an entry that only seems wrong because
    // another program was changing the record meanwhile makes that read start again.
    const Match m = matchRecord();
    // Deleted entries are skipped quietly. Only an entry that contradicts its record throws.
    if (m != Match::Wrong) return m == Match::Live;
    const uint32_t r = cursor_.recno();
    const std::string what =
        r > table_.recordCount()
            ? "an entry of record " + std::to_string(r) + ", which the table does not hold"
            : "the entry of record " + std::to_string(r) + " does not match the record";
    throw Error(code::IndexCorrupt,
                {"Table: " + table_.path(), "Index: " + index_.tagName(tag_), what});
}

int TagOrder::againstLow() const {
    // Only low_.len bytes are compared, so a bound built from fewer fields than the key accepts
    // every key that starts with it.
    return order_.comparePrefix(bytes(cursor_.key()), bytes(low_.key), low_.len);
}

int TagOrder::againstHigh() const {
    return order_.comparePrefix(bytes(cursor_.key()), bytes(high_.key), high_.len);
}

bool TagOrder::take(CursorPos& p) {
    p.recno = cursor_.recno();
    p.key.assign(cursor_.key());
    return true;
}

bool TagOrder::forwardFromCursor(CursorPos& p) {
    for (bool ok = cursor_.valid(); ok; ok = cursor_.next()) {
        table_.checkStale();
        // Passing the high bound ends the walk, because keys only grow from here. A key below the
        // low bound is passed over, and the loop goes on.
        if (ranged_ && againstHigh() > 0) return false;
        if ((!ranged_ || againstLow() >= 0) && visible()) return take(p);
    }
    return false;
}

bool TagOrder::backwardFromCursor(CursorPos& p) {
    for (bool ok = cursor_.valid(); ok; ok = cursor_.prev()) {
        table_.checkStale();
        // Mirror of the forward walk: falling below the low bound ends it, and keys above the high
        // bound are passed over.
        if (ranged_ && againstLow() < 0) return false;
        if ((!ranged_ || againstHigh() <= 0) && visible()) return take(p);
    }
    return false;
}

bool TagOrder::seekAt(const std::string& key, uint32_t recno) {
    return cursor_.seek(key, order_.keyLen, recno);
}

bool TagOrder::consistent(CursorPos& p, const std::function<bool(CursorPos&)>& read) {
    bool again = false;
    CursorPos at;
    // Each attempt restarts from a copy of p, and every attempt after the first also gets a new
    // cursor, so a retry never continues from a half-done move. p changes only when the whole read
    // succeeds.
    const bool ok = table_.readConsistent([&] {
        // A read that met another program's change starts again from the position alone.
        if (again) cursor_ = index_.file().cursor(tag_);
        again = true;
        at = p;
        return read(at);
    });
    if (ok) p = std::move(at);
    return ok;
}

bool TagOrder::first(CursorPos& p) {
    return consistent(p, [&](CursorPos& at) {
        // Seeking the low key with record 0 lands on the first entry that has that key prefix.
        const bool ok = ranged_ ? cursor_.seek(low_.key, low_.len, 0) : cursor_.seekFirst();
        return ok && forwardFromCursor(at);
    });
}

bool TagOrder::last(CursorPos& p) {
    return consistent(p, [&](CursorPos& at) { return lastNow(at); });
}

bool TagOrder::lastNow(CursorPos& p) {
    bool ok;
    if (!ranged_) {
        ok = cursor_.seekLast();
    } else {
        // The first entry beyond the high bound, then one back.
        if (high_.len >= order_.keyLen || order_.type != keys::KeyType::Char)
            ok = cursor_.seek(high_.key, order_.keyLen, UINT32_MAX);
        else
            ok = cursor_.seek(high_.key, high_.len, 1);
        ok = ok ? cursor_.prev() : cursor_.seekLast();
    }
    return ok && backwardFromCursor(p);
}

bool TagOrder::next(CursorPos& p) {
    return consistent(p, [&](CursorPos& at) { return nextNow(at); });
}

bool TagOrder::nextNow(CursorPos& p) {
    // A position without a full-length key is first found through its record. If that record is
    // deleted, filtered out or outside the range, the move fails.
    if (p.key.size() != order_.keyLen) {
        CursorPos here;
        if (!seekRecordNow(p.recno, here)) return false;
        p = here;
    }
    if (cursor_.valid() && cursor_.recno() == p.recno && cursor_.key() == p.key) {
        // The cursor finds its entry again itself when the index changed meanwhile.
        if (!cursor_.next()) return false;
    } else if (seekAt(p.key, p.recno)) {
        // seekAt stops at p's own entry or at the one after it. Only the first case needs a step,
        // since in the second case p's entry has gone and the entry found already follows it.
        if (cursor_.recno() == p.recno && cursor_.key() == p.key && !cursor_.next()) return false;
    } else {
        return false;
    }
    return forwardFromCursor(p);
}

bool TagOrder::prior(CursorPos& p) {
    return consistent(p, [&](CursorPos& at) {
        if (at.key.size() != order_.keyLen) {
            CursorPos here;
            if (!seekRecordNow(at.recno, here)) return false;
            at = here;
        }
        return priorNow(at);
    });
}

bool TagOrder::priorNow(CursorPos& p) {
    bool ok;
    // Whether the seek lands on p's entry or on the one that now follows it, one step back gives
    // the entry before p. When nothing lies at or after p, the tag's last entry is the one before
    // it.
    if (cursor_.valid() && cursor_.recno() == p.recno && cursor_.key() == p.key)
        ok = cursor_.prev();
    else if (seekAt(p.key, p.recno))
        ok = cursor_.prev();
    else
        ok = cursor_.seekLast();
    return ok && backwardFromCursor(p);
}

bool TagOrder::seekRecord(uint32_t recno, CursorPos& p) {
    return consistent(p, [&](CursorPos& at) { return seekRecordNow(recno, at); });
}

bool TagOrder::seekRecordNow(uint32_t recno, CursorPos& p) {
    if (!table_.readRecord(recno, record_.data()) || record_[0] == kDeletedMark) return false;
    const ProductionIndex::Tag& t = index_.tag(tag_);
    if (!t.condition.evaluate(record_.data())) return false;
    std::string key;
    t.key.evaluate(record_.data(), key);
    if (ranged_) {
        if (order_.comparePrefix(bytes(key), bytes(low_.key), low_.len) < 0 ||
            order_.comparePrefix(bytes(key), bytes(high_.key), high_.len) > 0)
            return false;
    }
    // The direct seek by (key, recno) is enough when the entry sits in its usual place among equal
    // keys.
    if (seekAt(key, recno) && cursor_.recno() == recno &&
        order_.compare(bytes(cursor_.key()), bytes(key)) == 0)
        return take(p);
    // When equal keys are kept in record order, the direct seek is the only place the entry can
    // be, so a miss means it is absent.
    if (index_.file().equalKeysInRecordOrder(tag_)) return false;
    // A tag of other software that keeps equal keys in another record order.
    for (bool ok = seekAt(key, 0); ok && order_.compare(bytes(cursor_.key()), bytes(key)) == 0;
         ok = cursor_.next()) {
        table_.checkStale();
        if (cursor_.recno() == recno) return take(p);
    }
    return false;
}

uint32_t TagOrder::count() {
    // Step by step, each step a read of its own: a long walk does not keep writers waiting.
    uint32_t n = 0;
    CursorPos p;
    // Each first() and next() is a consistent read of its own, so the count can include changes
    // made between steps.
    for (bool ok = first(p); ok; ok = next(p)) ++n;
    return n;
}

bool TagOrder::seekKey(const Bound& b, bool nearest, CursorPos& p) {
    return consistent(p, [&](CursorPos& at) { return seekKeyNow(b, nearest, at); });
}

bool TagOrder::seekKeyNow(const Bound& b, bool nearest, CursorPos& p) {
    if (!cursor_.seek(b.key, b.len, 0)) return false;
    // A search key below the low bound starts at the low bound instead.
    if (ranged_ && againstLow() < 0 && !cursor_.seek(low_.key, low_.len, 0)) return false;
    for (bool ok = cursor_.valid(); ok; ok = cursor_.next()) {
        table_.checkStale();
        // In exact mode the scan stops at the first key that does not start with the bound.
        // Entries that are not visible are skipped until then.
        if (!nearest && order_.comparePrefix(bytes(cursor_.key()), bytes(b.key), b.len) != 0)
            return false;
        if (ranged_ && againstHigh() > 0) return false;
        if (visible()) return take(p);
    }
    return false;
}

// Only stores the bounds: the cursor does not move and low is not checked against high.
void TagOrder::setRange(Bound low, Bound high) {
    low_ = std::move(low);
    high_ = std::move(high);
    ranged_ = true;
}

}  // namespace dbe
