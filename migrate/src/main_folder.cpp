#include "main_folder.h"

#include <filesystem>

#include "dbe/config.h"
#include "dbe/file.h"
#include "text_procs.h"

namespace migr {

std::string GetAliasPath(const std::string& alias) {
    try {
        return dbe::config::aliasPath(alias);
    } catch (...) {
        return {};
    }
}

std::optional<std::string> MainFolderOf(std::string_view aliasPath) {
    if (aliasPath.empty() || aliasPath.front() != dbe::kPathSeparator) return std::nullopt;
    // The canonical form of the path ("." and ".." resolved, doubled and trailing separators
    // dropped), so that ".../BASE/." and ".../BASE/" both name BASE itself.
    std::string p = std::filesystem::path(std::string(aliasPath)).lexically_normal().string();
    while (p.size() > 1 && p.back() == dbe::kPathSeparator) p.pop_back();
    if (p.size() <= 1) return std::nullopt;  // the root has no parent
    const int sep = LastPos(std::string_view(&dbe::kPathSeparator, 1), p);
    if (sep == 1) return std::string(1, dbe::kPathSeparator);  // a folder right below the root
    return p.substr(0, static_cast<size_t>(sep - 1));
}

std::string PathBelow(const std::string& mainFolder, std::string_view entry) {
    std::string rel(entry);
    for (char& c : rel)
        if (c == '\\') c = dbe::kPathSeparator;
    if (!mainFolder.empty() && mainFolder.back() == dbe::kPathSeparator && !rel.empty() &&
        rel.front() == dbe::kPathSeparator)
        rel.erase(0, 1);
    return mainFolder + rel;
}

std::string ResolveInstalled(const std::string& path) {
    return dbe::resolveCaseInsensitive(path);
}

}  // namespace migr
