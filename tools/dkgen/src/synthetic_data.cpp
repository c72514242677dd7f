/*
 * Builds every working record of a generated database from the options alone. Each person and each
 * statement gets its own Prng stream, keyed by the seed, a table name and its number, so any
 * record can be rebuilt on its own. PersonAt returns either a repeated person from samePersons or
 * one drawn field by field. StatementAt maps a statement to its person, and StatementFor draws its
 * income lines, then derives its deductions and tax from their sums, then spreads the total over
 * the months. GenerateTable routes a table name to the reference books, the persons, or a loop
 * over all statements that passes on only that table's part.
 */
#include "synthetic_data.h"

#include <algorithm>
#include <cmath>

#include "dbe/cp1251.h"
#include "name_pools.h"
#include "person_texts.h"
#include "prng.h"
#include "reference_books.h"
#include "table_dictionary.h"
#include "text_procedures.h"

namespace dkgen {
namespace {

using dbe::cp1251::fromUtf8;

// The product j * lines in IncomeLineCount can pass 64 bits because lines is 64-bit, so it is
// formed in 128 bits before the division.
__extension__ typedef unsigned __int128 U128;

constexpr int kYear = 1999;          // the year the statements report
constexpr double kMinWage = 83.49;   // the monthly minimum wage of that year
constexpr double kTaxRate = 0.12;

// Callers pass only real calendar dates, because fromYmd's result is dereferenced without a test;
// here they are constants or years clamped to kYear.
dbe::Date ymd(int y, int m, int d) { return *dbe::Date::fromYmd(y, m, d); }

dbe::Date dayBetween(Prng& rng, dbe::Date from, dbe::Date to) {
    // The draw works on day serials and turns the result back into a date, so month lengths and
    // leap years need no handling.
    return dbe::Date(static_cast<int32_t>(rng.range(from.serial(), to.serial())));
}

std::string digits(Prng& rng, int n) {
    std::string s;
    // One draw per digit. The six-digit strings feed INN tails and address slot 1.
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + rng.below(10));
    return s;
}

std::string twoDigits(int v) {
    std::string s = std::to_string(v);
    // Pads to two characters: 5 gives "05", 14 stays "14". It is used for clock times and
    // tax-office numbers.
    return s.size() < 2 ? "0" + s : s;
}

template <typename T>
const T& pickOf(Prng& rng, const std::vector<T>& items) {
    // The vector must not be empty; one below() draw picks the index.
    return items[rng.below(items.size())];
}

// The region most persons live in: the employer's, fixed by the seed.
size_t homeRegion(const GenOptions& o) {
    // This stream has its own key ("HOME", 0), so every person under one seed sees the same
    // region, and it does not shift with person numbers.
    Prng rng(o.seed, "HOME", 0);
    return rng.below(Regions().size());
}

// Formats by document code. "21" gives "NN NN NNNNNN", which matches the passport template "99 99
// 999999". "01" gives a Roman numeral, a hyphen, two letters, a space and six digits. "07" gives
// two letters, a space and seven digits. Any other code gives one Latin capital and seven digits.
std::string documentNumber(Prng& rng, const std::string& code) {
    // The string is converted to Windows-1251 once, so each letter is one byte and a random byte
    // index always lands on a whole letter.
    static const std::string letters = fromUtf8("АБВГДЕЖИКЛМНОПРСТУФХЦЧШЭЮЯ");
    const auto letter = [&] { return letters[rng.below(letters.size())]; };
    static const char* const romans[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII",
                                         "IX", "X", "XI", "XII"};
    if (code == "21") return digits(rng, 2) + " " + digits(rng, 2) + " " + digits(rng, 6);
    if (code == "01")
        return std::string(rng.pick(romans)) + "-" + letter() + letter() + " " + digits(rng, 6);
    if (code == "07") return std::string{letter(), letter(), ' '} + digits(rng, 7);
    return std::string{static_cast<char>('A' + rng.below(26))} + digits(rng, 7);
}

std::string homeAddress(Prng& rng, const std::string& region) {
    const NamePools& p = Pools();
    // Ten list slots are joined by dk::JoinList, and unset slots stay empty. Slot 0 is the
    // country, 1 is six digits, 2 is the region, 3 to 6 come from the district, city, settlement
    // and street pools, and 7 to 9 are numbers.
    std::vector<std::string> items(10);
    items[0] = "643";
    items[1] = digits(rng, 6);
    items[2] = region;
    // Regions "77" and "78" get only a street. Other regions get either a city with a street, or a
    // district and a settlement with an optional street.
    if (region == "77" || region == "78") {
        items[6] = pickOf(rng, p.streets);
    } else if (rng.chance(700)) {
        items[4] = pickOf(rng, p.cities);
        items[6] = pickOf(rng, p.streets);
    } else {
        items[3] = pickOf(rng, p.districts);
        items[5] = pickOf(rng, p.settlements);
        if (rng.chance(500)) items[6] = pickOf(rng, p.streets);
    }
    // Slot 7 is always set; slots 8 and 9 are set only by chance.
    items[7] = std::to_string(rng.range(1, 150));
    if (rng.chance(150)) items[8] = std::to_string(rng.range(1, 5));
    if (rng.chance(700)) items[9] = std::to_string(rng.range(1, 300));
    return dk::JoinList(items);
}

std::string foreignAddress(Prng& rng, const std::string& country) {
    const NamePools& p = Pools();
    std::vector<std::string> items(10);
    // A non-resident gets the foreign country code, no six-digit slot and no region, then a city,
    // a street and two numbers.
    items[0] = country;
    items[4] = pickOf(rng, p.cities);
    items[6] = pickOf(rng, p.streets);
    items[7] = std::to_string(rng.range(1, 150));
    items[9] = std::to_string(rng.range(1, 300));
    return dk::JoinList(items);
}

// Numeric fields of a table that a row leaves unnamed get 0, as the product writes them.
void zeroOtherNumbers(Row& row, std::string_view table) {
    const dk::TableDef* def = dk::FindTableDef(table);
    for (const dk::FieldDef& f : def->fields) {
        const bool numeric = f.type == dk::FieldType::Float || f.type == dk::FieldType::Int16 ||
                             f.type == dk::FieldType::Int32;
        // Char, Date and Log fields that the row leaves unnamed stay absent; only numeric gaps are
        // filled.
        if (numeric && !row.find(f.name)) row.set(f.name, 0.0);
    }
}

// Rounds to hundredths, so 1001.876 gives 1001.88. The result is still a double, which is why the
// tests compare sums of these values with a tolerance.
double cents(double v) { return std::round(v * 100.0) / 100.0; }

}  // namespace

// Each check digit is a weighted sum of the digits before it, taken mod 11 and then mod 10. For
// "1234567890" the first sum is 257, and 257 % 11 = 4. The sum over "12345678904" is 282, and 282
// % 11 = 7, giving "123456789047". The input must hold at least ten digit characters.
std::string InnWithCheckDigits(std::string_view ten) {
    static const int w11[] = {7, 2, 4, 10, 3, 5, 9, 4, 6, 8};
    static const int w12[] = {3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8};
    std::string inn(ten.substr(0, 10));
    int s = 0;
    for (int i = 0; i < 10; ++i) s += (inn[i] - '0') * w11[i];
    inn += static_cast<char>('0' + s % 11 % 10);
    s = 0;
    for (int i = 0; i < 11; ++i) s += (inn[i] - '0') * w12[i];
    inn += static_cast<char>('0' + s % 11 % 10);
    return inn;
}

std::string RightAligned(std::string_view text, size_t width) {
    std::string s(text);
    // For example, "1" at width 9 becomes eight spaces followed by "1".
    if (s.size() < width) s.insert(0, width - s.size(), ' ');
    return s;
}

namespace {

Person samePerson(const GenOptions& o, uint32_t nom) {
    Person person;
    person.nom = nom;
    // nom runs from 1 to the size of samePersons, and model record nom - 1 is copied. Its NOM,
    // ISSPRAV and ISKART are skipped because this database sets them, the same way PersonAt does
    // for drawn persons.
    for (const auto& [name, value] : (*o.samePersons)[nom - 1].cells) {
        if (name == "NOM" || name == "ISSPRAV" || name == "ISKART") continue;
        person.row.set(name, value);
    }
    person.row.set("NOM", static_cast<double>(nom))
        .set("ISSPRAV", nom <= o.statements)
        .set("ISKART", false);
    for (auto& [name, value] : person.row.cells)
        if (name == "FAM" && nom % 4 == 0) value = dbe::cp1251::upper(std::get<std::string>(value));
    const auto text = [&](const char* f) {
        const Value* v = person.row.find(f);
        // A field the model lacks gives an empty name part.
        return v ? std::get<std::string>(*v) : std::string();
    };
    // female is never set on this path, so it stays false for repeated persons.
    person.surname = text("FAM");
    person.name = text("NAME");
    person.patronymic = text("OTC");
    return person;
}

}  // namespace

size_t SamePersonCount(const GenOptions& o) {
    // Returns zero when no other database was read.
    return o.samePersons ? o.samePersons->size() : 0;
}

Person PersonAt(const GenOptions& o, uint32_t nom) {
    // Numbers past the repeated persons are drawn. With 5 repeated persons, number 6 is the first
    // drawn one.
    if (nom >= 1 && nom <= SamePersonCount(o)) return samePerson(o, nom);
    // Each number has its own stream, so a person does not depend on how many others exist or
    // which were made first.
    Prng rng(o.seed, "SPISOK32", nom);
    const NamePools& p = Pools();
    Person person;
    person.nom = nom;
    person.female = rng.chance(520);
    const std::string& surname = pickOf(rng, p.surnames);
    // A father is drawn for every person to form the patronymic. A man's own first name is a
    // second, separate draw from the same pool.
    const FatherName& father = pickOf(rng, p.maleNames);
    person.surname = person.female ? FemaleSurname(surname) : surname;
    person.name = person.female ? pickOf(rng, p.femaleNames) : pickOf(rng, p.maleNames).name;
    person.patronymic = person.female ? father.femaleForm : father.maleForm;

    const dbe::Date born = dayBetween(rng, ymd(1938, 1, 1), ymd(1981, 12, 31));
    const bool resident = rng.chance(970);
    const std::vector<RegionInfo>& regions = Regions();
    const RegionInfo& region =
        rng.chance(600) ? regions[homeRegion(o)] : regions[rng.below(regions.size())];
    const std::string office = twoDigits(static_cast<int>(rng.range(1, 30)));
    std::string inn;
    // Some persons get no INN. Its ten base digits are the region code, the two-digit office and
    // six random digits, so the INN's first four characters equal GNI.
    if (rng.chance(900)) inn = InnWithCheckDigits(region.code + office + digits(rng, 6));
    std::string doc = "21";
    // Non-residents always get "10". Residents born before 1950 sometimes get "01", others
    // sometimes get "07", and the rest get "21".
    if (!resident) {
        doc = "10";
    } else if (born < ymd(1950, 1, 1) && rng.chance(150)) {
        doc = "01";
    } else if (rng.chance(40)) {
        doc = "07";
    }
    const std::string country = resident ? "643" : pickOf(rng, ForeignCountryCodes());
    // The position is taken when the person was between 18 and 45 years old, not later
    // than the reported year.
    int by, bm, bd;
    born.ymd(by, bm, bd);
    // Someone born in 1970 gets a range from 1988-01-01 to 1999-12-31. Someone born in 1981 gets
    // both ends in 1999. Birth years stop at 1981, so adult never passes latest.
    const dbe::Date adult = ymd(std::min(by + 18, kYear), 1, 1);
    const dbe::Date latest = ymd(std::min(by + 45, kYear), 12, 31);

    Row& r = person.row;
    r.set("NOM", static_cast<double>(nom))
        .set("FAM", person.surname)
        .set("NAME", person.name)
        .set("OTC", person.patronymic)
        .set("DKOD", doc)
        .set("DNOM", documentNumber(rng, doc))
        .set("DATEROG", born)
        .set("JOBSTATUS", rng.chance(900) ? "1" : "2")
        .set("STATUS", resident ? "1" : "2")
        .set("STRCODE", country)
        .set("ADRES", resident ? homeAddress(rng, region.code) : foreignAddress(rng, country))
        .set("INNFL", inn)
        .set("GNI", region.code + office)
        .set("DOLJN", pickOf(rng, Positions()))
        .set("DATADOLJN", dayBetween(rng, adult, latest))
        .set("TABNMB", std::to_string(1000 + nom))
        .set("ISSPRAV", nom <= o.statements)
        .set("ISKART", false);
    return person;
}

uint32_t IncomeLineCount(const GenOptions& o, uint32_t index) {
    // No statements means no lines, and returning here also avoids a division by zero below.
    if (o.statements == 0) return 0;
    const auto upTo = [&](uint64_t j) {
        return static_cast<uint64_t>((static_cast<U128>(j) * o.lines) / o.statements);
    };
    // The count is a difference of two floors. With 700 lines over 150 statements, index 0 gets
    // floor(700/150) = 4 and index 1 gets floor(1400/150) - 4 = 5. The counts telescope to exactly
    // lines in total.
    return static_cast<uint32_t>(upTo(index + 1ULL) - upTo(index));
}

Statement StatementAt(const GenOptions& o, uint32_t index) {
    // With no persons, the statement gets an empty Person whose nom is 0. Otherwise index 150 with
    // 120 persons goes to person 31.
    const uint32_t nom = o.persons == 0 ? 0 : index % o.persons + 1;
    return StatementFor(o, index, o.persons == 0 ? Person() : PersonAt(o, nom));
}

Statement StatementFor(const GenOptions& o, uint32_t index, const Person& person) {
    // The stream is keyed only by the statement index, so StatementFor with a given person draws
    // the same numbers that StatementAt would.
    Prng rng(o.seed, "SVBASE32", index);
    const uint32_t nom = person.nom;
    // ID is 9 characters wide and IDDOK is 8, both counting the index from 1. The 1ULL keeps index
    // + 1 from wrapping at the top of uint32_t.
    const std::string id = RightAligned(std::to_string(index + 1ULL), 9);

    // The months of the period: the whole year, or from a month on for someone who came later.
    const int firstMonth = rng.chance(850) ? 1 : static_cast<int>(rng.range(2, 12));
    // For example, firstMonth 4 gives 9 months and MES "000111111111".
    const int months = 13 - firstMonth;
    std::string mes(12, '0');
    for (int m = firstMonth; m <= 12; ++m) mes[m - 1] = '1';

    Statement st;
    const double salary = static_cast<double>(rng.range(400, 12000));
    const uint32_t lineCount = IncomeLineCount(o, index);
    std::vector<std::string> codes = SalaryIncomeCodes();
    for (const std::string& c : OtherIncomeCodes()) codes.push_back(c);
    double total = 0, allowances = 0;
    for (uint32_t k = 0; k < lineCount; ++k) {
        // The first line is the wage; the others other kinds, each kind once while they last.
        std::string code;
        double sum;
        // Lines past the last code fall back to another wage line, so a statement can hold several
        // "2000" lines.
        if (k == 0 || k >= codes.size()) {
            code = "2000";
            sum = salary * months;
        } else {
            code = codes[k];
            sum = static_cast<double>(rng.range(100, 20000));
        }
        // Gifts and material aid are free of tax up to 2000 a year.
        const bool allowance = code == "2710" || code == "2720" || code == "2760";
        // Code "2720" gets KODSK "01", and "2710" and "2760" get "03". Every other code gets an
        // empty KODSK and SK 0.
        const char* kodsk = !allowance ? "" : code == "2720" ? "01" : "03";
        // The cap applies per line: a 3500 gift line has SK 2000.
        const double sk = allowance ? std::min(sum, 2000.0) : 0.0;
        total += sum;
        allowances += sk;
        Row line;
        line.set("ID", id).set("KOD", code).set("SUM", sum).set("KODSK", kodsk).set("SK", sk);
        st.incomes.push_back(std::move(line));
    }

    double deducted = 0;
    const auto deduct = [&](const std::string& code, double sum) {
        // Each deduction is rounded to cents before it is added, so VICHSUM equals the sum of the
        // VICET22 lines.
        sum = cents(sum);
        deducted += sum;
        st.deductions.push_back(Row().set("ID", id).set("KOD", code).set("SUM", sum));
    };
    // A statement with no income lines gets no deductions and no new-housing line.
    if (lineCount > 0) {
        const bool lowIncome = total / months < 5000;
        // Over 12 months, a low income deducts 83.49 * 12 = 1001.88 under "01". Otherwise it
        // deducts three times that, 3005.64, under "02".
        deduct(lowIncome ? "01" : "02", kMinWage * months * (lowIncome ? 1 : 3));
        if (rng.chance(400)) deduct("04", kMinWage * months * static_cast<double>(rng.range(1, 3)));
        if (rng.chance(20)) {
            const double price = static_cast<double>(rng.range(50000, 600000));
            // This deduction takes at most what is still taxable, and 0 when nothing is left, so
            // it never drives taxable below zero.
            deduct("06", std::min(price, std::max(0.0, total - allowances - deducted)));
            const NamePools& p = Pools();
            std::string what = fromUtf8(rng.chance(700) ? "Приобретение квартиры: " : "Строительство дома: ");
            what += pickOf(rng, p.cities) + ",  " + pickOf(rng, p.streets) + fromUtf8(",  дом  ") +
                    std::to_string(rng.range(1, 150));
            st.newHomes.push_back(Row().set("ID", id).set("NAME", what));
        }
    }
    const double taxable = std::max(0.0, total - allowances - deducted);
    // Tax is rounded to whole units, not cents, and the same value is written as both ISCHDOHSUM
    // and UDSUM.
    const double tax = std::round(taxable * kTaxRate);

    // Statements are dated between 10 January and 31 March of the year after kYear.
    const dbe::Date dsved = dayBetween(rng, ymd(kYear + 1, 1, 10), ymd(kYear + 1, 3, 31));
    const int secondOfDay = static_cast<int>(rng.range(8 * 3600, 18 * 3600));
    // For example, 30725 seconds gives "08:32:05".
    const std::string time = twoDigits(secondOfDay / 3600) + ":" + twoDigits(secondOfDay / 60 % 60) +
                             ":" + twoDigits(secondOfDay % 60);
    Row& r = st.row;
    r.set("ID", id)
        .set("IDDOK", RightAligned(std::to_string(index + 1ULL), 8))
        .set("NOM", static_cast<double>(nom))
        .set("FIO", dk::ShortFIO(person.surname, person.name, person.patronymic))
        .set("MES", mes)
        .set("JOBSTATUS", person.row.find("JOBSTATUS") ? person.row.text("JOBSTATUS") : "1")
        .set("VICHSUM", cents(deducted))
        .set("SGDSUM", cents(total))
        .set("OBLAGSUM", cents(taxable))
        .set("ISCHDOHSUM", tax)
        .set("UDSUM", tax)
        .set("OSNNOTPAY", false)
        .set("ERROR", "")
        .set("DSVED", dsved)
        .set("DATAVID", dsved)
        .set("NOSIT", fromUtf8("дискета"))
        .set("REESTRNMB", static_cast<double>(index / 200 % 32000 + 1))
        .set("TSVED", time);
    // The income by month: the year's total spread over the months of the period, the
    // last month taking what the rounding left.
    double spread = 0;
    for (int m = 1; m <= 12; ++m) {
        double v = 0;
        // A total of 1000 over months 10 to 12 gives 333.33, then 333.33, then 1000 - 666.66 =
        // 333.34. The months therefore add back to the total.
        if (m >= firstMonth) v = m == 12 ? cents(total - spread) : cents(total / months);
        spread += v;
        r.set("SOVDOH" + std::to_string(m), v);
    }
    // This runs last, so it only fills numeric fields that are still unset.
    zeroOtherNumbers(r, "SVBASE32");
    return st;
}

void GenerateTable(const GenOptions& o, std::string_view tableName, const RowSink& sink) {
    const dk::TableDef* def = dk::FindTableDef(tableName);
    // An unknown name gives no rows. The dictionary's own table name is used for the comparisons
    // below.
    if (!def) return;
    const std::string name = def->tableName();
    const auto each = [&](const std::vector<Row>& rows) {
        for (const Row& r : rows) sink(r);
    };
    // Reference books and the single settings row do not depend on the options.
    if (name == "KLSTR22") return each(CountryRows());
    if (name == "K1REG") return each(RegionRows());
    if (name == "K7SOCR") return each(AbbreviationRows());
    if (name == "KLDOC30") return each(DocumentRows());
    if (name == "KLDOX31") return each(IncomeKindRows());
    if (name == "KLSKID30") return each(AllowanceKindRows());
    if (name == "KLVIC30") return each(DeductionKindRows());
    if (name == "DOLGN") return each(PositionRows());
    if (name == "UPI32") return sink(SettingsRow());
    if (name == "SPISOK32") {
        // Persons are passed in number order from 1, and each is rebuilt on its own.
        for (uint32_t nom = 1; nom <= o.persons; ++nom) sink(PersonAt(o, nom).row);
        return;
    }
    const bool statements = name == "SVBASE32", incomes = name == "DOXOD22",
               deductions = name == "VICET22", homes = name == "NH22";
    // Any other dictionary table, such as KART32, gives no records.
    if (!statements && !incomes && !deductions && !homes) return;
    // Each of the four statement tables rebuilds every statement and its person and passes on only
    // its own part. Writing all four tables therefore builds each statement four times. Rows
    // arrive in statement order.
    for (uint32_t j = 0; j < o.statements; ++j) {
        const Statement st = StatementAt(o, j);
        if (statements) sink(st.row);
        if (incomes) each(st.incomes);
        if (deductions) each(st.deductions);
        if (homes) each(st.newHomes);
    }
}

}  // namespace dkgen
