// Search of a top-level window by its exact title, from two sources behind one call:
// - the per-user registry of application titles: every program of ours holds a lock file on
//   its application title for its life (a crashed holder frees it), which works on every
//   platform and headless;
// - on an X11 display, the real top-level windows of every client, so that a program that is
//   not ours (the main product in a window of its own) is found as well; the window's class
//   is not looked at.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <qwindowdefs.h>
#include <memory>

class QLockFile;

namespace ui {

// Holds the title in the registry while it lives. Throws nothing: a title another process
// already holds is simply not taken (held() tells).
class TitleLock {
public:
    explicit TitleLock(const QString& title);
    ~TitleLock();
    TitleLock(const TitleLock&) = delete;
    TitleLock& operator=(const TitleLock&) = delete;

    bool held() const;
    const QString& title() const { return title_; }

private:
    QString title_;
    std::unique_ptr<QLockFile> lock_;
};

// The registry folder of this user (created when needed).
QString titleRegistryFolder();
// True while some process holds the title in the registry (this one included).
bool titleRegistered(const QString& title);

// Titles of every top-level window of the X11 display, of any client, shown or hidden, with
// or without a window class; an empty list when the program does not run on an X11 display
// (offscreen, Wayland), where only the registry finds other programs.
QStringList x11TopLevelTitles();

// The name of the X11 display's window manager (as it announces itself), empty when none
// runs or the program is not on X11.
QString x11WindowManager();

// The window manager's windows from the bottom to the top of its stacking order, and the one
// it has made active (0 for none); nothing where none runs or the program is not on X11.
QList<WId> x11StackingOrder();
WId x11ActiveWindow();

// A top-level window with exactly this title exists (either source).
bool topLevelWindowExists(const QString& title);

}  // namespace ui
