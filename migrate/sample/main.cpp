// migrsample: writes the tables of an installed version 2.1w into a BASE folder, so that
// migr32 can be tried on the demo installation. Tables that exist are left alone.
//   migrsample <BASE folder>
#include <exception>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "converter.h"
#include "dbe/cp1251.h"
#include "dbe/field.h"
#include "dbe/file.h"
#include "dbe/table.h"
#include "earlier_layouts.h"

namespace {

using Row = std::vector<std::pair<const char*, std::string>>;

// Creates one table in the folder from defs and fills it from rows, where each row pairs field
// names with text values. A file already present is reported and skipped, so running the program
// again never overwrites data written earlier.
void write(const std::string& folder, const std::string& file, const migr::Defs& defs,
           const std::vector<Row>& rows, bool nomTag = false) {
    // The check runs on the joined path before anything is created. When it finds the file, no
    // table is opened and no index is added.
    if (dbe::fileExists(dbe::joinPath(folder, file))) {
        std::cout << file << ": exists, left alone\n";
        return;
    }
    dbe::Table t;
    t.setDatabaseName(folder);
    t.setTableName(file);
    // The table is created and then opened, so it exists on disk before the first record is
    // appended.
    t.createTable(defs);
    t.open();
    for (const Row& r : rows) {
        t.append();
        for (const auto& [name, value] : r) {
            dbe::Field& f = t.field(name);
            // Float and SmallInt fields parse the text with std::stod, so "40" becomes 40.0. A
            // text that is not a number throws, and main catches it. A Boolean field is true only
            // for exactly "T". Any other field type gets the text converted from the UTF-8
            // literals to cp1251.
            if (f.type() == dbe::FieldType::Float || f.type() == dbe::FieldType::SmallInt)
                f.setAsFloat(std::stod(value));
            else if (f.type() == dbe::FieldType::Boolean)
                f.setAsBoolean(value == "T");
            else
                f.setAsString(dbe::cp1251::fromUtf8(value));
        }
        // Fields a row does not name keep whatever append gave them; for example, the third spisok
        // record sets no OTC or DSER.
        t.post();
    }
    t.close();
    // The index is requested only after the records are posted and the table is closed.
    if (nomTag) t.addIndex("NomX", "NOM");  // the lookups of the conversions need it
    std::cout << file << ": " << rows.size() << " records\n";
}

}  // namespace

// Exit codes: 2 for wrong arguments, 1 when any table write throws, 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: migrsample <BASE folder>\n";
        return 2;
    }
    const std::string base = argv[1];
    try {
        // The 2.1w layout (version code 2) includes EXCFILE and EXCEL but not AUTOADR or the later
        // fields. COMMAND is the one field of this layout that the row leaves unset.
        write(base, "UPI21.dbf", migr::upiDefs(migr::kVersion21),
              {{{"NAORG", "ООО \"Пример\""},
                {"TIPORG", "1"},
                {"INN", "7701000001"},
                {"AORG", "Москва, ул. Садовая, 5"},
                {"DOLJNOTP", "Главный бухгалтер"},
                {"FIOBUX", "Смирнова"},
                {"NAMEBUX", "Ольга"},
                {"OTCBUX", "Петровна"},
                {"TORG", "ООО"},
                {"KOLSTR", "40"},
                {"OTSTUP", "2"},
                {"BEGINNMB", "1"},
                {"NMBPOS", "5"},
                {"COUNTRYREZ", "643"},
                {"GNI", "7701"},
                {"GNIADR", "Москва, ИМНС N 1"},
                {"GNITEL", "1234567"},
                {"EXCFILE", "0"},
                {"EXCEL", "0"}}});
        // Passing true gives spisok the NOM index. The third record sets only a few fields, so the
        // conversions meet empty fields.
        write(base, "spisok.dbf", migr::spisokDefs(),
              {{{"NOM", "1"},
                {"FAM", "Иванов"},
                {"NAME", "Иван"},
                {"OTC", "Иванович"},
                {"DKOD", "21"},
                {"DSER", "45 01"},
                {"DNOM", "123456"},
                {"JOBSTATUS", "1"},
                {"STATUS", "1"},
                {"STRCODE", "643"},
                {"INNFL", "770100000011"}},
               {{"NOM", "2"},
                {"FAM", "Петрова"},
                {"NAME", "Мария"},
                {"OTC", "Сергеевна"},
                {"DKOD", "21"},
                {"DSER", "45 02"},
                {"DNOM", "654321"},
                {"JOBSTATUS", "2"},
                {"STATUS", "1"},
                {"STRCODE", "643"}},
               {{"NOM", "3"},
                {"FAM", "Сидоров"},
                {"NAME", "Пётр"},
                {"DNOM", "777777"},
                {"JOBSTATUS", "1"},
                {"STATUS", "1"}}},
              true);
        // The IDDOK values 1 and 2 used here recur in the doxod, vicet and newhome rows below.
        write(base, "svbase.dbf", migr::svBaseDefs(),
              {{{"IDDOK", "1"},
                {"NOM", "1"},
                {"FIO", "Иванов И.И."},
                {"MES", "12"},
                {"SUMRASH", "24000"},
                {"NOSIT", "ДИСКЕТА"}},
               {{"IDDOK", "2"},
                {"NOM", "2"},
                {"FIO", "Петрова М.С."},
                {"MES", "12"},
                {"SUMRASH", "18000"},
                {"NOSIT", "Ш"}}},
              true);
        // SUM is a float field with no decimals, so "24000" goes through std::stod.
        write(base, "doxod.dbf", migr::doxodDefs(),
              {{{"IDDOK", "1"}, {"KOD", "1010"}, {"SUM", "24000"}},
               {{"IDDOK", "2"}, {"KOD", "1010"}, {"SUM", "18000"}}});
        write(base, "vicet.dbf", migr::vicetDefs(),
              {{{"IDDOK", "1"}, {"KOD", "01"}, {"SUM", "4800"}}});
        write(base, "newhome.dbf", migr::newhomeDefs(),
              {{{"IDDOK", "2"}, {"NAME", "Квартира"}, {"ADRES", "Москва, ул. Новая, 1, кв. 2"}}});
        // Reached only when every write returned. A throw stops the tables after it, and the
        // tables already written stay; a second run skips them and writes the rest.
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "migrsample: " << e.what() << "\n";
        return 1;
    }
}
