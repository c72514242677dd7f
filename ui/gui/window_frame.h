// The frame that the window system draws around a top-level window (title bar and borders),
// and window placement by the outer rectangle, frame included, as the settings file stores it.
//
// A window manager reports a window's frame only while the window is shown and framed: before
// the first showing and after hiding, X11 reports none. Measured naively, a placement then
// loses or gains the frame at every save and restore. Here a window that is not framed counts
// with the frame it had when it was last shown, or else with the frame last seen on a window
// of the same kind; a window placed with a frame that turns out wrong when it is first framed
// is put where it was meant to be.
#pragma once

#include <QList>
#include <QMargins>
#include <QRect>

class QWidget;

namespace ui {

// The frame of the top-level window w, as margins around its client area.
QMargins windowFrame(const QWidget* w);

// The outer rectangle of w (its frame included), measured with windowFrame; for a window placed
// with an assumed frame and not framed since, with that frame.
QRect outerGeometry(const QWidget* w);

// Places w so that its outer rectangle is outer; a window of fixed size only moves there.
void setOuterGeometry(QWidget* w, const QRect& outer);

// How much of a title bar's width, at the least, must lie on a screen for a user to take hold
// of it with the mouse (all of it for a narrower window).
inline constexpr int kTitleGrip = 40;

// Where a window with the stored outer rectangle outer opens, given the available areas of the
// screens (the primary screen's first) and the height of its title bar. While the title bar can
// be taken hold of, that is while one area holds at least half its height over kTitleGrip of its
// width, outer itself. Else outer moved into the area that overlaps it most (the primary one when
// none does) with its size cut to that area; a window of fixed size keeps its size and, when it
// is larger than the area, its top left corner in it.
QRect reachablePlacement(const QRect& outer, int titleHeight, bool fixedSize, const QList<QRect>& areas);

// As setOuterGeometry, for a placement stored on another screen or edited by hand: the window
// opens where reachablePlacement puts it on the screens it has now.
void setStoredOuterGeometry(QWidget* w, const QRect& outer);

// Places w with its outer rectangle centred on the outer rectangle of over, or on the screen
// when over is nullptr, and inside the screen's work area as far as it fits.
void centreWindow(QWidget* w, const QWidget* over);

// Makes w's frame known from its first showing on (placing it does this too).
void trackWindowFrame(QWidget* w);

}  // namespace ui
