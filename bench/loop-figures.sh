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
# shellcheck source=../tests/e2e/lib/session.bash
source "$SOURCE/tests/e2e/lib/session.bash"
require_program "$PROGRAM"
require_tools pulseaudio pactl dbus-daemon sox lame
require_fake_clock
/usr/bin/python3 -c 'import dbus' 2>/dev/null || { echo "loop figures: missing python3-dbus"; exit 1; }

start_session sonavell-loop
# A stopped server would never see the exit's SIGTERM; the script's status goes on to the exit.
end_with_server_running() {
    local status=$?
    [ -n "${sound_server:-}" ] && kill -CONT "$sound_server" 2>/dev/null
    (exit $status)
    end_session
}
trap end_with_server_running EXIT
export LANG=C.UTF-8 TZ=UTC SONAVELL_DATA_DIR=$T/data
mkdir -p "$HOME/.config/Sonavell"
# The build machines' clocks are not kept in step; that notice is not what is measured.
printf '[checks]\nclock_sync=false\n' >"$HOME/.config/Sonavell/sonavell.conf"
start_null_sink_server "$T/pulse.log"
start_session_bus
make_alert_sound "$T/data"
make_tone_mp3 "$T/tone.mp3" 20 880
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
kill -STOP "$sound_server"
/usr/bin/python3 "$T/probe.py" "server stopped (08:00:42 to 08:01:35)" 53
kill -CONT "$sound_server"
log=$HOME/.config/Sonavell/playLog.txt
for _ in $(seq 1 150); do
    [ "$(grep -c ' 08:01:' "$log" 2>/dev/null || true)" -ge 16 ] && break
    sleep 0.2
done
played=$(grep -c '成功完成' "$log" 2>/dev/null || true)
failed=$(grep -c '播放失败' "$log" 2>/dev/null || true)
echo "loop figures: $streams stream(s) at the server during the first minute; play log: $played completed, $failed failed (goal: no answer held more than 20 ms by playback)"
