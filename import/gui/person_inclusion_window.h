// TfmProcInd, the person inclusion window (unit ProcInd): the progress window of the person
// inclusion run, which carries out the marks of the open person-duplicate window.
#pragma once

#include "run_window.h"

namespace dk {
class TdmGORN;
}

namespace gorn {

class TfmProcInd : public RunWindow {
    Q_OBJECT
  public:
    // FormCreate: restores the position; opens the data module's list table on NomX.
    explicit TfmProcInd(dk::TdmGORN& dm, QWidget* owner = nullptr);
    // FormDestroy: closes the list table, sets it back to FIOBORN, stores the position.
    ~TfmProcInd() override;

  protected:
    void run() override;

  private:
    dk::TdmGORN& dm_;
};

// Creates the window, shows it modally and destroys it when it closes.
void ShowProcInd(dk::TdmGORN& dm);

}  // namespace gorn
