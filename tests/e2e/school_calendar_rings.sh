#!/usr/bin/env bash
# sonavelld on a real PulseAudio server under a fake clock (libfaketime preloaded into it) with
# a school calendar beside the plans: on Saturday 2024-03-09, a make-up workday that rings as a
# Monday, the Monday bell and the normal day's bell sound and the Saturday music and the exam
# bell do not; on Monday 2024-03-11, overridden as an exam day, the exam bell sounds and the
# normal one does not. `--run-sheet` shows both days' types and why.
# Arguments: the build folder and the source folder.
set -euo pipefail
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)
PROGRAM=${SONAVELL_E2E_SERVICE:-$BUILD/sonavelld}
# shellcheck source=lib/session.bash
source "$SOURCE/tests/e2e/lib/session.bash"

require_tools pulseaudio pactl lame sox python3
require_program "$PROGRAM"
require_fake_clock
skip_under_sanitizer "$PROGRAM"

start_session sonavell-calendar

fail() {
    echo "FAILED: $*"
    echo "--- playLog.txt"; cat "$LOG" 2>/dev/null || true
    for f in "$T"/service*.log; do echo "--- $f"; cat "$f"; done
    exit 1
}

LOG=$HOME/.config/Sonavell/playLog.txt
PLANS=$HOME/Documents/Sonavell
mkdir -p "$HOME/.config/Sonavell"
printf '[checks]\nlead_minutes=0\nclock_sync=false\n' >"$HOME/.config/Sonavell/sonavell.conf"

start_null_sink_server "$T/pulse.log"
make_tone_mp3 "$T/bell.mp3" 1 880

# Within the minute the queue plays daily plans before weekly ones, each list in its order:
# the plans that must stay silent come before the last one that sounds, so that once it is
# logged anything queued wrongly is logged too.
cat >"$T/plans.json" <<JSON
{"everyday": [{"name": "考试铃", "hour": 8, "minute": 0, "contentPath": "$T/bell.mp3", "limitByCount": 1, "limitValue": 1},
              {"name": "正常铃", "hour": 8, "minute": 0, "contentPath": "$T/bell.mp3", "limitByCount": 1, "limitValue": 1}],
 "everyweek": [{"name": "周六音乐", "weekdays": [6], "hour": 8, "minute": 0, "contentPath": "$T/bell.mp3", "limitByCount": 1, "limitValue": 1},
               {"name": "周一升旗", "weekdays": [1], "hour": 8, "minute": 0, "contentPath": "$T/bell.mp3", "limitByCount": 1, "limitValue": 1}]}
JSON
python3 "$SOURCE/tests/e2e/planfiles.py" "$PLANS" "$T/plans.json"

# The calendar as the program writes it: a temporary renamed over the file. A plan's key is
# its kind, name, minute of the day, weekdays (Sunday first) and content, apart by \x1f.
python3 - "$PLANS" "$T/bell.mp3" <<'PY'
import os, sys
folder, bell = sys.argv[1], sys.argv[2]
def key(kind, name, minute, extra):
    return "\x1f".join([kind, name, str(minute), extra, bell])
lines = ["sonavell-school-calendar 1", "daytype\t正常日", "daytype\t考试日"]
lines += [f"weekday\t{d}\t正常日" for d in range(1, 6)]
lines += ["override\t2024-03-11\t考试日", "makeup\t2024-03-09\t1\t调休(班)",
          "plan\t" + key("everyday", "正常铃", 480, "") + "\t正常日",
          "plan\t" + key("everyday", "考试铃", 480, "") + "\t考试日"]
temporary = os.path.join(folder, "schoolCalendar.txt.tmp")
with open(temporary, "w", encoding="utf-8") as out:
    out.write("\n".join(lines) + "\n")
os.rename(temporary, os.path.join(folder, "schoolCalendar.txt"))
PY

# The run sheet from Saturday 07:59 over three days.
set_fake_clock '@2024-03-09 07:59:00'
env "${FAKETIME_ENV[@]}" "$PROGRAM" --run-sheet 3 >"$T/sheet.txt" 2>"$T/sheet.err" || fail "--run-sheet failed: $(cat "$T/sheet.err")"
printf '%s\n' \
    $'2024-03-09 08:00\t每天\t正常铃\t将播放\t正常日（调休上班，按周一）' \
    $'2024-03-09 08:00\t每周\t周一升旗\t将播放\t正常日（调休上班，按周一）' \
    $'2024-03-11 08:00\t每天\t考试铃\t将播放\t考试日（覆盖）' \
    $'2024-03-11 08:00\t每周\t周一升旗\t将播放\t考试日（覆盖）' >"$T/sheet.expected"
diff -u "$T/sheet.expected" "$T/sheet.txt" || fail "the run sheet differs"

# Starts sonavelld with its clock at $1, its output in service$2.log; sets $service.
start_service() {
    set_fake_clock "@$1"
    env "${FAKETIME_ENV[@]}" FAKETIME_NO_CACHE=1 "$PROGRAM" >"$T/service$2.log" 2>&1 &
    service=$!
    pids+=("$service")
    wait_for 15 grep -q 'started' "$T/service$2.log" || fail "sonavelld $2 did not start"
}
done_line() { grep -q "2024-03-$1 08:00:.*名称：$2 ◆ 成功完成" "$LOG"; }

start_service '2024-03-09 07:59:57' 1
wait_for 30 done_line 09 周一升旗 || fail "the Monday bell did not sound on the make-up Saturday"
stop_program "$service"

start_service '2024-03-11 07:59:57' 2
wait_for 30 done_line 11 周一升旗 || fail "the Monday bell did not sound on Monday"
stop_program "$service"

echo "--- playLog.txt"; cat "$LOG"
names=$(sed -n 's/.*名称：\([^ ]*\) ◆.*/\1/p' "$LOG" | tr '\n' ' ')
[ "$names" = "正常铃 周一升旗 考试铃 周一升旗 " ] || fail "sounded: $names"
echo "the school calendar rang as expected"
