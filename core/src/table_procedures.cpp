/*
 * Thin wrappers that pass string_views as std::string to the dbe engine's configuration, path and
 * file helpers. The two flag procedures write 0 or 1 through dbe::writeMdxFlag at the table's .dbf
 * path and discard its result.
 */
#include "table_procedures.h"

#include "dbe/config.h"
#include "dbe/dbf_flags.h"
#include "dbe/file.h"
#include "dbe/table.h"

namespace dk {

std::string GetAliasPath(std::string_view alias) { return dbe::config::aliasPath(std::string(alias)); }

std::string JoinPath(std::string_view folder, std::string_view fileName) {
    return dbe::joinPath(std::string(folder), std::string(fileName));
}

long long FileSizeOf(std::string_view fileName) { return dbe::fileSizeOf(std::string(fileName)); }

std::string TableFilePath(const dbe::Table& table) {
    return dbe::tableFilePath(table.databaseName(), table.tableName());
}

void ClearMdxFlag(const dbe::Table& table) { (void)dbe::writeMdxFlag(TableFilePath(table), 0); }

void SetMdxFlag(const dbe::Table& table) { (void)dbe::writeMdxFlag(TableFilePath(table), 1); }

}  // namespace dk
