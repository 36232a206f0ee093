#!/usr/bin/env bash
# Takes the README's picture of the calendar page: the built program on a virtual display
# under openbox, with a sample school calendar (day types, a rotation, an exam week, a holiday
# and a make-up workday), under a fake clock in April 2024; Ctrl+Tab brings the page as a user
# would. Usage: scripts/calendar-screenshot.sh [BUILD_DIR] [OUTPUT.png]
# SCREEN (default 1024x600) and PROGRAM_LANG (the program's LANG) as for scripts/screenshot.sh.
set -euo pipefail
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$SOURCE/build}" && pwd)
OUTPUT=$(realpath -m "${2:-$SOURCE/docs/calendar-page.png}")
SCREEN=${SCREEN:-1024x600}
PROGRAM_LANG=${PROGRAM_LANG:-C.UTF-8}
LIBFAKETIME=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1

[ -e "$LIBFAKETIME" ] || { echo "calendar-screenshot: missing $LIBFAKETIME (scripts/install-deps.sh installs faketime)"; exit 1; }
for tool in Xvfb openbox xdotool xprop import python3; do
    command -v "$tool" >/dev/null || { echo "calendar-screenshot: missing $tool (scripts/install-deps.sh installs it)"; exit 1; }
done

DEMO=$(mktemp -d /tmp/sonavell-calendar-XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$DEMO"
}
trap cleanup EXIT
mkdir -p "$DEMO/home/Documents/Sonavell" "$DEMO/home/.config/Sonavell" "$DEMO/xdg"
chmod 700 "$DEMO/xdg"
PLANS=$DEMO/home/Documents/Sonavell

tab=$(printf '\t')
{
    echo "sonavell-school-calendar 1"
    for type in 正常日 考试日 半天 活动日; do echo "daytype${tab}$type"; done
    for weekday in 1 2 3 4 5; do echo "weekday${tab}$weekday${tab}正常日"; done
    echo "rotation${tab}2024-04-01${tab}skip"
    echo "week${tab}0${tab}${tab}${tab}${tab}${tab}${tab}${tab}"
    echo "week${tab}1${tab}${tab}${tab}${tab}${tab}${tab}半天${tab}"
    for day in 22 23 24; do echo "override${tab}2024-04-$day${tab}考试日"; done
    echo "override${tab}2024-04-30${tab}活动日"
    echo "makeup${tab}2024-04-07${tab}1${tab}清明节(班)"
} >"$PLANS/schoolCalendar.txt"
cat >"$DEMO/plans.json" <<JSON
{"holiday": [{"name": "清明节", "start": "2024-04-04", "end": "2024-04-06"},
             {"name": "劳动节", "start": "2024-05-01", "end": "2024-05-05"}]}
JSON
python3 "$SOURCE/tests/e2e/planfiles.py" "$PLANS" "$DEMO/plans.json"
printf '[options]\r\ntab_index=2\r\nvolume=9500\r\nbMute=0\r\n' >"$DEMO/home/.config/Sonavell/options.ini"
printf '[checks]\nclock_sync=false\n' >"$DEMO/home/.config/Sonavell/sonavell.conf"

# The X server takes a free display itself and names it.
Xvfb -displayfd 3 -screen 0 "${SCREEN}x24" -nolisten tcp 3>"$DEMO/display" >"$DEMO/xvfb.log" 2>&1 &
pids+=("$!")
for _ in $(seq 1 100); do [ -s "$DEMO/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$DEMO/display")"
# An empty configuration of its own: /dev/null would put up a syntax error dialog.
printf '<openbox_config xmlns="http://openbox.org/3.4/rc"/>\n' >"$DEMO/openbox.xml"
openbox --sm-disable --config-file "$DEMO/openbox.xml" >"$DEMO/openbox.log" 2>&1 &
pids+=("$!")
for _ in $(seq 1 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.1; done

env -i PATH="$PATH" DISPLAY="$DISPLAY" HOME="$DEMO/home" XDG_RUNTIME_DIR="$DEMO/xdg" LANG="$PROGRAM_LANG" TZ=UTC \
    LD_PRELOAD="$LIBFAKETIME" FAKETIME='@2024-04-02 09:00:00' FAKETIME_DONT_FAKE_MONOTONIC=1 \
    SONAVELL_AUDIO_SINK="fakesink sync=true" SONAVELL_DATA_DIR="$SOURCE/resources" \
    "$BUILD/sonavell" >"$DEMO/program.log" 2>&1 &
program=$!
pids+=("$program")
window=
for _ in $(seq 1 300); do
    window=$(xdotool search --all --onlyvisible --pid "$program" --name '^Sonavell' 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "calendar-screenshot: the window did not appear"; cat "$DEMO/program.log"; exit 1; }
xdotool windowactivate --sync "$window"
# From the weekly page on to the holiday page and the calendar.
xdotool key --window "$window" ctrl+Tab ctrl+Tab ctrl+Tab
# The pointer away from the dates, so that no hover tints one.
xdotool mousemove --sync 1 1
sleep 1
import -window root "$OUTPUT"
echo "screenshot: $OUTPUT"
