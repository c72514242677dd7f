/*
 * Writes two dBASE-style tables of a synthetic address classifier through the engine's dbe::Table.
 * The first is a place table whose codes come from placeOf. The second is a street table whose
 * parent codes are looked up through the same placeOf, so street codes point at codes that the
 * place table of the same seed holds. Every generated value comes from a Prng keyed by the
 * options' seed, a label, the region and the record's position, so a record depends only on these
 * and not on the order of writing. Writer wraps one table: construct it, call add per record, then
 * call finish, which closes the table and stamps a fixed header date.
 */
#include "classifier_writer.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "dbe/cp1251.h"
#include "dbe/field.h"
#include "database_writer.h"
#include "dbe/table.h"
#include "prng.h"
#include "reference_books.h"

namespace dkgen {
namespace {

using dbe::LogicalType;
using dbe::cp1251::fromUtf8;

// These are word pools drawn from with Prng::pick. kStreetTypes holds its first entry three times,
// so that entry is picked more often than the others.
const char* const kRoots[] = {"Берез", "Сосн", "Лип", "Дубр", "Ключ", "Камен", "Красн", "Бел",
                              "Черн", "Зелен", "Ольх", "Ягодн", "Троиц", "Покров", "Никольск",
                              "Успен", "Богород", "Вознесен", "Ивань", "Петр", "Михайл", "Ряб",
                              "Осин", "Кедр", "Рыбн", "Горн", "Луг", "Озерн", "Полян", "Сокол"};
const char* const kPlaceEnds[] = {"овка", "ово", "ино", "ки", "ое", "ец", "инск", "ище"};
const char* const kTownTypes[] = {"г", "пгт", "рп"};
const char* const kPlaceTypes[] = {"д", "с", "п", "х", "ст-ца", "аул", "сл"};
const char* const kStreetNames[] = {"Ленина", "Мира", "Советская", "Садовая", "Школьная", "Лесная",
                                    "Молодежная", "Центральная", "Новая", "Набережная", "Заречная",
                                    "Полевая", "Луговая", "Октябрьская", "Первомайская", "Гагарина",
                                    "Пушкина", "Кирова", "Строителей", "Комсомольская"};
const char* const kStreetTypes[] = {"ул", "ул", "ул", "пер", "пр-кт", "б-р", "ш", "пл", "наб", "проезд"};

// Pads v with zeros to width and keeps only the last width digits, so a code never grows past its
// field: digits(7, 3) gives "007" and digits(1234, 3) gives "234".
std::string digits(uint64_t v, int width) {
    std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), '0');
    return s.substr(s.size() - static_cast<size_t>(width));
}

// The name is UTF-8; the caller converts it to Windows-1251 before storing it.
std::string placeName(Prng& r) {
    std::string n = std::string(r.pick(kRoots)) + r.pick(kPlaceEnds);
    // Some names are longer than the address books' 30 characters.
    if (r.chance(20)) n += " при железнодорожной станции";
    return n;
}

// Records of one region in a block structure: block k is district k mod 999 + 1 with
// town k / 999 + 1 in it and seven settlements of that town.
struct Place {
    std::string code11;  // region, district, town, settlement
    std::string name, socr;
};

// Index 0 is the region record, so indexes 1 to 9 form block 0, indexes 10 to 18 form block 1, and
// so on.
constexpr uint64_t kBlock = 9;  // district, town, seven settlements

// Turns a region's record index into its 11-digit code. Index 0 gives the region itself, region +
// "000000000". For region "05" and index 12: k = 1 and within = 2, so the district is "002", the
// town "001" and the settlement digits(1, 3), which gives "05002001001". within 0 gives the
// district with zeros after it, and within 1 gives the town. The Prng is keyed by region and
// index, so the same index always yields the same name, which lets the street pass call this again
// for a parent code.
Place placeOf(const std::string& region, uint64_t index, uint64_t seed) {
    Prng r(seed, "kladr" + region, index);
    if (index == 0) return {region + "000000000", "", ""};
    const uint64_t k = (index - 1) / kBlock, within = (index - 1) % kBlock;
    // From block 999 on, districts start again at 001 with town 002 (k = 999 gives "001" and
    // "002"), so codes stay distinct.
    const std::string rai = digits(k % 999 + 1, 3), tow = digits(k / 999 + 1, 3);
    if (within == 0) {
        std::string n = std::string(r.pick(kRoots)) + "ский";
        return {region + rai + "000000", n, "р-н"};
    }
    if (within == 1) return {region + rai + tow + "000", placeName(r), r.pick(kTownTypes)};
    return {region + rai + tow + digits(within - 1, 3), placeName(r), r.pick(kPlaceTypes)};
}

// The abbreviation of a region's type: its K7SOCR record of level 1 (Windows-1251).
std::string regionType(const std::string& tip) {
    // Searches all abbreviation rows on each call; WriteClassifier calls this once per region.
    for (const Row& r : AbbreviationRows())
        if (r.text("LEV") == "1" && r.text("CODE") == tip) return r.text("NAME");
    throw std::logic_error("no region type " + tip + " in the abbreviations");
}

// Both tables share seven Char fields. CODE is 13 wide for KLADR and 17 for STREET, and only KLADR
// gets STATUS.
std::vector<dbe::FieldDef> layout(int codeWidth, bool status) {
    std::vector<dbe::FieldDef> f = {{"NAME", LogicalType::Char, 40},  {"SOCR", LogicalType::Char, 10},
                                    {"CODE", LogicalType::Char, codeWidth}, {"INDEX", LogicalType::Char, 6},
                                    {"GNINMB", LogicalType::Char, 4}, {"UNO", LogicalType::Char, 4},
                                    {"OCATD", LogicalType::Char, 11}};
    if (status) f.push_back({"STATUS", LogicalType::Char, 1});
    return f;
}

class Writer {
  public:
    // Creates the table and opens it exclusively, then caches the field pointers so add needs no
    // lookup by name per record. status_ stays null for a table without STATUS, and add then skips
    // it.
    Writer(const std::string& folder, const char* name, int codeWidth, bool status) {
        table_.setDatabaseName(folder);
        table_.setTableName(name);
        table_.createTable(layout(codeWidth, status));
        table_.setExclusive(true);
        table_.open();
        name_ = &table_.field("NAME");
        socr_ = &table_.field("SOCR");
        code_ = &table_.field("CODE");
        index_ = &table_.field("INDEX");
        gni_ = &table_.field("GNINMB");
        uno_ = &table_.field("UNO");
        ocatd_ = &table_.field("OCATD");
        status_ = status ? &table_.field("STATUS") : nullptr;
    }
    // name and socr in Windows-1251.
    void add(const std::string& name, const std::string& socr, const std::string& code, Prng& r) {
        // Apart from name, socr and code, every value is drawn from r, so the caller's Prng
        // decides INDEX, GNINMB, UNO, OCATD and STATUS. GNINMB, and UNO when it is not empty,
        // start with the two region digits of code.
        table_.append();
        name_->setAsString(name);
        socr_->setAsString(socr);
        code_->setAsString(code);
        const std::string region = code.substr(0, 2);
        // Starts at 100000, so the six-digit index never begins with a zero.
        index_->setAsString(digits(100000 + r.below(800000), 6));
        gni_->setAsString(region + digits(r.below(100), 2));
        uno_->setAsString(r.chance(300) ? region + digits(r.below(100), 2) : "");
        ocatd_->setAsString(digits(r.below(100000000000ULL), 11));
        if (status_) status_->setAsString(r.chance(100) ? "1" : "0");
        table_.post();
        ++count_;
    }
    uint64_t finish() {
        // The path is read while the table is open. The header is stamped only after close, on the
        // closed file that StampHeaderDate expects.
        const std::string path = table_.filePath();
        table_.close();
        StampHeaderDate(path);  // the same bytes on any day
        return count_;
    }

  private:
    dbe::Table table_;
    dbe::Field *name_, *socr_, *code_, *index_, *gni_, *uno_, *ocatd_, *status_;
    uint64_t count_ = 0;
};

// n spread over count parts: part i gets its share.
uint64_t share(uint64_t n, int count, int i) {
    // Splits n evenly and gives the remainder to the first parts: n = 10 and count = 3 give 4, 3,
    // 3, which always add up to n.
    return n / static_cast<uint64_t>(count) + (static_cast<uint64_t>(i) < n % static_cast<uint64_t>(count) ? 1 : 0);
}

}  // namespace

ClassifierCounts WriteClassifier(const std::string& folder, const ClassifierOptions& o) {
    // Regions() is indexed with i below for each region's own record, so the region count is
    // bounded here first.
    if (o.regions < 1 || o.regions > 89) throw std::invalid_argument("regions must be 1 to 89");
    const std::string dir = std::filesystem::absolute(folder).lexically_normal().string();
    std::filesystem::create_directories(dir);
    ClassifierCounts counts;
    {
        // Each Writer lives in its own block, so one table is finished and released before the
        // next is created.
        Writer w(dir, "KLADR", 13, true);
        for (int i = 0; i < o.regions; ++i) {
            const std::string region = digits(static_cast<uint64_t>(i + 1), 2);
            const uint64_t n = share(o.kladrRecords, o.regions, i);
            for (uint64_t j = 0; j < n; ++j) {
                Place p = placeOf(region, j, o.seed);
                // This Prng uses a different label from placeOf's, so the other fields come from a
                // separate stream than the names.
                Prng r(o.seed, "kladr-fields" + region, j);
                // Record 0 of each region is the region itself. Its name from Regions() and its
                // type word from the abbreviations are already Windows-1251, while generated names
                // are UTF-8 and are converted.
                if (j == 0) {
                    const RegionInfo& info = Regions()[static_cast<size_t>(i)];
                    w.add(info.name, regionType(info.tip), p.code11 + "00", r);
                } else {
                    w.add(fromUtf8(p.name), fromUtf8(p.socr), p.code11 + "00", r);
                }
            }
        }
        counts.kladr = w.finish();
    }
    {
        Writer w(dir, "STREET", 17, false);
        for (int i = 0; i < o.regions; ++i) {
            const std::string region = digits(static_cast<uint64_t>(i + 1), 2);
            // This counts the region's place records, at least 2. With exactly 2 there is no place
            // index to use, so streets hang off the region code.
            const uint64_t places = std::max<uint64_t>(share(o.kladrRecords, o.regions, i), 2);
            const uint64_t n = share(o.streetRecords, o.regions, i);
            for (uint64_t s = 0; s < n; ++s) {
                Prng r(o.seed, "street" + region, s);
                // Streets of a town or settlement, about twenty to a place; a place of
                // the region's blocks that has districts, else the region itself.
                const uint64_t place = 2 + (s / 24) % (places > 2 ? places - 2 : 1);
                const std::string parent = places > 2 ? placeOf(region, place, o.seed).code11
                                                      : region + "000000000";
                // Six consecutive records share one street code. s = 7 gives "0002" and s % 6 = 1,
                // so the name gets the prefix "2-я". s % 6 == 5 is the house record under that
                // code.
                const std::string uli = digits(s / 6 % 9999 + 1, 4);
                const std::string code = parent + uli + "00";
                if (s % 6 == 5) {
                    // House numbers of the street before.
                    const uint64_t from = 1 + r.below(40);
                    // Builds a range of even width: from = 5 with below(30) = 3 gives "5-13".
                    const std::string houses = std::to_string(from) + "-" + std::to_string(from + 2 * (1 + r.below(30)));
                    w.add(houses, fromUtf8("ДОМ"), code, r);
                } else {
                    std::string name = r.pick(kStreetNames);
                    if (s % 6 > 0) name = std::to_string(s % 6 + 1) + "-я " + name;
                    w.add(fromUtf8(name), fromUtf8(r.pick(kStreetTypes)), code, r);
                }
            }
        }
        counts.street = w.finish();
    }
    return counts;
}

}  // namespace dkgen
