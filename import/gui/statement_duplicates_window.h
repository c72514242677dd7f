// TfmSvedDbl, the statement-duplicate window (unit SvedDbl): the rows of Svb_32, each pairing
// an imported income statement with an existing statement of the same person, which the user
// marks "з" (the imported statement replaces the existing one) or "д" (it is added as a
// further statement) and hands to the statement inclusion run. Built like the person-duplicate
// window; the two statements of the current row are shown in the statement record windows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dbe/table.h"
#include "duplicates_window.h"

namespace dk {
class TdmGORN;
}
namespace ui {
class MasterDetailLink;
}

namespace gorn {

class TfmSvedDbl : public DuplicatesWindow {
    Q_OBJECT
  public:
    // FormCreate: opens the detail table of the existing statements.
    TfmSvedDbl(dk::TdmGORN& dm, uint8_t kind, QWidget* owner = nullptr);
    // FormDestroy: closes the duplicate table and the record windows, ends a grid search,
    // stores the grid's columns and the window's position, closes the detail table last.
    ~TfmSvedDbl() override;

    dbe::Table tbSvedDbl;  // Svb_32 by FIOX
    dbe::Table tbSved;     // Svbase32 by IDDOKX: the existing statement of the current row
    ui::DbGrid* dbgSvDubl;

    dbe::Table& dupTable() override { return tbSvedDbl; }
    uint8_t kind() const { return kind_; }

    // The calculated dates of a row: its own DSVED, and DSVED of the existing statement with
    // the row's IDDOK; empty for none.
    static std::string DSvedI(dbe::Table& row);
    std::string DSvedS(dbe::Table& row);

  protected:
    void formShow() override;

    QString surnameField() const override { return QStringLiteral("FIO"); }
    void typedKey(QChar& key) override;
    void closeRecordWindows() override;
    void runInclusion() override;
    void showRecordWindow(int tag) override;
    void refreshRecordWindows() override;
    // A dragged column stays where the user put it (and is stored so).
    void gridColumnMoved(int, int) override {}

  private:
    dk::TdmGORN& dm_;
    uint8_t kind_;
    dbe::Table existingDates_;  // Svbase32 by IDDOKX, for the date column of every row
    std::unique_ptr<ui::MasterDetailLink> link_;
};

extern TfmSvedDbl* fmSvedDbl;

// Stores the import kind (2 DOS 2.*, 3 Win 3.2), creates the window, shows it modally and
// destroys it when it closes.
void ShowSvedDbl(dk::TdmGORN& dm, uint8_t kind);

}  // namespace gorn
