// gorn32: maintenance of the "Данник" database.
#include <QCoreApplication>

#include <exception>
#include <memory>

#include "application.h"
#include "data_module.h"
#include "error_box.h"
#include "kladr_commands.h"
#include "main_window.h"
#include "service_commands.h"
#include "start_check.h"

int main(int argc, char** argv) {
    ui::Application app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("3.2.0.0"));
    ui::installFontSubstitutions();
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
    gorn::registerServiceCommands(*main, *dm);
    gorn::registerKladrCommands(*main, *dm);
    main->show();
    const int rc = app.exec();
    dm.reset();
    delete main;  // FormDestroy: placement, settings file, the main product on request
    return rc;
}
