#include "KladrCommands.h"

#include "ImpKladr.h"
#include "_gorn22.h"

namespace gorn {

void registerKladrCommands(TfmMain& main, dk::TdmGORN& dm) {
    main.setCommand(QStringLiteral("imClassImportClick"), [&dm](int) { ShowImpKladr(dm, true); });
    main.setCommand(QStringLiteral("DelKlasClick"), [&dm](int) { ShowImpKladr(dm, false); });
}

}  // namespace gorn
