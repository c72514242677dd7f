// TfmImpSpis, the import window (unit ImpSpis), and ImportOldData, the entry of an import: the
// source files are checked, then the window shows a gauge and "? Стоп ?" while the run, started
// by the window's timer 700 ms after it is shown, walks the source list; after a full run the
// button reads "! Готово !" in green and closes the window.
#pragma once

#include <cstdint>
#include <string>

#include "import_run.h"
#include "run_host.h"
#include "run_window.h"

namespace dk {
class TdmGORN;
}

namespace gorn {

// The module state of the import, for the whole life of the program.
extern uint8_t ImportKind;       // 2 = DOS 2.* data, 3 = Win 3.2 data
extern std::string ImpSourceDir;  // the source folder, without a trailing separator
extern std::string ImpSprDir;     // <program folder>/IMP, the DOS reference tables
extern bool SpisDblFound;         // the last import wrote a row to Spis_D32
extern bool SvedDblFound;         // the last import wrote a row to Svb_32

class TfmImpSpis : public RunWindow {
    Q_OBJECT
  public:
    explicit TfmImpSpis(dk::TdmGORN& dm, QWidget* owner = nullptr);

    // The run with the window's tables.
    dkimp::ImportRun& importRun() { return run_; }

  protected:
    void formShow() override;
    void formClose(ui::CloseAction& action) override;
    void run() override;
    void afterRun() override;  // the flags, also after an error

  private:
    dkimp::ImportFlags flags_;
    dkimp::ImportRun run_;
};

// Clears both flags, checks the source (the working folder of DK_B is refused, then the files
// of the kind: a notice for the first missing one, and no window), opens and checks every
// table of the import (ImportRun::Open; its error passes on, with nothing emptied and no
// window), empties the 21 working tables when asked, and shows the import window modally.
// Folder: the folder of the source data (with or without a trailing separator); kind: 2 or 3,
// any other kind does nothing.
void ImportOldData(dk::TdmGORN& dm, const std::string& folder, uint8_t kind, bool emptyWorkingTables = false);

// The source checks of ImportOldData alone, with the same notices: true when the import can
// run. The import command makes them before it offers to empty anything.
bool CheckImportSource(const std::string& folder, uint8_t kind);

}  // namespace gorn
