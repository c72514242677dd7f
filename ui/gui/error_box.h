// The standard error box: an exception that leaves an event handler (menu command, button,
// timer, show handler) is shown in a message box with its message; the handler ends there
// and the program goes on.
#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <utility>

namespace ui {

// The user's text of an exception (engine errors carry their full message).
QString errorMessage(const std::exception& e);

// Shows the message in the standard error box (modal, one OK button), centred on the active
// window or, when there is none, on the screen.
void showErrorBox(const QString& message);
// Tests replace the box to record the messages; nullptr restores the box.
void setErrorBoxHandler(std::function<void(const QString&)> handler);

// Runs a handler's body; an exception that leaves it goes to the standard error box.
// Returns false when the body ended with an exception.
template <class F>
bool guarded(F&& body) {
    try {
        std::forward<F>(body)();
        return true;
    } catch (const std::exception& e) {
        showErrorBox(errorMessage(e));
    } catch (...) {
        showErrorBox(QStringLiteral("Unknown error."));
    }
    return false;
}

}  // namespace ui
