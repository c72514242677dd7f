// CopySvedRecord: one income statement of the source as a row of the current layout, either
// a new statement of Svbase32 with its income, deduction and new-housing lines, or a probable
// duplicate in Svb_32 that carries the source's own numbers and no lines. A DOS 2.* statement
// stands in the person's row of the DOS list under DOS names; a Win 3.2 statement is a row of
// the source SvBase32 with the current names.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "source_lines.h"

namespace dbe {
class Database;
class Field;
class Table;
}

namespace dkimp {

class StatementConversion {
  public:
    // source: the open source of statements (the DOS list for kind 2, the source SvBase32
    // otherwise); lines: the source lines of the run; to: the line tables, opened through
    // connection, whose transaction holds the lines of one statement. The engine's error for
    // a field the source lacks passes through.
    StatementConversion(uint8_t kind, dbe::Table& source, SourceLines& lines, LineTables to,
                        dbe::Database& connection);
    ~StatementConversion();
    StatementConversion(const StatementConversion&) = delete;
    StatementConversion& operator=(const StatementConversion&) = delete;

    // Appends the source's current statement to dest under the person number nom and the
    // statement number docNo. With an empty statId dest is of the Svb_32 layout and gets a
    // duplicate row (the source's numbers, a blank INCL, no lines); otherwise dest is
    // Svbase32 and the row gets the key statId and its lines, all in one transaction (dest is
    // enlisted in it): an error before the commit rolls the lines back, cancels the row and
    // passes on, and a program killed meanwhile leaves neither.
    void CopySvedRecord(dbe::Table& dest, double nom, const std::string& docNo, const std::string& statId);

  private:
    struct Plan;
    Plan& plan(dbe::Table& dest);
    void writeStatement(Plan& p);
    std::string lineKey() const;

    uint8_t kind_;
    SourceLines& lines_;
    LineTables to_;
    dbe::Database& connection_;
    // The source fields that are not copied field to field.
    dbe::Field *nom_, *fam_ = nullptr, *name_ = nullptr, *otc_ = nullptr, *nomDok_ = nullptr, *iddok_ = nullptr,
                      *id_ = nullptr;
    dbe::Table& source_;
    std::unordered_map<const dbe::Table*, std::unique_ptr<Plan>> plans_;
    std::string text_;
};

}  // namespace dkimp
