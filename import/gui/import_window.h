// TfmImpSpis, the import window (unit ImpSpis), and ImportOldData, the entry of an import: the
// source files are checked, then the window shows a gauge and "? Стоп ?" while the run, started
// by the window's timer 700 ms after it is shown, walks the source list; after a full run the
// button reads "! Готово !" in green and closes the window.
#pragma once

#include <cstdint>
#include <string>

#include "form.h"
#include "import_run.h"
#include "run_host.h"
#include "timers.h"

class QFrame;
class QPushButton;

namespace dk {
class TdmGORN;
}
namespace ui {
class Gauge;
}

namespace gorn {

// The module state of the import, for the whole life of the program.
extern uint8_t ImportKind;       // 2 = DOS 2.* data, 3 = Win 3.2 data
extern std::string ImpSourceDir;  // the source folder, without a trailing separator
extern std::string ImpSprDir;     // <program folder>/IMP, the DOS reference tables
extern bool SpisDblFound;         // the last import wrote a row to Spis_D32
extern bool SvedDblFound;         // the last import wrote a row to Svb_32

class TfmImpSpis : public ui::Form, public dkimp::RunHost {
    Q_OBJECT
  public:
    explicit TfmImpSpis(dk::TdmGORN& dm, QWidget* owner = nullptr);

    QFrame* pnDisp;
    ui::Gauge* ggImp;
    QPushButton* bbnClose;
    ui::StartTimer* tmStart;

    // The run with the window's tables.
    dkimp::ImportRun& importRun() { return run_; }
    bool running() const { return running_; }

    void setGaugeMaximum(int maximum) override;
    void setGaugePosition(int position) override;
    void processMessages() override;
    bool stopRequested() override { return stopRequested_; }
    void warning(std::string_view line1, std::string_view line2) override;
    void runCompleted() override;

  protected:
    void formShow() override;
    // While the run works, closing (or the button) only asks it to stop; the window closes
    // once the run's event has ended.
    bool closeQuery() override;
    void formClose(ui::CloseAction& action) override;

  private:
    void tmStartTimer();

    dkimp::ImportFlags flags_;
    dkimp::ImportRun run_;
    ui::MessagePump pump_;
    int position_ = 0;
    bool running_ = false, stopRequested_ = false;
};

// Clears both flags, checks the source files of the kind (a notice for the first missing
// one, and no window) and shows the import window modally. Folder: the folder of the source
// data (with or without a trailing separator); kind: 2 or 3, any other kind does nothing.
void ImportOldData(dk::TdmGORN& dm, const std::string& folder, uint8_t kind);

}  // namespace gorn
