// The source-file checks of an import: the files of each kind in their order, the two forms
// of the notice, the IMP folder beside the program, the folder kept whole with or without a
// trailing separator, file names in any letter case, kinds other than 2 and 3, and the
// installation's working folder refused as a source however it is written.
#include "import_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dbe/cp1251.h"

using namespace dkimp;
namespace fs = std::filesystem;

namespace {

struct Scratch {
    std::string root;
    Scratch() {
        std::string t = (fs::temp_directory_path() / "dkimp-src-XXXXXX").string();
        root = ::mkdtemp(t.data());
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void files(const std::string& folder, const std::vector<std::string>& names) const {
        fs::create_directories(folder);
        for (const std::string& n : names) std::ofstream(folder + "/" + n) << "x";
    }
};

}  // namespace

TEST(ImportSource, FilesOfEachKindAreCheckedInOrderAndTheFirstMissingOneIsNamed) {
    const std::vector<std::string> dos = {"spisok.dbf", "doxod.dbf", "vicet.dbf", "object.dbf"};
    const std::vector<std::string> imp = {"k0str.dbf", "k1reg.dbf", "kldok.dbf"};
    const std::vector<std::string> win = {"spisok32.dbf", "svbase32.dbf", "doxod22.dbf", "vicet22.dbf", "nh22.dbf",
                                          "spisok32.mdx", "svbase32.mdx", "doxod22.mdx", "vicet22.mdx", "nh22.mdx"};
    auto without = [](std::vector<std::string> v, std::initializer_list<const char*> drop) {
        for (const char* d : drop) std::erase(v, d);
        return v;
    };
    auto upper = [](std::vector<std::string> v) {
        for (std::string& s : v)
            for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return v;
    };
    // Where the working folder (of DK_B) lies: elsewhere, or it is the source folder, written
    // as it is, through "..", or reached through a symbolic link.
    enum class Working { Elsewhere, Same, Dotted, Linked };
    struct Case {
        const char* what;
        int kind;
        std::vector<std::string> source, program;  // files present in the two folders
        const char* folderEnd;                      // what follows the source folder's name
        bool opens;
        std::string notice;  // "line1 / line2"; {IMP} stands for the IMP folder
        Working working = Working::Elsewhere;
    };
    const std::string noFile = "На указанном пути нет файла ";
    const std::string impossible = " / Импорт не возможен";
    const std::string workingFolder = "Указан путь к рабочей базе данных" + impossible;
    const Case cases[] = {
        {"DOS, all there", 2, dos, imp, "", true, ""},
        {"DOS, trailing separator", 2, dos, imp, "/", true, ""},
        {"DOS, names in capitals", 2, upper(dos), upper(imp), "", true, ""},
        {"DOS, no list", 2, without(dos, {"spisok.dbf"}), imp, "", false, noFile + "\"spisok.dbf\"" + impossible},
        {"DOS, two data files missing: the first", 2, without(dos, {"vicet.dbf", "doxod.dbf"}), imp, "", false,
         noFile + "\"doxod.dbf\"" + impossible},
        {"DOS, data missing: IMP not checked", 2, without(dos, {"object.dbf"}), {}, "", false,
         noFile + "\"object.dbf\"" + impossible},
        {"DOS, k1reg and kldok missing: k1reg", 2, dos, without(imp, {"k1reg.dbf", "kldok.dbf"}), "/", false,
         "На пути {IMP} нет файла \"k1reg.dbf\"" + impossible},
        {"Win, all there", 3, win, {}, "", true, ""},
        {"Win, one index file missing", 3, without(win, {"vicet22.mdx"}), {}, "", false,
         noFile + "\"vicet22.mdx\"" + impossible},
        {"Win, DOS files only", 3, dos, imp, "", false, noFile + "\"spisok32.dbf\"" + impossible},
        {"another kind", 4, dos, imp, "", false, ""},
        {"kind 0", 0, win, imp, "", false, ""},
        {"Win, the working folder", 3, win, {}, "", false, workingFolder, Working::Same},
        {"Win, the working folder with a trailing separator", 3, win, {}, "/", false, workingFolder, Working::Same},
        {"Win, the working folder written through ..", 3, win, {}, "", false, workingFolder, Working::Dotted},
        {"Win, the working folder through a link", 3, win, {}, "", false, workingFolder, Working::Linked},
        {"DOS, the working folder, its files there or not", 2, {}, imp, "", false, workingFolder, Working::Same},
        {"another kind, the working folder: nothing", 4, win, {}, "", false, "", Working::Same},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch s;
        // A long folder (beyond the original's 60 characters) is used whole.
        const std::string folder = s.root + "/" + std::string(70, 'd') + "/Данные DOS";
        const std::string program = s.root + "/program";
        s.files(folder, c.source);
        s.files(program + "/IMP", c.program);
        std::string working = s.root + "/BASE";
        fs::create_directories(working);
        if (c.working == Working::Same) working = folder;
        if (c.working == Working::Dotted) working = folder + "/../Данные DOS";
        if (c.working == Working::Linked) {
            working = s.root + "/link";
            fs::create_directory_symlink(folder, working);
        }
        std::vector<std::string> notices;
        ImportSource src;
        const bool opens = PrepareImport(folder + c.folderEnd, c.kind, program, working, src,
                                         [&](std::string_view l1, std::string_view l2) {
                                             notices.push_back(dbe::cp1251::toUtf8(l1) + " / " +
                                                               dbe::cp1251::toUtf8(l2));
                                         });
        EXPECT_EQ(opens, c.opens);
        std::string want = c.notice;
        if (const size_t at = want.find("{IMP}"); at != std::string::npos) want.replace(at, 5, program + "/IMP");
        EXPECT_EQ(notices, want.empty() ? std::vector<std::string>{} : std::vector<std::string>{want});
        if (c.kind == 2 || c.kind == 3) {
            EXPECT_EQ(src.sourceDir, folder);
        }
        if (opens) {
            EXPECT_EQ(src.kind, c.kind);
            EXPECT_EQ(src.sprDir, c.kind == 2 ? program + "/IMP" : "");
        } else {
            EXPECT_EQ(src.kind, 0);
        }
    }
}
