#!/usr/bin/env bash
# When a bell is heard, over Snapcast and straight from the sound server, side by side in one
# run on 127.0.0.1, printed and never asserted: a snapserver (buffer SNAP_BUFFER_MS, 1000) and
# two snapclients, each playing into a null sink of its own; sonavelld with two zones, the
# Snapcast stream ("buildings") and a sink of the sound server ("office"); and beside it a
# second sonavelld, in a home of its own and without zones, playing straight into a sink
# ("peer") as every school without zones does. Both players run on one fake clock (libfaketime
# preloaded into each) whose minute falls on a known real second, and ring the same 2-second
# tone at ROUNDS (5) minutes in a row. One recorder takes the four sinks on the wall clock and
# finds each sound's first loud sample. Per round: how long after the minute each client, the
# office and the peer first sounded, and the two clients' offset. Goals: each client within
# 20 ms of the minute, the clients within 1 ms of each other.
# Usage: bench/snapcast-figures.sh [BUILD_DIR]
set -euo pipefail
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$SOURCE/build}" && pwd)
ROUNDS=${ROUNDS:-5}
SNAP_BUFFER_MS=${SNAP_BUFFER_MS:-1000}
# shellcheck source=../tests/e2e/lib/session.bash
source "$SOURCE/tests/e2e/lib/session.bash"
# shellcheck source=../tests/e2e/lib/snapcast.bash
source "$SOURCE/tests/e2e/lib/snapcast.bash"
require_tools pulseaudio pactl sox lame python3 snapserver snapclient
require_program "$BUILD/sonavelld"
require_program "$BUILD/onset-recorder"
require_fake_clock

start_session sonavell-snapcast-figures
start_null_sinks_server client_a client_b office peer
start_snapserver "$SNAP_BUFFER_MS"
start_snapclient a client_a
start_snapclient b client_b
make_alert_sound "$T/data"
make_tone_mp3 "$T/tone.mp3" 2 880

first=$(( $(date +%s) + 10 ))
fake_minute_at "$first"
plans() {
    local round hm entries=()
    for ((round = 0; round < ROUNDS; round++)); do
        hm=$(( (bell_hour * 60 + bell_minute + round) % 1440 ))
        entries+=("{\"name\": \"铃$round\", \"hour\": $((hm / 60)), \"minute\": $((hm % 60)), \"contentPath\": \"$T/tone.mp3\", \"limitByCount\": 1, \"limitValue\": 1}")
    done
    local IFS=,
    echo "{\"everyday\": [${entries[*]}]}"
}
plans >"$T/plans.json"

player_home() { # $1: the home; the rest: lines of its sonavell.conf
    local home=$1; shift
    mkdir -p "$home/.config/Sonavell"
    printf '%s\n' "$@" >"$home/.config/Sonavell/sonavell.conf"
    python3 "$SOURCE/tests/e2e/planfiles.py" "$home/Documents/Sonavell" "$T/plans.json"
}
player_home "$T/zoned" "[zones]" "buildings\\snapcast=$snap_source" "buildings\\buffer_ms=$SNAP_BUFFER_MS" \
    "office\\sink=pulsesink device=office"
player_home "$T/straight" "[audio]" "sink=pulsesink device=peer"

"$BUILD/onset-recorder" $(( first - $(date +%s) + ROUNDS * 60 + 5 )) \
    client_a.monitor client_b.monitor office.monitor peer.monitor >"$T/onsets.txt" &
recorder=$!
pids+=("$recorder")
for player in zoned straight; do
    env HOME="$T/$player" "${FAKETIME_ENV[@]}" FAKETIME_NO_CACHE=1 SONAVELL_DATA_DIR="$T/data" \
        "$BUILD/sonavelld" >"$T/$player.log" 2>&1 &
    pids+=("$!")
done
wait "$recorder" || { echo "the recorder failed"; cat "$T/onsets.txt"; exit 1; }

python3 - "$T/onsets.txt" "$first" "$ROUNDS" "$SNAP_BUFFER_MS" <<'PY'
import statistics, sys
path, first, rounds, buffer = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
heard = {}
for line in open(path):
    source, at = line.split()
    minute = first + round((float(at) - first) / 60) * 60
    heard.setdefault(source.replace(".monitor", ""), {})[minute] = (float(at) - minute) * 1000
names = ["client_a", "client_b", "office", "peer"]
print(f"first sample after the minute, ms (Snapcast buffer {buffer} ms; + is late)")
print(f"{'round':>5} {'client a':>9} {'client b':>9} {'a - b':>7} {'office':>8} {'peer':>8}")
rows = []
for r in range(rounds):
    minute = first + 60 * r
    v = [heard.get(n, {}).get(minute) for n in names]
    ab = None if v[0] is None or v[1] is None else v[0] - v[1]
    rows.append(v + [ab])
    cell = lambda x, w: f"{x:>{w}.2f}" if x is not None else f"{'-':>{w}}"
    print(f"{r:>5} {cell(v[0], 9)} {cell(v[1], 9)} {cell(ab, 7)} {cell(v[2], 8)} {cell(v[3], 8)}")
def summary(label, values):
    values = [x for x in values if x is not None]
    if values:
        print(f"{label:>22}: median {statistics.median(values):7.2f}, worst {max(values, key=abs):7.2f} ms ({len(values)} heard)")
    else:
        print(f"{label:>22}: never heard")
summary("clients after minute", [x for row in rows for x in row[0:2]])
summary("client offset |a - b|", [abs(row[4]) if row[4] is not None else None for row in rows])
summary("office (zone, pulse)", [row[2] for row in rows])
summary("peer (no zones, pulse)", [row[3] for row in rows])
PY
