// TfmMain's import command (unit _gorn22, miImpSved25Click): the choice of the earlier data in
// the open dialog, the checks of that source, the offer to empty the working tables first, the
// import, and then the duplicate windows that the import made necessary.
#pragma once

namespace dk {
class TdmGORN;
}
namespace gorn {

class TfmMain;

// The command of the menu items miImpSved25 and Win21 and the buttons sbnDKDOS2 and sbnDKW2;
// tag: the import kind of the one used (2 DOS 2.*, 3 Win 3.2).
void miImpSved25Click(TfmMain& main, dk::TdmGORN& dm, int tag);

// Binds it; the data module must outlive the main window's commands.
void registerImportCommands(TfmMain& main, dk::TdmGORN& dm);

}  // namespace gorn
