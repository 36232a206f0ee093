#!/usr/bin/env bash
# What the standby costs a player that waits for its bells: three sonavelld side by side in
# one run, each in a home of its own with a school's schedule and nothing due: one without
# [standby], one that leads its group and one that stands by, on one etcd member on the
# loopback. Printed, never asserted: CPU over IDLE_SECONDS (60) and memory as RSS, PSS and
# USS (bench/lib/memory.bash) at its end.
# Usage: bench/standby-idle.sh [BUILD_DIR]
set -euo pipefail
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$SOURCE/build}" && pwd)
PROGRAM=$BUILD/sonavelld
IDLE_SECONDS=${IDLE_SECONDS:-60}
# shellcheck source=../tests/e2e/lib/session.bash
source "$SOURCE/tests/e2e/lib/session.bash"
# shellcheck source=lib/memory.bash
source "$SOURCE/bench/lib/memory.bash"
require_program "$PROGRAM"
command -v etcd >/dev/null || { echo "standby idle: missing etcd"; exit 0; }
start_session sonavell-standby-idle
export LANG=C.UTF-8 SOURCE
# In memory, as in the tests: the member's log preallocates 64 MiB.
ETCD_DIR=$(mktemp -d /dev/shm/sonavell-standby-idle-XXXXXX)
trap 'kill "${pids[@]}" 2>/dev/null || true; wait; rm -rf "$ETCD_DIR"; end_session' EXIT

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
peer=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
etcd --data-dir "$ETCD_DIR/etcd" --listen-client-urls "http://127.0.0.1:$port" --advertise-client-urls "http://127.0.0.1:$port" \
    --listen-peer-urls "http://127.0.0.1:$peer" --initial-advertise-peer-urls "http://127.0.0.1:$peer" \
    --initial-cluster "default=http://127.0.0.1:$peer" >"$T/etcd.log" 2>&1 &
pids+=("$!")

declare -A pid_of=()
for who in alone leader standby; do
    home=$T/$who
    mkdir -p "$home/.config/Sonavell" "$home/xdg"
    chmod 700 "$home/xdg"
    conf="[checks]
lead_minutes=0
clock_sync=false"
    [ "$who" = alone ] || conf+="
[standby]
endpoints=http://127.0.0.1:$port
name=$who
ttl=3"
    echo "$conf" >"$home/.config/Sonavell/sonavell.conf"
    python3 - "$home/Documents/Sonavell" <<'PY'
import os, sys
sys.path.insert(0, os.environ["SOURCE"] + "/tests/e2e")
import planfiles as p
folder = sys.argv[1]
p.write_kind(folder, "everyday", [{"name": "铃 %d" % i, "hour": 4 + i // 4, "minute": 15 * (i % 4),
                                   "contentPath": "/srv/bells/%d.mp3" % i, "limitValue": 30} for i in range(40)])
PY
    # The leader first, so that it leads.
    HOME=$home XDG_RUNTIME_DIR=$home/xdg SONAVELL_AUDIO_SINK=fakesink "$PROGRAM" >"$T/$who.log" 2>&1 &
    pid_of[$who]=$!
    pids+=("$!")
    wait_for 15 grep -q started "$T/$who.log" || { echo "$who did not start"; cat "$T/$who.log"; exit 1; }
    [ "$who" = leader ] && { wait_for 15 grep -q 'leads now' "$T/$who.log" || { echo "no lead"; cat "$T/$who.log"; exit 1; }; }
done
sleep 5
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
declare -A before=()
for who in alone leader standby; do before[$who]=$(ticks "${pid_of[$who]}"); done
sleep "$IDLE_SECONDS"
hz=$(getconf CLK_TCK)
printf '%-8s %14s  %s\n' player "CPU % of a core" memory
for who in alone leader standby; do
    used=$(( $(ticks "${pid_of[$who]}") - before[$who] ))
    printf '%-8s %14s  %s\n' "$who" "$(awk -v u="$used" -v hz="$hz" -v s="$IDLE_SECONDS" 'BEGIN { printf "%.3f", 100 * u / hz / s }')" \
        "$(memory_text "${pid_of[$who]}")"
done
