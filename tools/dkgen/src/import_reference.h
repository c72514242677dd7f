// The reference tables of the DOS 2.* data that the import reads from the IMP folder of the
// installation: document kinds (kldok), countries (k0str) and regions (k1reg). They map the
// names that DOS records hold to the codes of the current reference books, so their rows are
// made from those books: a kind's short name and KLDOC30 code, a country's KLSTR22 name and
// code, a region's K1REG name (without its type) and code. Text in Windows-1251, like every
// table the import compares it with.
#pragma once

#include <string>
#include <vector>

#include "database_writer.h"
#include "dbe/field.h"
#include "row.h"

namespace dkgen {

struct ImportReferenceTable {
    std::string file;                   // "kldok.dbf", as the import looks for it
    std::vector<dbe::FieldDef> fields;  // all CHAR
    std::vector<Row> rows;
};

// kldok (D_MIDDLE, D_CODE), k0str (NAME, KOD), k1reg (NAME, KODREG), in this order.
const std::vector<ImportReferenceTable>& ImportReferenceTables();

// Writes the three tables into folder (created when missing; existing tables are replaced),
// with the fixed header date of the generated database. Errors of the engine and of the file
// system pass through.
void WriteImportReference(const std::string& folder, const TableWritten& written = {});

}  // namespace dkgen
