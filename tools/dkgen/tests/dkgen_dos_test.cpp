// dkgen's DOS 2.* source data and its repeated persons: the four files as an independent
// reader sees them (layout, code page 866, values), the cases of the import's conversion
// they hold, and persons that the import's matching finds identical to those of a base,
// in DOS data and in a second Win 3.2 installation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "arguments.h"
#include "database_writer.h"
#include "dbe/cp1251.h"
#include "dbe/table.h"
#include "dos_data.h"
#include "dos_writer.h"
#include "import_reference.h"
#include "same_persons.h"
#include "scratch.h"
#include "text_procedures.h"

using namespace dkgen;
using dbe::cp1251::fromUtf8;
using dbe::cp1251::toUtf8;
using dbe::cp1251::upper;
using dkgentest::bytesOf;
using dkgentest::Scratch;
namespace fs = std::filesystem;

namespace {

// System python: the module is installed for it (./test installs python3-dbfread).
constexpr const char* kPython = "/usr/bin/python3";

std::string trimmed(std::string_view s) {
    return std::string(dk::TrimText(s));
}

// Strips only trailing blanks, the padding of a fixed-width character field, and leaves leading
// blanks: "AB  " becomes "AB", while " AB" stays " AB".
std::string rtrimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Returns the field's text, or a function-local empty string when the row lacks the field; the
// static keeps that returned reference valid after the call. std::get throws
// std::bad_variant_access if the field holds a value that is not a string.
const std::string& textOf(const Row& r, const char* field) {
    static const std::string none;
    const Value* v = r.find(field);
    return v ? std::get<std::string>(*v) : none;
}

// Every record of a table through the engine, its fields as text (dates as YYYYMMDD).
std::vector<std::map<std::string, std::string>> readAll(const std::string& folder,
                                                        const std::string& table) {
    // Each field is read as text through asString, except dates, which become YYYYMMDD through
    // toDbf or an empty string when null. This lets the tests compare DOS spisok and Win 3.2
    // SPISOK32 rows as plain strings.
    dbe::Table t;
    t.setDatabaseName(fs::absolute(folder).string());
    t.setTableName(table);
    t.open();
    std::vector<std::map<std::string, std::string>> rows;
    // The loop also ends when the table is empty, so an empty table yields an empty vector.
    for (t.first(); !t.eof() && !t.isEmpty(); t.next()) {
        std::map<std::string, std::string> r;
        for (const dbe::Field* f : t.fields())
            r[f->name()] = f->type() == dbe::FieldType::Date
                               ? (f->isNull() ? std::string() : f->asDate().toDbf())
                               : f->asString();
        rows.push_back(std::move(r));
    }
    return rows;
}

// The import's reading of DOK: trimmed, split at the first comma; the kind name before it,
// the number the text of at most 21 characters after it, both trimmed; without a comma no
// kind and the first 21 characters.
struct Document {
    // comma tells a DOK without comma from one with an empty kind. afterComma keeps the whole
    // trimmed tail, so a test can see numbers longer than the 21 characters that number keeps.
    bool comma = false;
    std::string kind, number, afterComma;
};
// Example: " Паспорт РФ , 45 01 " trims to "Паспорт РФ , 45 01", giving kind "Паспорт РФ" and
// number "45 01". "1234" gives no kind and number "1234".
Document splitDocument(const std::string& dok) {
    const std::string t = trimmed(dok);
    Document d;
    const size_t c = t.find(',');
    if (c == std::string::npos) {
        d.number = t.substr(0, 21);
        return d;
    }
    d.comma = true;
    d.kind = trimmed(t.substr(0, c));
    d.afterComma = trimmed(t.substr(c + 1));
    // The 21 characters are counted from just after the comma, before trimming, so a blank after
    // the comma uses one of them and leaves 20 for the number itself.
    d.number = trimmed(t.substr(c + 1, 21));
    return d;
}

// The first row of a reference table whose name equals the text ignoring letter case.
std::string lookup(const std::vector<Row>& rows, const char* nameField, const std::string& name,
                   const char* codeField, bool* found = nullptr) {
    // A linear search that compares both sides through upper, so "паспорт ссср" finds "ПАСПОРТ
    // СССР". With duplicate names the first row wins. A miss returns an empty string and sets
    // *found to false, which is the only way to tell a miss from a row whose code is empty.
    for (const Row& r : rows)
        if (upper(r.text(nameField)) == upper(name)) {
            if (found) *found = true;
            return r.text(codeField);
        }
    if (found) *found = false;
    return {};
}

// Matches the whole file name against each import reference table. An unknown name throws
// std::out_of_range with that name as its message.
const std::vector<Row>& referenceRows(const char* file) {
    for (const ImportReferenceTable& t : ImportReferenceTables())
        if (t.file == file) return t.rows;
    throw std::out_of_range(file);
}

// The region name the import searches for: item 3 of the DOS address, cut to 40 characters,
// without the word after its last blank.
std::string regionName(const std::string& adres, bool& severalWords) {
    // The cut to 40 characters comes before the last word is dropped, so a word cut off at the
    // limit is the word removed. Example: "Московская обл" gives "Московская" with severalWords
    // true; "Адыгея" stays whole with severalWords false.
    std::string r = dk::GetListItem(adres, 3).substr(0, 40);
    const size_t blank = r.rfind(' ');
    // severalWords is true whenever the cut item holds any blank, a trailing one included.
    // Everything from the last blank on is then removed, and blanks left at the end are trimmed.
    severalWords = blank != std::string::npos;
    if (severalWords) r = rtrimmed(r.substr(0, blank));
    return r;
}

// The pairs (source person, base person) that the import's matching finds identical: the
// same names ignoring letter case and the same birth date (or none on both sides), and then
// the same document, INN, job status, status (and personnel number for Win 3.2 data).
using Pairs = std::set<std::pair<std::string, std::string>>;
// Every source person is compared with every base person, so one source person can pair with
// several base persons. The set only merges exact duplicate pairs. DOS sources take INN and MESTO
// and derive the document fields from DOK; Win 3.2 sources carry DKOD, DNOM, INNFL and JOBSTATUS
// directly.
Pairs identicalPairs(const std::vector<std::map<std::string, std::string>>& source,
                     const std::vector<std::map<std::string, std::string>>& base, bool dos) {
    Pairs out;
    for (const auto& s : source) {
        std::string dkod, dnom, inn = s.at(dos ? "INN" : "INNFL"),
                                job = s.at(dos ? "MESTO" : "JOBSTATUS");
        if (dos) {
            const Document d = splitDocument(s.at("DOK"));
            // A kind that kldok lacks yields an empty code, which matches only a base person whose
            // DKOD is empty.
            dkod = lookup(referenceRows("kldok.dbf"), "D_MIDDLE", d.kind, "D_CODE");
            dnom = d.number;
        } else {
            dkod = s.at("DKOD");
            dnom = s.at("DNOM");
        }
        for (const auto& b : base) {
            // Names are concatenated before the comparison, so where FAM ends and NAME begins does
            // not matter: "ИВА"+"НОВ" equals "ИВАН"+"ОВ". Dates compare as YYYYMMDD text, and two
            // empty dates count as equal.
            if (upper(b.at("FAM") + b.at("NAME") + b.at("OTC")) !=
                    upper(s.at("FAM") + s.at("NAME") + s.at("OTC")) ||
                b.at("DATEROG") != s.at("DATEROG"))
                continue;
            // TABNMB is compared only for Win 3.2 sources. The DOS spisok layout has no such
            // field, and at() would throw for it.
            if (b.at("DKOD") == dkod && b.at("DNOM") == dnom && b.at("INNFL") == inn &&
                b.at("JOBSTATUS") == job && b.at("STATUS") == s.at("STATUS") &&
                (dos || b.at("TABNMB") == s.at("TABNMB")))
                out.insert({s.at("NOM"), b.at("NOM")});
        }
    }
    return out;
}

// The fixed seed and sizes let both writes in the first test and every DosPersonAt call describe
// the same data. There are 90 statements for 120 persons.
GenOptions dosOptions() {
    GenOptions o;
    o.seed = 3;
    o.persons = 120;
    o.statements = 90;
    o.lines = 400;
    return o;
}

}  // namespace

TEST(DkgenDos, FilesAsAnIndependentReaderSeesThem) {
    // Skips unless the system python can import dbfread and print 1. Its error output is
    // discarded, so only that exact stdout counts.
    if (dkgentest::commandOutput(std::string(kPython) + " -c 'import dbfread; print(1)' 2>/dev/null") != "1\n")
        GTEST_SKIP() << "python3-dbfread is not installed";
    Scratch one, two;
    std::map<std::string, uint64_t> counts;
    // The callback receives each written file's path and record count. Only the file name is kept
    // as key, because the expected header lines for doxod, vicet and object take their counts from
    // it.
    WriteDosData(one.path, dosOptions(), [&](const std::string& path, uint64_t n) {
        counts[fs::path(path).filename().string()] = n;
    });
    // A second write with the same options into another folder, compared with the first byte for
    // byte below.
    WriteDosData(two.path, dosOptions());

    const std::string script = one.sub("read.py");
    {
        std::ofstream py(script);
        // The script opens all four files with strict cp866 decoding, so a byte that cp866 cannot
        // decode makes python raise. Its error text, captured by 2>&1, then breaks the comparison.
        // It prints the language driver byte and record count, then each field as
        // name:type:length:decimals, then chosen spisok columns and the object lines.
        py << "import sys, dbfread\n"
              "d = sys.argv[1]\n"
              "for n in ['spisok.dbf', 'doxod.dbf', 'vicet.dbf', 'object.dbf']:\n"
              "    t = dbfread.DBF(d + '/' + n, encoding='cp866', char_decode_errors='strict')\n"
              "    print(n, hex(t.header.language_driver), len(t))\n"
              "    print(' '.join('%s:%s:%d:%d' % (f.name, f.type, f.length, f.decimal_count)"
              " for f in t.fields))\n"
              "for r in dbfread.DBF(d + '/spisok.dbf', encoding='cp866'):\n"
              "    print('|'.join([str(r['NOM']), r['FAM'], r['NAME'], r['OTC'], r['DOK'],"
              " r['ADRES'], str(r['NOMDOK'])]))\n"
              "for r in dbfread.DBF(d + '/object.dbf', encoding='cp866'):\n"
              "    print(r['NOM'], r['OBJECT'])\n";
    }
    std::string months;
    // The twelve monthly fields S1 to S12 are numeric, 9 wide with 2 decimals, and follow NOSIT in
    // the layout.
    for (int m = 1; m <= 12; ++m) months += " S" + std::to_string(m) + ":N:9:2";
    // spisok must hold exactly the 120 persons. The other three files' counts come from the write
    // callback, since the generator decides how many lines each gets.
    std::string want =
        "spisok.dbf 0x26 120\n"
        "NOM:N:8:0 FAM:C:25:0 NAME:C:15:0 OTC:C:15:0 DATEROG:D:8:0 DOK:C:50:0 INN:C:12:0 "
        "MESTO:C:1:0 STATUS:C:1:0 ADRES:C:160:0 NOMDOK:N:8:0 PERIOD:C:12:0 SGDSUM:N:10:2 "
        "SGDOBL:N:10:2 SGDIS:N:10:2 SGDUD:N:9:2 KOEFSUM:N:9:2 KOEFOBL:N:9:2 KOEFIS:N:9:2 "
        "KOEFUD:N:9:2 VIGSUM:N:10:2 VIGOBL:N:10:2 VIGIS:N:10:2 VIGUD:N:9:2 SUMGNI:N:9:2 "
        "DSVED:D:8:0 DATAVID:D:8:0 OSH:C:20:0 NOSIT:C:8:0" +
        months + "\n" + "doxod.dbf 0x26 " + std::to_string(counts["doxod.dbf"]) + "\n" +
        "NOM:N:8:0 KOD:C:4:0 SUM:N:11:0 KSK:C:2:0 SK:N:11:0\n"
        "vicet.dbf 0x26 " +
        std::to_string(counts["vicet.dbf"]) + "\n" +
        "NOM:N:8:0 KOD:C:2:0 SUM:N:10:2\n"
        "object.dbf 0x26 " +
        std::to_string(counts["object.dbf"]) + "\n" + "NOM:N:8:0 OBJECT:C:150:0\n";
    std::string objects;
    for (uint32_t nom = 1; nom <= 120; ++nom) {
        // Builds the expected spisok rows from DosPersonAt for the same options. The values are
        // converted from Windows-1251 to UTF-8 to compare with what dbfread decodes from cp866.
        const DosPerson p = DosPersonAt(dosOptions(), nom);
        const Row& r = p.person;
        want += std::to_string(nom) + "|" + toUtf8(textOf(r, "FAM")) + "|" +
                toUtf8(textOf(r, "NAME")) + "|" + toUtf8(textOf(r, "OTC")) + "|" +
                toUtf8(rtrimmed(textOf(r, "DOK"))) + "|" + toUtf8(textOf(r, "ADRES")) + "|" +
                std::to_string(static_cast<int>(r.number("NOMDOK"))) + "\n";
        // Object lines are gathered apart and appended after all spisok rows, in the order the
        // script prints them.
        for (const Row& h : p.newHomes)
            objects += std::to_string(nom) + " " + toUtf8(h.text("OBJECT")) + "\n";
    }
    EXPECT_EQ(dkgentest::commandOutput(std::string(kPython) + " " + script + " " + one.path + " 2>&1"), want + objects);
    EXPECT_GT(counts["doxod.dbf"], 0u);
    EXPECT_GT(counts["object.dbf"], 0u);

    // The same options must give the same bytes in all four files.
    for (const char* f : {"spisok.dbf", "doxod.dbf", "vicet.dbf", "object.dbf"})
        EXPECT_TRUE(bytesOf(one.sub(f)) == bytesOf(two.sub(f))) << f;
    // More statements than persons, here 121 against 120, is rejected with std::invalid_argument.
    EXPECT_THROW(WriteDosData(one.path,
                              [] {
                                  GenOptions o = dosOptions();
                                  o.statements = o.persons + 1;
                                  return o;
                              }()),
                 std::invalid_argument);
}

// The cases the import's conversion has to tell apart, each present in a small data set.
TEST(DkgenDos, DataHoldEveryCaseOfTheConversion) {
    // Larger sizes than dosOptions with the default seed. Each case below must show up at least
    // once among these 400 persons.
    Scratch dir;
    GenOptions o;
    o.persons = 400;
    o.statements = 320;
    o.lines = 1600;
    WriteDosData(dir.path, o);
    const auto persons = readAll(dir.path, "spisok");
    const auto incomes = readAll(dir.path, "doxod");
    const auto deductions = readAll(dir.path, "vicet");
    const auto homes = readAll(dir.path, "object");
    std::map<std::string, std::set<std::string>> linesOf;  // person -> tables with its lines
    for (const auto& l : incomes) linesOf[l.at("NOM")].insert("doxod");
    for (const auto& l : deductions) linesOf[l.at("NOM")].insert("vicet");
    for (const auto& l : homes) linesOf[l.at("NOM")].insert("object");

    using Person = std::map<std::string, std::string>;
    // Uses lookup only for its found flag. The name field doubles as the code field, since no code
    // is needed.
    const auto known = [](const char* file, const char* field, const std::string& name) {
        bool found;
        lookup(referenceRows(file), field, name, field, &found);
        return found;
    };
    // Sets several through regionName and reports whether k1reg holds the shortened region name.
    const auto region = [&](const Person& p, bool& several) {
        return known("k1reg.dbf", "NAME", regionName(p.at("ADRES"), several));
    };
    const auto resident = [](const Person& p) { return p.at("STATUS") == "1"; };
    const auto item = [](const Person& p, int n) { return dk::GetListItem(p.at("ADRES"), n); };
    // Ё in Windows-1251. Surnames are compared after upper, so both Ё and ё count.
    const std::string yo = fromUtf8("Ё");
    const auto nonzero = [](const Person& p, const char* f) {
        return !p.at(f).empty() && p.at(f) != "0";
    };
    struct Case {
        const char* what;
        std::function<bool(const Person&)> holds;
    };
    const Case cases[] = {
        {"a document kind kldok holds",
         [&](const Person& p) {
             const Document d = splitDocument(p.at("DOK"));
             return d.comma && known("kldok.dbf", "D_MIDDLE", d.kind);
         }},
        {"a document kind in other letter case",
         [&](const Person& p) {
             const Document d = splitDocument(p.at("DOK"));
             // The kind is all capitals, yet the kldok name it matches differs from it in letter
             // case, so only a case-blind search can find it.
             return d.comma && known("kldok.dbf", "D_MIDDLE", d.kind) && d.kind == upper(d.kind) &&
                    lookup(referenceRows("kldok.dbf"), "D_MIDDLE", d.kind, "D_MIDDLE") != d.kind;
         }},
        {"a document kind kldok lacks",
         [&](const Person& p) {
             const Document d = splitDocument(p.at("DOK"));
             return d.comma && !d.kind.empty() && !known("kldok.dbf", "D_MIDDLE", d.kind);
         }},
        {"blanks before the comma",
         [](const Person& p) { return p.at("DOK").find(" ,") != std::string::npos; }},
        {"no blank after the comma",
         [](const Person& p) {
             const size_t c = p.at("DOK").find(',');
             // When the comma ends DOK, c + 1 equals the length. operator[] then yields the
             // terminating null, which is not a blank, so that case also counts.
             return c != std::string::npos && p.at("DOK")[c + 1] != ' ';
         }},
        {"a document without comma",
         [](const Person& p) {
             return !p.at("DOK").empty() && p.at("DOK").find(',') == std::string::npos;
         }},
        {"a document number longer than 21 characters",
         [](const Person& p) { return splitDocument(p.at("DOK")).afterComma.size() > 21; }},
        {"no document", [](const Person& p) { return p.at("DOK").empty(); }},
        {"a resident", resident},
        {"a non-resident", [&](const Person& p) { return !resident(p); }},
        {"a region of one word with its type word after it",
         [&](const Person& p) {
             // Item 3 matches k1reg once its last word is dropped, and the shortened name has no
             // blank left.
             bool several;
             return resident(p) && region(p, several) && several &&
                    regionName(p.at("ADRES"), several).find(' ') == std::string::npos;
         }},
        {"a region of several words with its type word after it",
         [&](const Person& p) {
             bool several;
             // The shortened name still has a blank, so the region name is several words long.
             // That implies the item had a type word after it.
             return resident(p) && region(p, several) &&
                    regionName(p.at("ADRES"), several).find(' ') != std::string::npos;
         }},
        {"a region of one word without type word",
         [&](const Person& p) {
             bool several;
             // Item 3 has no blank at all, so the whole item is the name searched for.
             return resident(p) && region(p, several) && !several;
         }},
        {"a region k1reg lacks",
         [&](const Person& p) {
             bool several;
             // A non-empty item 3 whose name, shortened as the import does it, is not in k1reg.
             return resident(p) && !item(p, 3).empty() && !region(p, several);
         }},
        {"a resident whose address names another country",
         [&](const Person& p) { return resident(p) && item(p, 1) != fromUtf8("Россия"); }},
        {"a non-resident of a country k0str holds",
         [&](const Person& p) {
             // Россия is excluded so that this case stays apart from the home-country case below.
             return !resident(p) && known("k0str.dbf", "NAME", item(p, 1)) &&
                    item(p, 1) != fromUtf8("Россия");
         }},
        {"a non-resident of a country k0str lacks",
         [&](const Person& p) { return !resident(p) && !known("k0str.dbf", "NAME", item(p, 1)); }},
        {"a non-resident whose country is the home country",
         [&](const Person& p) { return !resident(p) && item(p, 1) == fromUtf8("Россия"); }},
        {"an address without comma",
         [](const Person& p) {
             return !p.at("ADRES").empty() && p.at("ADRES").find(',') == std::string::npos;
         }},
        {"an address of fewer than ten items",
         [](const Person& p) {
             // At most eight commas means fewer than ten items. An address with no comma belongs
             // to the case above instead.
             const std::string& a = p.at("ADRES");
             const auto commas = std::count(a.begin(), a.end(), ',');
             return commas > 0 && commas < 9;
         }},
        {"no birth date", [](const Person& p) { return p.at("DATEROG").empty(); }},
        {"a surname with Ё or ё",
         [&](const Person& p) { return upper(p.at("FAM")).find(yo) != std::string::npos; }},
        {"a surname in capitals",
         [](const Person& p) { return p.at("FAM") == upper(p.at("FAM")); }},
        {"no patronymic", [](const Person& p) { return p.at("OTC").empty(); }},
        {"no statement", [](const Person& p) { return p.at("NOMDOK") == "0"; }},
        {"a statement without its date",
         [](const Person& p) { return p.at("NOMDOK") != "0" && p.at("DSVED").empty(); }},
        {"a statement without the date it was handed out",
         [](const Person& p) { return p.at("NOMDOK") != "0" && p.at("DATAVID").empty(); }},
        {"sums of coefficients and allowances",
         [&](const Person& p) { return nonzero(p, "KOEFSUM"); }},
        {"sums of material benefit", [&](const Person& p) { return nonzero(p, "VIGSUM"); }},
        {"tax left to the inspection", [&](const Person& p) { return nonzero(p, "SUMGNI"); }},
        {"income, deduction and new-housing lines",
         [&](const Person& p) {
             // The person must have lines in all three tables: doxod, vicet and object.
             const auto it = linesOf.find(p.at("NOM"));
             return it != linesOf.end() && it->second.size() == 3;
         }},
    };
    // Each case fails with its description when no person matches it; none of them checks how many
    // persons do.
    for (const Case& c : cases) {
        int n = 0;
        for (const Person& p : persons) n += c.holds(p) ? 1 : 0;
        EXPECT_GT(n, 0) << c.what;
    }
    // Lines belong to the persons with a statement, and every statement has income lines.
    std::set<std::string> withStatement;
    for (const Person& p : persons)
        if (p.at("NOMDOK") != "0") withStatement.insert(p.at("NOM"));
    // Exactly as many persons have a nonzero NOMDOK as statements were asked for.
    EXPECT_EQ(withStatement.size(), 320u);
    // A line in any table for a person without a statement fails with that person's number.
    for (const auto& [nom, tables] : linesOf) EXPECT_TRUE(withStatement.count(nom)) << nom;
    // For a person without lines, linesOf[nom] inserts an empty set, and the count then fails.
    for (const std::string& nom : withStatement) EXPECT_TRUE(linesOf[nom].count("doxod")) << nom;
    std::set<std::string> allowanceCodes;
    for (const auto& l : incomes) allowanceCodes.insert(l.at("KSK"));
    // An empty KSK code must appear among the income lines, alongside at least one other code.
    EXPECT_TRUE(allowanceCodes.count(""));
    EXPECT_GT(allowanceCodes.size(), 1u);
}

// Persons 1 to N of DOS data and of a second Win 3.2 installation repeat persons of a base:
// the import's matching finds each identical to its model and none of the others.
TEST(DkgenDos, RepeatedPersonsMatchTheirModelsByTheImportsRule) {
    Scratch dir;
    GenOptions base;
    base.seed = 3;
    base.persons = 40;
    base.statements = 30;
    base.lines = 90;
    // The base of 40 persons from which the repeated persons are taken.
    WriteDatabase({dir.sub("BASE"), dir.sub("SPRAV")}, base);
    // Asking for 41 repeated persons from a base of 40 throws std::runtime_error.
    EXPECT_THROW(ReadSamePersons(dir.sub("BASE"), 41), std::runtime_error);
    // Both writes below share these 16 base persons through the same const pointer.
    const auto same =
        std::make_shared<const std::vector<Row>>(ReadSamePersons(dir.sub("BASE"), 16));

    GenOptions dos = base;  // the same seed: only the repeated persons are alike
    dos.persons = 50;
    dos.statements = 40;
    dos.lines = 150;
    dos.samePersons = same;
    WriteDosData(dir.sub("DOS"), dos);
    GenOptions win;
    // Another seed, so apart from the repeated persons this installation's data differ from the
    // base.
    win.seed = 5;
    win.persons = 45;
    win.statements = 50;
    win.lines = 120;
    win.samePersons = same;
    WriteDatabase({dir.sub("WIN/BASE"), dir.sub("WIN/SPRAV"), true}, win);

    // Expected pairs: person k of each source with person k of the base, for k from 1 to 16, and
    // no other pair.
    Pairs want;
    for (int k = 1; k <= 16; ++k) want.insert({std::to_string(k), std::to_string(k)});
    const auto basePersons = readAll(dir.sub("BASE"), "SPISOK32");
    const auto dosPersons = readAll(dir.sub("DOS"), "spisok");
    const auto winPersons = readAll(dir.sub("WIN/BASE"), "SPISOK32");
    EXPECT_EQ(identicalPairs(dosPersons, basePersons, true), want);
    EXPECT_EQ(identicalPairs(winPersons, basePersons, false), want);

    // Among them surnames in other letter case, and DOS persons with and without a statement.
    int otherCase = 0, withoutStatement = 0;
    for (int k = 0; k < 16; ++k) {
        // Since the pairs above already matched these names ignoring letter case, a differing FAM
        // here can differ only in letter case.
        otherCase += dosPersons[size_t(k)].at("FAM") != basePersons[size_t(k)].at("FAM");
        withoutStatement += dosPersons[size_t(k)].at("NOMDOK") == "0";
    }
    EXPECT_GT(otherCase, 0);
    EXPECT_GT(withoutStatement, 0);
    // Some, but not all, of the 16 DOS repeats must have a statement.
    EXPECT_LT(withoutStatement, 16);
    // The installation holds the files the Win 3.2 import checks for.
    for (const char* f : {"SPISOK32.DBF", "SVBASE32.DBF", "DOXOD22.DBF", "VICET22.DBF", "NH22.DBF",
                          "SPISOK32.MDX", "SVBASE32.MDX", "DOXOD22.MDX", "VICET22.MDX", "NH22.MDX"})
        EXPECT_TRUE(fs::exists(dir.sub("WIN/BASE/") + f)) << f;
}

TEST(DkgenDos, CommandLine) {
    // The --dos and --same-as options fill dosDir and sameAsDir, and leave baseDir empty.
    const Arguments a = ParseArguments({"--dos", "/tmp/d", "--persons", "10", "--statements", "8",
                                        "--same", "4", "--same-as", "/tmp/b"});
    EXPECT_EQ(a.dosDir, "/tmp/d");
    EXPECT_EQ(a.data.statements, 8u);
    EXPECT_EQ(a.same, 4u);
    EXPECT_EQ(a.sameAsDir, "/tmp/b");
    EXPECT_TRUE(a.baseDir.empty());
    // The failing cases cover these situations: statements above persons, --same without --same-as
    // and the reverse, --same above persons, --same with --imp, and --dos without a folder.
    const std::vector<std::vector<std::string>> bad = {
        {"--dos", "/tmp/d", "--persons", "5", "--statements", "6"},
        {"--dos", "/tmp/d", "--same", "3"},
        {"--dos", "/tmp/d", "--same-as", "/tmp/b"},
        {"--dos", "/tmp/d", "--persons", "5", "--same", "6", "--same-as", "/tmp/b"},
        {"--imp", "/tmp/i", "--same", "1", "--same-as", "/tmp/b"},
        {"--dos"},
    };
    // Failures are labelled by argument count, which two of the cases share (4).
    for (const auto& args : bad) EXPECT_THROW(ParseArguments(args), UsageError) << args.size();
}
