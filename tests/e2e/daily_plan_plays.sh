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

# shellcheck source=lib/processes.bash
source "$SOURCE/tests/e2e/lib/processes.bash"

for tool in pulseaudio pactl parec sox lame; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool"; exit 1; }
done
[ -x "$PROGRAM" ] || { echo "missing program: $PROGRAM"; exit 1; }

T=$(mktemp -d /tmp/sonavell-e2e-XXXXXX)
mark_processes "$T"
pids=()
cleanup() {
    local status=$?
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    check_no_process_left || status=1
    rm -rf "$T"
    exit $status
}
trap cleanup EXIT
check_no_process_left || { echo "marked processes before the start"; exit 1; }

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
    local limit=$1; shift
    local deadline=$((SECONDS + limit))
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.2
    done
}

export HOME=$T/home XDG_RUNTIME_DIR=$T/xdg
unset XDG_CONFIG_HOME XDG_DOCUMENTS_DIR DISPLAY WAYLAND_DISPLAY SONAVELL_AUDIO_SINK SONAVELL_PRODUCT_HOST
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no -L module-native-protocol-unix \
    -L "module-null-sink sink_name=testsink rate=44100 channels=2 norewinds=1" >"$T/pulse.log" 2>&1 &
pids+=($!)
wait_for 15 pactl info >/dev/null 2>&1 || { echo "the sound server did not start"; cat "$T/pulse.log"; exit 1; }
pactl set-default-sink testsink

# The program's own alert sound must be there for it to start; any short sound will do.
mkdir -p "$T/data"
sox -n -r 22050 -c 1 "$T/data/chord.wav" synth 0.3 sine 660

# A 3-second 880 Hz tone, tagged as lame writes it.
sox -n -r 44100 -c 2 "$T/tone.wav" synth 3 sine 880 vol 0.5
lame --quiet -b 128 "$T/tone.wav" "$T/tone.mp3"

# The fake clock starts ten seconds before 08:00. A sanitizer build cannot run under the
# fake clock (its runtime and the clock's library deadlock at start-up), so it waits for the
# next real minute instead, which keeps the test within about 70 seconds.
asan=$(ldd "$PROGRAM" | awk '/libasan/ {print $3; exit}')
if [ -z "$asan" ]; then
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

parec -d testsink.monitor --format=s16le --rate=44100 --channels=2 --file-format=wav "$T/rec.wav" &
recorder=$!
pids+=($recorder)

data_setting=(SONAVELL_DATA_DIR="$T/data")
[ -z "${SONAVELL_E2E_PROGRAM:-}" ] || data_setting=()
env QT_QPA_PLATFORM=offscreen "${data_setting[@]}" "${launch[@]}" "$PROGRAM" >"$T/program.log" 2>&1 &
program=$!
pids+=($program)

LOG=$HOME/.config/Sonavell/playLog.txt
completed() { grep -q '成功完成' "$LOG" 2>/dev/null; }
if ! wait_for 100 completed; then
    echo "no 成功完成 line within 100 s"
    echo "--- playLog.txt"; cat "$LOG" 2>/dev/null || true
    echo "--- program output"; cat "$T/program.log"
    exit 1
fi

kill -TERM "$program"
wait_for 10 bash -c "! kill -0 $program 2>/dev/null" || { echo "the program did not end on SIGTERM"; exit 1; }
kill -INT "$recorder"
wait "$recorder" 2>/dev/null || true

echo "--- playLog.txt"; cat "$LOG"
line=$(grep '成功完成' "$LOG")
case "$line" in
    "$expected_minute"*"   成功完成        名称：早操 ◆ 成功完成 ◆ $T/tone.mp3 ◆ 1 次"*) ;;
    *) echo "unexpected log line: $line"; exit 1 ;;
esac
[ "$(grep -c . "$LOG")" -eq 1 ] || { echo "expected exactly one log line"; exit 1; }

# The tone must have reached the sink: two seconds from where the sound begins are loud
# and near 880 Hz.
stats=$(sox "$T/rec.wav" -n remix 1 silence 1 0.05 2% trim 0 2 stat 2>&1)
echo "--- recording from the first sound"; echo "$stats"
rms=$(awk '/RMS +amplitude/ {print $3; exit}' <<<"$stats")
freq=$(awk '/Rough +frequency/ {print $3; exit}' <<<"$stats")
awk -v r="${rms:-0}" 'BEGIN { exit !(r > 0.05) }' || { echo "the recording is silent (RMS ${rms:-none})"; exit 1; }
awk -v f="${freq:-0}" 'BEGIN { exit !(f > 800 && f < 960) }' || { echo "not the plan's tone (${freq:-none} Hz)"; exit 1; }
echo "heard: RMS $rms, rough frequency $freq Hz"
