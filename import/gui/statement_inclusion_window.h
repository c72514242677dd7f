// TfmSvedProc, the statement inclusion window (unit SvedProc): the progress window of the
// statement inclusion run, which carries out the marks of the open statement-duplicate window.
// For the whole life of the window the duplicate window's two tables do not follow the run.
#pragma once

#include <cstdint>

#include "run_window.h"

namespace dk {
class TdmGORN;
}

namespace gorn {

class TfmSvedProc : public RunWindow {
    Q_OBJECT
  public:
    // FormCreate: restores the position; suspends the display updates of the duplicate
    // window's tables; opens the statements on IdDokX, the three line tables and the three
    // source tables of the last import. When one cannot be opened, what was done is undone
    // and the error passes on.
    TfmSvedProc(dk::TdmGORN& dm, uint8_t kind, QWidget* owner = nullptr);
    // FormDestroy: closes the tables, sets the statements back to NomX, stores the position,
    // resumes the display updates.
    ~TfmSvedProc() override;

    uint8_t kind() const { return kind_; }

  protected:
    void run() override;

  private:
    void release() noexcept;

    dk::TdmGORN& dm_;
    uint8_t kind_;
    bool suspended_ = false;
};

// Keeps the import kind for the run, creates the window, shows it modally and destroys it
// when it closes.
void ShowSvedProc(dk::TdmGORN& dm, uint8_t kind);

}  // namespace gorn
