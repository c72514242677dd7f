// Where the earlier installation lives: the alias folder of the working data and the main
// folder above it, and the paths of files below the main folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace migr {

inline constexpr const char* kDataAlias = "DK_B";

// The PATH of the alias in the engine configuration; empty when the alias is not defined,
// the configuration cannot be read, or on any other error (nothing is reported).
std::string GetAliasPath(const std::string& alias);

// The main folder for an alias path: the parent folder of its canonical form (".../BASE/." and
// ".../BASE/" give the folder above BASE). No value when the path has no parent (empty,
// relative, or the root itself).
std::optional<std::string> MainFolderOf(std::string_view aliasPath);

// The main folder followed by an entry written with backslashes ("\BASE\Upi.dbf"), in the
// separators of this system.
std::string PathBelow(const std::string& mainFolder, std::string_view entry);

// The existing entry for a path whose components may differ in letter case from the names
// on disk (the files come from a system that ignores case); empty when there is none.
std::string ResolveInstalled(const std::string& path);

}  // namespace migr
