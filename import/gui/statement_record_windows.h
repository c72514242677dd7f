// TfmSvedRecI and TfmSvedRecS, the statement record windows (units SvedRecI, SvedRecS):
// display-only views of the two statements of a row of the statement-duplicate window, the
// imported one (the duplicate row of Svb_32) and the existing one of Svbase32 it is paired
// with. Besides the values each marks the months of the taxable period and paints three
// captions by plausibility checks. Both are created hidden at program start and live until
// it ends; closing only hides them.
#pragma once

#include <array>
#include <vector>

#include "form.h"

class QFrame;
class QGroupBox;
class QHeaderView;
class QLabel;
class QPushButton;
class QToolButton;

namespace dbe {
class Table;
}
namespace ui {
class DbEdit;
}

namespace gorn {

class TfmSvedRecI : public ui::Form {
    Q_OBJECT
  public:
    // FormCreate: sizes the header sections, restores its position.
    explicit TfmSvedRecI(QWidget* owner = nullptr);
    // FormDestroy: stores its position.
    ~TfmSvedRecI() override;

    QFrame* pnMain;  // disabled: no value can be focused or edited
    QFrame* Panel1;
    QLabel *lbIdDok, *lbFio, *lbDs;
    ui::DbEdit *dbeIdDok, *dbeFIO, *dbeDSved;
    QFrame* pnPer;
    QGroupBox* gbPer;
    std::array<QToolButton*, 12> sbnMonths;  // sbnI ... sbnXII
    QGroupBox* gbSovDoh;
    std::array<QLabel*, 12> lbMonths;
    std::array<ui::DbEdit*, 12> dbeSovDoh;  // SOVDOH1 ... SOVDOH12
    QGroupBox* gbIspNO;
    QHeaderView* hcRecvUp;
    QHeaderView* hcIspNalOb;
    std::array<QLabel*, 3> lbRows;
    std::array<std::array<ui::DbEdit*, 6>, 3> dbeSums;  // rows 6.1 to 6.3, columns as the header
    QPushButton* OKBtn;

    // The statement the window shows (dsRec): the duplicate table of the statement-duplicate
    // window, or its existing-statement table; nullptr while no such window exists.
    void bindRecord(dbe::Table* statement);
    dbe::Table* record() const { return rec_; }

    // Refreshes what is not plain data display (months, captions); nothing while hidden.
    void ShowRecord();

    // The operations that ShowRecord uses on the window's statement and its groups.
    void ShowMonths(dbe::Table* t, QGroupBox* months);
    static void PaintMonthButton(QToolButton* b);
    bool CheckPeriod(dbe::Table* t, QGroupBox* period);
    bool CheckSovDoh(dbe::Table* t, QGroupBox* income);

  protected:
    TfmSvedRecI(QWidget* owner, bool controlsOnly);
    void formShow() override;

    dbe::Table* rec_ = nullptr;
};

class TfmSvedRecS : public TfmSvedRecI {
    Q_OBJECT
  public:
    explicit TfmSvedRecS(QWidget* owner = nullptr);
    ~TfmSvedRecS() override;
};

extern TfmSvedRecI* fmSvedRecI;
extern TfmSvedRecS* fmSvedRecS;

}  // namespace gorn
