#!/usr/bin/env bash
# One player per user, however it is started. sonavelld started as systemd starts it (its
# runtime folder, a session bus) plays a daily bell; then a sonavelld started as cron starts
# it (no XDG_RUNTIME_DIR, no bus), one from another login's runtime folder, and the window
# program from cron's environment all find that player: the two services exit with status 1
# and say who plays, the window edits. A sonavelld and a window program of another home on
# the same session bus find the bus name taken and play nothing either. The bell sounds and
# is logged once.
# Arguments: the build folder and the source folder.
set -euo pipefail
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)
SERVICE=${SONAVELL_E2E_SERVICE:-$BUILD/sonavelld}
WINDOW=${SONAVELL_E2E_PROGRAM:-$BUILD/sonavell}
# shellcheck source=lib/session.bash
source "$SOURCE/tests/e2e/lib/session.bash"

require_tools dbus-daemon sox lame python3
require_program "$SERVICE"
require_program "$WINDOW"
require_fake_clock
skip_under_sanitizer "$SERVICE"

start_session sonavell-one-player
start_session_bus

fail() {
    echo "FAILED: $*"
    rm -rf "$(lock_folder "$T/other/Documents/Sonavell")"
    echo "--- playLog.txt"; cat "$LOG" 2>/dev/null || true
    for f in "$T"/*.log; do echo "--- $f"; cat "$f"; done
    exit 1
}

LOG=$HOME/.config/Sonavell/playLog.txt
mkdir -p "$HOME/.config/Sonavell"
printf '[checks]\nlead_minutes=0\nclock_sync=false\n' >"$HOME/.config/Sonavell/sonavell.conf"
make_alert_sound "$T/data"
make_tone_mp3 "$T/bell.mp3" 2 880
write_plans() {
    python3 "$SOURCE/tests/e2e/planfiles.py" "$1/Documents/Sonavell" /dev/stdin <<JSON
{"everyday": [{"name": "早操", "hour": 8, "minute": 0, "contentPath": "$T/bell.mp3", "limitByCount": 1, "limitValue": 1}]}
JSON
}
write_plans "$HOME"

set_fake_clock '@2024-03-04 07:59:54'
# What every start shares: the sink, the fake clock, the program's data.
common=(PATH="$PATH" HOME="$HOME" SONAVELL_PROCESS_MARK="$SONAVELL_PROCESS_MARK" SONAVELL_DATA_DIR="$T/data"
        SONAVELL_AUDIO_SINK='fakesink sync=true' "${FAKETIME_ENV[@]}")

# systemd's start: the runtime folder and the bus of the user's manager.
env -i "${common[@]}" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" \
    "$SERVICE" >"$T/systemd.log" 2>&1 &
service=$!
pids+=("$service")
wait_for 15 grep -q 'started' "$T/systemd.log" || fail "the service did not start"
[ -e "$(lock_folder)/SonavellMutex" ] || fail "no player lock in $(lock_folder)"

# Refused with status 1 and the reason: $1 names the start, $2 what it must say, the rest
# the environment beside the shared one.
expect_refused() {
    local name=$1 says=$2 status=0; shift 2
    env -i "${common[@]}" "$@" timeout 30 "$SERVICE" >"$T/$name.log" 2>&1 || status=$?
    [ $status -eq 1 ] || fail "the $name start exited with $status, not 1"
    grep -q "$says" "$T/$name.log" || fail "the $name start did not say why"
    grep -q 'started' "$T/$name.log" && fail "the $name start started"
    return 0
}
mkdir -m 700 "$T/ssh-runtime"
expect_refused cron "another sonavelld plays the schedule already (sonavelld $service)"
expect_refused ssh "another sonavelld plays the schedule already (sonavelld $service)" XDG_RUNTIME_DIR="$T/ssh-runtime"
write_plans "$T/other"
expect_refused other-home "another player plays on this session already (it holds org.sonavell.Sonavell on the session bus, process $service)" \
    HOME="$T/other" DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS"

# The window program from cron's environment: it edits and plays nothing.
env -i "${common[@]}" QT_QPA_PLATFORM=offscreen "$WINDOW" >"$T/window.log" 2>&1 &
window=$!
pids+=("$window")

# The window program of the other home, on the same session bus: the service there plays,
# so it edits too.
# Its clock starts later, so that its bell would be due before the first one has ended.
env -i "${common[@]}" HOME="$T/other" DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" QT_QPA_PLATFORM=offscreen \
    FAKETIME='@2024-03-04 07:59:58' "$WINDOW" >"$T/other-window.log" 2>&1 &
other_window=$!
pids+=("$other_window")

wait_for 20 grep -q '名称：早操 ◆ 成功完成' "$LOG" || fail "the bell did not sound"
# Long enough for a second player's bell of 2 s to have ended and been logged.
sleep 4
kill -0 "$window" 2>/dev/null || fail "the window program ended"
[ "$(grep -c . "$LOG")" -eq 1 ] || fail "the bell was logged $(grep -c . "$LOG") times"
kill -0 "$other_window" 2>/dev/null || fail "the other home's window program ended"
stop_program "$window"
stop_program "$other_window"
stop_program "$service"
[ ! -s "$T/other/.config/Sonavell/playLog.txt" ] || fail "a player of the other home played: $(cat "$T/other/.config/Sonavell/playLog.txt")"
rm -rf "$(lock_folder "$T/other/Documents/Sonavell")"
cat "$LOG"
echo "one player: $(grep -h 'sonavelld:' "$T"/cron.log "$T"/ssh.log "$T"/other-home.log | tr '\n' ' ')"
