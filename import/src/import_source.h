// Where an import reads from (unit ImpSpis, the start of the import): the kind of the
// earlier data, its folder and the folder of the DOS reference tables, the source files each
// kind needs, and their check before the import window opens.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dkimp {

// ImportKind: 2 = DOS 2.* data, 3 = Win 3.2 data.
inline constexpr uint8_t kDosImport = 2;
inline constexpr uint8_t kWinImport = 3;

struct ImportSource {
    uint8_t kind = 0;         // ImportKind
    std::string sourceDir;    // ImpSourceDir: the source folder, without a trailing separator
    std::string sprDir;       // ImpSprDir: <program folder>/IMP (kind 2 only)
};

// SpisDblFound and SvedDblFound: the run wrote a row to Spis_D32, to Svb_32.
struct ImportFlags {
    bool spisDblFound = false;
    bool svedDblFound = false;
};

// The files that must exist, in the order they are checked.
const std::vector<std::string>& DosDataFiles();       // spisok.dbf, doxod.dbf, vicet.dbf, object.dbf
const std::vector<std::string>& DosReferenceFiles();  // k0str.dbf, k1reg.dbf, kldok.dbf (IMP)
const std::vector<std::string>& WinDataFiles();       // the five tables, then their .mdx files

// The notice of ShowAhtung: two lines in Windows-1251.
using Warning = std::function<void(std::string_view line1, std::string_view line2)>;

// True when every file exists in the source folder (inSourceFolder) or in the IMP folder, its
// name matched in any letter case; otherwise warns about the first missing one and returns
// false.
bool CheckImportFiles(const std::vector<std::string>& files, bool inSourceFolder, const ImportSource& source,
                      const Warning& warn);

// The folder as ImpSourceDir keeps it: whole, without one trailing path separator.
std::string ImportSourceDir(std::string_view folder);

// Whether the source folder is the installation's working folder (the folder of DK_B): the
// same folder on disk, however either is written (relative, through "..", a symbolic link, a
// trailing separator); an empty or missing working folder is none.
bool IsWorkingFolder(std::string_view folder, std::string_view workingFolder);

// ImportOldData up to the window: the folders as they are found, the refusal of the working
// folder as a source ("Указан путь к рабочей базе данных") and the file checks, then the kind.
// True when the window is to open. A kind other than 2 or 3 changes nothing and warns about
// nothing. programFolder: the folder of the program file, which holds IMP; workingFolder: the
// folder of DK_B.
bool PrepareImport(std::string_view folder, int kind, std::string_view programFolder,
                   std::string_view workingFolder, ImportSource& source, const Warning& warn);

}  // namespace dkimp
