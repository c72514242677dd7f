// Windows-1251 conversion and the profile file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include "cp1251_text.h"
#include "dbe/error.h"
#include "profile_file.h"
#include "write_protect.h"

using ui::ProfileFile;

// Each of the 256 bytes is decoded by both ui::fromCp1251 and Qt's decoder, and must encode back
// to the same single byte.
TEST(Cp1251Text, AgreesWithIcuOverAllBytesAndRoundTrips) {
    QStringDecoder icu("windows-1251");
    ASSERT_TRUE(icu.isValid());
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        const QString ours = ui::fromCp1251(std::string_view(&byte, 1));
        EXPECT_EQ(ours, icu(QByteArray(1, byte))) << "byte " << b;
        EXPECT_EQ(ui::toCp1251(ours), std::string(1, byte)) << "byte " << b;
    }
    // A character that Windows-1251 lacks is written as a question mark.
    EXPECT_EQ(ui::toCp1251(QStringLiteral("µ€Ω")), std::string("\xB5\x88?"));
}

namespace {

// Turns a UTF-8 literal into the Windows-1251 bytes that the file holds on disk.
QByteArray cp(const char* utf8) {
    const std::string s = ui::toCp1251(QString::fromUtf8(utf8));
    return QByteArray(s.data(), qsizetype(s.size()));
}

struct WriteCase {
    const char* name;
    const char* before;  // file text (UTF-8 here, Windows-1251 on disk); nullptr: no file
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

// Each case writes one key and gives the exact file text afterwards. A key replaced ignoring case
// takes the spelling of the write, a new key goes to the end of its section, and a new section
// goes to the end of the file.
const WriteCase kWrites[] = {
    {"new file", nullptr, "FORMS", "fmMain0", "0,  108,  200,  122,  544",
     "[FORMS]\r\nfmMain0=0,  108,  200,  122,  544\r\n"},
    {"replace ignoring case", "[forms]\r\nFMMAIN0 = 1\r\nfmAbout0=2\r\n", "FORMS", "fmMain0", "0",
     "[forms]\r\nfmMain0=0\r\nfmAbout0=2\r\n"},
    {"add at the end of its section", "[FORMS]\r\na=1\r\n\r\n[GRIDS]\r\ng=x\r\n", "FORMS", "b",
     "2", "[FORMS]\r\na=1\r\nb=2\r\n\r\n[GRIDS]\r\ng=x\r\n"},
    {"new section at the end", "[FORMS]\r\na=1\r\n", "GRIDS", "dbgDubl0", "FAM,  80,  Фамилия,  ",
     "[FORMS]\r\na=1\r\n[GRIDS]\r\ndbgDubl0=FAM,  80,  Фамилия,  \r\n"},
    {"unix line ends kept", "[FORMS]\na=1\n", "FORMS", "A", "5", "[FORMS]\nA=5\n"},
    {"same key in another section untouched", "[GRIDS]\nk=1\n[FORMS]\nk=2\n", "FORMS", "k", "3",
     "[GRIDS]\nk=1\n[FORMS]\nk=3\n"},
};

// Gives the case's name in gtest failure output in place of a dump of its bytes.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

}  // namespace

class ProfileWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ProfileWrite, ChangesOnlyItsLineAndReachesTheFileAtOnce) {
    const WriteCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath("Gorn32.ini");
    // A null before leaves the file absent, so the write must create it.
    if (c.before) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(cp(c.before));
    }
    ProfileFile ini(path);
    ini.writeString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QString::fromUtf8(c.value));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The exact bytes are compared, so the line ends, the order and the blanks around '=' must all
    // match.
    EXPECT_EQ(f.readAll(), cp(c.after));
    // a second object (another program) reads it back, blanks around it not significant
    EXPECT_EQ(ProfileFile(path).readString(QString::fromUtf8(c.section).toLower(),
                                           QString::fromUtf8(c.key).toUpper()),
              QString::fromUtf8(c.value).trimmed());
}

// Test names allow only letters, digits and underscores, so every other character of a case name
// becomes '_'.
INSTANTIATE_TEST_SUITE_P(Cases, ProfileWrite, ::testing::ValuesIn(kWrites),
                         [](const auto& p) {
                             std::string n = p.param.name;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(ProfileFile, AbsentThingsReadAsAbsentAndAFailedWriteRaises) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    ProfileFile ini(path);
    // A missing key reads as an empty optional, or as the default when one is given.
    EXPECT_FALSE(ini.readString("FORMS", "x").has_value());
    EXPECT_EQ(ini.readString("FORMS", "x", "err"), "err");
    ini.writeString("FORMS", "x", "1");
    EXPECT_FALSE(ini.readString("GRIDS", "x").has_value());
    EXPECT_FALSE(ini.readString("FORMS", "y").has_value());
    // keys finds the section in lower case and lists the key as it was written.
    EXPECT_EQ(ini.keys("forms"), QStringList{"x"});

    // The folder does not exist, so the write must throw a dbe::Error with WriteError and an
    // "Unable to write to " message.
    ProfileFile nowhere(dir.filePath("no/such/folder/b.ini"));
    try {
        nowhere.writeString("FORMS", "x", "1");
        FAIL() << "no error";
    } catch (const dbe::Error& e) {
        EXPECT_EQ(e.code(), dbe::code::WriteError);
        EXPECT_NE(std::string(e.what()).find("Unable to write to "), std::string::npos);
    }
}

// A writable settings file in a folder where no file can be made (a program folder that only
// the administrator may change) still takes the program's writes, as it does for other
// programs that change it in place.
TEST(ProfileFile, AWritableFileInAClosedFolderIsWrittenInPlace) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Gorn32.ini");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[FORMS]\r\nfmMain0=0,  1,  2,  3,  4\r\n");
    }
    guitest::WriteProtect closed(dir.path(), true);
    // Skipped where the folder cannot be closed to new files.
    if (!closed.holds()) GTEST_SKIP() << "no way here to keep new files out of a folder";
    ProfileFile ini(path);
    ini.writeString("FORMS", "fmAbout0", "0,  5,  6,  7,  8");
    ini.writeString("FORMS", "fmMain0", "2,  1,  2,  3,  4");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The existing fmMain0 is replaced on its own line, and fmAbout0 is added after it at the end
    // of the section.
    EXPECT_EQ(f.readAll(), QByteArray("[FORMS]\r\nfmMain0=2,  1,  2,  3,  4\r\nfmAbout0=0,  5,  6,  7,  8\r\n"));
}
