/*
 * Installs chosen regions of the KLADR address classifier into the five address books K2RAI to
 * K6DOM of DK_S, or removes them when the folder is blank. KladrJob::run builds one Run per call,
 * which reads K1REG into Regions and K7SOCR into Abbreviations and opens every book exclusively on
 * its deletion tag. It then deletes the chosen regions' records, or empties all books when no
 * region is left unchosen. Unless removing, it appends records from the kladr and optional street
 * files, marks the regions installed and builds the indexes again. NextAbbreviationCode picks the
 * codes for new abbreviations.
 */
#include "kladr_job.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "address_text.h"
#include "dbe/cp1251.h"
#include "dbe/dbf_flags.h"
#include "dbe/error.h"
#include "dbe/file.h"
#include "dbe/table.h"
#include "index_list.h"
#include "table_keys.h"
#include "text_procedures.h"

namespace dksvc {

namespace {

using dbe::cp1251::fromUtf8;

std::string u(const char* utf8) { return fromUtf8(utf8); }

// Pads with blanks up to width and never shortens: "7" at width 3 gives "7  ", while "1234" stays
// as it is.
std::string padRight(std::string s, size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

// Header byte 28 of a .dbf file, the production-index flag; -1 when it cannot be read.
int mdxFlagOf(const std::string& path) {
    try {
        auto f = dbe::fileSystem().open(path, dbe::OpenMode::ReadOnly);
        uint8_t flag = 0;
        // The byte is read as unsigned, so a readable flag is 0 to 255 and cannot be mistaken for
        // -1. Any dbe::Error from opening or reading gives -1.
        f->read(28, &flag, 1);
        return flag;
    } catch (const dbe::Error&) {
        return -1;
    }
}

bool isWholeNumber(std::string_view code) {
    // An empty code is not a whole number, and only the ASCII digits 0 to 9 count.
    return !code.empty() && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A classifier file opened as the job opens it: exclusively, in record order; on a failed
// first opening its production-index flag is cleared and the opening tried again. A flag it
// cleared is set again once the file has been read, and at the latest when the job ends.
class Source {
  public:
    // Only configures the table; nothing is opened until openGuarded or open is called.
    Source(std::string folder, std::string name) : folder_(std::move(folder)), name_(std::move(name)) {
        table_.setDatabaseName(folder_);
        table_.setTableName(name_);
        table_.setExclusive(true);
    }
    // Closing and restoring here means that a job ended by an exception still sets a cleared flag
    // back.
    ~Source() {
        table_.close();
        restoreFlag();
    }
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    void openGuarded() {
        try {
            table_.open();
        } catch (const dbe::Error&) {
            // Only a flag that was set and that this job cleared is set again later: a file
            // that failed for another reason (another user holds it) keeps its 0.
            const std::string path = dbe::tableFilePath(folder_, name_);
            const bool wasSet = mdxFlagOf(path) == 1;
            // A flag of 1 that was written to 0 sets cleared_. A flag of 0 or -1, or a failed
            // write, leaves it false. If the second open fails, its error leaves the function.
            cleared_ = dbe::writeMdxFlag(path, 0) && wasSet;
            table_.open();
        }
    }
    // The plain reopening without the retry, for a file whose flag openGuarded has already
    // handled.
    void open() { table_.open(); }
    void close() { table_.close(); }
    void restoreFlag() {
        if (!cleared_) return;
        // cleared_ is reset before writing, so the destructor does not write the flag a second
        // time.
        cleared_ = false;
        dbe::writeMdxFlag(dbe::tableFilePath(folder_, name_), 1);
    }
    dbe::Table& table() { return table_; }

  private:
    std::string folder_, name_;
    bool cleared_ = false;
    dbe::Table table_;
};

// K7SOCR as the job reads and extends it: codes by level and upper-cased abbreviation,
// abbreviations by code, and every code taken. Where records share a key, the one its tag
// meets first counts: CODE and LEVNAME keep equal keys in record-number order.
class Abbreviations {
  public:
    explicit Abbreviations(dbe::Table& table) : table_(table) { load(); }
    void load() {
        // All three caches are emptied first, so a reload after deleteAll reflects only the
        // records that are left.
        byKey_.clear();
        byCode_.clear();
        codes_.clear();
        for (table_.first(); !table_.eof(); table_.next()) remember(row());
    }
    dbe::Table& table() { return table_; }

    std::optional<std::string> nameOf(std::string_view code) const {
        const auto it = byCode_.find(std::string(code));
        if (it == byCode_.end()) return std::nullopt;
        return it->second;
    }

    // The code of abbreviation socr at level, appended when the level lacks it.
    std::string codeOf(const std::string& level, const std::string& socr) {
        // The key is trimmed, cut and upper-cased, so "ul" and "UL  " at one level find the same
        // code.
        const auto it = byKey_.find(key(level, socr));
        if (it != byKey_.end()) return it->second.second;
        // No record has the key yet. A new code is taken from every code seen, including codes
        // appended earlier in this run, and a new record is appended.
        const std::string code = NextAbbreviationCode(codes_);
        table_.append();
        table_.field("LEV").setAsString(level);
        table_.field("NAME").setAsString(socr);
        table_.field("CODE").setAsString(code);
        table_.post();
        // The name is cut to the size of the NAME field, so the cache holds what a reload would
        // read.
        remember({level, socr.substr(0, static_cast<size_t>(table_.field("NAME").size())), code,
                  table_.recNo()});
        return code;
    }

  private:
    struct Row {
        std::string lev, name, code;
        uint32_t recno;
    };
    Row row() {
        return {table_.field("LEV").asString(), table_.field("NAME").asString(),
                table_.field("CODE").asString(), table_.recNo()};
    }
    static std::string key(const std::string& level, const std::string& name) {
        // The key is the level padded to at least one character, then the name without trailing
        // blanks, cut to 10 characters and upper-cased. Level "2" with name "rn " gives "2RN".
        std::string n(dk::TrimRightText(name));
        if (n.size() > 10) n.resize(10);
        return padRight(level, 1) + dbe::cp1251::upper(n);
    }
    void remember(const Row& r) {
        // The walk is in CODE order, so a later record of a shared key may come first.
        const auto [it, added] = byKey_.emplace(key(r.lev, r.name), std::pair(r.recno, r.code));
        // The lowest record number wins: if record 7 is met before record 3 with the same key,
        // record 3's code replaces record 7's.
        if (!added && r.recno < it->second.first) it->second = {r.recno, r.code};
        // byCode_ keeps the first name met for each code. codes_ keeps duplicates, which
        // NextAbbreviationCode folds into a set.
        byCode_.emplace(r.code, r.name);
        codes_.push_back(r.code);
    }

    dbe::Table& table_;
    std::map<std::string, std::pair<uint32_t, std::string>> byKey_;  // record number and code
    std::map<std::string, std::string> byCode_;
    std::vector<std::string> codes_;
};

// A K1REG record as read at the start, with a bookmark so that its flags can be written back.
struct Region {
    std::string code, name, tip;
    bool chosen = false;
    dbe::Bookmark at;
};

// K1REG in KODREG order, with the address-book view that region names are made from.
class Regions : public dk::AddressBooks {
  public:
    Regions(dbe::Table& table, Abbreviations& socr) : socr_(socr), table_(table) {
        for (table_.first(); !table_.eof(); table_.next()) {
            Region r;
            r.code = table_.field("KODREG").asString();
            r.name = table_.field("NAME").asString();
            r.tip = table_.field("TIP").asString();
            // YES2INS marks a region as chosen for this job.
            r.chosen = table_.field("YES2INS").asBoolean();
            r.at = table_.bookmark();
            list_.push_back(std::move(r));
        }
        // A stable sort keeps records with equal codes in table order, and emplace below keeps the
        // first of them.
        std::stable_sort(list_.begin(), list_.end(),
                         [](const Region& a, const Region& b) { return a.code < b.code; });
        // The pointers are taken only after sorting, once the elements no longer move.
        for (const Region& r : list_) byCode_.emplace(r.code, &r);
    }
    std::vector<Region>& list() { return list_; }
    const Region* find(std::string_view code) const {
        // Trailing blanks of the requested code are ignored, so "50 " finds region "50".
        const auto it = byCode_.find(std::string(dk::TrimRightText(code)));
        return it == byCode_.end() ? nullptr : it->second;
    }
    void write(const Region& r, const char* field, bool value) {
        // Writes go through the stored bookmark, so the table's cursor position before the call is
        // not kept.
        table_.gotoBookmark(r.at);
        table_.edit();
        table_.field(field).setAsBoolean(value);
        table_.post();
    }
    std::optional<dk::RegionRecord> FindRegion(std::string_view code) override {
        const Region* r = find(code);
        if (!r) return std::nullopt;
        // Serves dk::AddressBooks from the cached rows; the abbreviation is looked up in the
        // K7SOCR cache by TIP code.
        return dk::RegionRecord{r->name, r->tip};
    }
    std::optional<std::string> FindAbbreviation(std::string_view tip) override {
        return socr_.nameOf(tip);
    }

  private:
    Abbreviations& socr_;
    dbe::Table& table_;
    std::vector<Region> list_;
    std::map<std::string, const Region*> byCode_;
};

// The enum's order indexes kBookNames, kDeletionTags, books_ and the found records alike.
enum Book { Rai, Tow, Nas, Uli, Dom, BookCount };
constexpr std::array<const char*, BookCount> kBookNames = {"K2RAI", "K3TOW", "K4NAS", "K5ULI",
                                                           "K6DOM"};
// The tag each book is ordered by while the job deletes: its key starts with the fields of
// the book's deletion range.
constexpr std::array<const char*, BookCount> kDeletionTags = {"KODRRX", "REGTOWX", "REGNASX", "RRTNNMX",
                                                              "CODEX"};

class Run {
  public:
    // removal_ is computed from folder_ in the initializer list, which works because folder_ is
    // declared before it. socr_ is declared before regions_, so K7SOCR is loaded before K1REG is
    // read.
    Run(JobHost& host, TableOperations& ops, dbe::Table& regions, dbe::Table& abbreviations,
        std::string folder, bool streets)
        : host_(host),
          ops_(ops),
          folder_(std::move(folder)),
          removal_(dk::IsBlank(folder_)),
          streets_(streets),
          gauge_(host),
          socr_(abbreviations),
          regions_(regions, socr_) {
        // Every book is exclusive whenever this run opens it.
        for (int i = 0; i < BookCount; ++i) {
            books_[i].setDatabaseName("DK_S");
            books_[i].setTableName(kBookNames[i]);
            books_[i].setExclusive(true);
        }
    }

    void execute() {
        step(removal_ ? "Определение числа удаляемых регионов" : "Определение числа записей в КЛАДР");
        host_.processMessages();
        openBooksForDeletion();
        gauge_.setMaximum(0);
        if (!removal_) {
            int maximum = 0;
            if (streets_) {
                street_ = std::make_unique<Source>(folder_, "street");
                street_->openGuarded();
                // The street file is only counted here and then closed; import reopens it with
                // open.
                maximum = static_cast<int>(street_->table().recordCount());
                street_->close();
            }
            kladr_ = std::make_unique<Source>(folder_, "kladr");
            kladr_->openGuarded();
            // The maximum is the kladr and street record counts plus a fixed 137, so 1000 and 500
            // records give 1637. The kladr file stays open, with its cursor on the first record,
            // for import.
            gauge_.setMaximum(static_cast<int>(kladr_->table().recordCount()) + maximum + 137);
            kladr_->table().first();
        }
        bool anyUnchosen = false;
        int chosen = 0;
        for (const Region& r : regions_.list()) {
            if (r.chosen) ++chosen;
            else anyUnchosen = true;
        }
        // If every region is chosen, or K1REG holds no regions at all, anyUnchosen stays false and
        // deleteAll runs.
        if (anyUnchosen) deleteByRegion(chosen);
        else deleteAll();
        // The books are closed here; import reopens the ones it fills.
        for (dbe::Table& t : books_) t.close();
        if (removal_) {
            gauge_.finish();
            step("Удаление записей КЛАДР успешно выполнено");
            return;
        }
        import();
    }

  private:
    void step(const char* utf8) { host_.setStepText(u(utf8)); }
    // The text puts an opening quotation mark before the region name, and each tail closes it.
    std::string regionText(const std::string& code, const char* tail) {
        std::string text = "\"";
        text += dk::GetRegionName(regions_, code);
        text += u(tail);
        return text;
    }

    // The key range of region R over the leading fields of the book's deletion tag.
    static std::vector<dk::RangeField> rangeOf(Book b, const std::string& R) {
        // Each range fixes KODREG to the region and spans the remaining leading fields of the tag
        // from their lowest to their highest value.
        const std::string low3 = "000", high3 = "999", lowName = "   ", highName = "\xFF\xFF\xFF";
        switch (b) {
            case Dom:
                return {{"KODREG", R, R}, {"KODRAI", low3, high3}, {"KODTOW", low3, high3},
                        {"KODNAS", low3, high3}, {"KODULI", "0000", "9999"}};
            case Uli:
                return {{"KODREG", R, R}, {"KODRAI", low3, high3}, {"KODTOW", low3, high3},
                        {"KODNAS", low3, high3}, {"NAME", lowName, highName}};
            case Nas:
            case Tow: return {{"KODREG", R, R}, {"NAME", lowName, highName}};
            default: return {{"KODREG", R, R}, {"KODRAI", low3, high3}};
        }
    }

    // Each book on its deletion tag, so that a region's records are one key range. A book
    // without the tag (an import broken off after dropping the tags) ends the job here,
    // before anything is deleted; the next startup check builds its index file again.
    void openBooksForDeletion() {
        for (int b = 0; b < BookCount; ++b) {
            books_[b].setIndexName(kDeletionTags[b]);
            books_[b].open();
        }
    }

    // The records of every chosen region's range, found before anything is deleted.
    using RegionRecords = std::map<std::string, std::vector<dbe::Bookmark>>;
    // All bookmarks are gathered before any deletion, so deleting never disturbs a range walk in
    // progress.
    std::array<RegionRecords, BookCount> findChosenRecords() {
        std::array<RegionRecords, BookCount> found;
        for (int b = 0; b < BookCount; ++b) {
            dbe::Table& t = books_[b];
            for (const Region& r : regions_.list()) {
                if (!r.chosen) continue;
                dk::SetTableRange(t, rangeOf(static_cast<Book>(b), r.code));
                for (; !t.eof() && !t.isEmpty(); t.next()) found[b][r.code].push_back(t.bookmark());
                t.cancelRange();
            }
        }
        return found;
    }

    void deleteByRegion(int chosen) {
        // Removal sizes the gauge at the chosen count plus 6. A step follows each region and each
        // pack entry other than Uli.
        if (removal_) gauge_.setMaximum(chosen + 6);
        // noted marks a book that held records of any chosen region, including records that
        // removal keeps, so that the book is packed below.
        std::array<bool, BookCount> noted{};
        std::array<RegionRecords, BookCount> found = findChosenRecords();
        for (const Region& r : regions_.list()) {
            if (!r.chosen) continue;
            host_.setStepText(regionText(r.code, "\" - удаление ранее установленных записей"));
            host_.processMessages();
            // The books go from houses up to districts.
            for (Book b : {Dom, Uli, Nas, Tow, Rai}) {
                const auto it = found[b].find(r.code);
                if (it == found[b].end()) continue;
                noted[b] = true;
                // Removal keeps the towns, the districts and each region's settlement "001".
                if (removal_ && (b == Tow || b == Rai)) continue;
                dbe::Table& t = books_[b];
                for (const dbe::Bookmark& at : it->second) {
                    t.gotoBookmark(at);
                    // When removing, a settlement whose KODNAS is "001" stays.
                    if (removal_ && b == Nas && t.field("KODNAS").asString() == "001") continue;
                    t.deleteRecord();
                }
            }
            gauge_.step();
            // Each region loses its YES flag right after its records are deleted.
            regions_.write(r, "YES", false);
        }
        const std::array<std::pair<Book, const char*>, BookCount> packs = {{
            {Tow, "Проверка таблицы \"Города\""},
            {Rai, "Проверка таблицы \"Районы\""},
            {Nas, "Проверка таблицы \"Нас. пункты\""},
            {Uli, "Проверка таблицы \"Улицы\""},
            {Dom, "Проверка таблицы \"Дома\""},
        }};
        for (const auto& [book, text] : packs) {
            if (noted[book]) {
                step(text);
                host_.processMessages();
                // Packing runs only for books that held records of a chosen region.
                ops_.pack(books_[book]);
            }
            if (book != Uli) gauge_.step();
        }
    }

    void deleteAll() {
        // The removal gauge gets 3: one step after emptying, one after K7SOCR is packed, then
        // finish.
        if (removal_) gauge_.setMaximum(3);
        step("Удаление всех ранее установленных записей КЛАДР");
        host_.processMessages();
        for (dbe::Table& t : books_) t.close();
        for (dbe::Table& t : books_) t.emptyTable();
        if (removal_) gauge_.step();
        // The records to delete are found in CODE order first: a deletion moves the cursor on
        // in that order, where record numbers need not grow.
        dbe::Table& socr = socr_.table();
        std::vector<dbe::Bookmark> doomed;
        // Only abbreviations of level "1" survive.
        for (socr.first(); !socr.eof() && !socr.isEmpty(); socr.next())
            if (socr.field("LEV").asString() != "1") doomed.push_back(socr.bookmark());
        for (const dbe::Bookmark& at : doomed) {
            socr.gotoBookmark(at);
            socr.deleteRecord();
        }
        ops_.pack(socr);
        // The cache is reloaded after packing, so import looks for codes only among the records
        // that are left.
        socr_.load();
        if (removal_) gauge_.step();
        // The all-regions removal marks its regions as not installed, as the removal region
        // by region does.
        if (removal_)
            for (const Region& r : regions_.list())
                if (r.chosen) regions_.write(r, "YES", false);
    }

    // The fields that the import reads and writes, bound once per opening of a table.
    struct Target {
        dbe::Table* table;
        dbe::Field *name, *tip, *kodreg, *pindex, *gninmb;
        // The fields every book has are bound with field, while TIP and the four code fields go
        // through findField. appendRecord touches tip only when a level is given, and touches only
        // the first depth codes.
        std::array<dbe::Field*, 4> codes;  // KODRAI, KODTOW, KODNAS, KODULI
    };
    static Target bindTarget(dbe::Table& t) {
        return {&t,
                &t.field("NAME"),
                t.findField("TIP"),
                &t.field("KODREG"),
                &t.field("PINDEX"),
                &t.field("GNINMB"),
                {t.findField("KODRAI"), t.findField("KODTOW"), t.findField("KODNAS"), t.findField("KODULI")}};
    }
    struct SourceFields {
        dbe::Field *name, *socr, *code, *index, *gninmb;
    };
    static SourceFields bindSource(dbe::Table& t) {
        return {&t.field("NAME"), &t.field("SOCR"), &t.field("CODE"), &t.field("INDEX"), &t.field("GNINMB")};
    }

    // Appends the current source record to the book of its kind.
    void appendRecord(Target& to, SourceFields& src, const std::string& c, int depth, const char* level) {
        // These are the offsets and lengths of the district, town, settlement and street parts
        // inside the 15-character code, after the 2-character region. Code "500010020030004" gives
        // KODREG "50", KODRAI "001", KODTOW "002", KODNAS "003" and KODULI "0004".
        static constexpr std::array<size_t, 4> at = {2, 5, 8, 11};
        static constexpr std::array<size_t, 4> len = {3, 3, 3, 4};
        to.table->append();
        to.name->setAsString(src.name->asString());
        // With a level, TIP is the abbreviation's code at that level, appended to K7SOCR if it is
        // new. Houses pass no level and get no TIP.
        if (level) to.tip->setAsString(socr_.codeOf(level, src.socr->asString()));
        to.kodreg->setAsString(std::string_view(c).substr(0, 2));
        for (int i = 0; i < depth; ++i) to.codes[i]->setAsString(std::string_view(c).substr(at[i], len[i]));
        to.pindex->setAsString(src.index->asString());
        to.gninmb->setAsString(src.gninmb->asString());
        to.table->post();
    }

    void import() {
        dk::IndexListUse indexes;
        // Clearing the index name before dropping the indexes leaves the books without an active
        // tag while they are filled.
        for (dbe::Table& t : books_) t.setIndexName("");  // the tags go now
        for (dbe::Table& t : books_) ops_.dropIndexes(t, indexes.list());
        for (Book b : {Rai, Tow, Nas}) books_[b].open();
        Target rai = bindTarget(books_[Rai]), tow = bindTarget(books_[Tow]), nas = bindTarget(books_[Nas]);
        dbe::Table& src = kladr_->table();
        SourceFields in = bindSource(src);
        std::optional<std::string> last;
        for (; !src.eof() && !src.isEmpty(); src.next()) {
            gauge_.step();
            // Short codes are padded with blanks and longer ones cut, so the fixed offsets below
            // stay in range.
            const std::string c = padRight(in.code->asString(), 15).substr(0, 15);
            const std::string R = c.substr(0, 2);
            const Region* region = regions_.find(R);
            // Three kinds of record are skipped: a region unknown to K1REG, a region's own record
            // (all nine district, town and settlement digits zero), and a region that is not
            // chosen.
            if (!region || c.substr(2, 9) == "000000000" || !region->chosen) continue;
            // last starts empty, so the first kept record sets the step text; after that the text
            // changes only when the region changes.
            if (last != R) {
                host_.setStepText(regionText(R, "\" - добавление записи"));
                last = R;
            }
            host_.processMessages();
            // The deepest non-zero part decides the book. "500010020030000" is a settlement at
            // level "4", "500010020000000" a town at level "3", and "500010000000000" a district
            // at level "2".
            if (c.compare(8, 3, "000") != 0) appendRecord(nas, in, c, 3, "4");
            else if (c.compare(5, 3, "000") != 0) appendRecord(tow, in, c, 2, "3");
            else appendRecord(rai, in, c, 1, "2");
        }
        // Rai, Tow and Nas are finished. Uli and Dom are opened even without streets, and are then
        // closed unchanged.
        for (Book b : {Rai, Nas, Tow}) books_[b].close();
        for (Book b : {Uli, Dom}) books_[b].open();
        Target uli = bindTarget(books_[Uli]), dom = bindTarget(books_[Dom]);
        if (streets_) {
            kladr_->close();
            // The kladr flag is set back as soon as that file has been read, before the street
            // file is used.
            kladr_->restoreFlag();
            street_->open();
            dbe::Table& st = street_->table();
            SourceFields sin = bindSource(st);
            const std::string house = u("ДОМ");
            last.reset();
            for (st.first(); !st.eof() && !st.isEmpty(); st.next()) {
                gauge_.step();
                const std::string c = padRight(sin.code->asString(), 15).substr(0, 15);
                const std::string R = c.substr(0, 2);
                const Region* region = regions_.find(R);
                if (!region || !region->chosen) continue;
                // A record whose upper-cased SOCR equals ДОМ goes to K6DOM; any other goes to
                // K5ULI with level "5".
                const bool isHouse = dbe::cp1251::upper(sin.socr->asString()) == house;
                if (last != R) {
                    host_.setStepText(regionText(R, isHouse ? "\" - добавление домов" : "\" - добавление улиц"));
                    last = R;
                }
                host_.processMessages();
                if (isHouse) appendRecord(dom, sin, c, 4, nullptr);
                else appendRecord(uli, sin, c, 4, "5");
            }
        }
        for (Book b : {Dom, Uli}) books_[b].close();
        // Destroying the Sources closes both files and restores any flag that is still cleared.
        kladr_.reset();
        street_.reset();
        for (const Region& r : regions_.list()) {
            if (!r.chosen) continue;
            // Each chosen region moves from chosen to installed: YES2INS is turned off and YES
            // turned on.
            regions_.write(r, "YES2INS", false);
            regions_.write(r, "YES", true);
        }
        const std::array<std::pair<Book, const char*>, BookCount> steps = {{
            {Rai, "Индексирование таблицы \"Районы\""},
            {Tow, "Индексирование таблицы \"Города\""},
            {Nas, "Индексирование таблицы \"Нас. пункты\""},
            {Uli, "Индексирование таблицы \"Улицы\""},
            {Dom, "Индексирование таблицы \"Дома\""},
        }};
        // Indexes are built for all five books from the list held since the start. These steps do
        // not move the gauge; finish then sets it to the maximum.
        for (const auto& [book, text] : steps) {
            step(text);
            ops_.createIndexes(books_[book], indexes.list());
        }
        gauge_.finish();
        step("Импорт КЛАДР успешно выполнен");
    }

    JobHost& host_;
    TableOperations& ops_;
    std::string folder_;
    bool removal_, streets_;
    Gauge gauge_;
    Abbreviations socr_;
    Regions regions_;
    std::array<dbe::Table, BookCount> books_;
    // Both stay null in a removal run.
    std::unique_ptr<Source> street_, kladr_;
};

}  // namespace

// Codes are compared as CODEX sorts them, padded to three characters, and the greatest whole
// number in that order is the starting point. For "7", "10" and "A1", the padded order puts "A1 "
// last and "7  " after "10 ", so counting starts at 8 and returns "008". With no numeric code,
// counting starts at 1. The first zero-padded number up to 999 that is not taken is returned.
std::string NextAbbreviationCode(const std::vector<std::string>& codes) {
    std::set<std::string> taken;
    std::vector<std::string> inCodeOrder;  // as the CODEX key holds them: padded to the field
    for (const std::string& c : codes) {
        const std::string code(dk::TrimRightText(c));
        taken.insert(code);
        inCodeOrder.push_back(padRight(code, 3));
    }
    std::sort(inCodeOrder.begin(), inCodeOrder.end());
    std::string greatest;
    for (auto it = inCodeOrder.rbegin(); it != inCodeOrder.rend() && greatest.empty(); ++it) {
        const std::string code(dk::TrimRightText(*it));
        if (isWholeNumber(code)) greatest = code;
    }
    for (int n = greatest.empty() ? 1 : std::stoi(greatest) + 1; n <= 999; ++n) {
        std::string next = dk::PadLeft(std::to_string(n), '0', 3);
        if (!taken.count(next)) return next;
    }
    // Every number from the start up to 999 is taken, so dbe::Error MaxValue is thrown.
    throw dbe::Error(dbe::code::MaxValue, {"K7SOCR.DBF", "CODE", greatest},
                     fromUtf8("Нет свободного кода сокращения после \"") + greatest + "\" (K7SOCR.DBF)");
}

// Both tables are held by reference and must stay valid for every call to run.
KladrJob::KladrJob(JobHost& host, TableOperations operations, dbe::Table& regions,
                   dbe::Table& abbreviations)
    : host_(host), ops_(std::move(operations)), regions_(regions), abbreviations_(abbreviations) {}

void KladrJob::run(std::string_view folder, bool streets) {
    // Each call builds a fresh Run, so regions and abbreviations are read again each time; a blank
    // folder means removal.
    Run run(host_, ops_, regions_, abbreviations_, std::string(folder), streets);
    run.execute();
}

}  // namespace dksvc
