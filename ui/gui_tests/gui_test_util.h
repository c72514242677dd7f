// Helpers of the GUI tests: answering a modal window, waiting (for the window manager and its
// frames too), pictures of windows and of the screen, the indicator column of a grid, and a
// second process that holds window titles.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QTableView>
#include <QScreen>
#include <QWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <memory>

#include "window_titles.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace guitest {

// How long a wait for what is bound to come may take before it counts as a hang: on a machine
// whose every core is busy a sanitizer build runs many times slower than alone, so no wait
// here gives up sooner.
inline constexpr int kPatienceMs = 120000;

// After a failure inside a modal window's handler: closes the window so that its modal loop
// ends and the test can go on to report. A close question that comes up on the way is
// answered "yes" (the button OKBtn of the question dialog), or the window would stay.
inline void closeAfterFailure(QWidget* window) {
    QPointer<QWidget> target(window);
    auto* poll = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, clock, target] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!target || !target->isVisible() || clock->elapsed() > 20000) {
            poll->stop();
            poll->deleteLater();
            return;
        }
        if (modal && modal != target) {
            if (auto* yes = modal->findChild<QAbstractButton*>(QStringLiteral("OKBtn")))
                yes->click();
            else
                modal->close();
        } else if (modal == target) {
            target->close();
        }
    });
    poll->start(20);
}

// Activates the window and gives the widget the focus, as a user's click into it does; asks
// again until it holds, since a window manager may first activate a window that has just
// been shown beside it. Returns whether the widget has the focus.
inline bool focusInWindow(QWidget* window, QWidget* widget, int timeoutMs = kPatienceMs) {
    QElapsedTimer t;
    t.start();
    while (QApplication::focusWidget() != widget && t.elapsed() < timeoutMs) {
        window->activateWindow();
        window->raise();
        widget->setFocus(Qt::MouseFocusReason);
        for (int i = 0; i < 10 && QApplication::focusWidget() != widget; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return QApplication::focusWidget() == widget;
}

// Runs act() on the first modal window that comes up within timeoutMs. When the test has
// failed inside act() and the window is still up, it is closed, so that its modal loop ends.
inline void answerNextModal(std::function<void(QWidget*)> act, int timeoutMs = kPatienceMs) {
    auto* poll = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    auto late = std::make_shared<bool>(false);
    clock->start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, clock, late, act = std::move(act), timeoutMs] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            if (clock->elapsed() >= timeoutMs && !*late) {
                ADD_FAILURE() << "no modal window came up";
                *late = true;
            }
            if (clock->elapsed() >= 4 * timeoutMs) {
                poll->stop();
                poll->deleteLater();
            }
            return;
        }
        poll->stop();
        poll->deleteLater();
        // A window that came up after the test gave up on it is only closed, so that the
        // test ends instead of waiting in its event loop.
        if (!*late) act(modal);
        if ((*late || ::testing::Test::HasFailure()) && QApplication::activeModalWidget() == modal)
            closeAfterFailure(modal);
    });
    poll->start(10);
}

// Runs act() on the first visible modal window that satisfies is() within timeoutMs (a modal
// window stays active beneath the ones it opens, so the next one is told by what it is).
// When the test has failed inside act() and the window is still up, it is closed.
inline void whenUp(std::function<bool(QWidget*)> is, std::function<void(QWidget*)> act,
                   int timeoutMs = kPatienceMs) {
    auto* poll = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        QWidget* m = QApplication::activeModalWidget();
        if (!m || !m->isVisible() || !is(m)) {
            if (clock->elapsed() > timeoutMs) {
                ADD_FAILURE() << "the expected window did not come up";
                poll->stop();
                poll->deleteLater();
            }
            return;
        }
        poll->stop();
        poll->deleteLater();
        act(m);
        if (::testing::Test::HasFailure() && QApplication::activeModalWidget() == m) closeAfterFailure(m);
    });
    poll->start(10);
}

// A test of whenUp: the window of that object name.
inline std::function<bool(QWidget*)> named(const char* name) {
    return [name](QWidget* w) { return w->objectName() == QLatin1String(name); };
}

// Processes messages until cond() holds or timeoutMs passed; returns whether it held. (Asking
// once more at the end may see a passing state gone: a window manager that reparents a window
// takes it out of the root's children before it lists it as its client.)
inline bool waitFor(const std::function<bool()>& cond, int timeoutMs = kPatienceMs) {
    QElapsedTimer t;
    t.start();
    for (;;) {
        if (cond()) return true;
        if (t.elapsed() >= timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// Handles what is already waiting (posted events, timers due, messages of the window system)
// as the event loop would next: before a check that something did not happen.
inline void handlePending() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Waits until cond() holds and goes on holding while the pending messages are handled for a
// moment: a window manager answers in its own time, and a state it passes through on the way
// must not count. Returns whether it held so.
inline bool waitSettled(const std::function<bool()>& cond, int timeoutMs = kPatienceMs) {
    QElapsedTimer t;
    t.start();
    while (waitFor(cond, int(std::max<qint64>(0, timeoutMs - t.elapsed())))) {
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < 150 && cond()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (cond()) return true;
        if (t.elapsed() >= timeoutMs) break;
    }
    return false;
}

// Chooses a file in an open dialog as a user typing its name and pressing Open does.
// (QFileDialog::selectFile leaves the name field alone while it has the focus; the dialog
// would then open the proposed name, and for a file that is not there wait on its warning.)
inline void chooseFile(QFileDialog* d, const QString& path) {
    auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* view = d->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    ASSERT_TRUE(edit && view) << "not Qt's own file dialog";
    view->selectionModel()->clear();
    edit->setText(path);
    static_cast<QDialog*>(d)->accept();
}

// Pictures of windows go into <build>/shots/<name>.png (never into the sources); those taken
// on the X server with the window manager get the suffix "-wm", beside the headless ones, and
// those on a screen of another size than the usual one its size too ("-wm-800x600x24").
inline QString shotPath(const QString& name) {
    const QString dir = QStringLiteral(DK_BIN_DIR "/../shots");
    QDir().mkpath(dir);
    QString suffix;
    if (qEnvironmentVariableIsSet("DK_WINDOW_MANAGER")) suffix = QStringLiteral("-wm");
    if (!suffix.isEmpty() && qEnvironmentVariableIsSet("DK_SCREEN"))
        suffix += QLatin1Char('-') + qEnvironmentVariable("DK_SCREEN");
    return dir + QLatin1Char('/') + name + suffix + QStringLiteral(".png");
}


inline void saveShot(QWidget* w, const QString& name) { EXPECT_TRUE(w->grab().save(shotPath(name))); }

// The whole screen as the user sees it: every window with its frame.
inline void saveScreenShot(const QString& name) {
    QScreen* s = QGuiApplication::primaryScreen();
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->grabWindow(0).save(shotPath(name)));
}

// The tests run on a virtual X server with a window manager when DK_WINDOW_MANAGER is set
// (cmake/with_window_manager.sh); there they wait for it before they show a window.
inline bool underWindowManager() { return qEnvironmentVariableIsSet("DK_WINDOW_MANAGER"); }

// Waits until the window is shown and, under a window manager, mapped in its frame.
inline bool waitFramed(QWidget* w, int timeoutMs = kPatienceMs) {
    return waitFor(
        [w] {
            const QWindow* h = w->windowHandle();
            return h && w->isVisible() && h->isExposed() &&
                   (!underWindowManager() || !h->frameMargins().isNull());
        },
        timeoutMs);
}

// Under a window manager: whether it stacks the window above the other one, and whether it has
// made the window the active one (it says so on the root window; nothing holds without one).
inline bool stackedAbove(const QWidget* upper, const QWidget* lower) {
    const QList<WId> order = ui::x11StackingOrder();
    const qsizetype u = upper->windowHandle() ? order.indexOf(upper->windowHandle()->winId()) : -1;
    const qsizetype l = lower->windowHandle() ? order.indexOf(lower->windowHandle()->winId()) : -1;
    return u >= 0 && l >= 0 && u > l;
}
inline bool activeForWindowManager(const QWidget* w) {
    return w->windowHandle() && ui::x11ActiveWindow() == w->windowHandle()->winId();
}

// Waits until the window manager frames windows. It announces itself before it manages them,
// and a window mapped in between is never framed: so it counts as up once a probe window has
// come up in a frame (then the probe is closed). A probe that stays unframed for a while is
// mapped anew, since it may have come before the window manager. Once per process: the main
// of the GUI tests calls it before the first test.
inline bool waitForWindowManager(int timeoutMs = kPatienceMs) {
    static bool framing = !underWindowManager();
    if (framing) return true;
    QElapsedTimer clock;
    clock.start();
    if (!waitFor([] { return !ui::x11WindowManager().isEmpty(); }, timeoutMs)) return false;
    QWidget probe;
    probe.setWindowTitle(QStringLiteral("window manager probe"));
    probe.setGeometry(40, 40, 160, 90);
    for (int tryMs = 1000; !framing && clock.elapsed() < timeoutMs; tryMs = std::min(2 * tryMs, 8000)) {
        probe.show();
        framing = waitFramed(&probe, tryMs);
        probe.hide();
    }
    return framing;
}

// The window's frame rectangle as the window system reports it.
inline QRect frameOf(const QWidget* w) {
    const QWindow* h = w->windowHandle();
    return h ? h->frameGeometry() : w->frameGeometry();
}

// Waits until the window's frame rectangle, as the window system reports it, is rect; with
// settle, it must then stay so while the pending messages are handled for a moment (a window
// manager answers in its own time: under load a fixed wait would be too short).
inline ::testing::AssertionResult frameComesTo(QWidget* w, const QRect& rect, bool settle = true,
                                               int timeoutMs = kPatienceMs) {
    auto at = [&] { return waitFramed(w, timeoutMs) && frameOf(w) == rect; };
    if (settle ? waitSettled(at, timeoutMs) : waitFor(at, timeoutMs)) return ::testing::AssertionSuccess();
    const QRect f = frameOf(w);
    return ::testing::AssertionFailure()
           << w->objectName().toStdString() << " framed at " << f.x() << "," << f.y() << " "
           << f.width() << "x" << f.height() << ", expected " << rect.x() << "," << rect.y()
           << " " << rect.width() << "x" << rect.height();
}

// What the indicator column of a grid shows on each row on the screen: "mark" for the grey
// cell with the current-row mark, "grey" for a grey cell without it, else the colour seen.
inline QStringList indicatorCells(QTableView* grid) {
    QHeaderView* column = grid->verticalHeader();
    const QImage img = column->grab().toImage();
    QStringList cells;
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        const int top = column->sectionViewportPosition(row);
        const int height = column->sectionSize(row);
        if (top < 0 || top + height > img.height()) break;
        const QColor inside(img.pixel(img.width() - 3, top + 2));
        const QColor centre(img.pixel((img.width() - 1) / 2, top + (height - 1) / 2));
        if (inside != QColor(192, 192, 192))
            cells << inside.name();
        else
            cells << (centre == Qt::black ? "mark" : centre == inside ? "grey" : centre.name());
    }
    return cells;
}

// Points the per-user runtime folder (and so the window-title registry) at a folder of this
// test process, so that tests running side by side never see each other's titles.
inline QString usePrivateRuntimeDir() {
    static QTemporaryDir dir;  // mode 0700
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    return dir.path();
}

// The test binary started again as a process that holds the given titles in the registry
// until its standard input closes (see DK_HOLD_TITLES in the test files).
class TitleHolder {
public:
    explicit TitleHolder(const QStringList& titles) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DK_HOLD_TITLES"), titles.join(QLatin1Char('\n')));
        proc_.setProcessEnvironment(env);
        proc_.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_list_tests")});
        // a large test binary may take long to start on a busy machine: until it reports, or ends
        QElapsedTimer clock;
        clock.start();
        if (!proc_.waitForStarted(kPatienceMs)) return;
        while (!proc_.canReadLine() && proc_.state() == QProcess::Running && clock.elapsed() < kPatienceMs)
            proc_.waitForReadyRead(int(kPatienceMs - clock.elapsed()));
        ok_ = proc_.canReadLine() && proc_.readLine().startsWith("holding");
    }
    ~TitleHolder() { release(); }
    bool ok() const { return ok_; }
    void release() {
        if (proc_.state() == QProcess::NotRunning) return;
        proc_.closeWriteChannel();
        if (!proc_.waitForFinished(kPatienceMs)) proc_.kill();
    }

private:
    QProcess proc_;
    bool ok_ = false;
};

}  // namespace guitest
