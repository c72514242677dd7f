// migr32: converts the data of an earlier installed version of "Данник" to the current layout.
#include "application.h"
#include "migration_window.h"
#include "question_dialog.h"
#include "warning_dialog.h"

int main(int argc, char** argv) {
    ui::Application app(argc, argv);
    ui::installFontSubstitutions();
    ui::setApplicationTitle(migr::kMigrAppTitle);

    // The main window first, then the two dialogs; all three live until the program ends.
    migr::TfmMigr fmMigr;
    ui::setMainWindow(&fmMigr);
    migr::TfmQueston fmQueston;
    migr::TfmAhtung fmAhtung;
    fmMigr.attachDialogs(&fmQueston, &fmAhtung);

    fmMigr.show();
    if (ui::terminated()) return 0;  // the user gave up beside gorn32 or the main product
    return app.exec();
}
