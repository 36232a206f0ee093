#!/usr/bin/env bash
# The window as a screen reader meets it: the built program on a virtual display under a real
# window manager (openbox), with Qt's accessibility bridge on a private session bus, walked
# through AT-SPI (tests/e2e/support/screen_reader_walk.py): every control's name, where the
# focus starts, the Tab order, the menus' mnemonics, and F1, Insert, Escape and Ctrl+Q pressed
# through the X server as a user presses them; and the framed window whole on a 1024 x 600
# screen.
# Arguments: the build folder and the source folder.
set -euo pipefail
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)
PROGRAM=$BUILD/sonavell
# shellcheck source=lib/session.bash
source "$SOURCE/tests/e2e/lib/session.bash"
require_program "$PROGRAM"
require_tools Xvfb openbox xprop xwininfo dbus-run-session
# The Debian packages' Python, where python3-pyatspi lives.
PYTHON=/usr/bin/python3
"$PYTHON" -c 'import pyatspi' 2>/dev/null || { echo "missing python3-pyatspi"; exit 1; }

# A netbook's screen, the smallest the window is made for.
SCREEN=1024x600
start_session sonavell-e2e
# The sample's machine keeps no time service; its window shows no notice of that.
mkdir -p "$HOME/.config/Sonavell"
printf '[checks]\nclock_sync=false\n' >"$HOME/.config/Sonavell/sonavell.conf"

Xvfb -displayfd 3 -screen 0 ${SCREEN}x24 -nolisten tcp 3>"$T/display" 2>"$T/xvfb.log" &
pids+=($!)
wait_for 10 test -s "$T/display" || { echo "Xvfb did not start"; cat "$T/xvfb.log"; exit 1; }
export DISPLAY=:$(cat "$T/display")
openbox >"$T/openbox.log" 2>&1 &
pids+=($!)
# The window manager ready before the window maps, so that it gives the window the focus.
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for 20 wm_ready || { echo "openbox did not start"; cat "$T/openbox.log"; exit 1; }

export SCREEN PROGRAM PYTHON WALK=$SOURCE/tests/e2e/support/screen_reader_walk.py LOG=$T/program.log
export SONAVELL_DATA_DIR=$SOURCE/resources SONAVELL_AUDIO_SINK="fakesink"
# On the private bus: the accessibility registry first, so that the program finds it as it
# starts; the program, ended by its id once the walk is done.
status=0
dbus-run-session -- bash -c '
    set -u
    "$PYTHON" -c "import pyatspi; pyatspi.Registry.getDesktop(0)"
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$PROGRAM" >"$LOG" 2>&1 &
    program=$!
    "$PYTHON" "$WALK"
    walked=$?
    # The window and the frame round it lie on the screen.
    window=$(xwininfo -root -tree | grep -m1 "\"Sonavell 2.1.6" | awk "{print \$1}")
    read -r x y w h < <(xwininfo -id "$window" | awk "/Absolute upper-left X/{x=\$NF} /Absolute upper-left Y/{y=\$NF} /Width:/{w=\$NF} /Height:/{h=\$NF} END{print x, y, w, h}")
    read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS | sed "s/.*= //; s/,//g")
    if [ $((x - left)) -lt 0 ] || [ $((y - top)) -lt 0 ] || [ $((x + w + right)) -gt "${SCREEN%x*}" ] \
        || [ $((y + h + bottom)) -gt "${SCREEN#*x}" ]; then
        echo "fault: the framed window ($x,$y ${w}x$h, frame $left $right $top $bottom) leaves the $SCREEN screen"
        walked=1
    fi
    kill -TERM "$program"
    wait "$program"
    exit $walked
' 2> >(grep -v -e "Failed to set fd limit" -e "Activating service" -e "Successfully activated" \
          -e "SpiRegistry daemon" >&2) || status=$?
if [ "$status" -ne 0 ]; then
    echo "--- the program's output"
    cat "$T/program.log"
    exit 1
fi
echo "screen_reader_walk: passed"
