#!/usr/bin/env bash
# The calendar page on a virtual X display under a real window manager (openbox), driven by
# real keyboard and pointer input (XTEST, through xdotool): Ctrl+Tab brings the page, a right
# click on a date opens its menu, and choosing a day type there overrides that date in
# schoolCalendar.txt, redraws it in the type's colour and notes the edit in auditLog.txt.
# Arguments: the build folder and the source folder.
set -euo pipefail
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)
PROGRAM=$BUILD/sonavell
# shellcheck source=lib/session.bash
source "$SOURCE/tests/e2e/lib/session.bash"

require_tools Xvfb openbox xdotool xprop import /usr/bin/python3
require_fake_clock
require_program "$PROGRAM"
skip_under_sanitizer "$PROGRAM"

start_session sonavell-e2e
make_alert_sound "$T/data"

PLANS=$HOME/Documents/Sonavell
mkdir -p "$PLANS"
# March 2024: weekdays 正常日; the 11th and 12th a holiday (the only cells in its red).
printf 'sonavell-school-calendar 1\ndaytype\t正常日\ndaytype\t考试日\n' >"$PLANS/schoolCalendar.txt"
for weekday in 1 2 3 4 5; do printf 'weekday\t%s\t正常日\n' "$weekday" >>"$PLANS/schoolCalendar.txt"; done
cat >"$T/plans.json" <<JSON
{"holiday": [{"name": "春假", "start": "2024-03-11", "end": "2024-03-12"}]}
JSON
/usr/bin/python3 "$SOURCE/tests/e2e/planfiles.py" "$PLANS" "$T/plans.json"
CONF=$HOME/.config/Sonavell
mkdir -p "$CONF"
printf '[options]\r\ntab_index=2\r\nvolume=9500\r\nbMute=0\r\n' >"$CONF/options.ini"
printf '[checks]\nlead_minutes=0\nclock_sync=false\n[alerts]\ndesktop=false\n' >"$CONF/sonavell.conf"

# The X server takes a free display itself and names it, so that scripts started at the same
# time never share one.
Xvfb -displayfd 3 -screen 0 1024x600x24 -nolisten tcp 3>"$T/display" >"$T/xvfb.log" 2>&1 &
pids+=("$!")
wait_for 10 test -s "$T/display" || { echo "the X server did not start"; cat "$T/xvfb.log"; exit 1; }
export DISPLAY=":$(cat "$T/display")"
# An empty configuration of its own: /dev/null would put up a syntax error dialog.
printf '<openbox_config xmlns="http://openbox.org/3.4/rc"/>\n' >"$T/openbox.xml"
openbox --sm-disable --config-file "$T/openbox.xml" >"$T/openbox.log" 2>&1 &
pids+=("$!")
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
wait_for 10 wm_running || { echo "openbox did not start"; cat "$T/openbox.log"; exit 1; }

set_fake_clock "@2024-03-05 09:00:20"
env QT_QPA_PLATFORM=xcb SONAVELL_DATA_DIR="$T/data" "${FAKETIME_ENV[@]}" "$PROGRAM" >"$T/program.log" 2>&1 &
program=$!
pids+=("$program")

fail() {
    echo "$1"
    import -window root "$T/screen.png" 2>/dev/null && cp "$T/screen.png" "/tmp/calendar-page-failure.png" \
        && echo "screen: /tmp/calendar-page-failure.png"
    echo "--- program"; cat "$T/program.log"
    echo "--- calendar"; cat "$PLANS/schoolCalendar.txt"
    exit 1
}

main_window() { xdotool search --all --onlyvisible --pid "$program" --name '^Sonavell' 2>/dev/null | head -n 1; }
has_main_window() { [ -n "$(main_window)" ]; }
wait_for 30 has_main_window || fail "the window did not appear"
window=$(main_window)
xdotool windowactivate --sync "$window"

# The topmost row of at least 60 pixels in the colour $1 (rrggbb), give or take 32 a channel
# (the current date is drawn a shade darker), as "left right top", or nothing: a cell of the
# month, never a swatch of the legend.
locate_colour() {
    import -window root -depth 8 "$T/screen.ppm"
    /usr/bin/python3 - "$T/screen.ppm" "$1" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
want = bytes.fromhex(sys.argv[2])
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
for y in range(height):
    line = pixels[y * width * 3:(y + 1) * width * 3]
    xs = [x for x in range(width) if all(abs(a - b) <= 32 for a, b in zip(line[3 * x:3 * x + 3], want))]
    if len(xs) >= 60:
        print(xs[0], xs[-1], y)
        sys.exit(0)
sys.exit(1)
PY
}

# The weekly page has the focus; Ctrl+Tab goes on to the holiday page and the calendar.
holiday_shown() { position=$(locate_colour ffb8b8) && [ -n "$position" ]; }
for _ in 1 2 3; do
    holiday_shown && break
    xdotool key --window "$window" ctrl+Tab
    wait_for 3 holiday_shown || true
done
holiday_shown || fail "no holiday cell on the calendar page"
read -r holiday_left holiday_right holiday_top <<<"$position"

# The holiday covers Monday the 11th and Tuesday the 12th: two cells, so that Wednesday the
# 13th lies one cell to the right of them. A right click there, then the menu by keys: the
# first item's submenu, its second type.
cell_width=$(( (holiday_right - holiday_left) / 2 ))
visible_windows() { xdotool search --all --onlyvisible --pid "$program" 2>/dev/null | wc -l; }
before=$(visible_windows)
xdotool mousemove --sync $((holiday_right + cell_width / 2)) $((holiday_top + 8)) click 3
menu_open() { [ "$(visible_windows)" -gt "$before" ]; }
wait_for 5 menu_open || fail "the right click opened no menu"
xdotool key Down Right
submenu_open() { [ "$(visible_windows)" -gt $((before + 1)) ]; }
wait_for 5 submenu_open || fail "the day types' submenu did not open"
xdotool key Down Return

# Wednesday the 13th is an exam day now, in the file and on the screen.
in_file() { grep -qP '^override\t2024-03-13\t考试日$' "$PLANS/schoolCalendar.txt"; }
wait_for 10 in_file || fail "the override did not reach schoolCalendar.txt"
exam_shown() { found=$(locate_colour ffe4a8) && [ "${found%% *}" -gt "$holiday_right" ]; }
wait_for 10 exam_shown || fail "the exam day's colour is not on the screen"
grep -qF "设置校历日类型	2024-03-13：正常日 → 考试日（覆盖）" "$CONF/auditLog.txt" \
    || fail "no audit line for the override: $(cat "$CONF/auditLog.txt" 2>/dev/null)"

stop_program "$program"
echo "passed: a right click on a date under openbox set its day type, on the screen, in the file and in the audit log"
