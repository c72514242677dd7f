// Fields of a table: the definitions a table is created from, and the field objects through
// which values of the current record are read and written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dbe/date.h"

namespace dbe {

class Table;

// Value type of a field object.
enum class FieldType {
    String,    // text (C fields)
    SmallInt,  // 16-bit integer (N fields of INT16 columns)
    Float,     // floating point (N/F fields: INT32 and FLOAT columns)
    Date,      // D fields; day serial, 0 = 30.12.1899
    Boolean,   // L fields
    Bytes,     // any other field type (memo block numbers and the like): the raw bytes
};

// Logical column types a table is created from, and their on-disk forms:
// Char -> C(width); Date -> D(8); Log -> L(1); Int16 -> N(width or 6, 0);
// Int32 -> N(width or 11, 0); Float -> N(width or 20, decimals or 4; 0 when only a width is given).
enum class LogicalType { Char, Date, Log, Int16, Int32, Float };

struct FieldDef {
    std::string name;  // 1-10 characters: Latin letters, digits, '_'
    LogicalType type = LogicalType::Char;
    int width = 0;      // 0: the engine's default for the type (Char needs a width)
    int decimals = -1;  // -1: the engine's default
};

FieldType valueTypeOf(LogicalType t);
const char* fieldTypeName(FieldType t);

// A field of an open table, or a field object declared on a closed Table (a fixed field list):
// reads and writes the table's current record. Values convert between types as follows:
// - text of a number uses the process decimal separator (a point is accepted too); a date's
//   text is the short date format ("dd.mm.yyyy"); a logical reads "True"/"False" and accepts
//   T/F, Y/N, 1/0, True/False, Да/Нет;
// - an empty (blank) field reads "", 0, the zero date or false and reports isNull();
// - writing text longer than a character field cuts it to the width without notice; a number
//   that does not fit its field raises Error(MaxValue) and leaves the record unchanged;
// - writing the zero date stores 18991230; clear() stores blanks;
// - character fields of a table in code page 866 read and take Windows-1251 text (see cp866.h).
class Field {
  public:
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    const std::string& name() const { return name_; }
    FieldType type() const { return type_; }
    bool isCalculated() const { return calculated_; }
    // Position in the table's field list (0 = first), -1 while the table is closed.
    int fieldNo() const { return fieldNo_; }
    // The file's field: type letter, width and decimals (a calculated field: 0, its size, 0).
    char dbfType() const { return dbfType_; }
    int size() const { return width_; }
    int decimals() const { return decimals_; }
    // Offset of the field in the record, the deletion byte being 0 (data fields only).
    uint32_t offset() const { return offset_; }
    Table& table() const { return *table_; }

    bool isNull() const;
    std::string asString() const;
    // The same into a caller's string (reuses its storage when reading many records).
    void asString(std::string& out) const;
    double asFloat() const;
    int32_t asInteger() const;
    Date asDate() const;
    bool asBoolean() const;
    // The stored bytes of the field in the current record (data fields only), in the file's
    // code page.
    std::string_view rawBytes() const;

    void setAsString(std::string_view text);
    void setAsFloat(double v);
    void setAsInteger(int64_t v);
    void setAsDate(Date d);
    void setAsBoolean(bool b);
    void clear();
    // Copies another field's value converting between types; an empty value stays empty.
    void assign(const Field& source);

  private:
    friend class Table;
    Field(Table& table, std::string name, FieldType type, bool calculated, int size);

    const uint8_t* data() const;
    uint8_t* beginWrite();
    void endWrite();
    [[noreturn]] void fail(uint16_t code, const std::string& what) const;
    void putNumber(double v);
    std::string readText() const;  // character data without trailing blanks
    bool translated() const;       // a character field of a table in code page 866

    Table* table_;
    std::string name_;
    FieldType type_;
    bool calculated_;
    int fieldNo_ = -1;
    char dbfType_ = 0;
    int width_ = 0;
    int decimals_ = 0;
    uint32_t offset_ = 0;
    // Calculated fields keep their value here, in the on-disk form of a matching field.
    std::vector<uint8_t> calcValue_;
};

}  // namespace dbe
