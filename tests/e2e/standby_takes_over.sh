#!/usr/bin/env bash
# Two sonavelld players share a schedule on three etcd members, each machine a network
# namespace (tests/e2e/support/standby_try.sh): the leader is killed while it rings, stopped
# (SIGSTOP) just before a bell, or cut off its network between bells; each time the other
# takes over within 5 s, rings the next bell (late, where it was due during the take-over),
# and no bell rings on both, also once the stopped or cut-off one is back; the bus of each
# names the leader. A player without [standby] opens no socket, and one whose [standby]
# does not parse does not play.
# Arguments: the build folder and the source folder.
set -euo pipefail
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)
PROGRAM=${SONAVELL_E2E_SERVICE:-$BUILD/sonavelld}
# shellcheck source=lib/session.bash
source "$SOURCE/tests/e2e/lib/session.bash"

require_tools pulseaudio pactl parec sox lame python3 etcd etcdctl ip nft ss
require_program "$PROGRAM"
require_fake_clock
[ "$(id -u)" = 0 ] || { echo "SKIP: network namespaces need root"; exit 77; }

start_session sonavell-standby-e2e
NS=svplain$$
trap 'ip netns del "$NS" 2>/dev/null || true; end_session' EXIT

# Without [standby]: not a socket of the network, in a namespace of its own.
mkdir -p "$HOME/.config/Sonavell"
printf '[checks]\nlead_minutes=0\nclock_sync=false\n' >"$HOME/.config/Sonavell/sonavell.conf"
ip netns add "$NS"
ip -n "$NS" link set lo up
ip netns exec "$NS" "$PROGRAM" >"$T/plain.log" 2>&1 &
plain=$!
pids+=("$plain")
wait_for 15 grep -q 'started' "$T/plain.log" || { echo "FAILED: sonavelld did not start"; cat "$T/plain.log"; exit 1; }
sleep 1
sockets=$(ip netns exec "$NS" ss -Htuanp | grep "pid=$plain," || true)
[ -z "$sockets" ] || { echo "FAILED: a player without [standby] opened sockets: $sockets"; exit 1; }
stop_program "$plain"

# A [standby] group that does not parse: not playing, status 1, and why.
printf '[checks]\nlead_minutes=0\nclock_sync=false\n[standby]\nendpoints=http://10.0.0.1:2379\nname=a\nttl=1\n' \
    >"$HOME/.config/Sonavell/sonavell.conf"
set +e
ip netns exec "$NS" "$PROGRAM" >"$T/refused.log" 2>&1
status=$?
set -e
[ $status -eq 1 ] && grep -q '\[standby\] ttl must be a whole number of seconds from 2 to 60; not playing' "$T/refused.log" ||
    { echo "FAILED: a bad [standby] gave status $status: $(cat "$T/refused.log")"; exit 1; }

# The three tries side by side, each on a site of its own.
declare -A try=([kill]=10 [stop]=6.5 [cut]=3)
for mode in "${!try[@]}"; do
    bash "$SOURCE/tests/e2e/support/standby_try.sh" "$BUILD" "$SOURCE" "$mode" "${try[$mode]}" >"$T/$mode.out" 2>&1 &
    pids+=("$!")
    tries+=("$!:$mode")
done
failed=0
for entry in "${tries[@]}"; do
    pid=${entry%%:*} mode=${entry#*:}
    wait "$pid" || { echo "FAILED: the $mode try ended with an error"; failed=1; }
    result=$(grep '^RESULT' "$T/$mode.out" || true)
    echo "$result"
    if ! awk '{ for (i = 2; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] } }
              END { exit !(v["twice"] == 0 && v["lost"] == 0 && v["bus"] == 1 && v["takeover"] != "none" && v["takeover"] < 5) }' <<<"$result"; then
        echo "FAILED: the $mode try"; cat "$T/$mode.out"; failed=1
    fi
done
left=$(ip netns list | grep -E "^sv[0-9]+-" | grep -f <(for entry in "${tries[@]}"; do echo "^sv${entry%%:*}-"; done) || true)
[ -z "$left" ] || { echo "FAILED: namespaces left: $left"; failed=1; }
exit $failed
