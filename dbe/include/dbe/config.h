// Engine configuration: database aliases and the language driver of new tables.
//
// The file is INI text, read once on first use from the file named by the environment
// variable DBE_CONFIG, else from dbe.ini in the folder of the running program:
//
//   [DK_B]                 one section per alias; section and key names ignore letter case
//   PATH=/srv/dk/BASE      the alias's folder; a relative path counts from the file's folder
//   [ENGINE]
//   LANGDRIVER=0xC9        language driver byte for tables the engine creates (hex or decimal)
//
// Lines starting with ';' or '#' are comments; other keys are ignored. The programs never
// write this file. A missing file means no aliases.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dbe::config {

inline constexpr uint8_t kDefaultLanguageDriver = 0xC9;  // Windows-1251 Russian

// The PATH of an alias (letter case ignored). Throws Error(UnknownDatabase) for an alias that
// is not configured.
std::string aliasPath(const std::string& alias);
bool hasAlias(const std::string& alias);
std::vector<std::string> aliasNames();  // as written in the file
uint8_t languageDriver();
// The file the configuration was (or will be) read from.
std::string configFilePath();

// The folder a table's database name stands for: an absolute path is itself a folder, an
// empty name is the current folder (the table name then may carry a path), anything else is
// an alias.
std::string databaseFolder(const std::string& databaseName);

// For tests and tools: read this file now instead of the default one (throws on a malformed
// LANGDRIVER), or forget what was read so that the next use reads the default file again.
void loadFile(const std::string& path);
void reset();

}  // namespace dbe::config
