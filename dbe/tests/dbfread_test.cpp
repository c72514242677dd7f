// A table we create is read by an independent reader, Debian's python3-dbfread, with the same
// names, types, widths and values (Cyrillic text included).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "dbe/cp1251.h"
#include "dbe/table.h"
#include "table_test_util.h"

using namespace dbe;

namespace {

// System python: the module is installed for it (./test installs python3-dbfread).
constexpr const char* kPython = "/usr/bin/python3";

}  // namespace

// The module check prints "1" only when the import succeeds; any other output, stderr included,
// skips the test instead of failing it.
TEST(DbfRead, IndependentReaderSeesOurTable) {
    if (dbetest::commandOutput(std::string(kPython) + " -c 'import dbfread; print(1)' 2>/dev/null") != "1\n")
        GTEST_SKIP() << "python3-dbfread is not installed";
    dbetest::ScratchDir dir;
    Table t;
    t.setTableName(dir.file("SPISOK32.DBF"));
    // NOM and SUM give no width, so the reader must see the engine defaults N 11 and N 20 with 4
    // decimals, as the expected output lists.
    t.createTable({{"NOM", LogicalType::Int32},
                   {"FAM", LogicalType::Char, 25},
                   {"DATEROG", LogicalType::Date},
                   {"ISSPRAV", LogicalType::Log},
                   {"SUMRASH", LogicalType::Float, 9, 2},
                   {"KOLSTR", LogicalType::Int16, 2},
                   {"SUM", LogicalType::Float}});
    t.open();
    struct Rec {
        int nom;
        const char* fam;
        const char* date;
        const char* log;
        const char* sum;
        const char* kol;
        const char* big;
    };
    // Record 2 sets only NOM and FAM, so the reader must see None for every blank date, logical
    // and number; record 3 stores the zero date 30.12.1899 as a real date.
    const Rec recs[] = {{1, "Иванов", "01.02.1970", "T", "1234,56", "60", "-0,5"},
                        {2, "  Ёлкина-Щукина Юлия", "", "", "", "", ""},
                        {3, "Zz", "30.12.1899", "F", "-99999,99", "-9", "123456789012345"}};
    for (const auto& r : recs) {
        t.append();
        t.field("NOM").setAsInteger(r.nom);
        t.field("FAM").setAsString(cp1251::fromUtf8(r.fam));
        t.field("DATEROG").setAsString(r.date);
        t.field("ISSPRAV").setAsString(r.log);
        t.field("SUMRASH").setAsString(r.sum);
        t.field("KOLSTR").setAsString(r.kol);
        t.field("SUM").setAsString(r.big);
        t.post();
    }
    t.close();
    const std::string script = dir.file("read.py");
    {
        std::ofstream out(script);
        // The script prints one "F" line per field and one "R" line per record with repr() values
        // joined by '|', decoding text as cp1251, so the comparison is a single string.
        out << "import sys, dbfread\n"
               "t = dbfread.DBF(sys.argv[1], encoding='cp1251')\n"
               "for f in t.fields: print('F', f.name, f.type, f.length, f.decimal_count)\n"
               "for r in t: print('R', '|'.join(repr(v) for v in r.values()))\n";
    }
    // stderr is merged into the captured output so a Python error shows up in the failed
    // comparison.
    const std::string got =
        dbetest::commandOutput(std::string(kPython) + " " + script + " " + dir.file("SPISOK32.DBF") + " 2>&1");
    const std::string want =
        "F NOM N 11 0\nF FAM C 25 0\nF DATEROG D 8 0\nF ISSPRAV L 1 0\nF SUMRASH N 9 2\n"
        "F KOLSTR N 2 0\nF SUM N 20 4\n"
        "R 1|'Иванов'|datetime.date(1970, 2, 1)|True|1234.56|60|-0.5\n"
        "R 2|'  Ёлкина-Щукина Юлия'|None|None|None|None|None\n"
        "R 3|'Zz'|datetime.date(1899, 12, 30)|False|-99999.99|-9|123456789012345.0\n";
    EXPECT_EQ(got, want);
}
