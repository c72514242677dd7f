#include "main_folder.h"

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
    std::string p(aliasPath);
    if (!p.empty() && p.back() == dbe::kPathSeparator) p.pop_back();
    if (p.empty() || p.front() != dbe::kPathSeparator) return std::nullopt;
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
