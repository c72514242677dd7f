/*
 * Keeps index definitions as formatted text lines and reads entries back by parsing header and tag
 * lines. A process-wide shared copy is guarded by a mutex and a use count. AddIndexDef writes each
 * header with its tag count, which EntryAt and IndexDefs use to step over the tag lines that
 * follow. BuildIndexList creates the shared list on its first use, each call needs a matching
 * FreeIndexList, and the last release destroys the list.
 */
#include "index_list.h"

#include <memory>
#include <mutex>

#include "dbe/cp1251.h"
#include "dbe/error.h"
#include "table_dictionary.h"
#include "text_procedures.h"

namespace dk {

std::string IndexLineAlias(std::string_view header) {
    return ExtractBetween(header, '#', ' ');
}
std::string IndexLineFile(std::string_view header) {
    return ExtractBetween(header, '(', ')');
}
int IndexLineCount(std::string_view header) {
    return HeaderCount(header);
}
std::string TagLineName(std::string_view tagLine) {
    return ExtractBetween(tagLine, '#', ' ');
}
std::string TagLineExpression(std::string_view tagLine) {
    return ExtractBetween(tagLine, '<', '>');
}

std::string IndexFileName(std::string_view tableName, std::string_view ext) {
    // rfind gives npos for a name without a dot, and substr(0, npos) keeps the name whole, so ext
    // is appended.
    const size_t dot = tableName.rfind('.');
    return std::string(tableName.substr(0, dot)) + std::string(ext);
}

void IndexList::AddIndexDef(const std::vector<std::string>& texts) {
    if (texts.empty())
        throw dbe::Error(dbe::code::InvalidParam, {}, "An index definition needs a header text");
    // Example: three texts give a header ending in " $2 " and two tag lines. The trailing blank
    // marks where IndexLineCount's number ends.
    lines_.push_back(FormatListLine(texts[0]) + " $" + std::to_string(texts.size() - 1) + " ");
    for (size_t i = 1; i < texts.size(); ++i) lines_.push_back(FormatListLine(texts[i]));
}

int IndexList::FindIndexDef(std::string_view tableName) const {
    if (tableName.empty()) return -1;
    const std::string name = dbe::cp1251::upperLatin(tableName);
    // Any line, tag lines included, can match, and the first match wins.
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].find(name) != std::string::npos) return static_cast<int>(i);
    return -1;
}

const std::string& IndexList::line(int index) const {
    if (index < 0 || index >= size())
        throw dbe::Error(dbe::code::OutOfRange, {},
                         "List index out of bounds (" + std::to_string(index) + ")");
    return lines_[static_cast<size_t>(index)];
}

IndexDef IndexList::EntryAt(int headerIndex) const {
    const std::string& h = line(headerIndex);
    IndexDef def;
    def.alias = IndexLineAlias(h);
    def.file = IndexLineFile(h);
    const int n = IndexLineCount(h);
    for (int k = 1; k <= n; ++k) {
        const std::string& t = line(headerIndex + k);
        def.tags.push_back({TagLineName(t), TagLineExpression(t)});
    }
    return def;
}

std::vector<IndexDef> IndexList::IndexDefs() const {
    std::vector<IndexDef> defs;
    // Each step skips the header and its counted tags, which lands on the next header.
    for (int i = 0; i < size(); i += 1 + IndexLineCount(lines_[size_t(i)]))
        defs.push_back(EntryAt(i));
    return defs;
}

namespace {

struct Current {
    std::mutex mutex;
    std::unique_ptr<IndexList> list;
    int uses = 0;
};

Current& current() {
    static Current c;
    return c;
}

}  // namespace

const IndexList& BuildIndexList() {
    Current& c = current();
    std::lock_guard lock(c.mutex);
    // The list is built only when none exists, so a build while uses remain returns the same list.
    if (!c.list) c.list = std::make_unique<IndexList>(MakeIndexList());
    ++c.uses;
    return *c.list;
}

void FreeIndexList() {
    Current& c = current();
    std::lock_guard lock(c.mutex);
    // A FreeIndexList with no uses left does nothing.
    if (c.uses > 0 && --c.uses == 0) c.list.reset();
}

const IndexList& CurrentIndexList() {
    Current& c = current();
    std::lock_guard lock(c.mutex);
    if (!c.list)
        throw dbe::Error(dbe::code::InvalidHandle, {}, "The index list has not been built");
    return *c.list;
}

bool HasIndexList() {
    Current& c = current();
    std::lock_guard lock(c.mutex);
    return c.list != nullptr;
}

}  // namespace dk
