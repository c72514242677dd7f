// Writes the DOS 2.* source data of dos_data.h: spisok.dbf, doxod.dbf, vicet.dbf and
// object.dbf in code page 866 (language driver 0x26), as the DOS program kept them.
#pragma once

#include <string>

#include "database_writer.h"
#include "synthetic_data.h"

namespace dkgen {

// Creates the folder when missing and replaces the four tables, written with the fixed
// header date. options.statements must not exceed options.persons (a DOS person has at most
// one statement; std::invalid_argument otherwise). Errors of the engine (dbe::Error) and of
// the file system pass through; the table being written is then incomplete.
void WriteDosData(const std::string& folder, const GenOptions& options,
                  const TableWritten& written = {});

}  // namespace dkgen
