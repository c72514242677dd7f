// A query: one line of SQL on a database (an alias, a folder path or a connection name),
// replaced before each use. Two statements are understood:
//
//   UPDATE <table> SET <field> = "<text>"
//       execSql(): sets the field of every visible record of the table, the text cut to the
//       field's width ("" stores a blank field). Each record is written through the table
//       layer, so index tags follow and open cursors see the new values after refresh().
//   SELECT COUNT(*) [AS] <name> FROM <table> WHERE <field> <> ""
//       open(): a read-only result of one row with one field <name> (COUNT when the
//       statement names none): the number of visible records whose field is not blank.
//
// <table> is the name of a table file of the database's folder without its extension, in any
// letter case. A statement that is not understood raises Error(SqlSyntax) naming what and
// where; a missing table or field gives the table layer's errors (NoSuchTable,
// InvalidFieldName). On a connection name the statement works in the connection's folder but
// outside its transaction: its writes are made at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dbe {

// A field of a query's result row.
class QueryField {
  public:
    const std::string& name() const { return name_; }
    bool isNull() const { return false; }
    int32_t asInteger() const;  // Error(MaxValue) beyond the 32-bit range
    double asFloat() const { return static_cast<double>(value_); }
    std::string asString() const { return std::to_string(value_); }

  private:
    friend class Query;
    QueryField(std::string name, uint32_t value) : name_(std::move(name)), value_(value) {}
    std::string name_;
    uint32_t value_;
};

class Query {
  public:
    Query();
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    void setDatabaseName(std::string name);  // closes an open result
    const std::string& databaseName() const { return databaseName_; }
    void setSql(std::string text);  // closes an open result
    const std::string& sql() const { return sql_; }

    // Runs an UPDATE; a SELECT is opened instead (Error(InvalidParam)).
    void execSql();
    // Records the last execSql() set.
    uint32_t rowsAffected() const { return rowsAffected_; }

    // Runs a SELECT and makes its row current; an UPDATE is executed instead
    // (Error(InvalidParam)).
    void open();
    void close();
    bool active() const { return active_; }

    // The result, a data set of one row: eof() turns true when next() fails on it, and the row
    // stays readable.
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    void first();
    void next();
    uint32_t recordCount() const;

    int fieldCount() const { return static_cast<int>(fields_.size()); }
    const QueryField& field(int fieldNo) const;
    const QueryField& field(std::string_view name) const;  // letter case ignored
    const QueryField* findField(std::string_view name) const;

  private:
    void checkActive() const;
    std::string folder() const;

    std::string databaseName_, sql_;
    bool active_ = false, eof_ = true, bof_ = true;
    uint32_t rowsAffected_ = 0;
    std::vector<QueryField> fields_;
};

}  // namespace dbe
