// Table operations around the production index: tag selection, the structure operations on
// tags, key search, ranges and locate.
#include <algorithm>
#include <cstring>

#include "dbe/cp1251.h"
#include "dbe/error.h"
#include "dbe/file.h"
#include "dbe/table.h"
#include "dbf_header.h"
#include "production_index.h"
#include "record_order.h"
#include "shared_table.h"
#include "tag_order.h"

namespace dbe {
namespace {

// A table file held for a structure operation; released on every way out.
struct Held {
    // Set to match how the table was acquired: true in addIndex and deleteIndex, false in
    // indexNames, so the release mirrors the acquire.
    std::shared_ptr<SharedTable> table;
    bool exclusive;
    // Runs on every exit, including a throw from a check or from addTag, so the hold is always
    // given back; the table pointer must not be null by then.
    ~Held() { table->release(exclusive); }
};

// Takes its argument by value, so the caller's string is untouched; only spaces are removed, not
// NULs or tabs.
std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// A value text read as a logical, the way fields accept them.
bool logicalValue(const std::string& value, const std::string& fieldName) {
    // Uppercasing first makes the match case-insensitive; then leading spaces are erased and
    // trailing ones trimmed, so " yes " becomes "YES" and reads as true.
    std::string v = cp1251::upper(value);
    v.erase(0, v.find_first_not_of(' '));
    v = trimRight(v);
    static const char* const yes[] = {"T", "TRUE", "Y", "YES", "1", "\xC4\xC0"};         // ДА
    static const char* const no[] = {"F", "FALSE", "N", "NO", "0", "\xCD\xC5\xD2", ""};  // НЕТ
    for (const char* s : yes)
        if (v == s) return true;
    for (const char* s : no)
        if (v == s) return false;
    // Any text in neither list, such as "2", throws with the original, untrimmed value and the
    // field name.
    throw Error(code::InvalidConversion, {value, fieldName},
                "\"" + value + "\" is no logical value for field " + fieldName + ".");
}

}  // namespace

// An empty name gives natural record order and leaves tag null; otherwise tag points into the
// returned order and lives only as long as that object.
std::unique_ptr<RecordOrder> Table::makeOrder(const std::string& name, TagOrder*& tag) const {
    tag = nullptr;
    if (name.empty()) return std::make_unique<NaturalOrder>(*shared_);
    ProductionIndex* index = shared_->index();
    // A table without a production index is reported like a missing tag, with a note in the
    // message telling the two cases apart.
    const int i = index ? index->findTag(name) : -1;
    if (i < 0)
        throw Error(code::NoSuchIndex, {context(), "Index: " + name},
                    "Index " + name + " does not exist. " + context() +
                        (index ? "" : " (the table has no production index)"));
    auto order = std::make_unique<TagOrder>(*shared_, *index, static_cast<size_t>(i));
    tag = order.get();
    return order;
}

// The active check comes first, so a closed table reports that before any missing index.
TagOrder& Table::requireTagOrder(const char* what) const {
    checkActive();
    if (!tagOrder_)
        throw Error(code::NoSuchIndex,
                    {context(), std::string("no index is selected for ") + what});
    return *tagOrder_;
}

// Values arrive in Windows-1251; only Dos866 tables get a converted copy, so key bounds compare
// against the bytes as stored.
std::vector<std::string> Table::fileValues(const std::vector<std::string>& values) const {
    if (codePage_ != CodePage::Dos866) return values;
    std::vector<std::string> out = values;
    for (std::string& v : out) cp866::fromCp1251(v);
    return out;
}

// Position and key are stored and both end flags cleared before fetch, so fetch works on the new
// record number.
void Table::placeAt(uint32_t recno, std::string key) {
    recno_ = recno;
    key_ = std::move(key);
    eof_ = bof_ = false;
    fetch();
}

void Table::setIndexName(std::string name) {
    // On a closed table the name is only stored; nothing checks it against the index here.
    if (!active()) {
        indexName_ = std::move(name);
        return;
    }
    checkBrowseMode();
    TagOrder* tag = nullptr;
    // makeOrder may throw before any member changes, so a bad name leaves the old order, tag and
    // name in place.
    std::unique_ptr<RecordOrder> order = makeOrder(name, tag);
    order_ = std::move(order);
    tagOrder_ = tag;
    indexName_ = std::move(name);
    CursorPos p;
    // The current record stays current if the new order contains it; otherwise the cursor goes to
    // the first record, or to no record if the order is empty.
    if (hasRecord_ && order_->seekRecord(recno_, p))
        placeAt(p.recno, std::move(p.key));
    else if (order_->first(p))
        placeAt(p.recno, std::move(p.key));
    else
        setNoRecord();
    fire(TableEvent::DataSetChanged);
    fire(TableEvent::RecordMoved);
}

std::vector<std::string> Table::indexNames() {
    std::vector<std::string> names;
    // An open table reads its live index each call; a closed one reads the file once and caches
    // the names until clearIndexDefs.
    if (active()) {
        if (const ProductionIndex* index = shared_->index())
            for (size_t i = 0; i < index->tagCount(); ++i) names.push_back(index->tagName(i));
        return names;
    }
    if (!indexDefsRead_) {
        // The hold is released at the end of this block, after the names are copied.
        Held held{
            SharedTable::acquire(resolvePath(true), false, false, true, noDriverCodePage_), false};
        indexDefs_.clear();
        if (const ProductionIndex* index = held.table->index())
            for (size_t i = 0; i < index->tagCount(); ++i) indexDefs_.push_back(index->tagName(i));
        indexDefsRead_ = true;
    }
    return indexDefs_;
}

void Table::clearIndexDefs() {
    indexDefs_.clear();
    indexDefsRead_ = false;
}

void Table::addIndex(const std::string& name, const std::string& expression) {
    checkClosed("the indexes");
    // The cache is dropped before any check, so it is reread even if the operation then fails.
    clearIndexDefs();
    const std::string path = resolvePath(true);
    Held held{SharedTable::acquire(path, true, false, true, noDriverCodePage_), true};
    SharedTable& t = *held.table;
    if (!t.writable()) throw Error(code::ReadOnlyTable, t.readOnlyContext());
    // A duplicate name is rejected before any file is touched.
    if (t.index() && t.index()->findTag(name) >= 0)
        throw Error(code::IndexExists, {"Table: " + path, "Index: " + name},
                    "Index " + name + " already exists. Table: " + path);
    bool created = false;
    if (!t.index()) {
        // Check the expression before a file is made for it.
        (void)expr::KeyExpr::compile(expression, fieldInfos(t.fields()), t.codePage());
        std::string mdx = ProductionIndex::findFile(path);
        // An index file already found beside the table is reused; otherwise a new path is made.
        if (mdx.empty()) mdx = ProductionIndex::newFilePath(path);
        std::string tableName = fileNameOf(path);
        // The extension is cut off, so "sales.dbf" gives "sales"; a name with no dot stays whole,
        // since substr(0, npos) keeps everything.
        tableName = tableName.substr(0, tableName.find_last_of('.'));
        t.setIndex(ProductionIndex::create(mdx, tableName, t.header(), t.codePage()));
        created = true;
    }
    try {
        t.index()->addTag(t, name, expression);
    } catch (...) {
        // Only a file made by this call is detached and removed on failure; an index that existed
        // before is kept, and the error is rethrown either way.
        if (created) {
            const std::string mdx = t.index()->path();
            t.setIndex(nullptr);
            fileSystem().remove(mdx);
        }
        throw;
    }
    // The flag only once the index is complete on disk.
    if (t.mdxFlag() != 1) t.setMdxFlag(1);
    // Field index flags are refreshed after every change to the tag set.
    t.updateFieldIndexFlags();
}

void Table::deleteIndex(const std::string& name) {
    checkClosed("the indexes");
    clearIndexDefs();
    const std::string path = resolvePath(true);
    // Deleting a tag reads no tree: the index opens without its trees being walked (the
    // deleted tag's blocks are taken again by the next change that opens them exclusively).
    Held held{SharedTable::acquire(path, true, false, false, noDriverCodePage_), true};
    SharedTable& t = *held.table;
    ProductionIndex* index = t.index();
    // Existence is checked before writability, so a missing tag is reported even on a read-only
    // table.
    if (!index || index->findTag(name) < 0)
        throw Error(code::NoSuchIndex, {"Table: " + path, "Index: " + name},
                    "Index " + name + " does not exist. Table: " + path);
    if (!t.writable()) throw Error(code::ReadOnlyTable, t.readOnlyContext());
    index->deleteTag(name);
    // Removing the last tag drops the whole index file, not just the tag.
    if (index->tagCount() == 0) {
        // Flag first: a flag without its file would make the table unopenable.
        const std::string mdx = index->path();
        t.setMdxFlag(0);
        t.setIndex(nullptr);
        fileSystem().remove(mdx);
        fileSystem().syncDir(folderOf(mdx));
    }
    t.updateFieldIndexFlags();
}

bool Table::findKey(const std::vector<std::string>& values) {
    checkBrowseMode();
    TagOrder& order = requireTagOrder("a key search");
    const TagOrder::Bound key = order.boundFromValues(fileValues(values));
    CursorPos p;
    // An exact search: on a miss, the cursor, buffer and events are left untouched.
    if (!order.seekKey(key, false, p)) return false;
    placeAt(p.recno, std::move(p.key));
    fire(TableEvent::RecordMoved);
    return true;
}

std::vector<std::string> Table::keyFieldNames() const {
    const TagOrder& order = requireTagOrder("its key fields");
    const std::vector<DbfField>& fields = shared_->fields();
    std::vector<std::string> names;
    // at throws std::out_of_range if a key field number lies outside the field list.
    for (int f : order.keyFields()) names.push_back(fields.at(static_cast<size_t>(f)).name);
    return names;
}

bool Table::findNearest(const std::vector<std::string>& values) {
    checkBrowseMode();
    TagOrder& order = requireTagOrder("a key search");
    const TagOrder::Bound key = order.boundFromValues(fileValues(values));
    CursorPos p;
    // With no key at or after the value, the cursor goes to the last record with eof_ set; an
    // empty order leaves no record. RecordMoved fires in every case, and the result reports only
    // whether seekKey found a key.
    bool found = order.seekKey(key, true, p);
    if (found) {
        placeAt(p.recno, std::move(p.key));
    } else if (order.last(p)) {
        placeAt(p.recno, std::move(p.key));
        eof_ = true;
    } else {
        setNoRecord();
    }
    fire(TableEvent::RecordMoved);
    return found;
}

void Table::setRange(const std::vector<std::string>& low, const std::vector<std::string>& high) {
    checkBrowseMode();
    TagOrder& order = requireTagOrder("a range");
    TagOrder::Bound lo = order.boundFromValues(fileValues(low));
    TagOrder::Bound hi = order.boundFromValues(fileValues(high));
    // The range is set on the tag order, then the cursor goes to its first record, or to no record
    // if the range is empty.
    order.setRange(std::move(lo), std::move(hi));
    CursorPos p;
    if (order.first(p))
        placeAt(p.recno, std::move(p.key));
    else
        setNoRecord();
    fire(TableEvent::DataSetChanged);
    fire(TableEvent::RecordMoved);
}

void Table::cancelRange() {
    checkActive();
    // With no range the call returns early, with no browse-mode check and no events.
    if (!rangeActive()) return;
    checkBrowseMode();
    // tagOrder_ is non-null here, because rangeActive tested it.
    tagOrder_->cancelRange();
    CursorPos p;
    if (hasRecord_ && order_->seekRecord(recno_, p))
        placeAt(p.recno, std::move(p.key));
    else if (order_->first(p))
        placeAt(p.recno, std::move(p.key));
    else
        setNoRecord();
    fire(TableEvent::DataSetChanged);
    fire(TableEvent::RecordMoved);
}

bool Table::rangeActive() const {
    return tagOrder_ && tagOrder_->rangeActive();
}

bool Table::locate(const std::string& fieldName, const std::string& value, LocateOptions options) {
    checkBrowseMode();
    Field& f = field(fieldName);
    const bool logical = f.type() == FieldType::Boolean;
    // The && short-circuits, so logicalValue, which can throw, runs only for Boolean fields.
    const bool want = logical && logicalValue(value, f.name());
    // Text of a character field compares in the file's own bytes.
    const bool fileBytes = f.dbfType() == 'C' && !f.isCalculated();
    const CodePage cp = fileBytes ? codePage_ : CodePage::Windows1251;
    const auto& up = upperTable(cp);
    const auto upper = [&](std::string& s) {
        for (auto& ch : s) ch = static_cast<char>(up[static_cast<unsigned char>(ch)]);
    };
    // A partial key keeps trailing spaces in the value; a full match trims them on both sides.
    std::string needle = options.partialKey ? value : trimRight(value);
    if (cp == CodePage::Dos866) cp866::fromCp1251(needle);
    if (options.caseInsensitive) upper(needle);

    // Records are tried in the table's own buffer; on a miss the current one comes back.
    const std::vector<uint8_t> saved = buffer_;
    const bool savedHas = hasRecord_;
    std::string text;
    CursorPos p;
    for (bool ok = order_->first(p); ok; ok = order_->next(p)) {
        // A failed read ends the scan as a miss.
        if (!shared_->readRecord(p.recno, buffer_.data())) break;
        hasRecord_ = true;
        // Calculated fields are recomputed per record only when the searched field is itself
        // calculated.
        if (f.isCalculated()) computeCalcFields();
        bool hit;
        if (logical) {
            hit = f.asBoolean() == want;
        } else {
            if (fileBytes) {
                const std::string_view raw = f.rawBytes();
                size_t n = raw.size();
                while (n > 0 && (raw[n - 1] == ' ' || raw[n - 1] == 0)) --n;
                text.assign(raw.data(), n);
            } else {
                f.asString(text);
            }
            if (options.caseInsensitive) upper(text);
            // A partial key is a prefix test: needle "AB" matches "ABC"; a text shorter than the
            // needle never matches.
            hit = options.partialKey ? text.compare(0, needle.size(), needle) == 0
                                     : trimRight(text) == needle;
        }
        if (hit) {
            // The buffer already holds the hit, so placeAt only records its position and fetches.
            placeAt(p.recno, std::move(p.key));
            fire(TableEvent::RecordMoved);
            return true;
        }
    }
    // recno_ never changes in the loop, so restoring the buffer and flags and recomputing
    // calculated fields returns to the old record, with no event fired.
    buffer_ = saved;
    hasRecord_ = savedHas;
    computeCalcFields();
    return false;
}

}  // namespace dbe
