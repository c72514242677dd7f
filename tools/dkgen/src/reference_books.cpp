/*
 * Fixed reference-book contents, held as UTF-8 literals and turned into Windows-1251 by fromUtf8
 * where they hold letters; codes stay as written. Regions are built once and cached, and both
 * RegionRows and the import reference read that cache, so region codes agree between them. The
 * code lists are function-local statics, while each row builder makes a fresh vector per call. The
 * region type codes are shared with AbbreviationRows, so a region's TIP matches the CODE of a
 * level-1 abbreviation.
 */
#include "reference_books.h"

#include "dbe/cp1251.h"

namespace dkgen {
namespace {

using dbe::cp1251::fromUtf8;

// Converts each word in order; Positions uses it for its names.
std::vector<std::string> convert(std::initializer_list<const char*> words) {
    std::vector<std::string> out;
    for (const char* w : words) out.push_back(fromUtf8(w));
    return out;
}

// Region types in K7SOCR, level 1; the codes of all levels are one sequence from "001", as
// the KLADR import continues it.
constexpr const char* kAo = "001";
constexpr const char* kAobl = "002";
constexpr const char* kCity = "003";
constexpr const char* kKrai = "004";
constexpr const char* kObl = "005";
// Level 1 ends at 006; AbbreviationRows carries the same sequence on from 007 for levels 2 to 5.
constexpr const char* kResp = "006";

std::vector<RegionInfo> buildRegions() {
    // Exactly 89 entries, which the loop below reads by index; names carry no type word, the type
    // is the second column.
    const char* names[89][2] = {
        {"Адыгея", kResp}, {"Башкортостан", kResp}, {"Бурятия", kResp}, {"Алтай", kResp},
        {"Дагестан", kResp}, {"Ингушетия", kResp}, {"Кабардино-Балкарская", kResp},
        {"Калмыкия", kResp}, {"Карачаево-Черкесская", kResp}, {"Карелия", kResp},
        {"Коми", kResp}, {"Марий Эл", kResp}, {"Мордовия", kResp}, {"Саха /Якутия/", kResp},
        {"Северная Осетия - Алания", kResp}, {"Татарстан", kResp}, {"Тыва", kResp},
        {"Удмуртская", kResp}, {"Хакасия", kResp}, {"Чеченская", kResp}, {"Чувашская", kResp},
        {"Алтайский", kKrai}, {"Краснодарский", kKrai}, {"Красноярский", kKrai},
        {"Приморский", kKrai}, {"Ставропольский", kKrai}, {"Хабаровский", kKrai},
        {"Амурская", kObl}, {"Архангельская", kObl}, {"Астраханская", kObl},
        {"Белгородская", kObl}, {"Брянская", kObl}, {"Владимирская", kObl},
        {"Волгоградская", kObl}, {"Вологодская", kObl}, {"Воронежская", kObl},
        {"Ивановская", kObl}, {"Иркутская", kObl}, {"Калининградская", kObl},
        {"Калужская", kObl}, {"Камчатская", kObl}, {"Кемеровская", kObl}, {"Кировская", kObl},
        {"Костромская", kObl}, {"Курганская", kObl}, {"Курская", kObl},
        {"Ленинградская", kObl}, {"Липецкая", kObl}, {"Магаданская", kObl},
        {"Московская", kObl}, {"Мурманская", kObl}, {"Нижегородская", kObl},
        {"Новгородская", kObl}, {"Новосибирская", kObl}, {"Омская", kObl},
        {"Оренбургская", kObl}, {"Орловская", kObl}, {"Пензенская", kObl}, {"Пермская", kObl},
        {"Псковская", kObl}, {"Ростовская", kObl}, {"Рязанская", kObl}, {"Самарская", kObl},
        {"Саратовская", kObl}, {"Сахалинская", kObl}, {"Свердловская", kObl},
        {"Смоленская", kObl}, {"Тамбовская", kObl}, {"Тверская", kObl}, {"Томская", kObl},
        {"Тульская", kObl}, {"Тюменская", kObl}, {"Ульяновская", kObl},
        {"Челябинская", kObl}, {"Читинская", kObl}, {"Ярославская", kObl},
        {"Москва", kCity}, {"Санкт-Петербург", kCity}, {"Еврейская", kAobl},
        {"Агинский Бурятский", kAo}, {"Коми-Пермяцкий", kAo}, {"Корякский", kAo},
        {"Ненецкий", kAo}, {"Таймырский (Долгано-Ненецкий)", kAo}, {"Усть-Ордынский Бурятский", kAo},
        {"Ханты-Мансийский", kAo}, {"Чукотский", kAo}, {"Эвенкийский", kAo},
        {"Ямало-Ненецкий", kAo},
    };
    std::vector<RegionInfo> out;
    for (int i = 0; i < 89; ++i) {
        // The code is the 1-based index padded to two digits: index 4 gives 5, below 10, so "05";
        // index 76 (Москва) gives "77" with no padding.
        std::string code = i + 1 < 10 ? "0" : "";
        code += std::to_string(i + 1);
        // Only the name is converted; code and type code are ASCII.
        out.push_back({code, fromUtf8(names[i][0]), names[i][1]});
    }
    return out;
}

// Two text cells, set in the order given.
Row text2(const char* f1, const std::string& v1, const char* f2, const std::string& v2) {
    Row r;
    r.set(f1, v1).set(f2, v2);
    return r;
}

}  // namespace

const std::vector<RegionInfo>& Regions() {
    static const std::vector<RegionInfo> regions = buildRegions();
    return regions;
}

std::vector<Row> CountryRows() {
    const char* countries[][2] = {
        {"643", "Россия"},     {"112", "Беларусь"},   {"804", "Украина"},
        {"398", "Казахстан"},  {"860", "Узбекистан"}, {"051", "Армения"},
        {"031", "Азербайджан"}, {"268", "Грузия"},    {"498", "Молдова"},
        {"417", "Киргизия"},   {"762", "Таджикистан"}, {"795", "Туркмения"},
        {"428", "Латвия"},     {"440", "Литва"},      {"233", "Эстония"},
        {"276", "Германия"},   {"156", "Китай"},      {"840", "США"},
        {"792", "Турция"},     {"704", "Вьетнам"},
    };
    std::vector<Row> rows;
    // KOD is kept as written, NAME converted.
    for (const auto& c : countries) rows.push_back(text2("KOD", c[0], "NAME", fromUtf8(c[1])));
    return rows;
}

// All ten codes appear in CountryRows; 643 is not among them.
const std::vector<std::string>& ForeignCountryCodes() {
    static const std::vector<std::string> codes = {"112", "804", "398", "860", "051",
                                                   "268", "498", "417", "276", "156"};
    return codes;
}

std::vector<Row> RegionRows() {
    std::vector<Row> rows;
    for (const RegionInfo& r : Regions()) {
        Row row;
        // GNINMB is the region code followed by "00", so "05" gives "0500"; both logicals start
        // false.
        row.set("NAME", r.name)
            .set("TIP", r.tip)
            .set("KODREG", r.code)
            .set("GNINMB", r.code + "00")
            .set("YES", false)
            .set("YES2INS", false);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<Row> AbbreviationRows() {
    // LEV is text from "1" to "5". Level-1 rows reuse the region type constants; levels 2 to 5 run
    // on from 007 to 026. The name "г" appears at levels 1 and 3 with different codes, 003 and
    // 009.
    const char* items[][3] = {
        {"1", "АО", kAo},      {"1", "Аобл", kAobl},  {"1", "г", kCity},     {"1", "край", kKrai},
        {"1", "обл", kObl},    {"1", "Респ", kResp},  {"2", "р-н", "007"},   {"2", "у", "008"},
        {"3", "г", "009"},     {"3", "пгт", "010"},   {"3", "рп", "011"},    {"4", "д", "012"},
        {"4", "с", "013"},     {"4", "п", "014"},     {"4", "х", "015"},     {"4", "ст-ца", "016"},
        {"4", "аул", "017"},   {"4", "сл", "018"},    {"5", "ул", "019"},    {"5", "пер", "020"},
        {"5", "пр-кт", "021"}, {"5", "б-р", "022"},   {"5", "ш", "023"},     {"5", "пл", "024"},
        {"5", "наб", "025"},   {"5", "проезд", "026"},
    };
    std::vector<Row> rows;
    for (const auto& i : items) {
        Row r;
        r.set("LEV", i[0]).set("NAME", fromUtf8(i[1])).set("CODE", i[2]);
        rows.push_back(std::move(r));
    }
    return rows;
}

std::vector<Row> DocumentRows() {
    struct Doc {
        // shablon is written unconverted, and an empty one becomes an empty text cell; used goes
        // to the USED logical.
        const char *code, *full, *shortName, *shablon;
        bool used;
    };
    // USED is true for four of the twelve kinds: 01, 07, 10 and 21.
    const Doc docs[] = {
        {"01", "Паспорт гражданина СССР", "Паспорт СССР", "R-XX 999999", true},
        {"03", "Свидетельство о рождении", "Свид. о рождении", "R-XX 999999", false},
        {"04", "Удостоверение личности офицера", "Удост. офицера", "XX 9999999", false},
        {"07", "Военный билет", "Военный билет", "XX 9999999", true},
        {"10", "Паспорт иностранного гражданина", "Инпаспорт", "", true},
        {"12", "Вид на жительство", "Вид на жительство", "", false},
        {"13", "Удостоверение беженца", "Удост. беженца", "", false},
        {"14", "Временное удостоверение личности", "Врем. удостоверение", "", false},
        {"21", "Паспорт гражданина РФ", "Паспорт РФ", "99 99 999999", true},
        {"22", "Загранпаспорт гражданина РФ", "Загранпаспорт", "99 9999999", false},
        {"26", "Паспорт моряка", "Паспорт моряка", "XX 9999999", false},
        {"91", "Иные документы", "Иные документы", "", false},
    };
    std::vector<Row> rows;
    for (const Doc& d : docs) {
        Row r;
        r.set("CODE", d.code)
            .set("NAMEF", fromUtf8(d.full))
            .set("NAMEM", fromUtf8(d.shortName))
            .set("SHABLON", d.shablon)
            .set("USED", d.used);
        rows.push_back(std::move(r));
    }
    return rows;
}

namespace {
struct Kind {
    const char* code;
    const char* name;
    int skidka;
};
// skidka is 1 for five kinds, 2710, 2720, 2740, 2760 and 2790, and 0 for the rest.
const Kind kIncomes[] = {
    {"2000", "Оплата труда", 0},
    {"2010", "Договоры гражданско-правового характера", 0},
    {"2012", "Оплата отпуска", 0},
    {"2020", "Премии и вознаграждения", 0},
    {"2300", "Пособия по временной нетрудоспособности", 0},
    {"2400", "Аренда транспортных средств", 0},
    {"2610", "Материальная выгода по займам", 0},
    {"2710", "Материальная помощь", 1},
    {"2720", "Стоимость подарков", 1},
    {"2740", "Стоимость призов", 1},
    {"2760", "Материальная помощь работникам", 1},
    {"2790", "Помощь инвалидам", 1},
    {"2900", "Прочие доходы", 0},
};
}  // namespace

std::vector<Row> IncomeKindRows() {
    std::vector<Row> rows;
    for (const Kind& k : kIncomes) {
        Row r;
        r.set("NAME", fromUtf8(k.name))
            .set("KOD", k.code)
            .set("SKIDKA", static_cast<double>(k.skidka))
            .set("USED", true);
        rows.push_back(std::move(r));
    }
    return rows;
}

// Each code is one of kIncomes; none of them is also in OtherIncomeCodes.
const std::vector<std::string>& SalaryIncomeCodes() {
    static const std::vector<std::string> codes = {"2000", "2012", "2020", "2300"};
    return codes;
}

// Each code is one of kIncomes; 2400, 2610, 2740 and 2790 are in neither this list nor
// SalaryIncomeCodes.
const std::vector<std::string>& OtherIncomeCodes() {
    static const std::vector<std::string> codes = {"2010", "2710", "2720", "2760", "2900"};
    return codes;
}

std::vector<Row> AllowanceKindRows() {
    const char* items[][2] = {
        {"01", "Стоимость подарков, не более 2000 руб."},
        {"02", "Стоимость призов на конкурсах, не более 2000 руб."},
        {"03", "Материальная помощь работникам, не более 2000 руб."},
        {"04", "Возмещение стоимости медикаментов"},
        {"05", "Помощь инвалидам от общественных организаций"},
        {"06", "Выигрыши по рекламным розыгрышам"},
    };
    std::vector<Row> rows;
    for (const auto& i : items) {
        // text2 sets KOD and NAME, then USED is appended as a third cell.
        Row r = text2("KOD", i[0], "NAME", fromUtf8(i[1]));
        r.set("USED", true);
        rows.push_back(std::move(r));
    }
    return rows;
}

std::vector<Row> DeductionKindRows() {
    const char* items[][2] = {
        {"01", "Вычет в размере минимальной оплаты труда на работника"},
        {"02", "Вычет в размере трех минимальных оплат труда"},
        {"03", "Вычет в размере пяти минимальных оплат труда"},
        {"04", "Вычет на содержание детей и иждивенцев"},
        {"05", "Вычет на содержание детей одиноким родителям"},
        {"06", "Вычет на новое строительство или покупку жилья"},
        {"07", "Пожертвования на благотворительные цели"},
        {"08", "Страховые взносы в Пенсионный фонд"},
    };
    std::vector<Row> rows;
    for (const auto& i : items) {
        Row r;
        r.set("NAME", fromUtf8(i[1])).set("KOD", i[0]).set("USED", true);
        rows.push_back(std::move(r));
    }
    return rows;
}

// Each code is one of DeductionKindRows; 03, 06 and 07 are left out.
const std::vector<std::string>& StandardDeductionCodes() {
    static const std::vector<std::string> codes = {"01", "02", "04", "05", "08"};
    return codes;
}

const std::vector<std::string>& Positions() {
    static const std::vector<std::string> names = convert({
        "Директор", "Главный бухгалтер", "Бухгалтер", "Экономист", "Инженер", "Техник",
        "Мастер", "Слесарь", "Токарь", "Электрик", "Водитель", "Кладовщик", "Менеджер",
        "Программист", "Секретарь", "Юрисконсульт", "Оператор", "Продавец", "Повар", "Сторож",
    });
    return names;
}

std::vector<Row> PositionRows() {
    std::vector<Row> rows;
    // set on the temporary returns a reference, so push_back copies the finished row.
    for (const std::string& p : Positions()) rows.push_back(Row().set("NAME", p));
    return rows;
}

// Numeric settings are doubles; CALC is twelve '0' characters, and COUNTRYREZ "643" is the code
// CountryRows gives Россия.
Row SettingsRow() {
    Row r;
    r.set("KOLSTR", 60.0)
        .set("OTSTUP", 15.0)
        .set("BEGINNMB", 1.0)
        .set("NMBPOS", 45.0)
        .set("GODSVED", "1999")
        .set("COUNTRYREZ", "643")
        .set("NOMOUT", 0.0)
        .set("REPETE", true)
        .set("ERROR", true)
        .set("EXCEL", 0.0)
        .set("EXCFILE", 0.0)
        .set("CALC", std::string(12, '0'))
        .set("EDIT4INSTR", "0");
    return r;
}

}  // namespace dkgen
