#!/usr/bin/env bash
# One try of the standby players: three etcd members and players A and B in network
# namespaces (tests/e2e/lib/standby.bash), each with its own sound server whose output is
# recorded. Bells at 08:00 and 08:01 (6 s each); the clocks start at 07:59:52, so that any
# sound in a recording's first 48 s is the first bell, and from its 50th second the second.
# $FAIL_AT seconds after the players start, the leader is killed (kill), stopped (stop:
# SIGSTOP, continued 8 s later) or cut off its network (cut: mended 8 s later).
# The recordings witness what rang where. Prints one line:
#   RESULT mode=M fail_at=S failed=X takeover=S twice=N lost=N lost_playing=N bus=1|0
# where lost_playing counts a bell lost because the leader died while it played, and bus
# whether Standby() on the bus named the leader on both players.
# Arguments: the build folder, the source folder, the mode, the failure's second.
set -euo pipefail
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)
MODE=$3
FAIL_AT=$4
PROGRAM=${SONAVELL_E2E_SERVICE:-$BUILD/sonavelld}
# shellcheck source=../lib/session.bash
source "$SOURCE/tests/e2e/lib/session.bash"
# shellcheck source=../lib/standby.bash
source "$SOURCE/tests/e2e/lib/standby.bash"

require_tools pulseaudio pactl parec sox lame python3 etcd etcdctl ip nft dbus-daemon gdbus
require_program "$PROGRAM"
require_fake_clock
[ "$(id -u)" = 0 ] || { echo "SKIP: network namespaces need root"; exit 77; }

start_session sonavell-standby
trap 'standby_end_site; end_session' EXIT

make_tone_mp3 "$T/first.mp3" 6 440
make_tone_mp3 "$T/second.mp3" 6 660
daily() { echo "{\"name\": \"$1\", \"hour\": 8, \"minute\": $2, \"contentPath\": \"$3\", \"limitByCount\": 0, \"limitValue\": 6}"; }
PLANS_JSON="{\"everyday\": [$(daily first 0 "$T/first.mp3"), $(daily second 1 "$T/second.mp3")]}"
FAKE_START='2027-03-01 07:59:52'
BELL_SECONDS=(8 68)   # from the players' start
BELL_LENGTH=6

standby_make_site "sv$$"
standby_start_etcd
mkdir -p "$T/a" "$T/b"
standby_start_player a
standby_start_player b
started=$EPOCHREALTIME

leader=
for _ in $(seq 1 50); do
    for x in a b; do [ -n "$(standby_journal_time $x 'leads now')" ] && leader=$x; done
    [ -n "$leader" ] && break
    sleep 0.1
done
[ -n "$leader" ] || { echo "FAILED: no player took the lead"; tail -n 5 "$T"/a/journal.log "$T"/b/journal.log; exit 1; }
other=$([ "$leader" = a ] && echo b || echo a)

sleep "$(awk -v s="$started" -v at="$FAIL_AT" -v now="$EPOCHREALTIME" 'BEGIN { d = s + at - now; print (d > 0) ? d : 0 }')"
failed=$EPOCHREALTIME
case $MODE in
kill) kill -KILL "${standby_pid[$leader]}" ;;
stop) kill -STOP "${standby_pid[$leader]}" ;;
cut) standby_cut "$leader" ;;
*) echo "unknown mode $MODE"; exit 2 ;;
esac

leads() { [ -n "$(standby_journal_time "$1" 'leads now')" ]; }
wait_for 15 leads "$other" || true
took=$(standby_journal_time $other 'leads now')
bus=$(standby_bus_view "$other" || true)
[ "$bus" = "player-$other player-$other leading" ] || { echo "the new leader's bus says: $bus"; bus_ok=0; }
sleep 8
case $MODE in
stop) kill -CONT "${standby_pid[$leader]}" ;;
cut) standby_mend "$leader" ;;
esac

bus_ok=${bus_ok:-1}
# Until the second bell has ended, late rings included.
sleep "$(awk -v s="$started" -v now="$EPOCHREALTIME" -v end="${BELL_SECONDS[1]}" -v len="$BELL_LENGTH" \
    'BEGIN { d = s + end + len + 3 - now; print (d > 0) ? d : 0 }')"
if [ "$MODE" != kill ]; then
    bus=$(standby_bus_view "$leader" || true)
    [ "$bus" = "player-$other player-$leader standing-by" ] || { echo "the old leader's bus says: $bus"; bus_ok=0; }
fi
for x in a b; do
    kill -TERM "${standby_pid[$x]}" 2>/dev/null || true
done
for x in a b; do wait "${standby_pid[$x]}" 2>/dev/null || true; done
for pid in "${pids[@]}"; do
    if [[ $(ps -o args= -p "$pid" 2>/dev/null) == parec* ]]; then kill -INT "$pid"; wait "$pid" 2>/dev/null || true; fi
done

twice=0 lost=0 lost_playing=0
offset=$(awk -v s="$started" -v f="$failed" 'BEGIN { printf "%.2f", f - s }')
windows=("0 48" "50 $((BELL_SECONDS[1] + BELL_LENGTH + 3))")
for i in 0 1; do
    read -r from to <<<"${windows[$i]}"
    from=$(awk -v s="$started" -v d="$from" 'BEGIN { printf "%.3f", s + d }')
    to=$(awk -v s="$started" -v d="$to" 'BEGIN { printf "%.3f", s + d }')
    heard_a=$(standby_heard a "$from" "$to")
    heard_b=$(standby_heard b "$from" "$to")
    echo "bell $((i + 1)): heard on a=$heard_a b=$heard_b"
    if [ $((heard_a + heard_b)) -eq 2 ]; then
        twice=$((twice + 1))
    elif [ $((heard_a + heard_b)) -eq 0 ]; then
        # Lost while it played: the leader died within the bell's seconds.
        if [ "$MODE" = kill ] && awk -v o="$offset" -v b="${BELL_SECONDS[$i]}" -v l="$BELL_LENGTH" \
            'BEGIN { exit !(o >= b - 0.5 && o < b + l) }'; then
            lost_playing=$((lost_playing + 1))
        else
            lost=$((lost + 1))
        fi
    fi
done
for x in a b; do echo "--- $x"; cat "$T/$x/journal.log"; cat "$T/$x/home/.config/Sonavell/playLog.txt" 2>/dev/null || true; done
takeover=$([ -n "$took" ] && awk -v f="$failed" -v t="$took" 'BEGIN { printf "%.2f", t - f }' || echo none)
echo "RESULT mode=$MODE fail_at=$offset failed=$leader takeover=$takeover twice=$twice lost=$lost lost_playing=$lost_playing bus=$bus_ok"
