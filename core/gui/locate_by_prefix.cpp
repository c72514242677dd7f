/*
 * Searches a data set one record at a time for the first record whose field text begins with a
 * prefix, with letter case and leading blanks ignored. A scoped guard keeps the hourglass cursor
 * and the data set's controls disabled for the whole search. A bookmark returns the data set to
 * its starting record when nothing matches.
 */
#include "locate_by_prefix.h"

#include "application.h"
#include "cp1251_text.h"
#include "dbe/cp1251.h"
#include "dbe/table.h"

namespace gorn {
namespace {

// Restores the screen cursor and the data set's controls however the search ends.
class SearchScope {
  public:
    explicit SearchScope(dbe::Table& t) : t_(t) {
        ui::setHourglassCursor();
        t_.disableControls();
    }
    ~SearchScope() {
        t_.enableControls();
        ui::setDefaultCursor();
    }
    SearchScope(const SearchScope&) = delete;
    SearchScope& operator=(const SearchScope&) = delete;

  private:
    dbe::Table& t_;
};

}  // namespace

bool LocateByPrefix(dbe::Table& dataSet, const QString& fieldName, const QString& prefix,
                    bool forward) {
    SearchScope scope(dataSet);
    const std::string wanted = dbe::cp1251::upper(ui::toCp1251(prefix.left(255)));
    dbe::Field& field = dataSet.field(fieldName.toStdString());
    dbe::Bookmark mark = dataSet.bookmark();
    if (!mark.valid()) return false;  // no current record: nothing to start from
    dataSet.gotoBookmark(mark);
    bool found = false;
    std::string text;
    while (!dataSet.eof() && !dataSet.bof()) {
        forward ? dataSet.next() : dataSet.prior();
        if (dataSet.eof() || dataSet.bof()) break;  // the move found no record to compare
        field.asString(text);
        size_t b = 0;
        while (b < text.size() && static_cast<unsigned char>(text[b]) <= 32) ++b;
        const std::string head =
            dbe::cp1251::upper(std::string_view(text).substr(b, wanted.size()));
        if (head == wanted) {
            found = true;
            break;
        }
    }
    // With a hit the data set stays on the found record. The bookmark is freed in both cases.
    if (!found) dataSet.gotoBookmark(mark);
    dataSet.freeBookmark(mark);
    return found;
}

}  // namespace gorn
