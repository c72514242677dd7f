/*
 * Reads and writes one column of a table as text, number, date or logical value. Reads take bytes
 * from the table's current record, or from a calculated field's own buffer, and convert them by
 * the dBase type letter. Writes get the bytes from beginWrite, fill every byte of the width and
 * call endWrite so the table learns of the change. Blank text, or text that cannot be read, counts
 * as null. Character fields of a table in code page 866 are converted to and from 1251 at this
 * boundary. Every error is thrown with the table's path and the field's name.
 */
#include "dbe/field.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dbe/cp1251.h"
#include "dbe/cp866.h"
#include "dbe/error.h"
#include "dbe/formats.h"
#include "dbe/table.h"

namespace dbe {
namespace {

// Spaces and NUL bytes both count as empty, so a zero-filled field is blank too; n = 0 gives true.
bool blank(const uint8_t* p, int n) {
    for (int i = 0; i < n; ++i)
        if (p[i] != ' ' && p[i] != 0) return false;
    return true;
}

// Stored numeric text: blanks around, optional sign, digits with a point ("0.5" and ".5").
bool storedNumber(const uint8_t* p, int n, double& out) {
    // The trimmed text must fit this buffer with its terminator, so text of 64 bytes or more
    // counts as no number.
    char buf[64];
    int b = 0, e = n;
    while (b < e && (p[b] == ' ' || p[b] == 0)) ++b;
    while (e > b && (p[e - 1] == ' ' || p[e - 1] == 0)) --e;
    // A field of only blanks or NULs is no number, and isNull reports it as null.
    if (b == e || e - b >= static_cast<int>(sizeof buf)) return false;
    int digits = 0;
    for (int i = b; i < e; ++i) {
        const char c = static_cast<char>(p[i]);
        // This filter only rejects foreign characters: it lets through "1e" or "1.2.3", which
        // strtod then stops inside, so the end check below rejects them.
        if (c >= '0' && c <= '9')
            ++digits;
        else if (!(c == '.' || c == ',' || ((c == '-' || c == '+') && i == b) || c == 'e' ||
                   c == 'E'))
            return false;
        // A comma is read as a decimal point, so "1,5" gives 1.5.
        buf[i - b] = c == ',' ? '.' : c;
    }
    // Text made only of signs, points or letters, such as "." or "-", has no digit and is no
    // number.
    if (!digits) return false;
    buf[e - b] = 0;
    char* end = nullptr;
    out = std::strtod(buf, &end);
    // The whole text must be used; "1.2.3" stops at the second point and fails.
    return end && *end == 0 && std::isfinite(out);
}

// Any other byte, such as '?' or a blank, is "empty": isNull treats it as null and asBoolean as
// false.
int logicalValue(uint8_t c) {  // 1 true, 0 false, -1 empty
    switch (c) {
        case 'T':
        case 't':
        case 'Y':
        case 'y':
            return 1;
        case 'F':
        case 'f':
        case 'N':
        case 'n':
            return 0;
        default:
            return -1;
    }
}

// Upper-cases in 1251 and trims blanks at both ends before matching, so " yes " is accepted; tabs
// are not trimmed.
bool textToBool(std::string_view text, bool& out) {
    std::string t = cp1251::upper(text);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    while (!t.empty() && t.front() == ' ') t.erase(t.begin());
    static const char* const yes[] = {"T", "Y", "1", "TRUE", "YES"};
    static const char* const no[] = {"F", "N", "0", "FALSE", "NO"};
    for (const char* s : yes)
        if (t == s) return out = true, true;
    for (const char* s : no)
        if (t == s) return out = false, true;
    // The Russian words for yes and no are converted from UTF-8 to 1251, so they match text kept
    // in 1251.
    if (t == cp1251::fromUtf8("ДА")) return out = true, true;
    if (t == cp1251::fromUtf8("НЕТ")) return out = false, true;
    return false;
}

}  // namespace

// Int32 fields are exposed as Float, not SmallInt; a value outside the listed cases falls back to
// String.
FieldType valueTypeOf(LogicalType t) {
    switch (t) {
        case LogicalType::Char:
            return FieldType::String;
        case LogicalType::Date:
            return FieldType::Date;
        case LogicalType::Log:
            return FieldType::Boolean;
        case LogicalType::Int16:
            return FieldType::SmallInt;
        case LogicalType::Int32:
        case LogicalType::Float:
            return FieldType::Float;
    }
    return FieldType::String;
}

const char* fieldTypeName(FieldType t) {
    switch (t) {
        case FieldType::String:
            return "String";
        case FieldType::SmallInt:
            return "SmallInt";
        case FieldType::Float:
            return "Float";
        case FieldType::Date:
            return "Date";
        case FieldType::Boolean:
            return "Boolean";
        case FieldType::Bytes:
            return "Bytes";
    }
    return "?";
}

// A file field returns at once. A calculated field takes the type letter and width a file field
// would have. String and Bytes are capped at 255, and a size of 0 or less gives 255. Float gets
// width 32 for the %.17g text putNumber writes.
Field::Field(Table& table, std::string name, FieldType type, bool calculated, int size)
    : table_(&table), name_(std::move(name)), type_(type), calculated_(calculated) {
    if (!calculated) return;
    // A calculated field holds its value in the form of the matching file field.
    switch (type) {
        case FieldType::String:
        case FieldType::Bytes:
            dbfType_ = 'C';
            width_ = size > 0 ? std::min(size, 255) : 255;
            break;
        case FieldType::SmallInt:
            dbfType_ = 'N';
            width_ = 6;
            break;
        case FieldType::Float:
            dbfType_ = 'F';
            width_ = 32;
            break;
        case FieldType::Date:
            dbfType_ = 'D';
            width_ = 8;
            break;
        case FieldType::Boolean:
            dbfType_ = 'L';
            width_ = 1;
            break;
    }
    // Filled with blanks, so a new calculated field reads as null.
    calcValue_.assign(static_cast<size_t>(width_), ' ');
}

// A calculated field can be read while the table is closed; a file field needs an open table and a
// field number, and points into the current record at its offset.
const uint8_t* Field::data() const {
    if (calculated_) return calcValue_.data();
    if (!table_->active() || fieldNo_ < 0) fail(code::TableNotOpen, "the table is closed");
    return table_->recordData() + offset_;
}

// Unlike data(), writing a calculated field still needs an open table. Each call must be followed
// by endWrite once the bytes are filled.
uint8_t* Field::beginWrite() {
    if (calculated_) {
        if (!table_->active()) fail(code::TableNotOpen, "the table is closed");
        return calcValue_.data();
    }
    return table_->beginFieldWrite(*this);
}

void Field::endWrite() {
    if (!calculated_) table_->endFieldWrite(*this);
}

// Never returns. If the table cannot give its file path, its name is used instead.
void Field::fail(uint16_t c, const std::string& what) const {
    std::string path;
    try {
        path = table_->filePath();
    } catch (const Error&) {
        path = table_->tableName();
    }
    throw Error(c, {"Table: " + path, "Field: " + name_, what});
}

// Only character fields read from the file of a 866 table are converted; calculated fields keep
// their bytes as given.
bool Field::translated() const {
    return dbfType_ == 'C' && !calculated_ && table_->codePage_ == CodePage::Dos866;
}

// Trailing blanks and NULs are dropped before conversion; leading blanks are kept.
std::string Field::readText() const {
    const uint8_t* p = data();
    int n = width_;
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == 0)) --n;
    std::string s(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
    if (translated()) cp866::toCp1251(s);
    return s;
}

std::string_view Field::rawBytes() const {
    return std::string_view(reinterpret_cast<const char*>(data()), static_cast<size_t>(width_));
}

// A numeric field with unreadable text is null, just like a blank one, because storedNumber fails
// on both.
bool Field::isNull() const {
    const uint8_t* p = data();
    switch (dbfType_) {
        case 'N':
        case 'F': {
            double v;
            return !storedNumber(p, width_, v);
        }
        case 'D':
            return !Date::fromDbf(std::string_view(reinterpret_cast<const char*>(p), 8));
        case 'L':
            return logicalValue(p[0]) < 0;
        default:
            return blank(p, width_);
    }
}

// Character fields are written into the caller's string to reuse its storage; other types go
// through the allocating overload.
void Field::asString(std::string& out) const {
    if (dbfType_ != 'C') {
        out = asString();
        return;
    }
    const uint8_t* p = data();
    int n = width_;
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == 0)) --n;
    out.assign(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
    if (translated()) cp866::toCp1251(out);
}

// SmallInt values print as rounded integers and other numbers through formatFloat; null values of
// any type give an empty string.
std::string Field::asString() const {
    const uint8_t* p = data();
    switch (dbfType_) {
        case 'N':
        case 'F': {
            double v;
            if (!storedNumber(p, width_, v)) return {};
            if (type_ == FieldType::SmallInt)
                return std::to_string(static_cast<long long>(std::llround(v)));
            return formatFloat(v);
        }
        case 'D': {
            auto d = Date::fromDbf(std::string_view(reinterpret_cast<const char*>(p), 8));
            return d ? formatDate(*d) : std::string();
        }
        case 'L': {
            const int b = logicalValue(p[0]);
            return b < 0 ? std::string() : b ? "True" : "False";
        }
        default:
            return readText();
    }
}

// A blank character field is 0, but non-blank text that is not a number throws; a date gives its
// serial, an empty date that of kZeroDate.
double Field::asFloat() const {
    const uint8_t* p = data();
    switch (dbfType_) {
        case 'N':
        case 'F': {
            double v;
            return storedNumber(p, width_, v) ? v : 0.0;
        }
        case 'D':
            return asDate().serial();
        case 'L':
            return asBoolean() ? 1.0 : 0.0;
        default: {
            const std::string t = readText();
            if (t.find_first_not_of(' ') == std::string::npos) return 0.0;
            auto v = parseFloat(t);
            if (!v) fail(code::InvalidConversion, "'" + t + "' is not a number");
            return *v;
        }
    }
}

int32_t Field::asInteger() const {
    // The range test is written in negated form, so a NaN also fails it.
    const double v = std::round(asFloat());
    if (!(v >= INT32_MIN && v <= INT32_MAX))
        fail(code::OutOfRange, "the value does not fit a 32-bit integer");
    return static_cast<int32_t>(v);
}

// Numbers are floored to a day serial, so 45000.7 gives day 45000. A logical field throws, since
// fail does not return. An empty or invalid date gives kZeroDate.
Date Field::asDate() const {
    const uint8_t* p = data();
    switch (dbfType_) {
        case 'D': {
            auto d = Date::fromDbf(std::string_view(reinterpret_cast<const char*>(p), 8));
            return d ? *d : kZeroDate;
        }
        case 'N':
        case 'F':
            return Date(static_cast<int32_t>(std::floor(asFloat())));
        case 'L':
            fail(code::InvalidConversion, "a logical value is no date");
        default: {
            const std::string t = readText();
            if (t.find_first_not_of(' ') == std::string::npos) return kZeroDate;
            auto d = parseDate(t);
            if (!d) fail(code::InvalidConversion, "'" + t + "' is not a date");
            return *d;
        }
    }
}

// An empty letter, a zero number or empty text gives false; other text must be one of the words
// textToBool knows, or it throws.
bool Field::asBoolean() const {
    const uint8_t* p = data();
    switch (dbfType_) {
        case 'L':
            return logicalValue(p[0]) == 1;
        case 'N':
        case 'F':
            return asFloat() != 0;
        case 'D':
            fail(code::InvalidConversion, "a date is no logical value");
        default: {
            const std::string t = readText();
            if (t.empty()) return false;
            bool b;
            if (!textToBool(t, b))
                fail(code::InvalidConversion, "'" + t + "' is not a logical value");
            return b;
        }
    }
}

void Field::putNumber(double v) {
    if (!std::isfinite(v)) fail(code::MaxValue, "the value is not a finite number");
    // SmallInt values are rounded first, so 32767.4 is stored as 32767 and 32767.6 is rejected.
    if (type_ == FieldType::SmallInt) {
        v = std::round(v);
        if (v < -32768 || v > 32767)
            fail(code::MaxValue, formatFloat(v) + " does not fit a 16-bit integer");
    }
    // Room for the longest %f text of a double, about 309 integer digits plus decimals; longer
    // text is caught below.
    char buf[400];
    int n;
    // A calculated Float keeps 17 significant digits, enough to give back the same double.
    if (calculated_ && dbfType_ == 'F') {
        n = std::snprintf(buf, sizeof buf, "%.17g", v);
    } else {
        // Halves round away from zero, as dBase does; the nudge takes in the binary error of
        // decimal fractions (12.345 is stored as 12.34499...).
        const double scale = std::pow(10.0, decimals_);
        // Worked example: 12.345 with 2 decimals scales to about 1234.4999999999998. The nudge of
        // about 2e-12 lifts it past 1234.5, so it rounds to 1235 and is stored as 12.35.
        const double scaled = v * scale;
        double r = v;
        // 2^52 is where a double stops holding fractions, so larger values are written unrounded.
        if (std::fabs(scaled) < 0x1p52) {  // beyond that the value holds no fraction to round
            // The nudge grows with the value, so it stays above the binary error, and is capped at
            // 1e-3.
            const double nudge = std::min(std::fabs(scaled) * 8 * DBL_EPSILON, 1e-3);
            r = std::round(scaled + std::copysign(nudge, scaled)) / scale;
        }
        n = std::snprintf(buf, sizeof buf, "%.*f", decimals_, r);
    }
    if (n <= 0 || n >= static_cast<int>(sizeof buf)) fail(code::MaxValue, "the value is too large");
    std::string s(buf, static_cast<size_t>(n));
    // A negative value that rounded to zero, such as "-0.00", is written as "0.00".
    if (s[0] == '-' && s.find_first_of("123456789") == std::string::npos) s.erase(0, 1);  // no "-0"
    // Example: with width 3, "0.50" becomes ".50", and "-0.5" becomes "-.5".
    if (static_cast<int>(s.size()) > width_) {
        // dBase writes fractions without the leading zero when the field is narrow (".50").
        if (s.compare(0, 2, "0.") == 0)
            s.erase(0, 1);
        else if (s.compare(0, 3, "-0.") == 0)
            s.erase(1, 1);
    }
    // Text that still does not fit throws rather than being cut.
    if (static_cast<int>(s.size()) > width_)
        fail(code::MaxValue, s + " does not fit the field's width " + std::to_string(width_));
    uint8_t* p = beginWrite();
    // The number is right-aligned, with blanks before it.
    const size_t pad = static_cast<size_t>(width_) - s.size();
    std::memset(p, ' ', pad);
    std::memcpy(p + pad, s.data(), s.size());
    endWrite();
}

// Blank text clears a numeric, date or logical field, making it null. Text for a character field
// is cut to the width, padded with blanks and, in a 866 table, converted byte by byte.
void Field::setAsString(std::string_view text) {
    switch (dbfType_) {
        case 'N':
        case 'F': {
            if (text.find_first_not_of(' ') == std::string_view::npos) return clear();
            auto v = parseFloat(text);
            if (!v) fail(code::InvalidConversion, "'" + std::string(text) + "' is not a number");
            return putNumber(*v);
        }
        case 'D': {
            if (text.find_first_not_of(' ') == std::string_view::npos) return clear();
            auto d = parseDate(text);
            if (!d) fail(code::InvalidConversion, "'" + std::string(text) + "' is not a date");
            return setAsDate(*d);
        }
        case 'L': {
            if (text.find_first_not_of(' ') == std::string_view::npos) return clear();
            bool b;
            if (!textToBool(text, b))
                fail(code::InvalidConversion, "'" + std::string(text) + "' is not a logical value");
            return setAsBoolean(b);
        }
        default: {
            uint8_t* p = beginWrite();
            const size_t n = std::min(text.size(), static_cast<size_t>(width_));
            if (translated())
                for (size_t i = 0; i < n; ++i)
                    p[i] = cp866::fromCp1251(static_cast<unsigned char>(text[i]));
            else
                std::memcpy(p, text.data(), n);
            std::memset(p + n, ' ', static_cast<size_t>(width_) - n);
            endWrite();
        }
    }
}

// A date field takes the floored value as a day serial, a logical field true for any non-zero
// value, a character field formatFloat's text.
void Field::setAsFloat(double v) {
    switch (dbfType_) {
        case 'N':
        case 'F':
            return putNumber(v);
        case 'D':
            return setAsDate(Date(static_cast<int32_t>(std::floor(v))));
        case 'L':
            return setAsBoolean(v != 0);
        default:
            return setAsString(formatFloat(v));
    }
}

// Character fields get the exact integer text; numeric fields get the value as a double.
void Field::setAsInteger(int64_t v) {
    switch (dbfType_) {
        case 'N':
        case 'F':
            return putNumber(static_cast<double>(v));
        case 'D':
            return setAsDate(Date(static_cast<int32_t>(v)));
        case 'L':
            return setAsBoolean(v != 0);
        default:
            return setAsString(std::to_string(v));
    }
}

// A date field takes the 8 characters of toDbf, a numeric field the serial, a character field the
// formatted date; a logical field throws.
void Field::setAsDate(Date d) {
    switch (dbfType_) {
        case 'D': {
            const std::string s = d.toDbf();
            uint8_t* p = beginWrite();
            std::memcpy(p, s.data(), 8);
            endWrite();
            return;
        }
        case 'N':
        case 'F':
            return putNumber(d.serial());
        case 'L':
            fail(code::InvalidConversion, "a date cannot be stored in a logical field");
        default:
            return setAsString(formatDate(d));
    }
}

// A logical field stores 'T' or 'F', a numeric field 1 or 0, a character field "T" or "F"; a date
// field throws.
void Field::setAsBoolean(bool b) {
    switch (dbfType_) {
        case 'L': {
            uint8_t* p = beginWrite();
            p[0] = b ? 'T' : 'F';
            endWrite();
            return;
        }
        case 'N':
        case 'F':
            return putNumber(b ? 1 : 0);
        case 'D':
            fail(code::InvalidConversion, "a logical value cannot be stored in a date field");
        default:
            return setAsString(b ? "T" : "F");
    }
}

// Blanking the whole width is the null state every reader above recognises.
void Field::clear() {
    uint8_t* p = beginWrite();
    std::memset(p, ' ', static_cast<size_t>(width_));
    endWrite();
}

// A null source clears this field. Bytes fields copy the raw bytes only when type letter and width
// match; otherwise they go through the source's text form.
void Field::assign(const Field& source) {
    if (source.isNull()) return clear();
    switch (type_) {
        case FieldType::String:
            return setAsString(source.asString());
        case FieldType::SmallInt:
        case FieldType::Float:
            if (source.type() == FieldType::Date) return setAsFloat(source.asDate().serial());
            return setAsFloat(source.asFloat());
        case FieldType::Date:
            return setAsDate(source.asDate());
        case FieldType::Boolean:
            return setAsBoolean(source.asBoolean());
        case FieldType::Bytes: {
            if (source.dbfType() == dbfType_ && source.size() == width_) {
                const std::string_view raw = source.rawBytes();
                uint8_t* p = beginWrite();
                std::memcpy(p, raw.data(), raw.size());
                endWrite();
                return;
            }
            return setAsString(source.asString());
        }
    }
}

}  // namespace dbe
