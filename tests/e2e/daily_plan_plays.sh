#!/usr/bin/env bash
# The built program, started under a fake wall clock ten seconds before 08:00 with one daily
# plan at 08:00 (a sanitizer build: shortly before the next real minute, with a plan then), plays the plan's MP3 to a PulseAudio null sink at that minute: the sink's
# recording holds the tone, and playLog.txt holds the plan's "成功完成" line.
# Arguments: the build folder and the source folder. SONAVELL_E2E_PROGRAM names another
# program to run (an installed one), which then uses its own data folder.
set -euo pipefail
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)
PROGRAM=${SONAVELL_E2E_PROGRAM:-$BUILD/sonavell}

# shellcheck source=lib/session.bash
source "$SOURCE/tests/e2e/lib/session.bash"

require_tools pulseaudio pactl parec sox lame
require_program "$PROGRAM"

start_session sonavell-e2e
start_null_sink_server "$T/pulse.log"
make_alert_sound "$T/data"
# A 3-second 880 Hz tone, tagged as lame writes it.
make_tone_mp3 "$T/tone.mp3" 3 880

# The fake clock starts ten seconds before 08:00. A sanitizer build cannot run under the
# fake clock (its runtime and the clock's library deadlock at start-up), so it waits for the
# next real minute instead, which keeps the test within about 70 seconds.
if ! sanitizer_build "$PROGRAM"; then
    set_fake_clock '@2024-03-04 07:59:50'
    launch=("${FAKETIME_ENV[@]}")
    fire_at=$(date -d '2024-03-04 08:00:00' +%s)
else
    launch=(ASAN_OPTIONS=detect_leaks=0)
    fire_at=$(( ($(date +%s) + 8 + 59) / 60 * 60 ))
fi
hour=$((10#$(date -d "@$fire_at" +%H)))
minute=$((10#$(date -d "@$fire_at" +%M)))
expected_minute=$(date -d "@$fire_at" '+%Y-%m-%d %H:%M:')

cat >"$T/plans.json" <<JSON
{"everyday": [{"name": "早操", "hour": $hour, "minute": $minute, "contentPath": "$T/tone.mp3",
               "limitByCount": 1, "limitValue": 1}]}
JSON
python3 "$SOURCE/tests/e2e/planfiles.py" "$HOME/Documents/Sonavell" "$T/plans.json"

start_recorder "$T/rec.wav"

data_setting=(SONAVELL_DATA_DIR="$T/data")
[ -z "${SONAVELL_E2E_PROGRAM:-}" ] || data_setting=()
env QT_QPA_PLATFORM=offscreen "${data_setting[@]}" "${launch[@]}" "$PROGRAM" >"$T/program.log" 2>&1 &
program=$!
pids+=("$program")

LOG=$HOME/.config/Sonavell/playLog.txt
completed() { grep -q '成功完成' "$LOG" 2>/dev/null; }
if ! wait_for 100 completed; then
    echo "no 成功完成 line within 100 s"
    echo "--- playLog.txt"; cat "$LOG" 2>/dev/null || true
    echo "--- program output"; cat "$T/program.log"
    exit 1
fi

stop_program "$program"
stop_recorder

echo "--- playLog.txt"; cat "$LOG"
line=$(grep '成功完成' "$LOG")
case "$line" in
    "$expected_minute"*"   成功完成        名称：早操 ◆ 成功完成 ◆ $T/tone.mp3 ◆ 1 次"*) ;;
    *) echo "unexpected log line: $line"; exit 1 ;;
esac
[ "$(grep -c . "$LOG")" -eq 1 ] || { echo "expected exactly one log line"; exit 1; }

# The tone must have reached the sink: two seconds from where the sound begins are loud
# and near 880 Hz.
measure_tone "$T/rec.wav" 2
echo "--- recording from the first sound"; echo "$tone_stats"
rms=$tone_rms freq=$tone_frequency
awk -v r="${rms:-0}" 'BEGIN { exit !(r > 0.05) }' || { echo "the recording is silent (RMS ${rms:-none})"; exit 1; }
awk -v f="${freq:-0}" 'BEGIN { exit !(f > 800 && f < 960) }' || { echo "not the plan's tone (${freq:-none} Hz)"; exit 1; }
echo "heard: RMS $rms, rough frequency $freq Hz"
