// File-system calls the programs make beside the table objects: the production-index flag
// (header byte 28) written straight into a .dbf file, and quiet removal of files. Existence
// and size in any letter case are fileExists() and fileSizeOf() of dbe/file.h.
#pragma once

#include <cstdint>
#include <string>

namespace dbe {

// The .dbf file a database name and table name stand for (".dbf" added to a name without a
// '.'; the existing entry in any letter case when there is one). Throws UnknownDatabase for
// an unknown alias, like the table objects do.
std::string tableFilePath(const std::string& databaseName, const std::string& tableName);

// Writes value into byte 28 of an existing .dbf file. Never creates or truncates a file, and
// writes only into a file that reads as a dBase III/IV table header and that no other user
// holds exclusively. Returns false, without an error, when it wrote nothing.
bool writeMdxFlag(const std::string& dbfPath, uint8_t value);

// Deletes a file (any letter case), ignoring every failure. Returns whether it was removed.
bool removeFileQuietly(const std::string& path);

}  // namespace dbe
