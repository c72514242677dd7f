// TfmSprTools, the reference-book window (unit SprTools): one of the three books with a USED flag (identity documents,
// income kinds, deduction kinds) in a grid, where the user switches the flag record by record
// (Insert, Space, a double click, the toggle button) or for the whole book (the keypad's plus
// and minus, the two "all" buttons). Every change is posted at once.
#pragma once

#include "db_grid.h"
#include "dbe/table.h"
#include "form.h"

class QFrame;
class QPushButton;

namespace gorn {

// The mode the window was last opened with: 0 identity documents, 1 income kinds, 2 deduction
// kinds.
extern int SprToolsMode;

class TfmSprTools : public ui::Form {
    Q_OBJECT
  public:
    // FormCreate: opens the mode's book (an error of the table passes to the caller).
    explicit TfmSprTools(int mode, QWidget* owner = nullptr);
    // FormDestroy: closes the book, saves the column layout and the position under the mode.
    ~TfmSprTools() override;

    QFrame* pnGrid;
    ui::DbGrid* dbgSpr;
    QFrame* pnOper;
    QFrame* Bevel1;
    QPushButton* bbnEdit;
    QPushButton* bbnEdNot;
    QPushButton* bbnSelAll;
    QPushButton* bbnUnSelAll;
    QPushButton* bbnExit;

    dbe::Table tbDoc, tbDoh, tbVic;
    dbe::Table* CurSprTable = nullptr;

    void bbnEditClick();  // also the other toggle button and the grid's double click
    void bbnSelAllClick();
    void bbnUnSelAllClick();
    void bbnExitClick();
    void SetAllUsed(bool value);

  protected:
    bool previewKey(QKeyEvent* e) override;  // FormKeyDown

  private:
    void dbgSprDrawColumnCell(QPainter& p, const QRect& cell, int row, int column,
                              ui::DbGrid::CellState state);
    // The toggle button that fits the current row: "Исключить" for a used value.
    void showToggleFor(bool used);
    void syncToggle();
};

// Shows the reference-book window of the mode modally and destroys it when it has closed.
void ShowSprTools(int mode);

}  // namespace gorn
