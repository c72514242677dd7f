/*
 * Binds the two KLADR handler names to the region window: imClassImportClick opens it with true
 * and DelKlasClick with false.
 */
#include "kladr_commands.h"

#include "kladr_region_window.h"
#include "main_window.h"

namespace gorn {

void registerKladrCommands(TfmMain& main, dk::TdmGORN& dm) {
    main.setCommand(QStringLiteral("imClassImportClick"), [&dm](int) { ShowImpKladr(dm, true); });
    main.setCommand(QStringLiteral("DelKlasClick"), [&dm](int) { ShowImpKladr(dm, false); });
}

}  // namespace gorn
