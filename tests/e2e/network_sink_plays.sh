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
# shellcheck source=lib/session.bash
source "$SOURCE/tests/e2e/lib/session.bash"

require_tools pulseaudio pactl parec sox lame python3
require_program "$PROGRAM"

start_session sonavell-tunnel
mkdir -p "$T/remote" "$T/local"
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
pids+=("$remote")
REMOTE=tcp:127.0.0.1:$port

# The local server, whose only sink is the tunnel to the remote speakers.
XDG_RUNTIME_DIR=$T/local pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    -L module-native-protocol-unix -L "module-tunnel-sink server=$REMOTE sink=speakers sink_name=tunnel" \
    >"$T/local.log" 2>&1 &
pids+=("$!")
export XDG_RUNTIME_DIR=$T/local
wait_for 15 bash -c 'pactl list short sinks 2>/dev/null | grep -q "^[0-9]*[[:space:]]tunnel[[:space:]]"' \
    || { echo "the tunnel sink did not appear"; cat "$T/local.log"; exit 1; }

make_alert_sound "$T/data"
# A 2-second 660 Hz tone.
make_tone_mp3 "$T/tone.mp3" 2 660

# Under a fake clock five seconds before 08:00; a sanitizer build waits for the next real
# minute instead, as its runtime and the clock's library deadlock at start-up.
if ! sanitizer_build "$PROGRAM"; then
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

start_recorder "$T/rec.wav" -s "$REMOTE" -d speakers.monitor

env QT_QPA_PLATFORM=offscreen SONAVELL_DATA_DIR="$T/data" SONAVELL_AUDIO_SINK='pulsesink device=tunnel' \
    "${launch[@]}" "$PROGRAM" >"$T/program.log" 2>&1 &
program=$!
pids+=("$program")

LOG=$HOME/.config/Sonavell/playLog.txt
if ! wait_for 100 grep -q '成功完成' "$LOG"; then
    echo "no 成功完成 line within 100 s"
    echo "--- playLog.txt"; cat "$LOG" 2>/dev/null || true
    echo "--- program output"; cat "$T/program.log"
    exit 1
fi
stop_program "$program"
sleep 0.5
stop_recorder

echo "--- playLog.txt"; cat "$LOG"
grep -q '名称：远程铃 ◆ 成功完成 ◆ '"$T/tone.mp3"' ◆ 1 次' "$LOG" || { echo "unexpected log"; exit 1; }
measure_tone "$T/rec.wav" 1.5
echo "--- remote recording from the first sound"; echo "$tone_stats"
rms=$tone_rms freq=$tone_frequency
awk -v r="${rms:-0}" 'BEGIN { exit !(r > 0.05) }' || { echo "the remote speakers stayed silent (RMS ${rms:-none})"; exit 1; }
awk -v f="${freq:-0}" 'BEGIN { exit !(f > 600 && f < 720) }' || { echo "not the plan's tone (${freq:-none} Hz)"; exit 1; }
echo "heard at the remote server: RMS $rms, rough frequency $freq Hz"
