#include "person_inclusion_window.h"

#include "data_module.h"
#include "error_box.h"
#include "person_duplicates_window.h"
#include "person_inclusion.h"
#include "window_settings.h"

namespace gorn {

TfmProcInd::TfmProcInd(dk::TdmGORN& dm, QWidget* owner)
    : RunWindow(QStringLiteral("fmProcInd"), QStringLiteral("Выполнение процесса включения данников"), 410, 65, 173,
                owner),
      dm_(dm) {
    setDesignBounds(200, 108, 418, 92);
    LoadFormPos(this);
    dm_.tbSpisok.close();
    dm_.tbSpisok.setIndexName("NomX");
    try {
        dm_.tbSpisok.open();
    } catch (...) {  // the window is not made: the import must find the list on its names
        dm_.tbSpisok.setIndexName("FIOBORN");
        throw;
    }
}

TfmProcInd::~TfmProcInd() {
    dm_.tbSpisok.close();  // an unposted edit or append goes with it
    ui::guarded([this] {
        dm_.tbSpisok.setIndexName("FIOBORN");
        SaveFormPos(this);
    });
}

void TfmProcInd::run() {
    if (!fmSpisDbl) return;
    dkimp::PersonInclusion(*this, fmSpisDbl->tbSpisDbl, dm_.tbSpisok).Run();
}

void ShowProcInd(dk::TdmGORN& dm) {
    TfmProcInd window(dm);
    window.showModal();
}

}  // namespace gorn
