/*
 * Maps engine error codes to fixed English texts and builds each Error's message from that text
 * and its context lines. It also records the latest Error in a mutex-guarded global, which
 * lastErrorInfo() copies and clearLastErrorInfo() resets. Every Error construction, on any thread,
 * overwrites that record.
 */
#include "dbe/error.h"

#include <cstdio>
#include <mutex>

namespace dbe {
namespace {

struct CodeText {
    uint16_t code;
    const char* text;
};

// errorText() searches this table linearly; a code not listed here gets a generic numbered text
// instead.
constexpr CodeText kTexts[] = {
    {code::SysFileIo, "Operating system file error."},
    {code::NoConfigFile, "Cannot find engine configuration file."},
    {code::RecordNotFound, "Record not found."},
    {code::NoCurrentRecord, "No current record."},
    {code::ObjectNotFound, "Object not found."},
    {code::HeaderCorrupt, "Corrupt table header."},
    {code::FileCorrupt, "Corrupt file - other than header."},
    {code::IndexCorrupt, "Index is corrupt."},
    {code::ReadError, "Read failure."},
    {code::WriteError, "Write failure."},
    {code::DirNoAccess, "Directory is not accessible."},
    {code::FileNoAccess, "Permission denied."},
    {code::OutOfMemory, "Insufficient memory for this operation."},
    {code::NoDiskSpace, "Insufficient disk space."},
    {code::DbLimit, "Database limit reached."},
    {code::MaxValue, "Field value out of range."},
    {code::OutOfRange, "Number is out of range."},
    {code::InvalidParam, "Invalid parameter."},
    {code::InvalidFileName, "Invalid file name."},
    {code::InvalidHandle, "Invalid handle to the function."},
    {code::UnknownTableType, "Unknown table type."},
    {code::InvalidFieldName, "Field not found."},
    {code::NoSuchIndex, "Index does not exist."},
    {code::IndexExists, "Index already exists."},
    {code::InvalidIndexExpr, "Invalid index expression."},
    {code::UnknownDatabase, "Unknown database."},
    {code::NoSuchTable, "Table does not exist."},
    {code::InvalidConversion, "Invalid value conversion."},
    {code::FieldListMismatch, "Field list does not match the table."},
    {code::NotInEditMode, "Dataset not in edit or insert mode."},
    {code::ReadOnlyTable, "Table is read only."},
    {code::TransactionActive, "A transaction is already active."},
    {code::NoTransaction, "No transaction is active."},
    {code::RecordLocked, "Record locked by another user."},
    {code::TableLocked, "File is locked."},
    {code::NeedExclusiveAccess, "Table cannot be opened for exclusive use."},
    {code::SqlSyntax, "Invalid SQL statement."},
    {code::NotSupported, "Capability not supported."},
    {code::InvalidDbSpec, "Invalid database alias definition."},
    {code::TableNotOpen, "Table is not open."},
    {code::TableIsOpen, "Table is open."},
};

std::mutex gLastMutex;
ErrorInfo gLast;

// Texts kept in the last-error record are limited to their first 127 bytes.
std::string cut127(const std::string& s) { return s.size() > 127 ? s.substr(0, 127) : s; }

}  // namespace

std::string errorText(uint16_t c) {
    for (const auto& t : kTexts)
        if (t.code == c) return t.text;
    char buf[64];
    // For example, code 700 gives "Engine error 700 (0x02BC).".
    std::snprintf(buf, sizeof buf, "Engine error %u (0x%04X).", unsigned(c), unsigned(c));
    return buf;
}

static std::string buildMessage(uint16_t c, const Error::Context& ctx, std::string message) {
    // An explicit message replaces the generated one entirely. Otherwise the code's text comes
    // first, followed by each non-empty context line on a line of its own.
    if (!message.empty()) return message;
    std::string m = errorText(c);
    for (const auto& s : ctx)
        if (!s.empty()) m += "\n" + s;
    return m;
}

Error::Error(uint16_t c, Context context, std::string message)
    : std::runtime_error(buildMessage(c, context, std::move(message))),
      code_(c),
      codeText_(errorText(c)),
      context_(std::move(context)) {
    // The assignments happen under the lock, so a concurrent lastErrorInfo() never sees a
    // half-updated record.
    std::lock_guard lock(gLastMutex);
    gLast.code = code_;
    gLast.codeText = cut127(codeText_);
    for (size_t i = 0; i < context_.size(); ++i) gLast.context[i] = cut127(context_[i]);
}

ErrorInfo lastErrorInfo() {
    std::lock_guard lock(gLastMutex);
    // Returns a copy, so the caller's value stays stable when later errors overwrite the global.
    return gLast;
}

void clearLastErrorInfo() {
    std::lock_guard lock(gLastMutex);
    // Resets the code and all texts to their default values.
    gLast = {};
}

}  // namespace dbe
