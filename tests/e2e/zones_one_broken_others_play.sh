#!/usr/bin/env bash
# A bell in three zones of sonavell.conf: "east", a Snapcast stream that a snapclient plays
# into its own null sink; "hall", a null sink of the sound server; and "west", a sink the sound
# server does not have. sonavelld (libfaketime preloaded into it) checks the bell ahead: a
# "预检警告" notice names west, and none names the others. At the minute east and hall both
# sound the plan's tone and the play log has its "成功完成" line. A second plan with a zones
# line for hall alone sounds there and not at east. The run sheet lists the zones, west with
# its warning, and the second plan's zone.
# Arguments: the build folder and the source folder.
set -euo pipefail
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)
PROGRAM=${SONAVELL_E2E_SERVICE:-$BUILD/sonavelld}
# shellcheck source=lib/session.bash
source "$SOURCE/tests/e2e/lib/session.bash"
# shellcheck source=lib/snapcast.bash
source "$SOURCE/tests/e2e/lib/snapcast.bash"

require_tools pulseaudio pactl parec sox lame python3 snapserver snapclient
require_program "$PROGRAM"
skip_under_sanitizer "$PROGRAM"
require_fake_clock

start_session sonavell-zones
fail() { echo "FAIL: $*"; for f in "$T"/*.log; do echo "--- $f"; tail -n 30 "$f"; done; exit 1; }

start_null_sinks_server east_speakers hall
start_snapserver 1000
start_snapclient east east_speakers

make_alert_sound "$T/data"
make_tone_mp3 "$T/everywhere.mp3" 2 880
make_tone_mp3 "$T/hall-only.mp3" 2 440

CONF=$HOME/.config/Sonavell
mkdir -p "$CONF"
cat >"$CONF/sonavell.conf" <<CONF
[zones]
east\\snapcast=$snap_source
east\\buffer_ms=1000
hall\\sink=pulsesink device=hall
west\\sink=pulsesink device=no_such_sink
CONF

# Two minutes in a row, the first about 8 s after the start.
fire_at=$(( $(date +%s) + 8 ))
fake_minute_at "$fire_at"
next_hour=$(( (bell_hour * 60 + bell_minute + 1) / 60 % 24 )) next_minute=$(( (bell_minute + 1) % 60 ))
cat >"$T/plans.json" <<JSON
{"everyday": [{"name": "全校铃", "hour": $bell_hour, "minute": $bell_minute, "contentPath": "$T/everywhere.mp3",
               "limitByCount": 1, "limitValue": 1},
              {"name": "礼堂铃", "hour": $next_hour, "minute": $next_minute, "contentPath": "$T/hall-only.mp3",
               "limitByCount": 1, "limitValue": 1}]}
JSON
python3 "$SOURCE/tests/e2e/planfiles.py" "$HOME/Documents/Sonavell" "$T/plans.json"
hall_key=$(printf 'everyday\x1f礼堂铃\x1f%d\x1f\x1f%s' $((next_hour * 60 + next_minute)) "$T/hall-only.mp3")
printf 'sonavell-plan-sound 1\nzones\t%s\thall\n' "$hall_key" >"$HOME/Documents/Sonavell/planSound.txt"

start_recorder "$T/east.wav" -d east_speakers.monitor
east_recorder=$recorder
start_recorder "$T/hall.wav" -d hall.monitor
hall_recorder=$recorder

env "${FAKETIME_ENV[@]}" FAKETIME_NO_CACHE=1 SONAVELL_DATA_DIR="$T/data" "$PROGRAM" >"$T/service.log" 2>&1 &
service=$!
pids+=("$service")

NOTICES=$CONF/noticeLog.txt
LOG=$CONF/playLog.txt
wait_for 20 grep -qs '预检警告.*全校铃.*找不到音频输出设备：west (pulsesink device=no_such_sink)' "$NOTICES" \
    || fail "no pre-flight notice naming the zone west"
# The player keeps the warnings that stand in its state file, where the run sheet reads them.
sheet_has_west() {
    env "${FAKETIME_ENV[@]}" "$PROGRAM" --run-sheet 1 >"$T/sheet.txt" 2>"$T/sheet.err"
    grep -q $'^west\tpulsesink device=no_such_sink\t-\t预检警告 .* 全校铃：找不到音频输出设备：west' "$T/sheet.txt"
}
wait_for 10 sheet_has_west || fail "the run sheet does not show west's warning: $(cat "$T/sheet.txt" "$T/sheet.err")"
grep -q $'^east\tsnapcast '"$snap_source"$'\t提前 980 ms\t无预检警告$' "$T/sheet.txt" || fail "the run sheet's east: $(cat "$T/sheet.txt")"
grep -q $'^礼堂铃\thall$' "$T/sheet.txt" || fail "the run sheet does not show the hall's plan: $(cat "$T/sheet.txt")"
wait_for 100 grep -q '名称：礼堂铃 ◆ 成功完成' "$LOG" || fail "the second bell did not end 成功完成"
stop_program "$service"
sleep 0.5
recorder=$east_recorder; stop_recorder
recorder=$hall_recorder; stop_recorder

echo "--- noticeLog.txt"; cat "$NOTICES"
echo "--- playLog.txt"; cat "$LOG"
grep -q '名称：全校铃 ◆ 成功完成 ◆ '"$T/everywhere.mp3" "$LOG" || fail "the bell in every zone did not end 成功完成"
if grep -E '找不到音频输出设备：(east|hall)' "$NOTICES"; then fail "a zone that plays was warned about"; fi

# Which tone each zone heard, second by second: 880 Hz everywhere, then 440 Hz in the hall only.
tones_of() { sox "$1" -n remix 1 silence 1 0.05 2% trim 0 "$2" stat 2>&1 | awk '/Rough +frequency/ {print $3}'; }
east_first=$(tones_of "$T/east.wav" 1.5) hall_first=$(tones_of "$T/hall.wav" 1.5)
echo "first tone: east ${east_first:-none} Hz, hall ${hall_first:-none} Hz"
awk -v f="${east_first:-0}" 'BEGIN { exit !(f > 800 && f < 960) }' || fail "east did not sound the bell (${east_first:-none} Hz)"
awk -v f="${hall_first:-0}" 'BEGIN { exit !(f > 800 && f < 960) }' || fail "hall did not sound the bell (${hall_first:-none} Hz)"
# After the first tone (2 s) the hall hears the second bell, and east nothing more.
rest() { sox "$1" -n remix 1 silence 1 0.05 2% trim 2.5 stat 2>&1 | awk -v what="$2" '$0 ~ what {print $NF}'; }
east_rest=$(rest "$T/east.wav" 'Maximum amplitude') hall_rest=$(rest "$T/hall.wav" 'Rough +frequency')
echo "after it: east's loudest ${east_rest:-none}, hall ${hall_rest:-none} Hz"
awk -v a="${east_rest:-0}" 'BEGIN { exit !(a < 0.05) }' || fail "east sounded the hall's bell (peak $east_rest)"
awk -v f="${hall_rest:-0}" 'BEGIN { exit !(f > 380 && f < 500) }' || fail "the hall did not sound its own bell (${hall_rest:-none} Hz)"
echo "PASS"
