#!/usr/bin/env bash
# `sonavell --run-sheet [DAYS]` under a fake clock preloaded into the program: the upcoming
# occurrences on standard output exactly, status 0, with no display, no sound server and no
# file written; a DAYS outside 1..31 is refused with status 2.
# Arguments: the build folder and the source folder.
set -euo pipefail
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)
PROGRAM=$BUILD/sonavell
# shellcheck source=lib/session.bash
source "$SOURCE/tests/e2e/lib/session.bash"
require_fake_clock
skip_under_sanitizer "$PROGRAM"

start_session sonavell-e2e

cat >"$T/plans.json" <<'JSON'
{"once": [{"name": "开学典礼", "fireAt": "2024-03-04 09:30", "contentPath": "/m/a.mp3"},
          {"name": "已过", "fireAt": "2024-03-04 08:00", "contentPath": "/m/a.mp3"},
          {"name": "停用", "fireAt": "2024-03-04 09:00", "disabled": 1, "contentPath": "/m/b.mp3"}],
 "everyday": [{"name": "本分钟", "hour": 8, "minute": 0, "contentPath": "/m/h.mp3"},
              {"name": "早铃", "hour": 8, "minute": 0, "contentPath": "/m/c.mp3", "lastFiredAt": "2024-03-04 08:00"},
              {"name": "午铃", "hour": 12, "minute": 0, "contentPath": "/m/d.mp3"},
              {"name": "只在周三", "hour": 7, "minute": 0, "contentPath": "/m/e.mp3",
               "limitDateRange": 1, "start": "2024-03-06", "end": "2024-03-06"}],
 "everyweek": [{"name": "周二升旗", "weekdays": [2], "hour": 8, "minute": 0, "contentPath": "/m/f.mp3"}],
 "everymonth": [{"name": "月会", "dayOfMonth": 5, "hour": 8, "minute": 0, "contentPath": "/m/g.mp3"}],
 "holiday": [{"name": "停用假", "start": "2024-03-05", "end": "2024-03-05", "disabled": 1},
             {"name": "运动会", "start": "2024-03-05", "end": "2024-03-05"},
             {"name": "另一假", "start": "2024-03-05", "end": "2024-03-06"}]}
JSON
python3 "$SOURCE/tests/e2e/planfiles.py" "$HOME/Documents/Sonavell" "$T/plans.json"

set_fake_clock '@2024-03-04 08:00:30'
run_sheet() {
    env "${FAKETIME_ENV[@]}" "$PROGRAM" --run-sheet "$@"
}

touch "$T/before"
sleep 1
status=0
run_sheet 3 >"$T/out.txt" 2>"$T/err.txt" || status=$?
[ "$status" -eq 0 ] || { echo "status $status"; cat "$T/err.txt"; exit 1; }
printf '%s\n' \
    $'2024-03-04 08:00\t每天\t本分钟\t将播放' \
    $'2024-03-04 09:30\t一次\t开学典礼\t将播放' \
    $'2024-03-04 12:00\t每天\t午铃\t将播放' \
    $'2024-03-05 08:00\t每天\t本分钟\t节假日：运动会' \
    $'2024-03-05 08:00\t每天\t早铃\t节假日：运动会' \
    $'2024-03-05 08:00\t每周\t周二升旗\t节假日：运动会' \
    $'2024-03-05 08:00\t每月\t月会\t节假日：运动会' \
    $'2024-03-05 12:00\t每天\t午铃\t节假日：运动会' \
    $'2024-03-06 07:00\t每天\t只在周三\t节假日：另一假' \
    $'2024-03-06 08:00\t每天\t本分钟\t节假日：另一假' \
    $'2024-03-06 08:00\t每天\t早铃\t节假日：另一假' \
    $'2024-03-06 12:00\t每天\t午铃\t节假日：另一假' >"$T/expected.txt"
diff -u "$T/expected.txt" "$T/out.txt" || { echo "the sheet differs"; exit 1; }
[ ! -s "$T/err.txt" ] || { echo "unexpected standard error:"; cat "$T/err.txt"; exit 1; }

# The default is seven days: 3 today, 5 on the 5th, 4 on the 6th, then three a day. The
# one-time plan of 08:00 is not among them: at 08:00:30 a running player has played it, and
# a starting one drops it as past.
[ "$(run_sheet | wc -l)" -eq $((3 + 5 + 4 + 4 * 3)) ] || { echo "the default sheet is not seven days"; exit 1; }

written=$(find "$T/home" "$T/xdg" -newer "$T/before" -print)
[ -z "$written" ] || { echo "files written:"; echo "$written"; exit 1; }

for days in 0 32 x -1 7x; do
    status=0
    run_sheet "$days" >/dev/null 2>&1 || status=$?
    [ "$status" -eq 2 ] || { echo "DAYS '$days' gave status $status"; exit 1; }
done
echo "run sheet as expected"
