// gorn32: maintenance of the "Данник" database.
#include <QCoreApplication>

#include <exception>
#include <memory>

#include "application.h"
#include "data_module.h"
#include "error_box.h"
#include "import_commands.h"
#include "kladr_commands.h"
#include "main_window.h"
#include "person_record_windows.h"
#include "qt_translations.h"
#include "service_commands.h"
#include "start_check.h"
#include "statement_record_windows.h"

int main(int argc, char** argv) {
    ui::Application app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("3.2.0.0"));
    ui::installFontSubstitutions();
    ui::installQtTranslations();  // the standard dialogs in Russian
    ui::setApplicationTitle(gorn::kAppTitle);

    auto* main = new gorn::TfmMain;
    ui::setMainWindow(main);

    // The data module comes after the main window, which opened the settings file. Without
    // its connection the program cannot run at all.
    std::unique_ptr<dk::TdmGORN> dm;
    try {
        dm = std::make_unique<dk::TdmGORN>(
            [](const std::exception& e) { ui::showErrorBox(ui::errorMessage(e)); });
    } catch (const std::exception& e) {
        ui::showErrorBox(ui::errorMessage(e));
        delete main;
        return 1;
    }
    main->setStartCheck([&dm](dk::StartCheckHost& host) { dk::ProgramStartCheck(host, *dm); });
    // The record windows of the duplicate windows live hidden from here to the end, each
    // restoring its position now and storing it when it goes.
    auto ifl = std::make_unique<gorn::TfmIFLData>(*dm);
    auto sfl = std::make_unique<gorn::TfmSFLData>(*dm);
    auto svedI = std::make_unique<gorn::TfmSvedRecI>();
    auto svedS = std::make_unique<gorn::TfmSvedRecS>();
    gorn::registerServiceCommands(*main, *dm);
    gorn::registerKladrCommands(*main, *dm);
    gorn::registerImportCommands(*main, *dm);
    main->show();
    const int rc = app.exec();
    svedS.reset();
    svedI.reset();
    sfl.reset();
    ifl.reset();
    dm.reset();
    delete main;  // FormDestroy: placement, settings file, the main product on request
    return rc;
}
