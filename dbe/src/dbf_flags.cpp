/*
 * Finds a table's .dbf file inside a database folder, sets the MDX flag byte in a table header,
 * and deletes files. Each operation resolves the path case-insensitively first and reports failure
 * by returning false, not by throwing.
 */
#include "dbe/dbf_flags.h"

#include "dbe/config.h"
#include "dbe/error.h"
#include "dbe/file.h"
#include "dbf_header.h"

namespace dbe {

std::string tableFilePath(const std::string& databaseName, const std::string& tableName) {
    std::string name = tableName;
    // Only the last path component is checked for a dot, so "orders" becomes "orders.dbf" while
    // "orders.old" stays as given.
    if (fileNameOf(name).find('.') == std::string::npos) name += ".dbf";
    const std::string want = joinPath(config::databaseFolder(databaseName), name);
    const std::string real = resolveCaseInsensitive(want);
    return real.empty() ? want : real;
}

bool writeMdxFlag(const std::string& dbfPath, uint8_t value) {
    const std::string real = resolveCaseInsensitive(dbfPath);
    if (real.empty()) return false;
    try {
        auto f = fileSystem().open(real, OpenMode::ReadWrite);
        if (!f->tryLock(LockMode::Shared)) return false;
        (void)readDbfHeader(*f, real);  // throws for anything that is no dBase table
        f->write(kDbfMdxFlagOffset, &value, 1);
        return true;
    } catch (const Error&) {
        return false;
    }
}

bool removeFileQuietly(const std::string& path) {
    const std::string real = resolveCaseInsensitive(path);
    if (real.empty()) return false;
    try {
        return fileSystem().remove(real);
    } catch (...) {
        return false;
    }
}

}  // namespace dbe
