// TfmSpisDbl, the person-duplicate window (unit SpisDbl): the rows of Spis_D32, each an
// imported person identical to an existing one, which the user marks "з" (replace the
// existing person) or "д" (add as a new person) and hands to the person inclusion run. The
// imported and the existing person are shown beside it in the person record windows.
#pragma once

#include <string>

#include "dbe/table.h"
#include "duplicates_window.h"

namespace dk {
class TdmGORN;
}

namespace gorn {

class TfmSpisDbl : public DuplicatesWindow {
    Q_OBJECT
  public:
    explicit TfmSpisDbl(dk::TdmGORN& dm, QWidget* owner = nullptr);
    // FormDestroy: closes the table and the record windows, ends a grid search, stores the
    // grid's columns and the window's position.
    ~TfmSpisDbl() override;

    dbe::Table tbSpisDbl;  // Spis_D32 by FIOX
    ui::DbGrid* dbgDubl;

    dbe::Table& dupTable() override { return tbSpisDbl; }

    // The calculated fields of a row: FAM, NAME and OTC joined by two blanks (40 characters)
    // and the birth date (empty for none).
    static std::string FIOI(dbe::Table& row);
    static std::string DataRogF(dbe::Table& row);

  protected:
    // FormShow: opens the table, restores the position and the grid's columns.
    void formShow() override;

    QString surnameField() const override { return QStringLiteral("FAM"); }
    void typedKey(QChar& key) override;
    void closeRecordWindows() override;
    void runInclusion() override;
    void showRecordWindow(int tag) override;
    void refreshRecordWindows() override;
    // A dragged column is moved back: every column keeps its place.
    void gridColumnMoved(int from, int to) override;

  private:
    dk::TdmGORN& dm_;
};

// The open window (nullptr while there is none): the person inclusion run and the record
// windows reach its table through it.
extern TfmSpisDbl* fmSpisDbl;

// Creates the window, shows it modally and destroys it when it closes.
void ShowSpisDbl(dk::TdmGORN& dm);

}  // namespace gorn
