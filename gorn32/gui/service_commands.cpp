/*
 * Forwards the reference-book, data-service and emptying commands to their windows, using the tag
 * of the item used as the mode. registerServiceCommands binds all three by handler name and
 * captures dm by reference.
 */
#include "service_commands.h"

#include "data_service_window.h"
#include "main_window.h"
#include "question_dialog.h"
#include "reference_flags_window.h"

namespace gorn {

void miSpDUlClick(int tag) { ShowSprTools(tag); }

void miAllDataClick(int tag, dk::TdmGORN& dm) { ShowDataServ(tag, dm); }

// Any answer other than ok, including a closed question, opens nothing.
void miEmptySvedClick(int tag, dk::TdmGORN& dm) {
    if (AskQuestion(QStringLiteral("Вы совершенно уверены в выполнении"),
                    QStringLiteral("операции очистки ?"), QString(), false) == ui::mrOk)
        ShowDataServ(tag, dm);
}

void registerServiceCommands(TfmMain& main, dk::TdmGORN& dm) {
    main.setCommand(QStringLiteral("miSpDUlClick"), [](int tag) { miSpDUlClick(tag); });
    main.setCommand(QStringLiteral("miAllDataClick"), [&dm](int tag) { miAllDataClick(tag, dm); });
    main.setCommand(QStringLiteral("miEmptySvedClick"), [&dm](int tag) { miEmptySvedClick(tag, dm); });
}

}  // namespace gorn
