/*
 * Keeps process-wide UI state in file-local globals: the title with its TitleLock claim, a guarded
 * pointer to the main window, the terminated flag with an optional replacement action, and an
 * override for the program folder. An event filter watches the main window. Once a close is
 * accepted, it queues a check that ends the program through terminateApplication, but only if the
 * window is really hidden. One lazily created application-wide filter catches status tips and
 * hands them to the current handler. Every event delivery runs through guarded() in notify, the
 * cursor helpers work on Qt's override-cursor stack, and the formats are stored for dbe as cp1251
 * bytes.
 */
#include "application.h"

#include <QCursor>
#include <QEvent>
#include <QFont>
#include <QPointer>
#include <QStatusTipEvent>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "cp1251_text.h"
#include "dbe/formats.h"
#include "error_box.h"
#include "window_titles.h"

namespace ui {
namespace {

QString gTitle;
// Holds the claim on the current title; resetting it gives the claim up.
std::unique_ptr<TitleLock> gTitleLock;
// QPointer turns null when the window is destroyed, so the watch and mainWindow() never hold a
// dangling pointer.
QPointer<QWidget> gMainWindow;
// Set by terminateApplication and cleared only by setTerminateAction.
bool gTerminated = false;
std::function<void()> gTerminateAction;
QString gProgramFolder;

class MainWindowWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        // A close that a handler ignored leaves the window open, so only accepted closes count.
        // The check is queued so it runs after close processing has finished.
        if (e->type() == QEvent::Close && o == gMainWindow && e->isAccepted())
            QMetaObject::invokeMethod(
                this,
                [] {
                    if (gMainWindow && !gMainWindow->isVisible()) terminateApplication();
                },
                Qt::QueuedConnection);
        // Returning false lets the window still receive its close event.
        return false;
    }
};

// Status tips are what Qt sends for the highlighted menu item and the button under the mouse.
class HintFilter : public QObject {
public:
    std::function<void(const QString&)> handler;
    bool eventFilter(QObject*, QEvent* e) override {
        // With no handler set, the tip passes on to Qt's normal handling.
        if (e->type() != QEvent::StatusTip || !handler) return false;
        handler(static_cast<QStatusTipEvent*>(e)->tip());
        return true;  // shown once, by the handler only
    }
};

HintFilter* hintFilter() {
    // Created once, on the first call, and parented to qApp so it is deleted with the application;
    // qApp must already exist.
    static HintFilter* f = [] {
        auto* h = new HintFilter;
        h->setParent(qApp);
        qApp->installEventFilter(h);
        return h;
    }();
    return f;
}

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    bool result = false;
    // If guarded catches an exception, result stays false and the event counts as not handled.
    guarded([&] { result = QApplication::notify(receiver, event); });
    return result;
}

void setApplicationTitle(const QString& title) {
    // The old claim is released before a new one is made. An empty title holds no claim.
    gTitleLock.reset();
    gTitle = title;
    if (!title.isEmpty()) gTitleLock = std::make_unique<TitleLock>(title);
}

QString applicationTitle() { return gTitle; }

void setMainWindow(QWidget* window) {
    static MainWindowWatch* watch = nullptr;
    // One watch for the process, parented to qApp. The filter is removed from the previous main
    // window so that only the current one ends the program.
    if (!watch) watch = new MainWindowWatch(qApp);
    if (gMainWindow) gMainWindow->removeEventFilter(watch);
    gMainWindow = window;
    if (window) window->installEventFilter(watch);
    // Qt's quit-on-last-window is turned off, so the program ends only through
    // terminateApplication.
    QApplication::setQuitOnLastWindowClosed(false);
}

QWidget* mainWindow() { return gMainWindow; }

void terminateApplication() {
    gTerminated = true;
    // An installed action replaces quit() entirely; gTerminated is set either way.
    if (gTerminateAction)
        gTerminateAction();
    else
        QCoreApplication::quit();
}

bool terminated() { return gTerminated; }

void setTerminateAction(std::function<void()> action) {
    gTerminateAction = std::move(action);
    // Installing an action clears the flag, so a test observes only terminations that come after
    // it.
    gTerminated = false;
}

void processMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void setHintHandler(std::function<void(const QString&)> handler) {
    hintFilter()->handler = std::move(handler);
}

void setHourglassCursor() {
    // The top override is replaced rather than another pushed, so repeated calls do not deepen the
    // stack.
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void setDefaultCursor() {
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}

bool hourglassCursor() {
    const QCursor* c = QGuiApplication::overrideCursor();
    return c && c->shape() == Qt::WaitCursor;
}

void setProcessFormats(const QString& shortDate, QChar dateSeparator, QChar decimalSeparator,
                       QChar thousandSeparator) {
    dbe::Formats& f = dbe::processFormats();
    f.shortDateFormat = toCp1251(shortDate);
    // A separator is stored as the first byte of its cp1251 conversion.
    auto byte = [](QChar c) { return toCp1251(QString(c)).front(); };
    f.dateSeparator = byte(dateSeparator);
    f.decimalSeparator = byte(decimalSeparator);
    f.thousandSeparator = byte(thousandSeparator);
}

void installFontSubstitutions() {
    QFont::insertSubstitutions(QStringLiteral("Arial"), QStringList{QStringLiteral("Liberation Sans")});
    QFont::insertSubstitutions(QStringLiteral("Times New Roman"),
                               QStringList{QStringLiteral("Liberation Serif")});
    QFont::insertSubstitutions(QStringLiteral("Courier New"),
                               QStringList{QStringLiteral("Liberation Mono")});
    // The Cyr names try the Liberation font first, then the plain Windows name.
    QFont::insertSubstitutions(QStringLiteral("Arial Cyr"),
                               QStringList{QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    QFont::insertSubstitutions(
        QStringLiteral("Times New Roman Cyr"),
        QStringList{QStringLiteral("Liberation Serif"), QStringLiteral("Times New Roman")});
    QFont::insertSubstitutions(QStringLiteral("Courier New Cyr"),
                               QStringList{QStringLiteral("Liberation Mono"), QStringLiteral("Courier New")});
    for (const char* sans : {"MS Sans Serif", "Microsoft Sans Serif", "Tahoma", "Verdana"})
        QFont::insertSubstitutions(QString::fromLatin1(sans),
                                   QStringList{QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
}

QString programFolder() {
    // An empty override falls back to Qt's application directory.
    return gProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath() : gProgramFolder;
}

void setProgramFolder(const QString& folder) { gProgramFolder = folder; }

void beepExclamation() { QApplication::beep(); }

}  // namespace ui
