// Delay and the time of day, the message pump, the shell, the gauge and the window titles.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontInfo>
#include <QGuiApplication>
#include <QRawFont>
#include <QTime>
#include <QTimer>

#include "application.h"
#include "delay.h"
#include "gauge.h"
#include "gui_test_util.h"
#include "shell.h"
#include "timers.h"
#include "window_titles.h"

#ifdef DK_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#endif

TEST(Delay, TimeToMSecAndTheWaitAcrossMidnight) {
    EXPECT_EQ(ui::TimeToMSec(QTime(0, 0, 0, 0)), 0);
    // One hour, two minutes, three seconds and four milliseconds is 3,600,000 + 120,000 + 3,000 +
    // 4 = 3,723,004.
    EXPECT_EQ(ui::TimeToMSec(QTime(1, 2, 3, 4)), 3'723'004);
    EXPECT_EQ(ui::TimeToMSec(QTime(23, 59, 59, 999)), 86'399'999);

    // a clock 100 ms before midnight, advancing 10 ms per look; a posted event runs meanwhile
    struct Case {
        // start is the fake clock in milliseconds of the day, ms is the wait, and looksAtLeast is
        // the fewest clock reads such a wait takes at 10 ms per read.
        int start, ms, looksAtLeast;
    };
    // The first case starts 100 ms before midnight, so after ten reads the clock wraps to 0. The
    // wait must still run its full 300 ms, about 30 reads, across the wrap. A zero wait reads the
    // clock no more than twice and lets no posted event run.
    for (const Case c : {Case{86'399'900, 300, 30}, Case{1000, 50, 5}, Case{5, 0, 0}}) {
        int clock = c.start, looks = 0;
        ui::setTimeOfDaySource([&] {
            ++looks;
            // The modulo wraps the fake clock at 86,400,000 ms, the length of a day.
            const int now = clock % 86'400'000;
            clock += 10;
            return now;
        });
        bool ran = false;
        // A zero-time timer runs only if Delay processes events while it waits, which is expected
        // only for positive waits.
        QTimer::singleShot(0, [&] { ran = true; });
        ui::Delay(c.ms);
        ui::setTimeOfDaySource(nullptr);
        EXPECT_GE(looks, c.looksAtLeast) << c.start;
        EXPECT_LE(looks, c.looksAtLeast + 2) << c.start;
        EXPECT_EQ(ran, c.ms > 0) << c.start;
        // Runs a timer left pending by the zero wait while the flag it captured by reference still
        // exists.
        QCoreApplication::processEvents();
    }
}

TEST(MessagePump, ProcessesAtMostEveryIntervalUnlessForced) {
    // With a 60 s interval, a plain pump right after construction processes nothing, while a
    // forced pump processes the posted event at once.
    ui::MessagePump pump(60'000);
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    pump.pump();
    EXPECT_FALSE(ran);
    pump.pump(true);
    EXPECT_TRUE(ran);
}

TEST(Shell, ExecFilePassesTheWholeNameAndReportsNothing) {
    // The file name is over 140 characters and has a Cyrillic folder, and the parameters are 150
    // characters, so any cut-off would show in what the handler sees.
    const QString longName = QStringLiteral("/") + QString(120, QLatin1Char('d')) +
                             QStringLiteral("/Программы/dkws32.EXE");
    QString seenFile, seenParams;
    int seenShow = -1;
    ui::setShellHandler([&](const QString& f, const QString& p, int s) {
        seenFile = f;
        seenParams = p;
        seenShow = s;
        return true;
    });
    // The handler takes the call in place of the shell. A result above 32 counts as success, and
    // swShowNormal reaches the handler as 1.
    EXPECT_GT(ui::ExecFile(nullptr, longName, QString(150, QLatin1Char('p')), ui::swShowNormal), 32);
    ui::setShellHandler(nullptr);
    EXPECT_EQ(seenFile, longName);
    EXPECT_EQ(seenParams.size(), 150);
    EXPECT_EQ(seenShow, 1);
    // With the handler cleared, a file that does not exist gives a result of 32 or less.
    EXPECT_LE(ui::ExecFile(nullptr, "/no/such/dkws32.EXE", "", ui::swShowNormal), 32);
}

TEST(Gauge, PercentTextColoursAndRepaint) {
    struct Case {
        int max, progress, percent;
    };
    ui::Gauge g;
    g.resize(200, 20);
    g.show();
    // 1 of 3 gives 33 and 2 of 3 gives 66, so the percentage is cut, not rounded. A maximum of 0
    // gives 0, and progress over the maximum (15 of 10) gives 100.
    for (const Case c : {Case{100, 0, 0}, Case{3, 1, 33}, Case{3, 2, 66}, Case{7, 7, 100},
                         Case{0, 5, 0}, Case{10, 15, 100}}) {
        g.setMaxValue(c.max);
        g.setProgress(c.progress);
        EXPECT_EQ(g.percentDone(), c.percent) << c.max << "/" << c.progress;
        EXPECT_EQ(g.percentText(), QString::number(c.percent) + "%");
    }
    g.setForeColor(Qt::blue);
    g.setBackColor(Qt::yellow);
    g.setMaxValue(4);
    g.setProgress(2);
    // At 2 of 4 on 200 pixels, x=10 lies in the done half and x=190 in the rest.
    const QImage img = g.grab().toImage();
    EXPECT_EQ(QColor(img.pixel(10, 3)), QColor(Qt::blue));    // the done half
    EXPECT_EQ(QColor(img.pixel(190, 3)), QColor(Qt::yellow));  // the rest
    guitest::saveShot(&g, "Gauge");
}

TEST(Gauge, StepsShowOnlyWhatTheBarOrThePercentageShows) {
    ui::Gauge g;
    g.resize(200, 20);
    g.setMaxValue(100000);
    struct Case {
        int to, shown;  // stepTo(to) leaves the gauge at shown
    };
    // 100 000 rows on 200 pixels: a pixel every 500 rows, a percent every 1 000.
    for (const Case c : {Case{1, 0}, Case{499, 0}, Case{500, 500}, Case{999, 500}, Case{1000, 1000},
                         Case{99999, 99999}, Case{100000, 100000}}) {
        g.stepTo(c.to);
        EXPECT_EQ(g.progress(), c.shown) << c.to;
    }
    // With a maximum of 0, any step is cut to 0.
    g.setMaxValue(0);
    g.stepTo(3);
    EXPECT_EQ(g.progress(), 0);  // cut to the maximum, as any position
}

TEST(WindowTitles, AnotherProcessHoldingATitleIsFoundUntilItEnds) {
    // The process id in the title keeps runs at the same time from seeing each other's windows.
    const QString title = QStringLiteral("Обновитель \"Данника\" тест %1").arg(QCoreApplication::applicationPid());
    EXPECT_FALSE(ui::topLevelWindowExists(title));
    {
        guitest::TitleHolder holder({title});
        ASSERT_TRUE(holder.ok());
        EXPECT_TRUE(ui::topLevelWindowExists(title));
        // A trailing blank or a change of case is not a match.
        EXPECT_FALSE(ui::topLevelWindowExists(title + " "));  // exact comparison
        EXPECT_FALSE(ui::topLevelWindowExists(title.toUpper()));
        holder.release();
        EXPECT_FALSE(ui::topLevelWindowExists(title));
    }
    {
        ui::TitleLock own(title);  // this process's own title counts too
        EXPECT_TRUE(own.held());
        EXPECT_TRUE(ui::topLevelWindowExists(title));
    }
    EXPECT_FALSE(ui::topLevelWindowExists(title));
}

#ifdef DK_HAVE_XCB
namespace {

// A top-level window of another X11 client (a connection of its own), with a title and no
// window class, as a program that is not built on Qt may have.
class ForeignWindow {
  public:
    // Creates a 120 by 60 window on the first screen's root, writes the title as an 8-bit property
    // of the given name and type, maps it only if asked, and flushes so the server has it all.
    ForeignWindow(xcb_connection_t* c, const QByteArray& property, const QByteArray& type,
                  const QByteArray& title, bool mapped)
        : c_(c), w_(xcb_generate_id(c)) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w_, screen->root, 10, 10, 120, 60, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w_, atom(property), atom(type), 8,
                            uint32_t(title.size()), title.constData());
        if (mapped) xcb_map_window(c, w_);
        xcb_flush(c);
    }
    // Flushing makes the destruction reach the server, so other clients stop finding the title.
    ~ForeignWindow() {
        xcb_destroy_window(c_, w_);
        xcb_flush(c_);
    }

  private:
    // Interns the name on this connection. It falls back to XCB_ATOM_NONE when no reply comes and
    // frees the reply, which xcb allocates.
    xcb_atom_t atom(const QByteArray& name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, uint16_t(name.size()), name.constData()), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(r);
        return a;
    }
    xcb_connection_t* c_;
    xcb_window_t w_;
};

}  // namespace
#endif

TEST(WindowTitles, EveryTopLevelWindowOnAnX11DisplayByItsTitle) {
    // Headless runs have no X11 display and find none there; the ctest entry ui_windows_under_wm
    // runs this on an X server with a window manager.
    QWidget w;
    const QString title = QStringLiteral("Окно \"Данник\" %1").arg(QCoreApplication::applicationPid());
    w.setWindowTitle(title);
    w.show();
    // Off the xcb platform there is no X11 display, so the title list is expected to be empty.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        EXPECT_TRUE(ui::x11TopLevelTitles().isEmpty());
        return;
    }
    // The title is looked for only once a window manager is present, and it is polled because
    // mapping is not immediate.
    ASSERT_TRUE(guitest::waitForWindowManager());
    EXPECT_TRUE(guitest::waitFor([&] { return ui::topLevelWindowExists(title); }));
    w.hide();
#ifdef DK_HAVE_XCB
    // Another program's windows count whatever their class, shown or hidden, by either
    // property of the title; the comparison is exact.
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    const QString hidden = QStringLiteral("\"Данник\" %1").arg(QCoreApplication::applicationPid());
    const QString shown = QStringLiteral("Dannik %1").arg(QCoreApplication::applicationPid());
    {
        // One window is unmapped and titled through _NET_WM_NAME in UTF-8. The other is mapped and
        // titled through WM_NAME in Latin-1, so each property and both states are covered.
        ForeignWindow a(other, "_NET_WM_NAME", "UTF8_STRING", hidden.toUtf8(), false);
        ForeignWindow b(other, "WM_NAME", "STRING", shown.toLatin1(), true);
        EXPECT_TRUE(guitest::waitFor([&] { return ui::topLevelWindowExists(hidden); }));
        EXPECT_TRUE(guitest::waitFor([&] { return ui::topLevelWindowExists(shown); }));
        EXPECT_FALSE(ui::topLevelWindowExists(hidden + QLatin1Char(' ')));
        EXPECT_FALSE(ui::topLevelWindowExists(shown.toUpper()));
    }
    // Once both windows are destroyed, their titles must disappear.
    EXPECT_TRUE(guitest::waitFor([&] { return !ui::topLevelWindowExists(hidden); }));
    EXPECT_TRUE(guitest::waitFor([&] { return !ui::topLevelWindowExists(shown); }));
    // The connection is closed only after the windows' destructors have used it.
    xcb_disconnect(other);
#endif
}

TEST(Fonts, WindowsFontNamesMapToMetricCompatibleFontsWithCyrillic) {
    // The substitutions are installed before any of the fonts below is asked for.
    ui::installFontSubstitutions();
    struct Case {
        const char* asked;
        const char* got;
    };
    for (const Case c : {Case{"Arial", "Liberation Sans"}, Case{"Arial Cyr", "Liberation Sans"},
                         Case{"Times New Roman", "Liberation Serif"},
                         Case{"Times New Roman Cyr", "Liberation Serif"},
                         Case{"Courier New Cyr", "Liberation Mono"},
                         Case{"MS Sans Serif", "Liberation Sans"}}) {
        QFont f(QString::fromLatin1(c.asked));
        f.setPixelSize(13);
        EXPECT_EQ(QFontInfo(f).family(), QString::fromLatin1(c.got)) << c.asked;
        const QRawFont raw = QRawFont::fromFont(f);
        // Cyrillic capitals and small letters, Ё and ё, and the numero sign must all have glyphs
        // in the substitute font.
        for (char16_t ch : {u'А', u'я', u'Ё', u'ё', u'№'})
            EXPECT_TRUE(raw.supportsCharacter(QChar(ch))) << c.asked << " " << int(ch);
    }
}

TEST(StartTimer, FiresOnceAndNotAfterStop) {
    int runs = 0;
    ui::StartTimer once(qApp, 20, [&] { ++runs; });
    ui::StartTimer cancelled(qApp, 20, [&] { runs += 100; });
    once.start();
    cancelled.start();
    // Stopped before its 20 ms are up, so its 100 must never be added.
    cancelled.stop();
    EXPECT_TRUE(guitest::waitFor([&] { return runs > 0; }));
    // a timer of twice the interval started now comes due after a second run of the first
    bool later = false;
    ui::StartTimer probe(qApp, 40, [&] { later = true; });
    probe.start();
    EXPECT_TRUE(guitest::waitFor([&] { return later; }));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(once.isActive());
}
