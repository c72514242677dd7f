/*
 * Decides whether an import can start. PrepareImport trims the source folder, refuses the working
 * folder, checks that the kind's files exist, and only then records the kind in the ImportSource.
 * The file lists are function-local statics, built on first use and returned by reference.
 * CheckImportFiles stops at the first missing file and gives one two-line warning in Windows-1251,
 * so the user sees at most one notice per attempt.
 */
#include "import_source.h"

#include <filesystem>

#include "dbe/cp1251.h"
#include "table_procedures.h"

namespace dkimp {

namespace fs = std::filesystem;

const std::vector<std::string>& DosDataFiles() {
    static const std::vector<std::string> files = {"spisok.dbf", "doxod.dbf", "vicet.dbf", "object.dbf"};
    return files;
}

const std::vector<std::string>& DosReferenceFiles() {
    static const std::vector<std::string> files = {"k0str.dbf", "k1reg.dbf", "kldok.dbf"};
    return files;
}

const std::vector<std::string>& WinDataFiles() {
    static const std::vector<std::string> files = {"spisok32.dbf", "svbase32.dbf", "doxod22.dbf", "vicet22.dbf",
                                                   "nh22.dbf",     "spisok32.mdx", "svbase32.mdx", "doxod22.mdx",
                                                   "vicet22.mdx",  "nh22.mdx"};
    return files;
}

bool CheckImportFiles(const std::vector<std::string>& files, bool inSourceFolder, const ImportSource& source,
                      const Warning& warn) {
    // Kind 2's reference files are looked up in sprDir, so PrepareImport sets sprDir before it
    // checks them.
    const std::string& folder = inSourceFolder ? source.sourceDir : source.sprDir;
    for (const std::string& name : files) {
        // A negative size counts as a missing file. The loop goes on only past files that were
        // found.
        if (dk::FileSizeOf(dk::JoinPath(folder, name)) >= 0) continue;
        const std::string quoted = "\"" + name + "\"";
        // Folder names are the file system's (UTF-8); the dialog's lines are Windows-1251.
        const std::string line1 =
            inSourceFolder ? dbe::cp1251::fromUtf8("На указанном пути нет файла ") + quoted
                           : dbe::cp1251::fromUtf8("На пути ") + dbe::cp1251::fromUtf8(folder) +
                                 dbe::cp1251::fromUtf8(" нет файла ") + quoted;
        if (warn) warn(line1, dbe::cp1251::fromUtf8("Импорт не возможен"));
        return false;
    }
    return true;
}

std::string ImportSourceDir(std::string_view folder) {
    std::string dir(folder);
    // Only one trailing '/' is dropped, and a lone "/" is kept: "/data/" becomes "/data", "/"
    // stays "/", and "a//" becomes "a/".
    if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

bool IsWorkingFolder(std::string_view folder, std::string_view workingFolder) {
    std::error_code ec;  // a folder that is not there is no working folder
    // Because ec is passed, an error such as a missing path gives false instead of throwing.
    return fs::equivalent(fs::path(folder), fs::path(workingFolder), ec);
}

bool PrepareImport(std::string_view folder, int kind, std::string_view programFolder,
                   std::string_view workingFolder, ImportSource& source, const Warning& warn) {
    // An unknown kind returns before source is touched, so its three fields keep their earlier
    // values.
    if (kind != kDosImport && kind != kWinImport) return false;
    source.sourceDir = ImportSourceDir(folder);
    // An import from the working tables would empty them first and then read them empty.
    if (IsWorkingFolder(source.sourceDir, workingFolder)) {
        if (warn)
            warn(dbe::cp1251::fromUtf8("Указан путь к рабочей базе данных"),
                 dbe::cp1251::fromUtf8("Импорт не возможен"));
        return false;
    }
    if (kind == kDosImport) {
        if (!CheckImportFiles(DosDataFiles(), true, source, warn)) return false;
        // Only kind 2 sets sprDir. Kind 3 leaves it as it was.
        source.sprDir = dk::JoinPath(programFolder, "IMP");
        if (!CheckImportFiles(DosReferenceFiles(), false, source, warn)) return false;
    } else if (!CheckImportFiles(WinDataFiles(), true, source, warn)) {
        return false;
    }
    // The kind is written last, so a failed check leaves source.kind unchanged, even though
    // sourceDir (and for kind 2, sprDir) may already be new.
    source.kind = static_cast<uint8_t>(kind);
    return true;
}

}  // namespace dkimp
