// gorn32: maintenance of the "Данник" database.
#include <QCoreApplication>

#include "_gorn22.h"
#include "application.h"

int main(int argc, char** argv) {
    ui::Application app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("3.2.0.0"));
    ui::installFontSubstitutions();
    ui::setApplicationTitle(gorn::kAppTitle);

    auto* main = new gorn::TfmMain;
    ui::setMainWindow(main);
    // The data module and the record windows of the import are created here, after the main
    // window (which opens the settings file they restore from).
    main->show();
    const int rc = app.exec();
    delete main;  // FormDestroy: placement, settings file, the main product on request
    return rc;
}
