// The import run (TfmImpSpis.tmStartTimer): walks the source list person by person, looks
// for an identical person in the list of persons Spisok32 and either appends the source
// person with its statements and their lines under the next free numbers (AddNewPerson), or
// records the person in Spis_D32 and, where the existing person has statements already, the
// source statements in Svb_32, for the user to decide on. The run sets the import's flags as
// it writes duplicate rows.
//
// Nothing is emptied before everything the run needs is known usable: Open opens every source
// table of the kind (read through once, so that a truncated table or one held exclusively
// elsewhere fails there), takes Spis_D32 and Svb_32 exclusively and checks them writable,
// opens the settings table, empties the 21 working tables when asked, and opens the working
// tables the run writes, checked writable. What it opened stays open for the run, so that no
// other program takes it in between (the tables it emptied, held exclusively for that, are
// let go and opened shared again at once: a hold cannot turn from exclusive to shared). The
// run then empties the two duplicate tables and walks.
// The four DOS source tables are read in code page 866 when their header names none.
// Whatever ends the run, or an Open that fails, it cancels the ranges it set, leaves the data
// module's list table on FIOBORN and its statements table on NOMX, puts the settings table
// back as it found it and closes the tables it opened; an error then passes on to the caller.
// The data module's three source tables keep the source folder, the kind's table names and the
// code page for the statement inclusion run.
#pragma once

#include <memory>

#include "import_source.h"
#include "run_host.h"
#include "dbe/table.h"

namespace dk {
class TdmGORN;
}

namespace dkimp {

class PersonConversion;
class StatementConversion;
class SourceLines;
struct DosBooks;

class ImportRun {
  public:
    ImportRun(RunHost& host, dk::TdmGORN& dm, ImportFlags& flags);
    ~ImportRun();
    ImportRun(const ImportRun&) = delete;
    ImportRun& operator=(const ImportRun&) = delete;

    // Everything the run needs for the source (kind 2 or 3, its folders set), opened and
    // checked; with emptyWorkingTables the 21 working tables are emptied once that holds
    // (EmptyWorkingTables). An error closes everything again and passes on.
    void Open(const ImportSource& source, bool emptyWorkingTables = false);
    bool isOpen() const { return open_; }
    // The run on what Open holds; everything is closed afterwards, however it ended.
    void Run();
    // Open, then the run.
    void Run(const ImportSource& source);

    // The tables of the import window, closed outside the run: the source list, the DOS
    // document kinds, countries and regions (kind 2), the source statements (kind 3), the
    // person and statement duplicates, and a second cursor on Spisok32 for the greatest NOM.
    dbe::Table tbSpisDos, tbDosDoc, tbDosCountry, tbDosReg, tbSvedI, tbSpisDbl, tbSvedDbl, tbSpisNomG;

  private:
    class CachedHomeCountry;
    void openSources();
    void openTargets();
    void walk();
    bool identical();
    void handleStatements(double nom);
    void AddNewPerson();
    void addStatement(double nom);
    void release() noexcept;

    RunHost& host_;
    dk::TdmGORN& dm_;
    ImportFlags& flags_;
    ImportSource source_;
    RunGauge gauge_;
    // Two more cursors on Svbase32, on the tags of the numbering, so that tbSved keeps NOMX.
    dbe::Table numbers_, keys_;
    bool upiWasOpen_ = false;
    bool open_ = false;
    std::unique_ptr<DosBooks> books_;
    std::unique_ptr<SourceLines> lines_;
    std::unique_ptr<CachedHomeCountry> home_;
    std::unique_ptr<PersonConversion> persons_;
    std::unique_ptr<StatementConversion> statements_;
};

}  // namespace dkimp
