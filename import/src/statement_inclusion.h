// The statement inclusion run (TfmSvedProc.tmStartTimer): one pass over the duplicate rows of
// Svb_32 that carries out every row marked "з" (the imported statement replaces the existing
// statement of the row's IDDOK, which keeps its key ID) or "д" (it is added as a further
// statement under new numbers): the statement is written to Svbase32, its income, deduction
// and new-housing lines are replaced or written from the source data of the import, and the
// row is deleted. Other rows stay where they are, with their marks.
//
// A row pairs one imported statement with one existing statement of its person, so a person
// with several statements has several rows of one imported statement. Once a row of it is
// carried out, that statement is in the database: later marked rows pairing it with another
// statement of the same person (the same NOM and NOMDOS/IDDOK_I, or IDWIN_I) are deleted
// without writing. Under another person (a source person identical to two persons of the
// list) it is carried out again.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "field_copies.h"
#include "run_host.h"

namespace dbe {
class Field;
class Table;
}
namespace dk {
class TdmGORN;
}

namespace dkimp {

class SourceLines;

class StatementInclusion {
  public:
    // duplicates: Svb_32, open. The data module's statements table is open on IdDokX, its
    // three line tables and its three source tables (pointed at the last import's source
    // data) are open. kind: 2 for DOS 2.* data, any other value for Win 3.2 data.
    StatementInclusion(RunHost& host, dk::TdmGORN& dm, dbe::Table& duplicates, uint8_t kind);
    ~StatementInclusion();
    StatementInclusion(const StatementInclusion&) = delete;
    StatementInclusion& operator=(const StatementInclusion&) = delete;

    // The whole run. The source lines are read once, grouped by the statement they belong
    // to. The lines of one statement are written in one transaction of dbGorn, and the
    // statement row (a table outside dbGorn) is enlisted in it: an error between the start of
    // the transaction and its commit rolls both back (an unposted statement is cancelled) and
    // the error passes on, with the row in place and the rows done before done; a program
    // killed meanwhile leaves the statement with its old lines or with all of its new ones.
    // A stop takes effect between rows. The duplicate table is left on its first row.
    void Run();

  private:
    bool carryOut();
    void prepareReplace(bool& skip);
    void prepareAdd();
    void replaceLines();
    std::string linesKey() const;  // the source lines of the current row's statement

    RunHost& host_;
    dk::TdmGORN& dm_;
    dbe::Table& duplicates_;
    uint8_t kind_;
    std::unique_ptr<SourceLines> lines_;
    FieldCopies copies_;  // the fields written, found once per run
    const dbe::Field *rowNom_ = nullptr, *rowSource_ = nullptr, *rowIdDokI_ = nullptr;  // of the rows
    std::set<std::pair<double, std::string>> written_;  // imported statements written in this run
};

}  // namespace dkimp
