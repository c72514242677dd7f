// TfmMain's KLADR commands (unit _gorn22): import (imClassImportClick) and removal (DelKlasClick).
#pragma once

namespace dk {
class TdmGORN;
}
namespace gorn {

class TfmMain;

// Binds both commands, which open the region window for an import or a removal; the data
// module must outlive the main window's commands.
void registerKladrCommands(TfmMain& main, dk::TdmGORN& dm);

}  // namespace gorn
