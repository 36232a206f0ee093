#!/usr/bin/env bash
# One schedule on two machines through Syncthing: two Syncthing instances on 127.0.0.1
# (discovery, relays and NAT traversal off, static addresses, ports picked free) share the
# plan folder; a plan added on machine A is delivered to machine B, whose sonavelld (fake
# clock preloaded) reads the pair again once both files have arrived and plays the plan at
# its minute.
# Arguments: the build folder and the source folder.
set -euo pipefail
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)
PROGRAM=${SONAVELL_E2E_SERVICE:-$BUILD/sonavelld}
# shellcheck source=lib/session.bash
source "$SOURCE/tests/e2e/lib/session.bash"

require_tools syncthing sox lame python3 curl
require_program "$PROGRAM"
skip_under_sanitizer "$PROGRAM"

start_session sonavell-sync

fail() {
    echo "FAILED: $*"
    for f in "$T"/*.log "$T"/b/.config/Sonavell/playLog.txt; do [ -f "$f" ] && { echo "--- $f"; tail -40 "$f"; }; done
    exit 1
}

export STNODEFAULTFOLDER=1 STNOUPGRADE=1 STNORESTART=1

# Four free loopback ports: a sync port and a GUI port per machine.
read -r PORT_A PORT_B GUI_A GUI_B < <(python3 - <<'PY'
import socket
sockets = [socket.socket() for _ in range(4)]
for s in sockets:
    s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in sockets))
PY
)
APIKEY=sonavell-test-$RANDOM$RANDOM

for m in a b; do
    mkdir -p "$T/$m/Documents/Sonavell/.stfolder" "$T/$m/xdg"
    chmod 700 "$T/$m/xdg"
    HOME=$T/$m syncthing generate --home="$T/st-$m" >"$T/generate-$m.log" 2>&1
done
ID_A=$(HOME=$T/a syncthing serve --home="$T/st-a" --device-id)
ID_B=$(HOME=$T/b syncthing serve --home="$T/st-b" --device-id)

# config.xml of machine $1: its own port $2 and GUI port $3, the other's id $4 and port $5.
write_config() {
    local m=$1 port=$2 gui=$3 other=$4 other_port=$5 self
    self=$([ "$m" = a ] && echo "$ID_A" || echo "$ID_B")
    cat >"$T/st-$m/config.xml" <<XML
<configuration version="36">
    <folder id="sonavell-plans" label="Sonavell" path="$T/$m/Documents/Sonavell" type="sendreceive" rescanIntervalS="3600" fsWatcherEnabled="true" fsWatcherDelayS="1" ignorePerms="false" autoNormalize="true">
        <filesystemType>basic</filesystemType>
        <device id="$self" introducedBy=""></device>
        <device id="$other" introducedBy=""></device>
        <minDiskFree unit="%">0</minDiskFree>
    </folder>
    <device id="$self" name="$m" compression="metadata" introducer="false" skipIntroductionRemovals="false" introducedBy="">
        <address>dynamic</address>
        <paused>false</paused>
    </device>
    <device id="$other" name="other" compression="metadata" introducer="false" skipIntroductionRemovals="false" introducedBy="">
        <address>tcp://127.0.0.1:$other_port</address>
        <paused>false</paused>
    </device>
    <gui enabled="true" tls="false" debugging="false">
        <address>127.0.0.1:$gui</address>
        <apikey>$APIKEY</apikey>
        <theme>default</theme>
    </gui>
    <options>
        <listenAddress>tcp://127.0.0.1:$port</listenAddress>
        <globalAnnounceEnabled>false</globalAnnounceEnabled>
        <localAnnounceEnabled>false</localAnnounceEnabled>
        <relaysEnabled>false</relaysEnabled>
        <natEnabled>false</natEnabled>
        <urAccepted>-1</urAccepted>
        <autoUpgradeIntervalH>0</autoUpgradeIntervalH>
        <startBrowser>false</startBrowser>
        <crashReportingEnabled>false</crashReportingEnabled>
        <minHomeDiskFree unit="%">0</minHomeDiskFree>
    </options>
</configuration>
XML
}
write_config a "$PORT_A" "$GUI_A" "$ID_B" "$PORT_B"
write_config b "$PORT_B" "$GUI_B" "$ID_A" "$PORT_A"

for m in a b; do
    HOME=$T/$m syncthing serve --home="$T/st-$m" --no-browser --no-restart --no-upgrade >"$T/syncthing-$m.log" 2>&1 &
    pids+=("$!")
done
connected() {
    curl -sf -H "X-API-Key: $APIKEY" "http://127.0.0.1:$GUI_A/rest/system/connections" \
        | python3 -c "import json,sys; c=json.load(sys.stdin)['connections']; sys.exit(0 if c.get('$ID_B',{}).get('connected') else 1)"
}
wait_for 60 connected || fail "the two Syncthing instances did not connect"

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
