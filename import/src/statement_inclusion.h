// The statement inclusion run (TfmSvedProc.tmStartTimer): one pass over the duplicate rows of
// Svb_32 that carries out every row marked "з" (the imported statement replaces the existing
// statement of the row's IDDOK, which keeps its key ID) or "д" (it is added as a further
// statement under new numbers): the statement is written to Svbase32, its income, deduction
// and new-housing lines are replaced or written from the source data of the import, and the
// row is deleted. Other rows stay where they are, with their marks.
//
// A row pairs one imported statement with one existing statement of its person, so a person
// with several statements has several rows of one imported statement. Once a row of it is
// carried out, that statement is in the database: the other marked rows pairing it with a
// statement of the same person (the same NOM and NOMDOS/IDDOK_I, or IDWIN_I) go with the row,
// deleted without writing; unmarked ones stay. Under another person (a source person identical
// to two persons of the list) it is carried out again.
//
// The rule lives in the rows, so that it holds across a stop, a new run and a program killed
// half-way. Svb_32 lies in another folder than the statements, outside their transaction, so a
// row is carried out in this order: its ID (blank in every duplicate row) takes the key of the
// statement it writes; the statement and its lines are written and committed; the row's
// siblings are deleted, then the row. A row found with a key (its program ended before it was
// deleted) is settled before a run walks the rows: when the statement of that key holds the
// row's values under a number other than the row's IDDOK (an addition, or a replacement that
// moved the number, committed), the row was carried out and goes with its siblings; when it
// holds them under the row's own number and that is the imported one (what a replacement that
// keeps its number leaves, committed or not), a "з" is carried out again, which writes the
// same, and any other mark goes with its siblings (the statement stands once for the person);
// otherwise the key is cleared and the row's mark acts as usual.
#pragma once

#include <cstdint>
#include <memory>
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
    // The imported statement of a row under its person: NOM, and the source's key of the
    // statement (DOS data tell it by NOMDOS and IDDOK_I).
    using Pairing = std::pair<double, std::string>;
    struct RowFields;
    bool carryOut();
    void prepareReplace(bool& skip);
    void prepareAdd();
    void replaceLines();
    void settleLeftRows();
    bool carriedOut(const RowFields& row, const FieldCopies& copies);
    // Deletes the marked rows of the pairing other than the row with the record number
    // except; fio: the FIO of the pairing's rows.
    void deleteMarkedSiblings(const Pairing& pairing, const std::string& fio, uint32_t except);

    RunHost& host_;
    dk::TdmGORN& dm_;
    dbe::Table& duplicates_;
    uint8_t kind_;
    std::unique_ptr<SourceLines> lines_;
    FieldCopies copies_;  // the fields written, found once per run
    std::unique_ptr<RowFields> row_;  // of the walked rows
    std::unique_ptr<dbe::Table> siblings_;  // a second cursor on the rows, in FIOX order
    std::unique_ptr<RowFields> sibling_;
};

}  // namespace dkimp
