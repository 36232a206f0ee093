#!/usr/bin/env bash
# The window on a virtual X display under a real window manager (openbox), driven by real
# pointer input (XTEST, through xdotool). A double click on the notice mark of the log's title
# strip opens the run sheet: a press that does not move is no drag, so the window manager never
# takes the click. Dragging the strip further than the drag distance still moves the window.
# Arguments: the build folder and the source folder.
set -euo pipefail
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)
PROGRAM=$BUILD/sonavell
# shellcheck source=lib/session.bash
source "$SOURCE/tests/e2e/lib/session.bash"

require_tools Xvfb openbox xdotool xprop import sox /usr/bin/python3
require_fake_clock
require_program "$PROGRAM"
skip_under_sanitizer "$PROGRAM"

start_session sonavell-e2e
make_alert_sound "$T/data"

# A bell at 08:00 while no player ran: the start notes it as missed, so the mark shows.
cat >"$T/plans.json" <<JSON
{"everyday": [{"name": "早铃", "hour": 8, "minute": 0, "contentPath": "$T/tone.mp3", "limitByCount": 1, "limitValue": 1}]}
JSON
/usr/bin/python3 "$SOURCE/tests/e2e/planfiles.py" "$HOME/Documents/Sonavell" "$T/plans.json"
CONF=$HOME/.config/Sonavell
mkdir -p "$CONF"
printf 'lastAlive 2024-03-04 07:50:00\n' >"$CONF/playerState.txt"
printf '[checks]\nlead_minutes=0\nclock_sync=false\n[alerts]\ndesktop=false\n' >"$CONF/sonavell.conf"

for display in $(seq 150 199); do [ -e "/tmp/.X11-unix/X$display" ] || break; done
Xvfb ":$display" -screen 0 1920x1200x24 -nolisten tcp >"$T/xvfb.log" 2>&1 &
pids+=("$!")
wait_for 10 test -e "/tmp/.X11-unix/X$display" || { echo "the X server did not start"; cat "$T/xvfb.log"; exit 1; }
export DISPLAY=":$display"
openbox --sm-disable --config-file /dev/null >"$T/openbox.log" 2>&1 &
pids+=("$!")
# openbox owns the screen's window manager selection once it manages windows.
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
wait_for 10 wm_running || { echo "openbox did not start"; cat "$T/openbox.log"; exit 1; }

set_fake_clock "@2024-03-04 09:00:20"
env QT_QPA_PLATFORM=xcb SONAVELL_DATA_DIR="$T/data" "${FAKETIME_ENV[@]}" "$PROGRAM" >"$T/program.log" 2>&1 &
program=$!
pids+=("$program")

fail() {
    echo "$1"
    import -window root "$T/screen.png" 2>/dev/null && cp "$T/screen.png" "/tmp/title-strip-failure.png" \
        && echo "screen: /tmp/title-strip-failure.png"
    echo "--- program"; cat "$T/program.log"
    echo "--- notices"; cat "$CONF/noticeLog.txt" 2>/dev/null || true
    exit 1
}

main_window() { xdotool search --all --onlyvisible --pid "$program" --name '^Sonavell' 2>/dev/null | head -n 1; }
has_main_window() { [ -n "$(main_window)" ]; }
wait_for 30 has_main_window || fail "the window did not appear"
window=$(main_window)
wait_for 20 grep -qF "错过播放" "$CONF/noticeLog.txt" 2>/dev/null || fail "no missed bell noted"

# Where the mark is drawn: the pure red text at the right end of the lowest title strip with
# red text right of its title (the mark is right-aligned, past the title's own width).
locate_mark() {
    import -window root -depth 8 "$T/screen.ppm"
    /usr/bin/python3 - "$T/screen.ppm" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
# A binary PPM: "P6", width, height, maximum, one white space, then the pixels.
fields, pos = [], 0
while len(fields) < 4:
    while data[pos:pos + 1].isspace():
        pos += 1
    start = pos
    while not data[pos:pos + 1].isspace():
        pos += 1
    fields.append(data[start:pos])
width, height = int(fields[1]), int(fields[2])
pixels = data[pos + 1:]
rows = {}
for y in range(height):
    line = pixels[y * width * 3:(y + 1) * width * 3]
    xs = [x for x in range(width) if line[3 * x:3 * x + 3] == b"\xff\x00\x00"]
    if xs:
        rows[y] = xs
# Group the rows with red into strips, and keep the red right of a gap of 40 pixels from the
# title's text: the mark.
strips, current = [], []
for y in sorted(rows):
    if current and y != current[-1] + 1:
        strips.append(current)
        current = []
    current.append(y)
if current:
    strips.append(current)
for strip in reversed(strips):
    xs = sorted({x for y in strip for x in rows[y]})
    groups, group = [], [xs[0]]
    for x in xs[1:]:
        if x - group[-1] > 40:
            groups.append(group)
            group = []
        group.append(x)
    groups.append(group)
    if len(groups) > 1:
        mark = groups[-1]
        print((mark[0] + mark[-1]) // 2, (strip[0] + strip[-1]) // 2, groups[0][0], groups[0][-1])
        sys.exit(0)
sys.exit(1)
PY
}
mark_shown() { position=$(locate_mark) && [ -n "$position" ]; }
wait_for 20 mark_shown || fail "no notice mark on the screen"
read -r mark_x mark_y title_left title_right <<<"$position"

# The run sheet opens on a double click of the mark.
run_sheet() { xdotool search --all --onlyvisible --pid "$program" --name '^播放日程' 2>/dev/null | head -n 1; }
xdotool mousemove --sync "$mark_x" "$mark_y"
xdotool click --repeat 2 --delay 60 1
has_run_sheet() { [ -n "$(run_sheet)" ]; }
wait_for 10 has_run_sheet || fail "a double click on the mark opened no run sheet"
# Escape closes it, as a user would (destroying its window would leave the dialog open in Qt).
xdotool windowactivate --sync "$(run_sheet)" key Escape
wait_for 10 eval '! has_run_sheet' || fail "the run sheet did not close"

# A drag on the strip's title moves the window with the pointer (to the bottom right: the
# window may fill the screen from its top left corner).
window_position() { xdotool getwindowgeometry "$window" | awk '/Position:/ {print $2}'; }
before=$(window_position)
grab_x=$(((title_left + title_right) / 2))
xdotool mousemove --sync "$grab_x" "$mark_y" mousedown 1
# The window manager takes the move over a moment after the pointer has passed the drag
# distance: the pointer goes on step by step until the window follows, then to its end.
step=0
moved() { [ "$(window_position)" != "$before" ]; }
until moved; do
    step=$((step + 1))
    [ $step -le 100 ] || { xdotool mouseup 1; fail "dragging the title strip did not move the window (still at $before)"; }
    xdotool mousemove --sync $((grab_x + step)) $((mark_y + step))
done
xdotool mousemove --sync $((grab_x + 120)) $((mark_y + 90))
xdotool mouseup 1
# With the pointer from where the window manager took over (past the drag distance, along the
# diagonal), to its end 120, 90 from the press.
followed_pointer() {
    local x0 y0 x1 y1 dx dy
    after=$(window_position)
    IFS=, read -r x0 y0 <<<"$before"
    IFS=, read -r x1 y1 <<<"$after"
    dx=$((x1 - x0)) dy=$((y1 - y0))
    [ $dx -ge 80 ] && [ $dx -le 120 ] && [ $((dx - dy)) -eq 30 ]
}
wait_for 10 followed_pointer \
    || fail "the window moved from $before to $after, not with the pointer (120, 90 to the bottom right)"

stop_program "$program"
echo "passed: the mark's double click opened the run sheet under openbox; a drag moved the window from $before to $after"
