#include "table_procedures.h"

#include <chrono>
#include <ctime>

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

int32_t TimeToMSec(const TimeOfDay& t) {
    return ((t.hour * 3600 + t.minute * 60 + t.second) * 1000) + t.msec;
}

TimeOfDay CurrentTimeOfDay() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t secs = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&secs, &local);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms)};
}

}  // namespace dk
