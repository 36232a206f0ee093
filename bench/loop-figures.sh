#!/usr/bin/env bash
# How long playback keeps the player's Qt event loop from answering, measured from outside on
# the real program: a probe calls sonavelld's NowPlaying() on a private session bus back to
# back and times every answer (the call is handled on the loop's thread), while 16 requests
# start on a real PulseAudio server, and again while that server is stopped (SIGSTOP) and 16
# more fall due. Beside them the same probe against the idle loop, for the bus's own time.
# Printed, never asserted: calls answered, median, 99th percentile and longest answer.
# Usage: bench/loop-figures.sh [BUILD_DIR]
set -euo pipefail
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$SOURCE/build}" && pwd)
PROGRAM=$BUILD/sonavelld
[ -x "$PROGRAM" ] || { echo "missing program: $PROGRAM"; exit 1; }
for tool in pulseaudio pactl dbus-daemon sox lame; do
    command -v "$tool" >/dev/null || { echo "loop figures: missing $tool"; exit 0; }
done
/usr/bin/python3 -c 'import dbus' 2>/dev/null || { echo "loop figures: missing python3-dbus"; exit 0; }
# shellcheck source=../tests/e2e/lib/processes.bash
source "$SOURCE/tests/e2e/lib/processes.bash"
[ -r "$FAKETIME_LIBRARY" ] || { echo "loop figures: missing $FAKETIME_LIBRARY"; exit 0; }

T=$(mktemp -d /tmp/sonavell-loop-XXXXXX)
mark_processes "$T"
pids=()
server=
cleanup() {
    local status=$?
    # A stopped server would never see its SIGTERM.
    [ -n "$server" ] && kill -CONT "$server" 2>/dev/null
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    check_no_process_left || status=1
    rm -rf "$T"
    exit $status
}
trap cleanup EXIT

export HOME=$T/home XDG_RUNTIME_DIR=$T/xdg LANG=C.UTF-8 TZ=UTC SONAVELL_DATA_DIR=$T/data
unset XDG_CONFIG_HOME XDG_DOCUMENTS_DIR DISPLAY WAYLAND_DISPLAY SONAVELL_AUDIO_SINK SONAVELL_PRODUCT_HOST
mkdir -p "$HOME/.config/Sonavell" "$XDG_RUNTIME_DIR" "$T/data"
chmod 700 "$XDG_RUNTIME_DIR"
# The build machines' clocks are not kept in step; that notice is not what is measured.
printf '[checks]\nclock_sync=false\n' >"$HOME/.config/Sonavell/sonavell.conf"

pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no -L module-native-protocol-unix \
    -L "module-null-sink sink_name=testsink rate=44100 channels=2 norewinds=1" >"$T/pulse.log" 2>&1 &
server=$!
pids+=($server)
for _ in $(seq 1 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl set-default-sink testsink
dbus-daemon --session --nofork --address="unix:path=$T/bus" >"$T/dbus.log" 2>&1 &
pids+=($!)
export DBUS_SESSION_BUS_ADDRESS="unix:path=$T/bus"
for _ in $(seq 1 100); do [ -S "$T/bus" ] && break; sleep 0.1; done

sox -n -r 22050 -c 1 "$T/data/chord.wav" synth 0.3 sine 660
sox -n -r 44100 -c 2 "$T/tone.wav" synth 20 sine 880 vol 0.5
lame --quiet -b 128 "$T/tone.wav" "$T/tone.mp3"
# 16 bells at 08:00 that the server plays, 16 at 08:01 that fall due while it is stopped.
/usr/bin/python3 - "$HOME/Documents/Sonavell" "$T/tone.mp3" "$SOURCE/tests/e2e" <<'PY'
import sys
sys.path.insert(0, sys.argv[3])
import planfiles
planfiles.write_kind(sys.argv[1], "everyday", [
    {"name": "铃 %d-%d" % (minute, i), "hour": 8, "minute": minute, "contentPath": sys.argv[2], "limitByCount": 1,
     "limitValue": 1} for minute in (0, 1) for i in range(16)])
PY

cat >"$T/probe.py" <<'PY'
import dbus, statistics, sys, time
label, seconds = sys.argv[1], float(sys.argv[2])
bus = dbus.SessionBus()
deadline = time.monotonic() + 10
while True:
    try:
        now_playing = bus.get_object("org.sonavell.Sonavell", "/org/sonavell/Player").get_dbus_method(
            "NowPlaying", "org.sonavell.Player1")
        now_playing(timeout=30)
        break
    except dbus.DBusException:
        if time.monotonic() > deadline:
            print("%s: the service did not answer on the bus" % label)
            sys.exit(1)
        time.sleep(0.1)
answers, rows = [], 0
end = time.monotonic() + seconds
while time.monotonic() < end:
    began = time.perf_counter()
    rows = max(rows, len(now_playing(timeout=60)))
    answers.append((time.perf_counter() - began) * 1000)
    time.sleep(0.002)
answers.sort()
print("%-32s %5d calls; answer median %.2f ms, p99 %.2f ms, longest %.2f ms; up to %d requests listed"
      % (label + ":", len(answers), statistics.median(answers), answers[int(0.99 * (len(answers) - 1))], answers[-1], rows))
PY

# The fake wall clock starts at 07:59:40 when the service starts; fake_at waits for a moment of it.
set_fake_clock '@2024-03-04 07:59:40'
started=$(date +%s.%N)
env "${FAKETIME_ENV[@]}" "$PROGRAM" >"$T/service.out" 2>&1 &
pids+=($!)
fake_at() { # seconds after 07:59:40
    local wait
    wait=$(python3 -c "import sys, time; print(max(0.0, float(sys.argv[1]) + float(sys.argv[2]) - time.time()))" "$started" "$1")
    sleep "$wait"
}

fake_at 3
/usr/bin/python3 "$T/probe.py" "idle loop (07:59:43 to 07:59:53)" 10
fake_at 17
/usr/bin/python3 "$T/probe.py" "16 requests start (07:59:57 to 08:00:25)" 28
streams=$(pactl list short sink-inputs | wc -l)
# All 16 have ended by 08:00:37; the server is stopped before the next minute's bells.
fake_at 62
kill -STOP "$server"
/usr/bin/python3 "$T/probe.py" "server stopped (08:00:42 to 08:01:35)" 53
kill -CONT "$server"
log=$HOME/.config/Sonavell/playLog.txt
for _ in $(seq 1 150); do
    [ "$(grep -c ' 08:01:' "$log" 2>/dev/null || true)" -ge 16 ] && break
    sleep 0.2
done
played=$(grep -c '成功完成' "$log" 2>/dev/null || true)
failed=$(grep -c '播放失败' "$log" 2>/dev/null || true)
echo "loop figures: $streams stream(s) at the server during the first minute; play log: $played completed, $failed failed (goal: no answer held more than 20 ms by playback)"
