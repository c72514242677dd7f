// The main window's KLADR commands: import (imClassImportClick) and removal (DelKlasClick).
#pragma once

namespace dk {
class TdmGORN;
}
namespace gorn {
class TfmMain;
}

namespace dksvc {

// Binds both commands, which open the region window for an import or a removal; the data
// module must outlive the main window's commands.
void registerKladrCommands(gorn::TfmMain& main, dk::TdmGORN& dm);

}  // namespace dksvc
