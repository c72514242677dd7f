// The settings file: window placements and grid column layouts.
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <vector>

#include "../../ui/gui_tests/gui_test_util.h"
#include "application.h"
#include "form.h"
#include "window_settings.h"

using namespace gorn;

namespace gorn {
// Readable columns in failure messages.
void PrintTo(const GridColumn& c, std::ostream* os) {
    *os << c.fieldName.toStdString() << "/" << c.width << "/" << c.title.toStdString();
}
}  // namespace gorn

namespace {

// Each test gets its own temporary program folder with Gorn32.ini open in it. TearDown closes the
// file before dir_ is destroyed.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::setProgramFolder(dir_.path());
        OpenIniFile("Gorn32");
    }
    void TearDown() override {
        CloseIniFile();
        ui::setProgramFolder(QString());
    }
    void store(const QString& section, const QString& key, const QString& value) {
        SetupIni()->writeString(section, key, value);
    }
    QString stored(const QString& section, const QString& key) {
        return SetupIni()->readString(section, key, "<none>");
    }
    QTemporaryDir dir_;
};

// These are the design bounds a window keeps whenever the stored value is missing or rejected.
const QRect kDesign(10, 20, 300, 200);

struct LoadCase {
    const char* name;
    const char* value;  // nullptr: no key
    ui::WindowKind kind;
    QRect bounds;  // of the normal window
};

// FakeGrid keeps columns in memory. Its name and tag form the key, "dbgDubl0" by default.
struct FakeGrid : GridColumnList {
    QString name = "dbgDubl";
    int tag = 0;
    std::vector<GridColumn> cols;
    QString gridName() const override { return name; }
    int gridTag() const override { return tag; }
    int columnCount() const override { return int(cols.size()); }
    GridColumn column(int i) const override { return cols[size_t(i)]; }
    void setColumn(int i, const GridColumn& c) override { cols[size_t(i)] = c; }
};

// The titles are long so that five columns cannot fit in one 170-character part, which forces a
// continuation part.
std::vector<GridColumn> design() {
    return {{"FIOI", 180, "Фамилия имя и отчество данника по списку"},
            {"DATROG", 80, "Дата рождения данника (полная как в паспорте)"},
            {"INN", 100, "Идентификационный номер налогоплательщика данника"},
            {"NOM", 50, "Номер записи"},
            {"ADRES", 200, "Адрес"}};
}

}  // namespace

// Stored items are state, top, left, height and width. For example, "0, 108, 200, 122, 544" gives
// QRect(200, 108, 544, 122). Keys match ignoring case (FMSPISDBL0 serves fmSpisDbl). States 1 and
// 2 and any other number set the kind but keep the design bounds. A broken item or too few items
// leave the design placement.
TEST_F(SettingsTest, LoadFormPosByStoredValue) {
    // Blanks push "4009" to start at character 38, so a value read back to 40 characters ends in
    // "40", giving width 40.
    QString cut40 = "0,  10,  20,  300,";
    cut40 += QString(38 - cut40.size(), ' ') + "4009";  // the width is cut to "40"
    const LoadCase cases[] = {
        {"missing key", nullptr, ui::WindowKind::Normal, kDesign},
        {"normal", "0,  108,  200,  122,  544", ui::WindowKind::Normal, QRect(200, 108, 544, 122)},
        {"negative bounds", "0,  -5,  -20,  150,  400", ui::WindowKind::Normal, QRect(-20, -5, 400, 150)},
        {"minimised", "1,  5,  5,  5,  5", ui::WindowKind::Minimized, kDesign},
        {"maximised keeps the design bounds as normal ones", "2,  5,  5,  5,  5",
         ui::WindowKind::Maximized, kDesign},
        {"any other state is maximised", "7", ui::WindowKind::Maximized, kDesign},
        {"broken state", "x,  5,  5,  5,  5", ui::WindowKind::Normal, kDesign},
        {"broken bound", "0,  5,  5,  z,  5", ui::WindowKind::Normal, kDesign},
        {"missing bounds", "0,  5,  5", ui::WindowKind::Normal, kDesign},
        {"err", "err", ui::WindowKind::Normal, kDesign},
        {"cut to 40 characters", nullptr, ui::WindowKind::Normal, QRect(20, 10, 40, 300)},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Form w;
        w.setObjectName("fmSpisDbl");
        w.setDesignBounds(kDesign.x(), kDesign.y(), kDesign.width(), kDesign.height());
        if (c.value) store("FORMS", "FMSPISDBL0", c.value);
        if (QString(c.name).startsWith("cut")) store("FORMS", "fmSpisDbl0", cut40);
        LoadFormPos(&w);
        EXPECT_EQ(w.windowKind(), c.kind);
        // Switching back to Normal makes bounds() report the normal placement, which for minimised
        // and maximised windows stays the design.
        w.setWindowKind(ui::WindowKind::Normal);
        EXPECT_EQ(w.bounds(), c.bounds);
    }
}

// A placement whose title bar would be out of reach (stored on a larger screen): the window
// opens moved onto the screen, its size kept, or cut to the screen where it is larger.
TEST_F(SettingsTest, LoadFormPosMovesAPlacementOutOfReachOntoTheScreen) {
    // The expected placements are worked out from the primary screen's available area.
    const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        QRect stored, opens;
    };
    // Off to the right, the left is moved so the right edge meets a.right(), giving
    // a.right()+1-400, while the top and size stay. A window larger than the screen is cut to the
    // available area itself.
    const Case cases[] = {
        {"off to the right", QRect(a.right() + 300, a.top() + 40, 400, 300),
         QRect(a.right() + 1 - 400, a.top() + 40, 400, 300)},
        {"larger than the screen, below it", QRect(a.left() + 20, a.bottom() + 100, a.width() + 100, a.height() + 50),
         a},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The value is written in stored order: top, left, height, width.
        store("FORMS", "fmImpSpis0",
              QStringLiteral("0,  %1,  %2,  %3,  %4").arg(c.stored.top()).arg(c.stored.left())
                  .arg(c.stored.height()).arg(c.stored.width()));
        ui::Form w;
        w.setObjectName("fmImpSpis");
        LoadFormPos(&w);
        EXPECT_EQ(w.bounds(), c.opens);
    }
}

// Normal and minimised windows write their bounds after the state, for example "1,  2,  1,  100,
// 300" for a minimised window at (1, 2). For a maximised window only "2,  " is checked. The tag is
// appended to the key.
TEST_F(SettingsTest, SaveFormPosWritesStateAndBoundsPerMode) {
    struct Case {
        int tag;
        ui::WindowKind kind;
        QRect bounds;
        const char* value;
    };
    const Case cases[] = {
        {4, ui::WindowKind::Normal, QRect(-20, -5, 400, 150), "0,  -5,  -20,  150,  400"},
        {10, ui::WindowKind::Minimized, QRect(1, 2, 300, 100), "1,  2,  1,  100,  300"},
        {11, ui::WindowKind::Maximized, QRect(1, 2, 300, 100), "2,  "},
    };
    for (const Case& c : cases) {
        ui::Form w;
        w.setObjectName("fmDataServ");
        w.setTag(c.tag);
        w.setBounds(c.bounds);
        w.setWindowKind(c.kind);
        SaveFormPos(&w);
        EXPECT_TRUE(stored("FORMS", "fmDataServ" + QString::number(c.tag)).startsWith(c.value))
            << c.tag << " " << stored("FORMS", "fmDataServ" + QString::number(c.tag)).toStdString();
    }
    // one placement per mode, and a saved one comes back
    ui::Form again;
    // Each tag has its own key, so tag 4's normal placement survives the saves under tags 10 and
    // 11.
    again.setObjectName("fmDataServ");
    again.setTag(4);
    LoadFormPos(&again);
    EXPECT_EQ(again.bounds(), QRect(-20, -5, 400, 150));
}

// Columns are written as field, width and title triples joined by ",  ". When the text would pass
// 170 characters, a "~1~" item ends the part, and the rest goes under the key made by GridPartKey
// and the tag, "dbgDubl~1~0".
TEST_F(SettingsTest, GridColumnsPastA170CharacterPartContinueUnderTheTildeKey) {
    FakeGrid grid;
    grid.cols = design();
    std::swap(grid.cols[0], grid.cols[2]);  // the user moved a column
    grid.cols[1].width = 95;
    const std::vector<GridColumn> saved = grid.cols;
    SaveGridColumns(grid);

    const QString part0 = stored("GRIDS", "dbgDubl0");
    const QString part1 = stored("GRIDS", "dbgDubl~1~0");
    // Values are read back without trailing blanks, so two blanks are appended to compare with the
    // text as written.
    EXPECT_EQ(part0 + "  ",
              "INN,  100,  Идентификационный номер налогоплательщика данника,  DATROG,  95,  Дата "
              "рождения данника (полная как в паспорте),  FIOI,  180,  Фамилия имя и отчество "
              "данника по списку,  ~1~,  ");
    EXPECT_EQ(part1 + "  ", "NOM,  50,  Номер записи,  ADRES,  200,  Адрес,  ");
    EXPECT_LE(part0.size(), 255);
    // on disk each part ends with the separator (read back, trailing blanks do not count)
    QFile f(SetupIni()->path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray raw = f.readAll();
    EXPECT_TRUE(raw.contains("~1~,  \r\n"));
    EXPECT_TRUE(raw.contains("dbgDubl~1~0=NOM,  50,  "));

    // read back, every column gets its field, width and title, those of the part after the
    // "~1~" item too
    FakeGrid fresh;
    fresh.cols = design();
    // Titles are set to "?" so that equality below proves every title, those from the continuation
    // part included, came from the file.
    for (GridColumn& c : fresh.cols) c.title = "?";
    LoadGridColumns(fresh);
    EXPECT_EQ(fresh.cols, saved);
}

TEST_F(SettingsTest, GridColumnsKeepTheirDesignWhenTheStoredLayoutDoesNotFit) {
    struct Case {
        const char* name;
        const char* value;  // nullptr: no key
        std::vector<GridColumn> expected;
    };
    auto d = design();
    auto shorter = d;
    // Only the first two columns are replaced by the stored triples; the other three keep their
    // design.
    shorter[0] = {"NOM", 40, "Номер"};
    shorter[1] = {"FIOI", 150, "ФИО"};
    const Case cases[] = {
        {"missing key", nullptr, d},
        {"broken width", "NOM,  4x,  Номер,  FIOI,  150,  ФИО,  ", d},
        {"fewer stored columns: the rest keep their design", "NOM,  40,  Номер,  FIOI,  150,  ФИО,  ",
         shorter},
        {"lost continuation part", "NOM,  40,  Номер,  FIOI,  150,  ФИО,  ~7~,  ", shorter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeGrid grid;
        grid.name = "dbgSpr";
        grid.tag = 1;
        grid.cols = d;
        if (c.value) store("GRIDS", "dbgSpr1", c.value);
        LoadGridColumns(grid);
        EXPECT_EQ(grid.cols, c.expected);
    }
}

// NameWithNum appends the number. GridPartKey gives the bare name for part 0 and name~n~ for part
// n. SettingsItem counts from 1 and gives "" past the last item.
TEST(SettingsKeys, NameWithNumAndGridPartKey) {
    EXPECT_EQ(NameWithNum("fmImpKladr", 222), "fmImpKladr222");
    EXPECT_EQ(NameWithNum("fmIFLData", 11), "fmIFLData11");
    EXPECT_EQ(GridPartKey("dbgDubl", 0), "dbgDubl");
    EXPECT_EQ(NameWithNum(GridPartKey("dbgDubl", 1), 0), "dbgDubl~1~0");
    EXPECT_EQ(SettingsItem("0,  10,  20", 2), "10");
    EXPECT_EQ(SettingsItem("0,  10,  20", 4), "");
}

// After CloseIniFile, each of the four procedures must abort a debug build with the message
// matched below. A release build skips the test.
TEST(SettingsFileLifetime, PlacementsOutsideOpenAndCloseStopADebugBuild) {
#ifdef NDEBUG
    GTEST_SKIP() << "a release build opens the file again";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child starts afresh, not forked
    QTemporaryDir dir;
    ui::setProgramFolder(dir.path());
    OpenIniFile("Gorn32");
    CloseIniFile();
    ui::Form w;
    w.setObjectName("fmAbout");
    FakeGrid grid;
    grid.cols = design();
    EXPECT_DEATH(LoadFormPos(&w), "settings file is used outside");
    EXPECT_DEATH(SaveFormPos(&w), "settings file is used outside");
    EXPECT_DEATH(LoadGridColumns(grid), "settings file is used outside");
    EXPECT_DEATH(SaveGridColumns(grid), "settings file is used outside");
    ui::setProgramFolder(QString());
#endif
}
