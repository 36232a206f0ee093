#!/usr/bin/env bash
# Figures of the web console, on the console host (the player's core objects with the console):
#   rps     requests per second for the status page with every plan list at its largest, side
#           by side in one run with the console's style sheet (a static asset of the same server),
#           rounds taken in turn so that the machine's drift touches both alike
#   memory  the player's memory (RSS, and USS: the pages it alone holds) with the console off and
#           on (after the pages have been served), with the largest lists and with a school's week
# Usage: bench/web-figures.sh [BUILD_DIR] [rps|memory|all]
set -euo pipefail
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$SOURCE/build}" && pwd)
WHICH=${2:-all}
T=$(mktemp -d /tmp/sonavell-web-figures-XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$T"
}
trap cleanup EXIT
export HOME=$T/home
unset XDG_CONFIG_HOME XDG_DOCUMENTS_DIR
mkdir -p "$HOME/.config/Sonavell"

write_schedule() { # largest | school
    rm -rf "$HOME/Documents/Sonavell"
    python3 - "$HOME/Documents/Sonavell" "$SOURCE/tests/e2e" "$1" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
import planfiles as p
sizes = {"once": 12264, "everyday": 11275, "everyweek": 10866, "everymonth": 11214, "holiday": 51150}
if sys.argv[3] == "school":
    sizes = {"once": 30, "everyday": 10, "everyweek": 225, "everymonth": 5, "holiday": 15}
path = "/srv/music/课间操/第一节.mp3"
def when(i):
    return 4 + (i // 60) % 20, i % 60
p.write_all(sys.argv[1], {
    "once": [{"name": "一次 %d" % i, "fireAt": "2035-%02d-%02d %02d:%02d" % (1 + i % 12, 1 + i % 28, *when(i)),
              "contentPath": path} for i in range(sizes["once"])],
    "everyday": [{"name": "每天 %d" % i, "hour": when(i)[0], "minute": when(i)[1], "contentPath": path}
                 for i in range(sizes["everyday"])],
    "everyweek": [{"name": "每周 %d" % i, "weekdays": [1 + i % 7], "hour": when(i)[0], "minute": when(i)[1],
                   "contentPath": path} for i in range(sizes["everyweek"])],
    "everymonth": [{"name": "每月 %d" % i, "dayOfMonth": 1 + i % 31, "hour": when(i)[0], "minute": when(i)[1],
                    "contentPath": path} for i in range(sizes["everymonth"])],
    "holiday": [{"name": "假日 %d" % i, "start": "2040-01-01", "end": "2040-01-02"} for i in range(sizes["holiday"])],
})
PY
}

# Starts the host with the console on ($1 = listen setting, may be empty); sets HOST_PID, PORT.
start_host() {
    printf '[web]\nlisten = %s\n' "$1" >"$HOME/.config/Sonavell/sonavell.conf"
    SONAVELL_AUDIO_SINK="fakesink sync=true" "$BUILD/console-host" 2>"$T/host.log" &
    HOST_PID=$!
    pids+=($HOST_PID)
    for _ in $(seq 1 300); do grep -q running "$T/host.log" 2>/dev/null && break; sleep 0.1; done
    PORT=$(grep -o 'http://127.0.0.1:[0-9]*' "$T/host.log" | cut -d: -f3 || true)
}
stop_host() { kill "$HOST_PID"; wait "$HOST_PID" 2>/dev/null || true; }
# shellcheck source=lib/memory.bash
source "$SOURCE/bench/lib/memory.bash"
uss_kib() { local rss pss uss; read -r rss pss uss <<<"$(memory_kib "$1")"; echo "$uss"; }

# Four keep-alive connections in four client processes, each asking for PATH for SECONDS.
load() { # port path seconds
    python3 - "$@" <<'PY'
import http.client, multiprocessing, sys, time
port, path, seconds = int(sys.argv[1]), sys.argv[2], float(sys.argv[3])
def client(_):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    connection.request("GET", "/")  # the session cookie of the loopback console
    response = connection.getresponse(); response.read()
    cookie = response.getheader("Set-Cookie", "").split(";")[0]
    count, end = 0, time.monotonic() + seconds
    while time.monotonic() < end:
        connection.request("GET", path, headers={"Cookie": cookie})
        answer = connection.getresponse(); answer.read()
        assert answer.status == 200, answer.status
        count += 1
    return count
with multiprocessing.Pool(4) as pool:
    started = time.monotonic()
    total = sum(pool.map(client, range(4)))
print("%.0f" % (total / (time.monotonic() - started)))
PY
}

figure_rps() {
    write_schedule largest
    start_host 127.0.0.1:0
    # The first request of a minute projects the schedule afresh; the others of that minute reuse it.
    local cold
    cold=$(curl -s -o "$T/status.html" -w '%{time_total}' "http://127.0.0.1:$PORT/")
    local status=() asset=()
    for round in 1 2 3; do
        status+=("$(load "$PORT" / 4)")
        asset+=("$(load "$PORT" /assets/console.css 4)")
    done
    local bytes
    bytes=$(python3 -c "import http.client as h,sys; c=h.HTTPConnection('127.0.0.1',$PORT); c.request('GET','/'); print(len(c.getresponse().read()))")
    stop_host
    echo "rps: status page ${status[*]} requests/s, style sheet ${asset[*]} requests/s (three rounds each, in turn; 4 keep-alive clients; largest lists: 12264 one-time, 11275 daily, 10866 weekly, 11214 monthly plans, 51150 holiday ranges; status page $bytes bytes, $(grep -c '<tr>' "$T/status.html") table rows; its first request in a minute, with the projection, ${cold} s)"
}

figure_memory() {
    for schedule in school largest; do
        write_schedule "$schedule"
        start_host ""
        sleep 3
        local off off_uss
        off=$(memory_text "$HOST_PID")
        off_uss=$(uss_kib "$HOST_PID")
        stop_host
        start_host 127.0.0.1:0
        for path in / /ring /sheet?days=31 /sheet.csv?days=7 /; do
            curl -s -o /dev/null -c "$T/jar" -b "$T/jar" "http://127.0.0.1:$PORT$path"
        done
        sleep 3
        local on on_uss
        on=$(memory_text "$HOST_PID")
        on_uss=$(uss_kib "$HOST_PID")
        stop_host
        # With a password: one login, whose Argon2id check takes 64 MiB for a moment.
        echo "figures password" | "$BUILD/console-host" --set-web-password 2>/dev/null
        start_host 127.0.0.1:0
        python3 - "$PORT" <<'PY'
import http.client, re, sys, urllib.parse
port = int(sys.argv[1])
c = http.client.HTTPConnection("127.0.0.1", port)
c.request("GET", "/login"); r = c.getresponse(); page = r.read().decode()
token = re.search(r'name="login" value="([0-9a-f]+)"', page).group(1)
cookie = r.getheader("Set-Cookie").split(";")[0]
c.request("POST", "/login", body=urllib.parse.urlencode({"login": token, "password": "figures password"}),
          headers={"Cookie": cookie, "Content-Type": "application/x-www-form-urlencoded"})
r = c.getresponse(); r.read()
assert r.status == 303, r.status
session = [h for h in r.headers.get_all("Set-Cookie") if h.startswith("sonavell_session")][0].split(";")[0]
c.request("GET", "/", headers={"Cookie": session}); r = c.getresponse(); r.read()
assert r.status == 200, r.status
PY
        sleep 3
        local after peak
        after=$(memory_text "$HOST_PID")
        peak=$(awk '/VmHWM/ {print $2}' "/proc/$HOST_PID/status")
        stop_host
        rm -f "$HOME/.config/Sonavell/web-password.hash"
        echo "memory ($schedule): console off: $off; on, after its pages were served: $on (USS $(( (on_uss - off_uss) / 1024 )) MiB more); with a password, after a login: $after (peak RSS $((peak / 1024)) MiB during it)"
    done
}

case "$WHICH" in
    rps) figure_rps ;;
    memory) figure_memory ;;
    all) figure_rps; figure_memory ;;
esac
