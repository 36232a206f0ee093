#!/usr/bin/env bash
# How long playback keeps the player's Qt event loop from answering, measured from outside on
# the real program: a probe calls sonavelld's NowPlaying() on a private session bus back to
# back and times every answer (the call is handled on the loop's thread), while 16 requests
# start on a real PulseAudio server, and again while that server is stopped (SIGSTOP) and 16
# more fall due. Beside them the same probe against the idle loop, for the bus's own time.
# The exports case times the same probe while the web console serves eight clients that fetch
# its largest download (/sheet.ics?days=31) in a loop at every list's largest size, with the
# service's memory (PSS, USS and RSS, their peaks) beside it; with LOOP_PEER naming another
# build folder (the main branch's), that build runs the same case first, in the same run.
# Printed, never asserted: calls answered, median, 99th percentile and longest answer.
# Usage: [LOOP_PEER=OTHER_BUILD_DIR] bench/loop-figures.sh [BUILD_DIR] [playback|exports|all]
set -euo pipefail
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$SOURCE/build}" && pwd)
WHICH=${2:-all}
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

figure_playback() {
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

    # The fake wall clock starts at 07:59:40 when the service starts; fake_at waits for a moment of it.
    set_fake_clock '@2024-03-04 07:59:40'
    started=$(date +%s.%N)
    env "${FAKETIME_ENV[@]}" "$PROGRAM" >"$T/service.out" 2>&1 &
    local service=$!
    pids+=($service)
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
    stop_program "$service"
}

# The service of the build folder $1 with the console on and every list at its largest, under
# a wall clock at 03:00 (no bell due): the probe alone, then beside 8 looping downloads.
exports_case() {
    local build=$1 label=$2
    rm -rf "$HOME/Documents/Sonavell" "$HOME/.config/Sonavell"
    mkdir -p "$HOME/.config/Sonavell"
    printf '[checks]\nclock_sync=false\n[web]\nlisten = 127.0.0.1:0\n' >"$HOME/.config/Sonavell/sonavell.conf"
    python3 "$SOURCE/bench/largest_lists.py" "$HOME/Documents/Sonavell"
    set_fake_clock '@2024-03-04 03:00:00'
    env "${FAKETIME_ENV[@]}" "$build/sonavelld" >"$T/exports.out" 2>&1 &
    local service=$!
    pids+=($service)
    wait_for 60 grep -q 'web console on' "$T/exports.out" || { echo "exports: no console"; cat "$T/exports.out"; exit 1; }
    local port
    port=$(grep -o 'http://127.0.0.1:[0-9]*' "$T/exports.out" | cut -d: -f3)
    /usr/bin/python3 "$T/probe.py" "$label, console idle" 5
    python3 "$T/downloads.py" "$port" 8 40 >"$T/downloads.out" &
    local clients=$!
    pids+=($clients)
    python3 "$T/memory.py" "$service" 40 >"$T/memory.out" &
    local sampler=$!
    pids+=($sampler)
    sleep 3 # the clients' first requests are under way
    /usr/bin/python3 "$T/probe.py" "$label, 8 looping downloads" 30
    wait "$clients" "$sampler"
    echo "    $(cat "$T/downloads.out"); $(cat "$T/memory.out")"
    stop_program "$service"
}

figure_exports() {
    cat >"$T/downloads.py" <<'PY'
import http.client, multiprocessing, sys, time
port, clients, seconds = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
def client(_):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=120)
    connection.request("GET", "/")  # the session cookie of the loopback console
    response = connection.getresponse(); response.read()
    cookie = response.getheader("Set-Cookie", "").split(";")[0]
    done, size, end = 0, 0, time.monotonic() + seconds
    while time.monotonic() < end:
        connection.request("GET", "/sheet.ics?days=31", headers={"Cookie": cookie})
        answer = connection.getresponse(); size = len(answer.read())
        assert answer.status == 200, answer.status
        done += 1
    return done, size
with multiprocessing.Pool(clients) as pool:
    results = pool.map(client, range(clients))
print("%d downloads of %.1f MB by %d clients in %.0f s" % (sum(r[0] for r in results), max(r[1] for r in results) / 1e6,
                                                          clients, seconds))
PY
    cat >"$T/memory.py" <<'PY'
import sys, time
pid, seconds = sys.argv[1], float(sys.argv[2])
def rollup():
    fields = {}
    with open("/proc/%s/smaps_rollup" % pid) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 3 and parts[1].isdigit():
                fields[parts[0].rstrip(":")] = int(parts[1])
    return fields["Pss"], fields["Private_Clean"] + fields["Private_Dirty"], fields["Rss"]
peak = [0, 0, 0]
end = time.monotonic() + seconds
while time.monotonic() < end:
    peak = [max(a, b) for a, b in zip(peak, rollup())]
    time.sleep(0.25)
print("service's peak PSS %d MiB, USS %d MiB, RSS %d MiB" % tuple(v // 1024 for v in peak))
PY
    if [ -n "${LOOP_PEER:-}" ]; then
        exports_case "$(cd "$LOOP_PEER" && pwd)" "peer $LOOP_PEER"
    fi
    exports_case "$BUILD" "this build"
    echo "exports: largest lists (12264 one-time, 11275 daily, 10866 weekly, 11214 monthly plans, 51150 holiday ranges); goal: no answer held more than 20 ms while the downloads run"
}

case "$WHICH" in
    playback) figure_playback ;;
    exports) figure_exports ;;
    all) figure_playback; figure_exports ;;
esac
