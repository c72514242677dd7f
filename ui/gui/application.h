// Application-wide services of the programs: the application title (which other programs
// find by its exact text), the main window whose closing ends the program, processing
// pending messages from code, the hint of the highlighted menu item or button, the screen
// cursor, the process-wide formats and the font names of the original platform.
#pragma once

#include <QApplication>
#include <QString>
#include <functional>

class QWidget;

namespace ui {

// Overrides QApplication::notify so that an exception escaping any event handler is shown
// in the standard error box instead of ending the program. Handlers should still catch
// through guarded(): an exception that crosses Qt's own frames is best avoided.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Sets the application title and claims it in the per-user title registry for the rest of
// the process's life, so that other programs find this one by it. The previous title is
// released.
void setApplicationTitle(const QString& title);
QString applicationTitle();

// Closing this window ends the message loop (the program's end); other windows do not.
void setMainWindow(QWidget* window);
QWidget* mainWindow();

// Ends the message loop of the program (queued: the running handler finishes first).
// Tests replace the action to observe it.
void terminateApplication();
bool terminated();
void setTerminateAction(std::function<void()> action);  // nullptr restores the default

// Processes every pending window message once and returns.
void processMessages();

// The hint of the menu item or button under the mouse or keyboard highlight is handed to
// the handler (an empty text when there is none); nullptr removes the handler.
void setHintHandler(std::function<void(const QString&)> handler);

// The screen cursor: the hourglass over every window of the program, or the default.
void setHourglassCursor();
void setDefaultCursor();
bool hourglassCursor();

// Sets the process-wide formats that every date and number conversion uses.
void setProcessFormats(const QString& shortDate, QChar dateSeparator, QChar decimalSeparator,
                       QChar thousandSeparator);

// Maps the Windows font names the windows use to the metric-compatible fonts of this system.
void installFontSubstitutions();

// The folder of the running program file (without a trailing separator). Tests may point it
// at a folder of their own.
QString programFolder();
void setProgramFolder(const QString& folder);  // empty: the real folder

// The exclamation sound.
void beepExclamation();

}  // namespace ui
