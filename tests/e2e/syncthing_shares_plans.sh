#!/usr/bin/env bash
# One schedule on two machines through Syncthing: two Syncthing instances on 127.0.0.1
# (discovery, relays and NAT traversal off, static addresses, ports picked free) share the
# plan folder, with the README's .stignore; a plan added on machine A is delivered to machine
# B, whose sonavelld (fake clock preloaded) reads the pair again once both files have arrived
# and plays the plan at its minute. Both folders then stand in step, with nothing left to send.
# Arguments: the build folder and the source folder.
set -euo pipefail
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)
PROGRAM=${SONAVELL_E2E_SERVICE:-$BUILD/sonavelld}
# shellcheck source=lib/session.bash
source "$SOURCE/tests/e2e/lib/session.bash"
# shellcheck source=lib/syncthing.bash
source "$SOURCE/tests/e2e/lib/syncthing.bash"

require_tools syncthing sox lame python3 curl
require_program "$PROGRAM"
skip_under_sanitizer "$PROGRAM"

start_session sonavell-sync

fail() {
    echo "FAILED: $*"
    for f in "$T"/*.log "$T"/b/.config/Sonavell/playLog.txt; do [ -f "$f" ] && { echo "--- $f"; tail -40 "$f"; }; done
    exit 1
}

start_syncthing_pair || fail "Syncthing did not start"

make_tone_mp3 "$T/bell.mp3" 1 880

# Machine B's player, its clock 25 s before the minute of the plan that machine A is about to add.
set_fake_clock '@2024-03-04 07:59:35'
env HOME="$T/b" XDG_RUNTIME_DIR="$T/b/xdg" "${FAKETIME_ENV[@]}" SONAVELL_AUDIO_SINK='fakesink sync=true' \
    "$PROGRAM" >"$T/sonavelld-b.log" 2>&1 &
pids+=("$!")
wait_for 15 grep -q 'started' "$T/sonavelld-b.log" || fail "sonavelld on B did not start"

echo '{"everyday": [{"name": "同步", "hour": 8, "minute": 0, "contentPath": "'"$T"'/bell.mp3", "limitByCount": 1, "limitValue": 1}]}' \
    | python3 "$SOURCE/tests/e2e/planfiles.py" "$T/a/Documents/Sonavell" /dev/stdin
added=$SECONDS
wait_for 20 grep -q 'read the daily plans again: 1 now' "$T/sonavelld-b.log" || fail "B did not read the delivered plan"
echo "delivered and read on B within $((SECONDS - added)) s"
LOG=$T/b/.config/Sonavell/playLog.txt
# 08:00 on B's clock comes 25 s after its start.
wait_for 45 grep -q '名称：同步 ◆ 成功完成' "$LOG" || fail "the plan did not play on B"
line=$(head -n 1 "$LOG")
case "$line" in
    "2024-03-04 08:00:0"?"   成功完成        名称：同步 ◆ 成功完成 ◆ $T/bell.mp3 ◆ 1 次"*) ;;
    *) fail "unexpected log line on B: $line" ;;
esac
echo "B played the plan added on A: $line"
grep 'sonavelld:' "$T/sonavelld-b.log"
# The lock file that B's player made stays on B: neither side waits for anything.
wait_for 30 syncthing_in_step a || fail "A's folder is not in step"
wait_for 30 syncthing_in_step b || fail "B's folder is not in step"
