#include "import_window.h"

#include <QFile>

#include "application.h"
#include "cp1251_text.h"
#include "dbe/config.h"
#include "error_box.h"
#include "import_source.h"
#include "table_procedures.h"
#include "warning_dialog.h"
#include "window_settings.h"

namespace gorn {

uint8_t ImportKind = 0;
std::string ImpSourceDir;
std::string ImpSprDir;
bool SpisDblFound = false;
bool SvedDblFound = false;

TfmImpSpis::TfmImpSpis(dk::TdmGORN& dm, QWidget* owner)
    : RunWindow(QStringLiteral("fmImpSpis"), QString(), 410, 65, -1, owner), run_(*this, dm, flags_) {
    // outer 418 x 92 with the usual dialog frame, placed at 200, 108 until a position is saved
    setDesignBounds(200, 108, 418, 92);
}

void TfmImpSpis::formShow() {
    LoadFormPos(this);
    setWindowTitle(ImportKind == dkimp::kDosImport ? QStringLiteral("Импорт данных \"Данник\" DOS-версии 2.*")
                                                   : QStringLiteral("Импорт данных \"Данник\" Win-версии 3.2"));
    RunWindow::formShow();
}

void TfmImpSpis::formClose(ui::CloseAction& action) {
    RunWindow::formClose(action);  // closed before the timer fired: nothing is imported
    // A settings file that refuses the write is reported; the window closes all the same.
    ui::guarded([this] { SaveFormPos(this); });
}

void TfmImpSpis::run() { run_.Run(); }

void TfmImpSpis::afterRun() {
    SpisDblFound = flags_.spisDblFound;
    SvedDblFound = flags_.svedDblFound;
}

namespace {

// The source checks with their notices: the folders as they were found, and whether the
// import can run.
bool prepare(const std::string& folder, uint8_t kind, dkimp::ImportSource& source) {
    const std::string programFolder = QFile::encodeName(ui::programFolder()).toStdString();
    const std::string workingFolder = dbe::config::hasAlias("DK_B") ? dk::GetAliasPath("DK_B") : std::string();
    return dkimp::PrepareImport(folder, kind, programFolder, workingFolder, source,
                                [](std::string_view l1, std::string_view l2) {
                                    ShowAhtung(ui::fromCp1251(l1), ui::fromCp1251(l2));
                                });
}

}  // namespace

bool CheckImportSource(const std::string& folder, uint8_t kind) {
    dkimp::ImportSource source;
    return prepare(folder, kind, source);
}

void ImportOldData(dk::TdmGORN& dm, const std::string& folder, uint8_t kind, bool emptyWorkingTables) {
    SpisDblFound = false;
    SvedDblFound = false;
    dkimp::ImportSource source;
    const bool ready = prepare(folder, kind, source);
    if (kind == dkimp::kDosImport || kind == dkimp::kWinImport) {
        ImpSourceDir = source.sourceDir;
        if (kind == dkimp::kDosImport && !source.sprDir.empty()) ImpSprDir = source.sprDir;
    }
    if (!ready) return;
    ImportKind = kind;
    TfmImpSpis window(dm);
    // Everything the run needs is open and checked before anything is emptied, and stays
    // open until the run.
    window.importRun().Open(source, emptyWorkingTables);
    window.showModal();
}

}  // namespace gorn
