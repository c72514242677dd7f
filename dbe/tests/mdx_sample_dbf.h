// The sample tables of other dBase software, read independently of the engine: just enough of
// a .dbf reader for their field layout and raw records, and the keys of the expressions they use.
#pragma once

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "dbe/cp1251.h"
#include "dbe/keys.h"

namespace dbetest {

using namespace dbe;

struct MiniDbf {
    struct Field {
        std::string name;
        char type;
        size_t offset, length;
    };
    std::vector<Field> fields;
    std::vector<std::string> records;  // deletion flag included

    explicit MiniDbf(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::string d((std::istreambuf_iterator<char>(in)), {});
        auto u16 = [&](size_t o) { return size_t(uint8_t(d[o])) | size_t(uint8_t(d[o + 1])) << 8; };
        // The record count is bytes 4-7, read as two 16-bit halves; header length is bytes 8-9 and
        // record length bytes 10-11.
        const size_t count = u16(4) | u16(6) << 16, headerLen = u16(8), recLen = u16(10);
        // Field offsets start at 1 because byte 0 of each record is the deletion flag.
        size_t off = 1;
        // Descriptors are 32 bytes each from byte 32, read until the 0x0D terminator or until the
        // next one would pass the header length.
        for (size_t p = 32; p + 32 <= headerLen && d[p] != 0x0D; p += 32) {
            std::string name(d.data() + p, 11);
            name.resize(name.find('\0') == std::string::npos ? 11 : name.find('\0'));
            const size_t len = uint8_t(d[p + 16]);
            // Names are stored in cp1251 upper case so that field() matches them regardless of
            // case.
            fields.push_back({cp1251::upper(name), d[p + 11], off, len});
            off += len;
        }
        for (size_t r = 0; r < count; ++r)
            records.push_back(d.substr(headerLen + r * recLen, recLen));
    }
    // Linear search; an unknown name throws runtime_error rather than returning a default.
    const Field& field(const std::string& name) const {
        for (const auto& f : fields)
            if (f.name == cp1251::upper(name)) return f;
        throw std::runtime_error("no field " + name);
    }
    // Raw bytes of the field, padding included.
    std::string value(size_t rec, const std::string& name) const {
        const auto& f = field(name);
        return records[rec].substr(f.offset, f.length);
    }
};

inline std::string trim(std::string s) {
    // An all-blank string becomes empty: the first erase clears it and the second then erases from
    // 0.
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// The expressions the samples use: fields joined by '+', UPPER(LTRIM(TRIM(f))), STR(f,w,d).
inline std::string keyOf(const MiniDbf& dbf, size_t rec, const std::string& expr,
                         keys::KeyType type) {
    // For a numeric tag the whole expression is taken as a single field name.
    if (type == keys::KeyType::Numeric) return keys::numericKeyFromText(dbf.value(rec, trim(expr)));
    std::string key;
    size_t start = 0;
    for (;;) {
        const size_t plus = expr.find('+', start);
        std::string term =
            trim(expr.substr(start, plus == std::string::npos ? std::string::npos : plus - start));
        if (term.rfind("UPPER(LTRIM(TRIM(", 0) == 0) {
            // 17 is the length of "UPPER(LTRIM(TRIM(" and 20 adds the three closing parentheses:
            // "UPPER(LTRIM(TRIM(NAME)))" (24 chars) yields NAME.
            const std::string f = term.substr(17, term.size() - 20);
            std::string v = cp1251::upper(trim(dbf.value(rec, f)));
            // After trimming, the value is padded back to the field's length so the term keeps a
            // fixed width in the key.
            v.resize(dbf.field(f).length, ' ');
            key += v;
        } else if (term.rfind("STR(", 0) == 0) {
            const std::string f = term.substr(4, term.find(',') - 4);
            const int w = std::stoi(term.substr(term.find(',') + 1));
            char buf[64];
            // The width is read after the first comma and any decimals are ignored; the "0" prefix
            // makes a blank field parse as 0, and " 12" with width 5 becomes "   12".
            std::snprintf(buf, sizeof buf, "%*.0f", w, std::stod(std::string("0").append(trim(dbf.value(rec, f)))));
            key += buf;
        } else {
            // Any other term is a plain field name, whose raw bytes go into the key.
            key += dbf.value(rec, term);
        }
        if (plus == std::string::npos) return key;
        start = plus + 1;
    }
}

}  // namespace dbetest
