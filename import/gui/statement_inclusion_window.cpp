/*
 * Prepares the data module's statement tables for the statement inclusion run and restores them
 * afterwards. release() is shared by the failing constructor and the destructor, so the undo is
 * the same on both paths. run() hands the open duplicate window's table and the import kind to
 * StatementInclusion, with this window as its host.
 */
#include "statement_inclusion_window.h"

#include "data_module.h"
#include "error_box.h"
#include "statement_duplicates_window.h"
#include "statement_inclusion.h"
#include "window_settings.h"

namespace gorn {

TfmSvedProc::TfmSvedProc(dk::TdmGORN& dm, uint8_t kind, QWidget* owner)
    : RunWindow(QStringLiteral("fmSvedProc"), QStringLiteral("Выполнение процесса включения сведений о доходах"),
                466, 62, -1, owner),
      dm_(dm), kind_(kind) {
    setDesignBounds(200, 108, 474, 89);
    LoadFormPos(this);
    if (fmSvedDbl) {
        fmSvedDbl->tbSved.disableControls();
        fmSvedDbl->tbSvedDbl.disableControls();
        // Records that updates were suspended, so release resumes them only in that case.
        suspended_ = true;
    }
    try {
        dm_.tbSved.close();
        dm_.tbSved.setIndexName("IdDokX");
        for (dbe::Table* t : {&dm_.tbSved, &dm_.tbVicet, &dm_.tbDoxod, &dm_.tbNewHome, &dm_.tbDosDoxod,
                              &dm_.tbDosVicet, &dm_.tbDosNewHome})
            t->open();
    } catch (...) {
        // A throwing constructor never reaches the destructor, so the undo is done here before
        // rethrowing.
        release();
        throw;
    }
}

TfmSvedProc::~TfmSvedProc() {
    release();
    ui::guarded([this] { SaveFormPos(this); });
}

void TfmSvedProc::release() noexcept {
    // Each close has its own try, so one failure does not leave the rest open; release must not
    // throw.
    for (dbe::Table* t : {&dm_.tbDosDoxod, &dm_.tbDosVicet, &dm_.tbDosNewHome, &dm_.tbVicet, &dm_.tbDoxod,
                          &dm_.tbNewHome, &dm_.tbSved})
        try {
            t->close();  // an unposted statement goes with it
        } catch (...) {
        }
    try {
        dm_.tbSved.setIndexName("NomX");
    } catch (...) {  // a closed table only checks the name when it opens
    }
    // Resumed in the reverse order of suspension.
    if (suspended_ && fmSvedDbl) {
        fmSvedDbl->tbSvedDbl.enableControls();
        fmSvedDbl->tbSved.enableControls();
    }
    suspended_ = false;
}

void TfmSvedProc::run() {
    // Without an open duplicate window there are no marks, and the run does nothing.
    if (!fmSvedDbl) return;
    dkimp::StatementInclusion(*this, dm_, fmSvedDbl->tbSvedDbl, kind_).Run();
}

void ShowSvedProc(dk::TdmGORN& dm, uint8_t kind) {
    TfmSvedProc window(dm, kind);
    window.showModal();
}

}  // namespace gorn
