// dBase key expressions of index tags and FOR conditions, compiled once for a table's field
// list and then evaluated on raw record buffers (byte 0 the deletion flag, then the fields as
// text). Expressions come only from the program's own index list or from an index file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dbe/keys.h"
#include "expr_program.h"

namespace dbe::expr {

class KeyExpr {
  public:
    KeyExpr() = default;  // empty: key length 0; use compile()

    // Throws dbe::Error(InvalidIndexExpr) for text that is no valid key expression: a syntax
    // or type error, an unknown field or function, a logical result, a character key that is
    // empty or longer than 100 bytes. UPPER() upper-cases in the code page of the table's text.
    static KeyExpr compile(std::string_view text, const std::vector<FieldInfo>& fields,
                           CodePage codePage = CodePage::Windows1251);

    keys::KeyType type() const { return type_; }
    size_t keyLength() const { return keyLength_; }
    const std::string& text() const { return text_; }
    // Indices into the field list of every field the expression refers to, in expression order.
    const std::vector<int>& keyFields() const { return keyFields_; }

    // The key of one record, exactly keyLength() bytes (character results blank-padded).
    void evaluate(const uint8_t* record, std::string& key) const;

    // Whether keyFromValues() works: the expression is a concatenation of FIELD, UPPER(FIELD),
    // UPPER(a+b+...) and DTOS(FIELD) terms, or a single numeric or date field.
    bool searchable() const { return !segments_.empty(); }
    // Search key for the leading key fields, one value text per field, in order (fewer than
    // all is allowed). Values are not transformed (no UPPER: callers upper-case themselves);
    // character values are cut or blank-padded to the field width; a DTOS term takes
    // "dd.mm.yyyy" or "YYYYMMDD" text, blank text giving 8 blanks; a numeric tag takes number
    // text (blank = 0), a date tag date text (blank = the empty date).
    // The result holds the bytes to compare: for a character tag only those of the given
    // fields, for a numeric or date tag the whole key.
    // Throws NotSupported when !searchable(), InvalidParam for too many values,
    // InvalidConversion for a value that is no number or date.
    std::string keyFromValues(const std::vector<std::string>& values) const;
    // The same, written as a whole key of keyLength() bytes (blank-padded); returns the number
    // of leading bytes to compare (keyLength() for numeric and date tags).
    size_t keyFromValues(const std::vector<std::string>& values, std::string& fullKey) const;

  private:
    struct Segment {
        enum Kind : uint8_t { Chars, Dtos, Number, DateKey } kind;
        int field;
        uint16_t width;
    };
    bool collectSegments(int32_t node, bool underUpper);

    Program prog_;
    int32_t root_ = -1;
    keys::KeyType type_ = keys::KeyType::Char;
    size_t keyLength_ = 0;
    std::string text_;
    std::vector<int> keyFields_;
    std::vector<Segment> segments_;
    std::vector<std::string> fieldNames_;  // for error messages
    bool singleNumericField_ = false;
};

// A FOR condition of an index tag (".NOT. DELETED()", ".T.", comparisons of fields and
// constants joined by .AND./.OR./.NOT.). Default-constructed: true for every record.
class Condition {
  public:
    Condition() = default;

    // Throws dbe::Error(InvalidIndexExpr) for text that is no valid logical expression.
    static Condition compile(std::string_view text, const std::vector<FieldInfo>& fields,
                             CodePage codePage = CodePage::Windows1251);

    bool evaluate(const uint8_t* record) const;
    const std::string& text() const { return text_; }

  private:
    Program prog_;
    int32_t root_ = -1;
    std::string text_;
};

}  // namespace dbe::expr
