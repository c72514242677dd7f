#!/bin/sh
# Runs a command on a virtual X server of its own with a window manager, as a user's desktop
# has one: windows get frames, and the window manager maps, places, moves and activates them.
# Xvfb picks a free display itself, so runs side by side never meet. The command gets DISPLAY,
# QT_QPA_PLATFORM=xcb and DK_WINDOW_MANAGER: by it the tests wait, before the first one, until
# the window manager frames a probe window (guitest::waitForWindowManager).
# The screen is 1280 x 1024 unless DK_SCREEN names another (WIDTHxHEIGHTxDEPTH, as Xvfb takes it).
# Usage: with_window_manager.sh command [arguments...]
set -u
xvfb="" wm=""
tmp=$(mktemp -d) || exit 1
cleanup() {
    [ -n "$wm" ] && kill "$wm" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

for tool in Xvfb openbox; do
    command -v "$tool" >/dev/null || { echo "with_window_manager: $tool is not installed" >&2; exit 1; }
done
# -displayfd: the server writes its display number there once it accepts connections
Xvfb -displayfd 3 -screen 0 "${DK_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
while [ ! -s "$tmp/display" ]; do
    if ! kill -0 "$xvfb" 2>/dev/null; then
        echo "with_window_manager: Xvfb did not start:" >&2
        cat "$tmp/xvfb.log" >&2
        exit 1
    fi
    sleep 0.05
done
DISPLAY=":$(head -n 1 "$tmp/display")"
export DISPLAY
openbox --sm-disable >"$tmp/wm.log" 2>&1 &
wm=$!
QT_QPA_PLATFORM=xcb
DK_WINDOW_MANAGER=openbox
export QT_QPA_PLATFORM DK_WINDOW_MANAGER
"$@"
rc=$?
if ! kill -0 "$wm" 2>/dev/null; then
    echo "with_window_manager: the window manager ended early:" >&2
    cat "$tmp/wm.log" >&2
fi
exit $rc
