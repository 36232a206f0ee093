#!/usr/bin/env bash
# Speakers on another machine: a daily plan's bell plays through a local PulseAudio whose
# tunnel sink (module-tunnel-sink) carries it over TCP on 127.0.0.1 to a second sound server,
# the output chosen with SONAVELL_AUDIO_SINK. The second server's recording holds the tone,
# and playLog.txt holds the plan's "成功完成" line.
# Arguments: the build folder and the source folder.
set -euo pipefail
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)
PROGRAM=$BUILD/sonavell
# shellcheck source=lib/processes.bash
source "$SOURCE/tests/e2e/lib/processes.bash"

for tool in pulseaudio pactl parec sox lame python3; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool"; exit 1; }
done
[ -x "$PROGRAM" ] || { echo "missing program: $PROGRAM"; exit 1; }

T=$(mktemp -d /tmp/sonavell-tunnel-XXXXXX)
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

wait_for() {
    local limit=$1; shift
    local deadline=$((SECONDS + limit))
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.2
    done
}

export HOME=$T/home
unset XDG_CONFIG_HOME XDG_DOCUMENTS_DIR DISPLAY WAYLAND_DISPLAY SONAVELL_AUDIO_SINK SONAVELL_PRODUCT_HOST PULSE_SERVER
mkdir -p "$HOME" "$T/remote" "$T/local"
chmod 700 "$T/remote" "$T/local"

# The remote server: a null sink as its speakers, reachable over TCP on a free port of the
# ephemeral range (PulseAudio takes no port 0, so a free one is picked; a lost race retries).
remote=
for _ in 1 2 3 4 5; do
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    XDG_RUNTIME_DIR=$T/remote pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
        -L "module-native-protocol-tcp listen=127.0.0.1 port=$port auth-anonymous=1" \
        -L "module-null-sink sink_name=speakers rate=44100 channels=2 norewinds=1" >"$T/remote.log" 2>&1 &
    remote=$!
    if wait_for 15 bash -c "pactl -s tcp:127.0.0.1:$port info >/dev/null 2>&1 || ! kill -0 $remote 2>/dev/null" \
        && pactl -s "tcp:127.0.0.1:$port" info >/dev/null 2>&1; then
        break
    fi
    kill "$remote" 2>/dev/null || true
    wait "$remote" 2>/dev/null || true
    remote=
done
[ -n "$remote" ] || { echo "the remote sound server did not start"; cat "$T/remote.log"; exit 1; }
pids+=($remote)
REMOTE=tcp:127.0.0.1:$port

# The local server, whose only sink is the tunnel to the remote speakers.
XDG_RUNTIME_DIR=$T/local pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    -L module-native-protocol-unix -L "module-tunnel-sink server=$REMOTE sink=speakers sink_name=tunnel" \
    >"$T/local.log" 2>&1 &
pids+=($!)
export XDG_RUNTIME_DIR=$T/local
wait_for 15 bash -c 'pactl list short sinks 2>/dev/null | grep -q "^[0-9]*[[:space:]]tunnel[[:space:]]"' \
    || { echo "the tunnel sink did not appear"; cat "$T/local.log"; exit 1; }

mkdir -p "$T/data"
sox -n -r 22050 -c 1 "$T/data/chord.wav" synth 0.3 sine 660
# A 2-second 660 Hz tone.
sox -n -r 44100 -c 2 "$T/tone.wav" synth 2 sine 660 vol 0.5
lame --quiet -b 128 "$T/tone.wav" "$T/tone.mp3"

# Under a fake clock five seconds before 08:00; a sanitizer build waits for the next real
# minute instead, as its runtime and the clock's library deadlock at start-up.
asan=$(ldd "$PROGRAM" | awk '/libasan/ {print $3; exit}')
if [ -z "$asan" ]; then
    set_fake_clock '@2024-03-04 07:59:55'
    launch=("${FAKETIME_ENV[@]}")
    fire_at=$(date -d '2024-03-04 08:00:00' +%s)
else
    launch=(ASAN_OPTIONS=detect_leaks=0)
    fire_at=$(( ($(date +%s) + 8 + 59) / 60 * 60 ))
fi
cat >"$T/plans.json" <<JSON
{"everyday": [{"name": "远程铃", "hour": $((10#$(date -d "@$fire_at" +%H))), "minute": $((10#$(date -d "@$fire_at" +%M))),
               "contentPath": "$T/tone.mp3", "limitByCount": 1, "limitValue": 1}]}
JSON
python3 "$SOURCE/tests/e2e/planfiles.py" "$HOME/Documents/Sonavell" "$T/plans.json"

parec -s "$REMOTE" -d speakers.monitor --format=s16le --rate=44100 --channels=2 --file-format=wav "$T/rec.wav" &
recorder=$!
pids+=($recorder)

env QT_QPA_PLATFORM=offscreen SONAVELL_DATA_DIR="$T/data" SONAVELL_AUDIO_SINK='pulsesink device=tunnel' \
    "${launch[@]}" "$PROGRAM" >"$T/program.log" 2>&1 &
program=$!
pids+=($program)

LOG=$HOME/.config/Sonavell/playLog.txt
if ! wait_for 100 grep -q '成功完成' "$LOG"; then
    echo "no 成功完成 line within 100 s"
    echo "--- playLog.txt"; cat "$LOG" 2>/dev/null || true
    echo "--- program output"; cat "$T/program.log"
    exit 1
fi
kill -TERM "$program"
wait_for 10 bash -c "! kill -0 $program 2>/dev/null" || { echo "the program did not end on SIGTERM"; exit 1; }
sleep 0.5
kill -INT "$recorder"
wait "$recorder" 2>/dev/null || true

echo "--- playLog.txt"; cat "$LOG"
grep -q '名称：远程铃 ◆ 成功完成 ◆ '"$T/tone.mp3"' ◆ 1 次' "$LOG" || { echo "unexpected log"; exit 1; }
stats=$(sox "$T/rec.wav" -n remix 1 silence 1 0.05 2% trim 0 1.5 stat 2>&1)
echo "--- remote recording from the first sound"; echo "$stats"
rms=$(awk '/RMS +amplitude/ {print $3; exit}' <<<"$stats")
freq=$(awk '/Rough +frequency/ {print $3; exit}' <<<"$stats")
awk -v r="${rms:-0}" 'BEGIN { exit !(r > 0.05) }' || { echo "the remote speakers stayed silent (RMS ${rms:-none})"; exit 1; }
awk -v f="${freq:-0}" 'BEGIN { exit !(f > 600 && f < 720) }' || { echo "not the plan's tone (${freq:-none} Hz)"; exit 1; }
echo "heard at the remote server: RMS $rms, rough frequency $freq Hz"
