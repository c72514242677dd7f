// Window placements go round: a window opens again exactly where the user left it, whether it
// restores its placement once it is up (the main window), in its show handler or before it is
// shown, and whether it can be resized or not. The same tests run on a virtual X server with a
// window manager (ctest entry gorn32_windows_under_wm), where a window's frame is known only
// while the window is shown, and offscreen.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

#include "../../service/tests/service_fixture.h"
#include "../../ui/gui_tests/gui_test_util.h"
#include "about_window.h"
#include "application.h"
#include "data_module.h"
#include "error_box.h"
#include "index_list.h"
#include "index_tags.h"
#include "kladr_region_window.h"
#include "main_window.h"
#include "reference_flags_window.h"
#include "window_settings.h"

using namespace gorn;
using guitest::frameComesTo;

namespace {

const char* const kKinds[] = {"MainWindowRestoredOnceUp", "FixedSizeRestoredInShowHandler",
                              "RestoredInShowHandler", "RestoredBeforeShown"};

// Opens a window as the program does, runs act while it is up, and closes it as a user does.
using Opening = std::function<void(const std::function<void(ui::Form*)>& act)>;

struct Kind {
    const char* key;  // in "FORMS"
    bool resizable;
    bool dialog;
    std::optional<QRect> design;  // the outer rectangle before any placement is stored
    Opening open;
};

class Placement : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        guitest::usePrivateRuntimeDir();
        ASSERT_TRUE(guitest::waitForWindowManager()) << "no window manager came up";
        ui::setProgramFolder(dir_.path());
        ui::setErrorBoxHandler([this](const QString& m) { errors_ << m; });
        ui::setTerminateAction([] {});
        const dk::IndexList list = dk::MakeIndexList();
        for (const char* n : {"K1REG", "K7SOCR", "KLSTR22", "KLDOC30", "KLDOX31"}) {
            svctest::Installation::create("DK_S", n);
            dbe::Table t;
            t.setDatabaseName("DK_S");
            t.setTableName(n);
            dk::CreateIndexes(t, list);
        }
        svctest::append("DK_S", "K1REG", {{{"KODREG", "01"}, {"NAME", "Адыгея"}, {"TIP", "101"}}});
        svctest::append("DK_S", "KLDOX31", {{{"KOD", "1010"}, {"NAME", "Дивиденды"}}});
        dm_ = std::make_unique<dk::TdmGORN>([this](const std::exception& e) { errors_ << ui::errorMessage(e); });
    }
    void TearDown() override {
        dm_.reset();
        ui::setMainWindow(nullptr);
        ui::setTerminateAction(nullptr);
        ui::setErrorBoxHandler(nullptr);
        ui::setProgramFolder(QString());
    }

    QString stored(const QString& key) {
        OpenIniFile("Gorn32");
        const QString v = SetupIni()->readString("FORMS", key, "<none>");
        CloseIniFile();
        return v;
    }

    // The windows of each kind (in the order of kKinds), opened through their own opening
    // procedures.
    std::vector<Kind> kinds() {
        auto modal = [](std::function<void()> show, std::function<void(QWidget*)> close) {
            return [show, close](const std::function<void(ui::Form*)>& act) {
                OpenIniFile("Gorn32");
                guitest::answerNextModal([&](QWidget* m) {
                    auto* f = qobject_cast<ui::Form*>(m);
                    ASSERT_TRUE(f);
                    act(f);
                    close(m);
                });
                show();
                CloseIniFile();
            };
        };
        auto exitButton = [](QWidget* m) { m->findChild<QPushButton*>("bbnExit")->click(); };
        return {
            {"fmMain0", true, false, QRect(200, 108, 544, 122),
             [](const std::function<void(ui::Form*)>& act) {
                 auto w = std::make_unique<TfmMain>();
                 w->setStartCheck([](dk::StartCheckHost&) {});
                 ui::setMainWindow(w.get());
                 w->show();
                 ASSERT_TRUE(guitest::waitFor([&] { return w->startupFinished(); }));
                 act(w.get());
                 w->close();  // the program ends: the window goes down, then is destroyed
                 ui::setMainWindow(nullptr);
             }},
            {"fmAbout0", false, true, std::nullopt,
             modal([] { ShowAbout(); }, [](QWidget* m) { m->close(); })},
            {"fmImpKladr222", true, false, QRect(120, 90, 700, 460),
             modal([this] { ShowImpKladr(*dm_, true); }, exitButton)},
            {"fmSprTools1", true, false, QRect(200, 108, 544, 375),
             modal([] { ShowSprTools(1); }, exitButton)},
        };
    }

    QTemporaryDir dir_;
    svctest::Installation inst_;
    std::unique_ptr<dk::TdmGORN> dm_;
    QStringList errors_;
};

QString placementText(const QRect& r) {
    return QStringLiteral("0,  %1,  %2,  %3,  %4").arg(r.top()).arg(r.left()).arg(r.height()).arg(r.width());
}

}  // namespace

TEST_P(Placement, TheWindowOpensWhereTheUserLeftIt) {
    const Kind kind = kinds()[size_t(GetParam())];
    // Openings in turn: the user leaves the window where it is, or moves it (into the corner
    // once) and, where it can be resized, makes it larger or smaller.
    struct Step {
        int dx, dy, dw, dh;
        bool toCorner;
    };
    const Step steps[] = {{0, 0, 0, 0, false}, {37, 23, 31, 17, false},    {0, 0, 0, 0, false},
                          {0, 0, 0, 0, true},  {120, 95, -19, -11, false}, {0, 0, 0, 0, false}};
    // Partly off the screen where the window system lets a window open there: the window
    // manager opens a dialog inside the screen, the offscreen platform any window.
    const QPoint corner = guitest::underWindowManager() && !kind.dialog ? QPoint(-13, -7) : QPoint(0, 0);
    std::optional<QRect> left;  // where the user left the window
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        const Step& s = steps[i];
        kind.open([&](ui::Form* w) {
            if (left) {
                ASSERT_TRUE(frameComesTo(w, *left));
                if (i == 2) guitest::saveScreenShot(QStringLiteral("placement-") + w->objectName());
            } else if (kind.design) {
                ASSERT_TRUE(frameComesTo(w, *kind.design));
            } else {
                ASSERT_TRUE(guitest::waitFramed(w));
            }
            QRect target = guitest::frameOf(w);
            if (s.toCorner) target.moveTopLeft(corner);
            target.translate(s.dx, s.dy);
            if (kind.resizable) target.setSize(target.size() + QSize(s.dw, s.dh));
            // as the user drags and resizes the frame (the client area goes with it)
            w->setGeometry(target.marginsRemoved(w->windowHandle()->frameMargins()));
            ASSERT_TRUE(frameComesTo(w, target, false));
            left = target;
        });
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(left);
        EXPECT_EQ(stored(kind.key), placementText(*left));
    }
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join("; ").toStdString();
}

// A placement stored on a larger screen, or edited by hand, that would leave the window's title
// bar out of the user's reach: the window opens moved onto the screen, its size kept (cut to the
// screen where larger); one whose title bar the user can take hold of opens as stored. The screen
// is the offscreen platform's (800 x 800), or the 800 x 600 X server of gorn32_small_screen_under_wm.
TEST_P(Placement, AStoredPlacementOutOfReachOpensOnTheScreen) {
    const Kind kind = kinds()[size_t(GetParam())];
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize stored(400, 300);
    // s: the size the window has, the stored one or a fixed window's own
    using Place = QRect (*)(const QRect& a, QSize s);
    // Partly off the screen where the window system lets a window open there (as in
    // TheWindowOpensWhereTheUserLeftIt): the offscreen platform keeps a window's left and top
    // edges on the screen, a window manager a dialog inside the screen.
    enum Off { On, OffLeftOrTop, OffRightOrBottom };
    struct Case {
        const char* name;
        Place stored, opens;
        Off partlyOff;
        bool resizableOnly;
    };
    const Case cases[] = {
        {"off to the right", [](const QRect& a, QSize) { return QRect(a.right() + 200, a.top() + 90, 400, 300); },
         [](const QRect& a, QSize s) { return QRect(QPoint(a.right() + 1 - s.width(), a.top() + 90), s); }},
        {"below", [](const QRect& a, QSize) { return QRect(a.left() + 60, a.bottom() + 150, 400, 300); },
         [](const QRect& a, QSize s) { return QRect(QPoint(a.left() + 60, a.bottom() + 1 - s.height()), s); }},
        {"left and above", [](const QRect& a, QSize) { return QRect(a.left() - 1500, a.top() - 1200, 400, 300); },
         [](const QRect& a, QSize s) { return QRect(a.topLeft(), s); }},
        {"the title bar above the screen, the rest on it",
         [](const QRect& a, QSize) { return QRect(a.left() + 70, a.top() - 60, 400, 300); },
         [](const QRect& a, QSize s) { return QRect(QPoint(a.left() + 70, a.top()), s); }},
        {"larger than the screen and off it",
         [](const QRect& a, QSize) { return QRect(a.right() + 100, a.bottom() + 100, a.width() + 300, a.height() + 200); },
         [](const QRect& a, QSize) { return a; }, On, true},
        {"partly off to the left and the top, the title bar on the screen",
         [](const QRect& a, QSize) { return QRect(a.left() - 150, a.top() - 5, 400, 300); },
         [](const QRect& a, QSize s) { return QRect(QPoint(a.left() - 150, a.top() - 5), s); }, OffLeftOrTop},
        {"partly off to the right and the bottom, the title bar on the screen",
         [](const QRect& a, QSize) { return QRect(a.right() - 250, a.bottom() - 100, 400, 300); },
         [](const QRect& a, QSize s) { return QRect(QPoint(a.right() - 250, a.bottom() - 100), s); },
         OffRightOrBottom},
        {"on the screen", [](const QRect& a, QSize) { return QRect(a.left() + 37, a.top() + 23, 400, 300); },
         [](const QRect& a, QSize s) { return QRect(QPoint(a.left() + 37, a.top() + 23), s); }},
        {"filling the screen", [](const QRect& a, QSize) { return a; }, [](const QRect& a, QSize) { return a; },
         On, true},
    };
    int shot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.resizableOnly && !kind.resizable) continue;
        const bool wm = guitest::underWindowManager();
        if (c.partlyOff != On && kind.dialog && wm) continue;
        if (c.partlyOff == OffLeftOrTop && !wm) continue;
        OpenIniFile("Gorn32");
        SetupIni()->writeString("FORMS", kind.key, placementText(c.stored(area, stored)));
        CloseIniFile();
        kind.open([&](ui::Form* w) {
            ASSERT_TRUE(guitest::waitFramed(w));
            const QSize s = kind.resizable ? stored : guitest::frameOf(w).size();
            EXPECT_TRUE(frameComesTo(w, c.opens(area, s)));
            if (shot++ == 0) guitest::saveScreenShot(QStringLiteral("reachable-") + w->objectName());
        });
        ASSERT_FALSE(HasFatalFailure());
    }
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join("; ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Windows, Placement, ::testing::Range(0, int(std::size(kKinds))),
                         [](const auto& kind) { return std::string(kKinds[kind.param]); });

// A window placed while no window of its kind has been framed yet, and never shown afterwards,
// measures and so stores the placement it was given (the record windows of the duplicate
// windows live so from the start to the end when the user opens none of them); it crept by the
// frame of its kind, learned meanwhile from another window, at every run.
TEST(HiddenPlacement, AWindowNeverShownStoresThePlacementItWasGiven) {
    guitest::usePrivateRuntimeDir();
    ASSERT_TRUE(guitest::waitForWindowManager()) << "no window manager came up";
    const Qt::WindowFlags kind = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint;  // no other test's
    ui::Form hidden(nullptr, kind);
    const QRect given(150, 130, 300, 200);
    hidden.setDesignBounds(given.left(), given.top(), given.width(), given.height());
    ui::Form shown(nullptr, kind);
    shown.setDesignBounds(500, 300, 300, 200);
    shown.show();
    ASSERT_TRUE(guitest::waitFramed(&shown));
    (void)shown.bounds();  // its frame, the frame of the kind, is known now
    EXPECT_EQ(hidden.bounds(), given);
}
