// TfmIFLData and TfmSFLData, the person record windows (units IFLData, SFLData): read-only
// views of the imported person (the current row of the person-duplicate window) and of the
// existing person of the same number in Spisok32, beside the person-duplicate window. Every
// value is shown as text, and the caption of a value that fails its check is painted red.
// Both are created hidden at program start and live until it ends; closing only hides them.
#pragma once

#include <string>

#include "form.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QFrame;
class QPlainTextEdit;
class QPushButton;

namespace dbe {
class Table;
}
namespace dk {
class TdmGORN;
}

namespace gorn {

// The values of a person as the windows show them (Windows-1251); empty ones for none.
struct PersonView {
    std::string fam, name, otc, inn, gni, birthDate, tabNom, jobStatus, status, strCode, dkod,
        dnom, adres;
};

class TfmIFLData : public ui::Form {
    Q_OBJECT
  public:
    // FormCreate: restores its position.
    explicit TfmIFLData(dk::TdmGORN& dm, QWidget* owner = nullptr);
    // FormDestroy: stores its position.
    ~TfmIFLData() override;

    QFrame* pnMain;
    QGroupBox *gbFam, *gbName, *gbOtc, *gbDoc, *gbAdres;
    QLineEdit *edFam, *edName, *edOtc, *edINN, *edGNI, *edBornDate, *edTabNom, *edUdLich,
        *edJobStatus, *edStatus, *edCountry;
    QLabel *lbINN, *lbGNI, *lbDateBorn, *lbTabNom, *lbJobStatus, *lbStatus, *lbCountry1,
        *lbCountry2;
    QPlainTextEdit* memAdres;
    QPushButton* OKBtn;

    // Shows the window beside the person-duplicate window without taking over the input.
    void ShowView();
    // Refills the window from its record and repaints the captions; nothing while hidden.
    void ShowRecord();

  protected:
    // The controls, without the instance and the stored position (the derived window's own).
    TfmIFLData(dk::TdmGORN& dm, QWidget* owner, bool controlsOnly);
    // The common part of both windows: fills the controls from the values, in the order of
    // the checks (the birth-date check depends on the taxpayer number shown).
    void showPerson(const PersonView& p);
    void formShow() override;

    dk::TdmGORN& dm_;
};

class TfmSFLData : public TfmIFLData {
    Q_OBJECT
  public:
    explicit TfmSFLData(dk::TdmGORN& dm, QWidget* owner = nullptr);
    ~TfmSFLData() override;

    // The list person whose NOM is that of the current duplicate row (searched on NomX); the
    // window is cleared when no person has it.
    void ShowRecord();

  protected:
    // The data module's list table is opened on NomX while the window is visible and
    // closed and set back to FIOBORN when it hides.
    void formShow() override;
    void formHide() override;
};

// The instances, created by the program's start (nullptr outside their life).
extern TfmIFLData* fmIFLData;
extern TfmSFLData* fmSFLData;

// The values of the person the table stands on (a row of Spis_D32 or of Spisok32); the
// birth date is formatted, empty for none.
PersonView PersonViewOf(dbe::Table& t);

}  // namespace gorn
