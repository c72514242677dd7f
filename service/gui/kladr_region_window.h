// TfmImpKladr, the KLADR region window (unit ImpKladr): the regions of K1REG in the order of their names, where the user
// chooses those whose KLADR records are imported into the address books, or removed from
// them, and starts the job. The choice is the field YES2INS of each region, written at once.
#pragma once

#include <string>

#include "dbe/table.h"
#include "form.h"
#include "open_dialog.h"

class QFrame;
class QPushButton;
class QKeyEvent;

namespace dk {
class TdmGORN;
}
namespace ui {
class DbGrid;
}

namespace gorn {

// True while the window serves an import, false for a removal; set before it is created.
extern bool IsKladrImport;

class TfmImpKladr : public ui::Form {
    Q_OBJECT
  public:
    // FormCreate: opens the window's K1REG table object (the engine's error passes to the
    // caller) and points the open dialog at the folder of DK_S.
    explicit TfmImpKladr(dk::TdmGORN& dm, QWidget* owner = nullptr);
    ~TfmImpKladr() override;

    dbe::Table tbReg;  // K1REG by NAMEX
    QFrame* pnData;
    QFrame* pnOper;
    ui::DbGrid* dbgImpKladr;
    QPushButton* bbnEdit;
    QPushButton* bbnEdNot;
    QPushButton* bbnSelAll;
    QPushButton* bbnUnSelAll;
    QPushButton* bbnImp;
    QPushButton* bbnExit;
    ui::OpenDialog dlgOpnKladr;

    // Sets the choice of every region through the data module's region table.
    void SetAllRegions(bool value);
    // Enables "Выполнить" exactly when some region is chosen.
    void UpdateImpButton();

    void dbgImpKladrDblClick();  // toggles the current region
    void bbnSelAllClick() { SetAllRegions(true); }
    void bbnUnSelAllClick() { SetAllRegions(false); }
    void bbnImpClick();
    void bbnExitClick() { close(); }

    // The calculated fields of the row the cursor stands on (Windows-1251).
    std::string NameReg(dbe::Table& row);
    static std::string YesC(dbe::Table& row);
    static std::string Yes2InsC(dbe::Table& row);

  protected:
    void formShow() override;
    void formClose(ui::CloseAction& action) override;
    bool previewKey(QKeyEvent* e) override;  // FormKeyDown and FormKeyPress

  private:
    void runAction();
    void drawCell(QPainter& p, const QRect& cell, int row, int column, bool selected);

    dk::TdmGORN& dm_;
    int scrollListener_ = 0;
};

// Sets IsKladrImport, creates the window, shows it modally and destroys it when it closes.
// When the window cannot be created (K1REG does not open, DK_S is not defined) the standard
// error box shows the error and nothing else happens.
void ShowImpKladr(dk::TdmGORN& dm, bool isImport);

}  // namespace gorn
