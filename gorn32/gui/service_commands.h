// TfmMain's commands (unit _gorn22) that open the reference-book and data-service windows.
#pragma once

namespace dk {
class TdmGORN;
}

namespace gorn {

class TfmMain;

// The reference-book window of the item's mode (0 to 2).
void miSpDUlClick(int tag);
// The data service of the item's mode (reindexing 0 to 3, packing 4 to 7).
void miAllDataClick(int tag, dk::TdmGORN& dm);
// The emptying modes (10, 11) ask first; only "&Да" opens the data service.
void miEmptySvedClick(int tag, dk::TdmGORN& dm);

// Binds the three handlers to the main window's items; dm must outlive the main window's
// message loop.
void registerServiceCommands(TfmMain& main, dk::TdmGORN& dm);

}  // namespace gorn
