// Table and file procedures shared by the parts of gorn32 (unit Dk_proc): the folder of a
// database alias, joining and measuring files, and the production-index flag of a table's
// header. Paths are used whole, whatever their length.
#pragma once

#include <string>
#include <string_view>

namespace dbe {
class Table;
}

namespace dk {

// The PATH of the alias in the engine configuration. dbe::Error UnknownDatabase for an alias
// that is not configured.
std::string GetAliasPath(std::string_view alias);

// The file name alone for an empty folder, folder and name when the folder ends in the path
// separator, else folder, separator and name.
std::string JoinPath(std::string_view folder, std::string_view fileName);

// Size in bytes of the file (its name matched in any letter case); -1 when there is none.
long long FileSizeOf(std::string_view fileName);

// The table's .dbf file: the table's database name is a folder path or an alias; ".dbf" is
// added to a table name without a '.'. dbe::Error UnknownDatabase for an unknown alias.
std::string TableFilePath(const dbe::Table& table);

// Write 0 (Clear) or 1 (Set) into header byte 28 of the table's .dbf file. A file that is
// missing, read-only, held exclusively by another user or that is no dBase table is passed
// over without an error; an unknown alias raises. The file is only ever opened for update.
void ClearMdxFlag(const dbe::Table& table);
void SetMdxFlag(const dbe::Table& table);

}  // namespace dk
