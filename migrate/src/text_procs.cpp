/*
 * Small string helpers. PadLeft trims with TrimBlanks, which strips spaces only, and prepends fill
 * from ReplicateChar, which gives nothing when the gap is zero or negative.
 */
#include "text_procs.h"

namespace migr {

int LastPos(std::string_view sub, std::string_view text) {
    if (sub.empty() || sub.size() > text.size()) return 0;
    const auto at = text.rfind(sub);
    // rfind gives a 0-based index, so 1 is added; for example, "ab" in "abab" gives 3.
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

std::string ReplicateChar(char c, int count) {
    return count > 0 ? std::string(static_cast<size_t>(count), c) : std::string();
}

std::string TrimBlanks(std::string_view text) {
    const auto b = text.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    const auto e = text.find_last_not_of(' ');
    return std::string(text.substr(b, e - b + 1));
}

std::string PadLeft(std::string_view text, char fill, int width) {
    std::string t = TrimBlanks(text);
    return ReplicateChar(fill, width - static_cast<int>(t.size())) + t;
}

}  // namespace migr
