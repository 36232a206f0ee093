#!/usr/bin/env bash
# Standby players under failures at random moments: TRIES tries (30), each a site of its own
# (three etcd members and two sonavelld players in network namespaces, as
# tests/e2e/support/standby_try.sh builds it), the leader killed (kill -9), stopped (SIGSTOP)
# or cut off its network at a random second from 1 to 16 after the start, which puts the
# failure before, during or after the bell of 08:00 (second 8 to 14). PARALLEL tries (4) run
# side by side, every TTL of TTLS ("2 3") in each round, so that the lease times are compared
# on the same load. Printed, never asserted: bells rung on both players (goal 0), bells lost
# (goal 0; a bell killed while it played is counted apart), and the take-over times.
# Usage: bench/standby-figures.sh [BUILD_DIR]; as root (network namespaces).
set -euo pipefail
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$SOURCE/build}" && pwd)
TRIES=${TRIES:-30}
PARALLEL=${PARALLEL:-4}
TTLS=${TTLS:-2 3}
[ "$(id -u)" = 0 ] || { echo "standby figures: network namespaces need root"; exit 0; }
OUT=$(mktemp -d /tmp/sonavell-standby-figures-XXXXXX)
trap 'rm -rf "$OUT"' EXIT
modes=(kill stop cut)

jobs=()
for ttl in $TTLS; do
    for i in $(seq 1 "$TRIES"); do
        mode=${modes[$((RANDOM % 3))]}
        at=$(awk -v r="$RANDOM" 'BEGIN { printf "%.1f", 1 + 15 * r / 32768 }')
        jobs+=("$ttl $i $mode $at")
    done
done

run_try() {
    local ttl=$1 i=$2 mode=$3 at=$4
    STANDBY_TTL=$ttl bash "$SOURCE/tests/e2e/support/standby_try.sh" "$BUILD" "$SOURCE" "$mode" "$at" \
        >"$OUT/try-$ttl-$i.out" 2>&1 || true
    { grep '^RESULT' "$OUT/try-$ttl-$i.out" || echo "RESULT mode=$mode fail_at=$at error=1"; } | sed "s/^RESULT/RESULT ttl=$ttl/"
}
export -f run_try
export SOURCE BUILD OUT
printf '%s\n' "${jobs[@]}" | xargs -P "$PARALLEL" -L 1 bash -c 'run_try "$@"' _ >"$OUT/results"

cat "$OUT/results"
echo
awk '{
    delete v
    for (i = 2; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
    t = v["ttl"]; ttls[t] = 1; tries[t]++
    if (v["error"]) { errors[t]++; next }
    twice[t] += v["twice"]; lost[t] += v["lost"]; playing[t] += v["lost_playing"]
    if (v["takeover"] != "none") { n = ++count[t]; times[t, n] = v["takeover"] + 0 } else none[t]++
}
END {
    printf "%-5s %6s %7s %6s %12s %12s %9s %28s\n", "ttl", "tries", "errors", "twice", "lost", "lost-playing", "no-take", "take-over s (min/median/max)"
    for (t in ttls) {
        n = count[t]
        for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (times[t, j] < times[t, i]) { x = times[t, i]; times[t, i] = times[t, j]; times[t, j] = x }
        med = n ? (n % 2 ? times[t, (n + 1) / 2] : (times[t, n / 2] + times[t, n / 2 + 1]) / 2) : 0
        printf "%-5s %6d %7d %6d %12d %12d %9d %12.2f / %.2f / %.2f\n", t, tries[t], errors[t], twice[t], lost[t], playing[t], none[t], n ? times[t, 1] : 0, med, n ? times[t, n] : 0
    }
}' "$OUT/results"
