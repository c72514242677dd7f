// Writes a generated database: the 40 tables of the dictionary, created with the dictionary's
// layout in the folder of their alias (DK_B: base, DK_S: sprav) and filled through the
// engine's table objects, and, empty, the four tables of DK_B that only the program's index
// list names (KD32_, KDO32_, KDS32_, KV32_), so that the startup check finds every table.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dbe/field.h"

#include "synthetic_data.h"

namespace dkgen {

struct WriteTarget {
    std::string baseDir;   // DK_B
    std::string spravDir;  // DK_S
    // Also the production index file of every table of the program's index list, with all
    // its tags, so that the tables open on their tags at once.
    bool indexes = false;
};

// Called after each table with its file path and its number of records.
using TableWritten = std::function<void(const std::string& path, uint64_t records)>;

// The date written into the header of every table (bytes 1-3, the date of the last change),
// so that the same arguments give the same bytes on any day.
inline constexpr int kHeaderYear = 2000, kHeaderMonth = 3, kHeaderDay = 31;

// Writes that date into the header of the closed table at path.
void StampHeaderDate(const std::string& path);

// Stores a generated value in a field of the record being edited.
void PutValue(dbe::Field& f, const Value& v);

// The four tables that only the index list names: the fields their tags use, each as wide as
// the code it holds is in the dictionary (income codes as KLDOX31.KOD, deduction codes as
// KLVIC30.KOD, the flag as K5_32.FLAG).
std::vector<dbe::FieldDef> IndexListOnlyTableFields(const std::string& file);
const std::vector<std::string>& IndexListOnlyTables();

// Creates the folders when missing and replaces existing tables. Errors of the engine
// (dbe::Error) and of the file system pass through; the table being written is then
// incomplete.
void WriteDatabase(const WriteTarget& target, const GenOptions& options,
                   const TableWritten& written = {});

}  // namespace dkgen
