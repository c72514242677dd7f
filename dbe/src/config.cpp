/*
 * Reads an INI-style configuration file once, on first use, and answers lookups of database
 * aliases and the engine's language driver from it. Every public function takes gMutex and goes
 * through current(), which reads the default file only while nothing is loaded. loadFile() puts
 * another file's contents in place, and reset() drops them so that the next call reads the default
 * file again. Every section other than ENGINE names an alias, and its PATH key gives that alias's
 * folder.
 */
#include "dbe/config.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>

#include "dbe/cp1251.h"
#include "dbe/error.h"
#include "dbe/file.h"

namespace dbe::config {
namespace {

struct Alias {
    std::string name;   // as written
    // The section name upper-cased with cp1251::upper, so lookups ignore case for Cyrillic letters
    // as well as Latin ones.
    std::string upper;  // for lookup
    std::string path;
};

struct Config {
    std::string file;
    // False when the file could not be opened; the empty result is still kept, so lookups then
    // fail with UnknownDatabase instead of reading the file again.
    bool found = false;
    std::vector<Alias> aliases;
    uint8_t langDriver = kDefaultLanguageDriver;
};

std::mutex gMutex;
std::optional<Config> gConfig;

// Strips every byte at or below space (tabs, CR, other controls) from both ends; bytes above 0x7F
// are kept, so Cyrillic text survives.
std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

std::string defaultFile() {
    // An empty DBE_CONFIG counts as unset.
    if (const char* env = std::getenv("DBE_CONFIG"); env && *env) return env;
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    // When the executable's path cannot be read, the name stays relative and is opened from the
    // current directory.
    if (n <= 0) return "dbe.ini";
    return joinPath(folderOf(std::string(buf, static_cast<size_t>(n))), "dbe.ini");
}

uint8_t parseLangDriver(const std::string& v, const std::string& file) {
    std::string t = trim(v);
    int base = 10;
    // Only "0x" followed by at least one more character switches to hex; "0x" alone stays decimal
    // and then fails as not a byte.
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        t = t.substr(2);
        base = 16;
    }
    char* end = nullptr;
    const long n = t.empty() ? -1 : std::strtol(t.c_str(), &end, base);
    // Rejects trailing text, negatives and values over 255: "0x1G" and "300" both throw
    // InvalidDbSpec naming the file.
    if (t.empty() || *end != '\0' || n < 0 || n > 255)
        throw Error(code::InvalidDbSpec,
                    {"Configuration: " + file, "LANGDRIVER=" + v + " is not a byte"});
    return static_cast<uint8_t>(n);
}

Config read(const std::string& file) {
    Config c;
    c.file = file;
    std::ifstream in(file, std::ios::binary);
    // A missing or unreadable file gives an empty configuration, not an error; only a bad
    // LANGDRIVER makes read() throw.
    if (!in) return c;
    c.found = true;
    const std::string base = folderOf(file);
    std::string line, section;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[') {
            // Without a closing ']' the rest of the line becomes the section name.
            const auto close = line.find(']');
            section =
                trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            continue;
        }
        const auto eq = line.find('=');
        // Lines without '=' and lines before the first section are ignored.
        if (eq == std::string::npos || section.empty()) continue;
        const std::string key = cp1251::upperLatin(trim(line.substr(0, eq)));
        std::string value = trim(line.substr(eq + 1));
        // Surrounding double quotes are removed only when both ends have one.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        const std::string usec = cp1251::upper(section);
        if (usec == "ENGINE") {
            if (key == "LANGDRIVER") c.langDriver = parseLangDriver(value, file);
            continue;
        }
        if (key != "PATH") continue;
        // A relative PATH is joined to the configuration file's own folder, so it does not depend
        // on the current directory.
        if (!value.empty() && value[0] != kPathSeparator && !base.empty())
            value = joinPath(base, value);
        // A section repeated in the file, in any case, replaces the earlier path but keeps the
        // name as first written, so aliasNames() lists it once.
        bool replaced = false;
        for (auto& a : c.aliases)
            if (a.upper == usec) {
                a.path = value;
                replaced = true;
            }
        if (!replaced) c.aliases.push_back({section, usec, value});
    }
    return c;
}

const Config& current() {
    // Loaded under the caller's lock; if read() throws, gConfig stays empty and the next call
    // tries again.
    if (!gConfig) gConfig = read(defaultFile());
    return *gConfig;
}

}  // namespace

std::string aliasPath(const std::string& alias) {
    std::lock_guard lock(gMutex);
    const Config& c = current();
    const std::string want = cp1251::upper(alias);
    for (const auto& a : c.aliases)
        if (a.upper == want) return a.path;
    // Adds "(not found)" when the file itself was missing, to tell a missing alias from a missing
    // file.
    throw Error(code::UnknownDatabase, {"Database: " + alias, "Configuration: " + c.file +
                                                                  (c.found ? "" : " (not found)")});
}

bool hasAlias(const std::string& alias) {
    std::lock_guard lock(gMutex);
    const std::string want = cp1251::upper(alias);
    for (const auto& a : current().aliases)
        if (a.upper == want) return true;
    return false;
}

std::vector<std::string> aliasNames() {
    std::lock_guard lock(gMutex);
    std::vector<std::string> out;
    for (const auto& a : current().aliases) out.push_back(a.name);
    return out;
}

uint8_t languageDriver() {
    std::lock_guard lock(gMutex);
    return current().langDriver;
}

std::string configFilePath() {
    std::lock_guard lock(gMutex);
    return current().file;
}

std::string databaseFolder(const std::string& databaseName) {
    if (databaseName.empty()) return {};
    // A name starting with the path separator is already a folder and is returned without
    // consulting the configuration.
    if (databaseName[0] == kPathSeparator) return databaseName;
    return aliasPath(databaseName);
}

void loadFile(const std::string& path) {
    // The file is read before the lock is taken, so a throwing or slow read leaves the current
    // configuration in place for other threads.
    Config c = read(path);
    std::lock_guard lock(gMutex);
    gConfig = std::move(c);
}

void reset() {
    std::lock_guard lock(gMutex);
    gConfig.reset();
}

}  // namespace dbe::config
