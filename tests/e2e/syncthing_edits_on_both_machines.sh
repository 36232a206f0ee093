#!/usr/bin/env bash
# One schedule edited on two machines through Syncthing (the README's recipe, .stignore
# included). Machine A edits from the command line (`sonavell --import-holidays`, and a daily
# plan written as a save writes it); machine B runs the window program, which plays, on a
# virtual display with a window manager (fake clock preloaded). B's window follows what
# arrives: it plays A's new daily plan at its minute, and the holidays added in its own window
# (by mouse and keys, as a user adds them) go after A's. After edits on both sides, in turn,
# both folders hold every holiday of both, no conflict copy, and stand in step; a temporary
# that a cut-short save left on A stays there.
# Arguments: the build folder and the source folder.
set -euo pipefail
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)
PROGRAM=${SONAVELL_E2E_PROGRAM:-$BUILD/sonavell}
# shellcheck source=lib/session.bash
source "$SOURCE/tests/e2e/lib/session.bash"
# shellcheck source=lib/syncthing.bash
source "$SOURCE/tests/e2e/lib/syncthing.bash"

require_tools syncthing Xvfb openbox xdotool sox lame python3 curl
require_program "$PROGRAM"
skip_under_sanitizer "$PROGRAM"

start_session sonavell-edits
PLANS_A=$T/a/Documents/Sonavell
PLANS_B=$T/b/Documents/Sonavell

fail() {
    echo "FAILED: $*"
    for m in a b; do
        echo "--- holidays on $m:"; python3 "$SOURCE/tests/e2e/planfiles.py" --names "$T/$m/Documents/Sonavell" holiday || echo "(no whole pair)"
        ls -la "$T/$m/Documents/Sonavell"
    done
    for f in "$T"/*.log "$T"/b/.config/Sonavell/playLog.txt; do [ -f "$f" ] && { echo "--- $f"; tail -30 "$f"; }; done
    exit 1
}

# The names of the holidays in folder $1, one line, when its pair is whole.
holidays_in() {
    python3 "$SOURCE/tests/e2e/planfiles.py" --names "$1" holiday | paste -sd' '
}
holidays_are() {
    [ "$(holidays_in "$1" 2>/dev/null)" = "$2" ]
}

# Machine A adds the all-day holiday $1 on day $2 (YYYYMMDD) with the import command.
import_on_a() {
    cat >"$T/$1.ics" <<ICS
BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//Sonavell tests//EN
BEGIN:VEVENT
UID:$1@sonavell.test
DTSTAMP:20240101T000000Z
DTSTART;VALUE=DATE:$2
SUMMARY:$1
END:VEVENT
END:VCALENDAR
ICS
    env HOME="$T/a" XDG_RUNTIME_DIR="$T/a/xdg" timeout 60 "$PROGRAM" --import-holidays "$T/$1.ics" --yes \
        >>"$T/import-a.log" 2>&1 || fail "the import of $1 on A failed"
}

start_syncthing_pair || fail "Syncthing did not start"

import_on_a A1 20240501
wait_for 30 holidays_are "$PLANS_B" "A1" || fail "A's first holiday did not reach B"

# Machine B: a virtual display, its window manager, and the window program playing.
exec 3>"$T/display"
Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp >"$T/xvfb.log" 2>&1 &
pids+=("$!")
exec 3>&-
wait_for 15 test -s "$T/display" || fail "Xvfb did not start"
export DISPLAY=:$(head -n 1 "$T/display")
openbox --sm-disable >"$T/openbox.log" 2>&1 &
pids+=("$!")
wait_for 15 xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 || fail "openbox did not start"

make_alert_sound "$T/data"
make_tone_mp3 "$T/bell.mp3" 1 880
set_fake_clock '@2024-03-04 07:59:15'
env HOME="$T/b" XDG_RUNTIME_DIR="$T/b/xdg" QT_QPA_PLATFORM=xcb SONAVELL_DATA_DIR="$T/data" \
    SONAVELL_AUDIO_SINK='fakesink sync=true' "${FAKETIME_ENV[@]}" "$PROGRAM" >"$T/window-b.log" 2>&1 &
window_program=$!
pids+=("$window_program")
main_window() { xdotool search --all --onlyvisible --pid "$window_program" --name '^Sonavell' 2>/dev/null | head -n 1; }
window_shown() { [ -n "$(main_window)" ]; }
wait_for 30 window_shown || fail "B's window did not appear"
WINDOW=$(main_window)

# A's new daily plan and second holiday arrive while B's window plays.
echo '{"everyday": [{"name": "同步", "hour": 8, "minute": 0, "contentPath": "'"$T"'/bell.mp3", "limitByCount": 1, "limitValue": 1}]}' \
    | python3 "$SOURCE/tests/e2e/planfiles.py" "$PLANS_A" /dev/stdin
import_on_a A2 20240502
LOG=$T/b/.config/Sonavell/playLog.txt
# 08:00 on B's clock comes 45 s after its start.
wait_for 75 grep -q '名称：同步 ◆ 成功完成' "$LOG" || fail "B's window did not play the plan added on A"
echo "B's window played the plan added on A: $(head -n 1 "$LOG")"

# Adds the holiday $1 in B's window: a click in the plan list, the holiday tab (first time
# only: a new window opens on the weekly page, two to the left of it), Shift+F10 for the
# list's menu, its first item, the name typed and Enter.
HOLIDAY_TAB_SHOWN=
add_in_window_on_b() {
    local width height
    xdotool windowactivate --sync "$WINDOW" 2>/dev/null || xdotool windowfocus --sync "$WINDOW"
    eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
    width=$WIDTH height=$HEIGHT
    click_in_list() { xdotool mousemove --window "$WINDOW" $((width * 3 / 10)) $((height * 2 / 5)) click 1; }
    click_in_list
    if [ -z "$HOLIDAY_TAB_SHOWN" ]; then
        xdotool key ctrl+Tab ctrl+Tab
        click_in_list
        HOLIDAY_TAB_SHOWN=1
    fi
    xdotool key shift+F10
    xdotool key Down Return
    dialog_shown() { xdotool search --all --onlyvisible --pid "$window_program" --name '排除节假日' >/dev/null 2>&1; }
    wait_for 15 dialog_shown || fail "the holiday dialog did not open on B"
    xdotool type --delay 30 "$1"
    xdotool key Return
    wait_for 15 bash -c "! xdotool search --all --onlyvisible --pid $window_program --name '排除节假日' >/dev/null 2>&1" \
        || fail "the holiday dialog on B stayed open"
}

add_in_window_on_b B1
wait_for 30 holidays_are "$PLANS_A" "A1 A2 B1" || fail "B's holiday did not reach A with A's"
# What a save cut short on A leaves (a count file under its temporary name, which A's own
# next load may finish with) is A's alone, as is A's lock file.
cp "$PLANS_A/holiday_c" "$PLANS_A/everymonth_c.4242-1.tmp"
import_on_a A3 20240503
wait_for 30 holidays_are "$PLANS_B" "A1 A2 B1 A3" || fail "A's third holiday did not reach B"
add_in_window_on_b B2
wait_for 30 holidays_are "$PLANS_A" "A1 A2 B1 A3 B2" || fail "B's second holiday did not reach A"
wait_for 30 holidays_are "$PLANS_B" "A1 A2 B1 A3 B2" || fail "B's files lost a holiday"

for m in a b; do
    wait_for 30 syncthing_in_step "$m" || fail "$m's folder is not in step"
done
left=$(cd "$T" && find a/Documents/Sonavell b/Documents/Sonavell \( -name '*sync-conflict*' -o -name '*.tmp' \) -print)
[ "$left" = a/Documents/Sonavell/everymonth_c.4242-1.tmp ] || fail "in the plan folders: $left"
kill -0 "$window_program" 2>/dev/null || fail "B's window program ended"
echo "both machines hold: $(holidays_in "$PLANS_A")"
stop_program "$window_program"
