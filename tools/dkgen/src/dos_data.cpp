/*
 * Builds the records of a DOS-era source database from the persons and statements of the current
 * layout. DosPersonAt derives one spisok record per person number, together with its doxod, vicet
 * and object lines, and DosTableDefs gives the four table layouts. Persons up to SamePersonCount
 * are taken unchanged from the main database. The rest come from a copy of the options with a
 * derived seed and no repeated persons, and are then altered: made foreign, given surnames with Ё,
 * upper-cased, or left without a patronymic. Every random choice uses a Prng keyed by the seed and
 * the person number, so a record depends only on the options and its number.
 */
#include "dos_data.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "dbe/cp1251.h"
#include "name_pools.h"
#include "prng.h"
#include "reference_books.h"
#include "text_procedures.h"

namespace dkgen {
namespace {

using dbe::LogicalType;
using dbe::cp1251::fromUtf8;

// Used in DosStatementIndex so that k times statements cannot overflow before the division.
__extension__ typedef unsigned __int128 U128;

std::vector<DosTableDef> buildDefs() {
    // num makes an Int32 field when d is 0, and a Float field with d decimals otherwise.
    const auto chr = [](const char* n, int w) { return dbe::FieldDef{n, LogicalType::Char, w}; };
    const auto num = [](const char* n, int w, int d) {
        return dbe::FieldDef{n, d ? LogicalType::Float : LogicalType::Int32, w, d};
    };
    const auto date = [](const char* n) { return dbe::FieldDef{n, LogicalType::Date}; };
    DosTableDef spisok{
        "spisok.dbf",
        {num("NOM", 8, 0),     chr("FAM", 25),       chr("NAME", 15),     chr("OTC", 15),
         date("DATEROG"),      chr("DOK", 50),       chr("INN", 12),      chr("MESTO", 1),
         chr("STATUS", 1),     chr("ADRES", 160),    num("NOMDOK", 8, 0), chr("PERIOD", 12),
         num("SGDSUM", 10, 2), num("SGDOBL", 10, 2), num("SGDIS", 10, 2), num("SGDUD", 9, 2),
         num("KOEFSUM", 9, 2), num("KOEFOBL", 9, 2), num("KOEFIS", 9, 2), num("KOEFUD", 9, 2),
         num("VIGSUM", 10, 2), num("VIGOBL", 10, 2), num("VIGIS", 10, 2), num("VIGUD", 9, 2),
         num("SUMGNI", 9, 2),  date("DSVED"),        date("DATAVID"),     chr("OSH", 20),
         chr("NOSIT", 8)}};
    // Twelve monthly amount fields, S1 to S12, follow the 29 fixed fields; putStatement fills them
    // from SOVDOH1 to SOVDOH12.
    for (int m = 1; m <= 12; ++m) {
        static const char* const names[] = {"S1", "S2", "S3", "S4",  "S5",  "S6",
                                            "S7", "S8", "S9", "S10", "S11", "S12"};
        spisok.fields.push_back(num(names[m - 1], 9, 2));
    }
    return {spisok,
            {"doxod.dbf",
             {num("NOM", 8, 0), chr("KOD", 4), num("SUM", 11, 0), chr("KSK", 2), num("SK", 11, 0)}},
            {"vicet.dbf", {num("NOM", 8, 0), chr("KOD", 2), num("SUM", 10, 2)}},
            {"object.dbf", {num("NOM", 8, 0), chr("OBJECT", 150)}}};
}

// The index comes from rng.below(items.size()), so items must not be empty.
template <typename T>
const T& pickOf(Prng& rng, const std::vector<T>& items) {
    return items[rng.below(items.size())];
}

// A missing field returns a static empty string, so the reference stays valid. A present field
// must hold a string, or std::get throws.
const std::string& textOf(const Row& r, const char* field) {
    static const std::string none;
    const Value* v = r.find(field);
    return v ? std::get<std::string>(*v) : none;
}

// Rounds to cents: 1234.567 becomes 1234.57.
double cents(double v) {
    return std::round(v * 100.0) / 100.0;
}

// Reference names by code, Windows-1251.
struct Names {
    std::map<std::string, std::string> documents;  // KLDOC30 code -> short name (kldok)
    std::map<std::string, std::string> countries;  // KLSTR22 code -> name (k0str)
    std::map<std::string, std::pair<std::string, std::string>> regions;  // code -> name, type
};

const Names& names() {
    // Built on first use and shared afterwards. Region types come from the level-1 abbreviation
    // rows; a tip with no such row maps to an empty type through operator[].
    static const Names n = [] {
        Names r;
        for (const Row& d : DocumentRows()) r.documents[d.text("CODE")] = d.text("NAMEM");
        for (const Row& c : CountryRows()) r.countries[c.text("KOD")] = c.text("NAME");
        std::map<std::string, std::string> types;
        for (const Row& a : AbbreviationRows())
            if (a.text("LEV") == "1") types[a.text("CODE")] = a.text("NAME");
        for (const RegionInfo& g : Regions()) r.regions[g.code] = {g.name, types[g.tip]};
        return r;
    }();
    return n;
}

// Surnames with Ё/ё, and first names.
const std::vector<std::string>& yoSurnames() {
    // Converted to Windows-1251 once, like every text this file emits.
    static const std::vector<std::string> v = [] {
        std::vector<std::string> out;
        for (const char* s : {"Ёлкин", "Семёнов", "Королёв", "Фёдоров", "Артёмов", "Ёжиков"})
            out.push_back(fromUtf8(s));
        return out;
    }();
    return v;
}

// Document kinds kldok does not hold, and regions and countries its books lack.
const char* const kUnknownKinds[] = {"Паспорт", "Удостоверение личности", "Справка"};
const char* const kUnknownRegions[] = {"Крымская обл", "Приднестровская Респ"};
const char* const kUnknownCountries[] = {"Израиль", "Канада", "Монголия"};

// "kind, number" in the ways the DOS program's users typed it. Persons that repeat another
// database's person keep a document the import reads as that person's.
std::string dosDocument(Prng& rng, const std::string& code, const std::string& number, bool same) {
    // A document code with no known short name gives the bare number only for repeated persons or
    // when chance(500) holds; otherwise it gives an empty string.
    const auto kind = names().documents.find(code);
    const std::string name = kind == names().documents.end() ? std::string() : kind->second;
    if (name.empty()) return same || rng.chance(500) ? number : std::string();
    // Repeated persons draw below 770, so they get only the first four forms, each of which holds
    // the known name and the number. Other persons draw below 1000 and can also get an unknown
    // kind, the bare number, an issuer suffix or nothing. For example, r = 600 gives the name,
    // then " ,  ", then the number.
    const int r = static_cast<int>(rng.below(same ? 770 : 1000));
    if (r < 550) return name + ", " + number;
    if (r < 650) return name + fromUtf8(" ,  ") + number;
    if (r < 720) return dbe::cp1251::upper(name) + ", " + number;
    if (r < 770) return " " + name + "," + number + " ";
    if (r < 830) return fromUtf8(rng.pick(kUnknownKinds)) + ", " + number;
    if (r < 880) return number;  // no comma: all of it is the number
    if (r < 940)
        return name + ", " + number + fromUtf8(" выдан ОВД ") + std::to_string(rng.range(1, 40));
    return std::string();
}

// The DOS address: country name, index, region name with its type word, then the items 4 to
// 10 of the current address; trailing empty items left out, as the DOS program wrote them.
std::string dosAddress(Prng& rng, const Row& person) {
    // ADRES is a list in the current layout, read item by item with dk::GetListItem. Below,
    // items[0] is replaced by a country name and items[2], a region code, by a region name.
    const std::string& adres = textOf(person, "ADRES");
    std::vector<std::string> items;
    for (int i = 1; i <= 10; ++i) items.push_back(dk::GetListItem(adres, i));
    const bool resident = textOf(person, "STATUS") == "1";
    const std::string code = textOf(person, "STRCODE");
    // Residents (STATUS "1") always look up code 643, and others look up their STRCODE; a code
    // with no name leaves the item empty.
    const auto country = names().countries.find(resident ? "643" : code);
    items[0] = country == names().countries.end() ? std::string() : country->second;
    if (resident) {
        if (rng.chance(30))
            items[0] = rng.chance(500) ? std::string() : names().countries.at("804");
    } else if (rng.chance(100)) {
        items[0] = fromUtf8(rng.pick(kUnknownCountries));
    } else if (rng.chance(100)) {
        items[0] = names().countries.at("643");
    } else if (rng.chance(50)) {
        return items[0];  // the country alone, without a comma
    }
    // A region code with no entry clears the item rather than printing the code.
    const auto region = names().regions.find(items[2]);
    if (region == names().regions.end()) {
        items[2].clear();
    } else {
        const int r = static_cast<int>(rng.below(1000));
        const auto& [name, type] = region->second;
        if (r < 850)
            items[2] = name + " " + type;
        else if (r < 950)
            items[2] = name;  // without the type word
        else
            items[2] = fromUtf8(rng.pick(kUnknownRegions));
    }
    while (!items.empty() && items.back().empty()) items.pop_back();
    // One separator is chosen for the whole address. Trailing empty items were dropped first, so
    // the text never ends in separators, but empty items in the middle still give adjacent
    // separators.
    const char* sep = rng.chance(800) ? ", " : rng.chance(500) ? "," : ",  ";
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += sep;
        out += items[i];
    }
    return out;
}

// Makes a person of the current layout a foreign citizen: status, country, passport, address.
void makeForeign(Prng& rng, Row& person) {
    // Builds a new 10-item address list with the country code first, a city at item 5, a street at
    // item 7, a house at item 8 and sometimes a number at item 10. It also builds a passport
    // number of one capital letter and seven digits, such as "K1234567".
    const NamePools& p = Pools();
    const std::string country = pickOf(rng, ForeignCountryCodes());
    std::vector<std::string> items(10);
    items[0] = country;
    items[4] = pickOf(rng, p.cities);
    items[6] = pickOf(rng, p.streets);
    items[7] = std::to_string(rng.range(1, 150));
    if (rng.chance(600)) items[9] = std::to_string(rng.range(1, 300));
    std::string number{static_cast<char>('A' + rng.below(26))};
    for (int i = 0; i < 7; ++i) number += static_cast<char>('0' + rng.below(10));
    // Only cells already in the row change; the loop adds none, so a person lacking one of these
    // fields still lacks it.
    for (auto& [name, value] : person.cells) {
        if (name == "STATUS") value = std::string("2");
        if (name == "STRCODE") value = country;
        if (name == "ADRES") value = dk::JoinList(items);
        if (name == "DKOD") value = std::string("10");
        if (name == "DNOM") value = number;
    }
}

// The statement fields of the DOS list, from a statement of the current layout.
void putStatement(Prng& rng, const Row& st, const Row& person, Row& out) {
    // A numeric field missing from the statement counts as 0.
    const auto number = [&](const char* f) {
        const Value* v = st.find(f);
        return v ? std::get<double>(*v) : 0.0;
    };
    const double total = number("SGDSUM");
    double koef = 0, koefTax = 0, vig = 0, vigTax = 0, unpaid = 0;
    // For example, SGDSUM 10000 gives koef 1500 and koefTax 180.
    if (rng.chance(120)) {  // a northern coefficient on the wage
        koef = cents(total * 0.15);
        koefTax = std::round(koef * 0.12);
    }
    // For example, vig 10000 gives vigTax 3500.
    if (rng.chance(40)) {  // material benefit of a loan
        vig = static_cast<double>(rng.range(1000, 20000));
        vigTax = std::round(vig * 0.35);
    }
    const double tax = number("ISCHDOHSUM");
    // For example, a tax of 1300 gives unpaid 325, so SGDUD is 975 and SUMGNI is 325.
    if (tax > 100 && rng.chance(40)) unpaid = std::round(tax / 4);
    out.set("PERIOD", textOf(st, "MES"))
        .set("SGDSUM", total)
        .set("SGDOBL", number("OBLAGSUM"))
        .set("SGDIS", tax)
        .set("SGDUD", tax - unpaid)
        .set("KOEFSUM", koef)
        .set("KOEFOBL", koef)
        .set("KOEFIS", koefTax)
        .set("KOEFUD", koefTax)
        .set("VIGSUM", vig)
        .set("VIGOBL", vig)
        .set("VIGIS", vigTax)
        .set("VIGUD", vigTax)
        .set("SUMGNI", unpaid);
    // Dates: some statements were never dated or handed out.
    const dbe::Date dsved = std::get<dbe::Date>(*st.find("DSVED"));
    // The statement must hold DSVED. DATAVID, when set, is 0 to 10 days after DSVED, even if DSVED
    // itself was left out of the record.
    if (!rng.chance(80)) out.set("DSVED", dsved);
    if (!rng.chance(80))
        out.set("DATAVID", dbe::Date(dsved.serial() + static_cast<int32_t>(rng.range(0, 10))));
    // OSH marks persons with an empty INNFL.
    out.set("OSH", textOf(person, "INNFL").empty() ? fromUtf8("Нет ИНН") : std::string())
        .set("NOSIT", fromUtf8(rng.chance(700) ? "дискета" : "бумага"));
    for (int m = 1; m <= 12; ++m) {
        const std::string month = std::to_string(m);
        out.set(std::string("S").append(month), number(std::string("SOVDOH").append(month).c_str()));
    }
}

}  // namespace

const std::vector<DosTableDef>& DosTableDefs() {
    static const std::vector<DosTableDef> defs = buildDefs();
    return defs;
}

// upTo(k) = floor(k * statements / persons) counts the statements owed to the first k persons. A
// number gets a statement only where upTo steps up, at index upTo(nom) - 1. With 4 persons and 2
// statements, upTo is 0, 0, 1, 1, 2 for k = 0 to 4, so nom 2 gets 0, nom 4 gets 1, and noms 1 and
// 3 get -1. Zero persons or nom 0 also give -1.
int64_t DosStatementIndex(const GenOptions& o, uint32_t nom) {
    if (o.persons == 0 || nom == 0) return -1;
    const auto upTo = [&](uint64_t k) {
        return static_cast<uint64_t>((static_cast<U128>(k) * o.statements) / o.persons);
    };
    const uint64_t here = upTo(nom);
    return here > upTo(nom - 1ULL) ? static_cast<int64_t>(here - 1) : -1;
}

DosPerson DosPersonAt(const GenOptions& o, uint32_t nom) {
    // own drops samePersons and takes a seed derived from the original, so later persons differ
    // from the main database's persons of the same number. Statements are drawn from own for every
    // person, repeated ones included.
    GenOptions own = o;
    own.samePersons.reset();
    own.seed = Prng(o.seed, "DOS", 0).next();
    // Repeated persons come from the original options and skip every alteration below.
    const bool same = nom <= SamePersonCount(o);
    Person p = same ? PersonAt(o, nom) : PersonAt(own, nom);
    Prng rng(o.seed, "DOSSPISOK", nom);
    // cur aliases p.row, so after makeForeign every later read of cur sees the foreign values. The
    // patronymic test then sees STATUS "2", and DOK, STATUS and ADRES are built from the new
    // cells.
    const Row& cur = p.row;
    if (!same) {
        if (textOf(cur, "STATUS") == "1" && rng.chance(80)) makeForeign(rng, p.row);
        if (rng.chance(80)) {
            p.surname = pickOf(rng, yoSurnames());
            if (p.female) p.surname = FemaleSurname(p.surname);
        }
        if (rng.chance(80)) p.surname = dbe::cp1251::upper(p.surname);
        if (textOf(cur, "STATUS") != "1" ? rng.chance(600) : rng.chance(10)) p.patronymic.clear();
    }
    DosPerson d;
    Row& r = d.person;
    r.set("NOM", static_cast<double>(nom))
        .set("FAM", p.surname)
        .set("NAME", p.name)
        .set("OTC", p.patronymic);
    // Repeated persons always keep the birth date; other persons lose it when chance(40) holds.
    if (const Value* born = cur.find("DATEROG"); born && (same || !rng.chance(40)))
        r.set("DATEROG", *born);
    r.set("DOK", dosDocument(rng, textOf(cur, "DKOD"), textOf(cur, "DNOM"), same))
        .set("INN", textOf(cur, "INNFL"))
        .set("MESTO", textOf(cur, "JOBSTATUS"))
        .set("STATUS", textOf(cur, "STATUS"))
        .set("ADRES", dosAddress(rng, cur));

    const int64_t j = DosStatementIndex(o, nom);
    // NOMDOK is the statement index plus one, or 0 for a person without a statement, who then
    // returns with no income, deduction or object lines.
    r.set("NOMDOK", static_cast<double>(j + 1));
    if (j < 0) return d;
    p.nom = nom;
    // p.nom is set to the DOS number before the statement is built for this person.
    Statement st = StatementFor(own, static_cast<uint32_t>(j), p);
    // A gift among the incomes now and then, with its allowance code.
    if (st.incomes.size() >= 2 && rng.chance(300)) {
        Row& gift = st.incomes.back();
        const double sum = gift.number("SUM"), allowance = std::min(sum, 2000.0);
        gift = Row().set("KOD", "2720").set("SUM", sum).set("KODSK", "01").set("SK", allowance);
        for (auto& [name, value] : st.row.cells)
            if (name == "OBLAGSUM") value = std::max(0.0, std::get<double>(value) - allowance);
    }
    putStatement(rng, st.row, cur, r);
    for (const Row& line : st.incomes)
        d.incomes.push_back(Row()
                                .set("NOM", static_cast<double>(nom))
                                .set("KOD", line.text("KOD"))
                                .set("SUM", line.number("SUM"))
                                .set("KSK", line.text("KODSK"))
                                .set("SK", line.number("SK")));
    for (const Row& line : st.deductions)
        d.deductions.push_back(Row()
                                   .set("NOM", static_cast<double>(nom))
                                   .set("KOD", line.text("KOD"))
                                   .set("SUM", line.number("SUM")));
    // Object lines come from the statement's new homes. A person with incomes but no new homes
    // sometimes gets one generated building address instead.
    std::vector<std::string> homes;
    for (const Row& line : st.newHomes) homes.push_back(line.text("NAME"));
    if (homes.empty() && !st.incomes.empty() && rng.chance(80))
        homes.push_back(fromUtf8("Строительство дома: ") + pickOf(rng, Pools().settlements) + ", " +
                        pickOf(rng, Pools().streets) + fromUtf8(", дом ") +
                        std::to_string(rng.range(1, 150)));
    for (std::string& what : homes) {
        // Any object line, listed or generated, may get an apartment number appended.
        if (rng.chance(500)) what += fromUtf8(", кв. № ") + std::to_string(rng.range(1, 300));
        d.newHomes.push_back(Row().set("NOM", static_cast<double>(nom)).set("OBJECT", what));
    }
    return d;
}

}  // namespace dkgen
