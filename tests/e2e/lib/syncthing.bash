# Sourced by the scripts that keep plan folders in step between two machines: two Syncthing
# instances on 127.0.0.1 (discovery, relays and NAT traversal off, static addresses, ports
# picked free) that share the folder $T/a/Documents/Sonavell with $T/b/Documents/Sonavell, the
# homes of machines a and b. Needs session.bash and a session started.

# The lines that the README's several-machines recipe puts in the plan folder's .stignore.
SONAVELL_STIGNORE='// Sonavell: the lock files and the temporaries of saves belong to each machine
.sonavell.lock
.sonavell.editing-*
*.tmp'

# Starts both instances, the folder's .stignore written first unless $1 is "no-ignore", and
# waits until they are connected; sets ID_A, ID_B, GUI_A, GUI_B and APIKEY.
start_syncthing_pair() {
    export STNODEFAULTFOLDER=1 STNOUPGRADE=1 STNORESTART=1
    local port_a port_b m
    read -r port_a port_b GUI_A GUI_B < <(python3 - <<'PY'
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
        [ "${1:-}" = no-ignore ] || printf '%s\n' "$SONAVELL_STIGNORE" >"$T/$m/Documents/Sonavell/.stignore"
        HOME=$T/$m syncthing generate --home="$T/st-$m" >"$T/generate-$m.log" 2>&1
    done
    ID_A=$(HOME=$T/a syncthing serve --home="$T/st-a" --device-id)
    ID_B=$(HOME=$T/b syncthing serve --home="$T/st-b" --device-id)
    write_syncthing_config a "$port_a" "$GUI_A" "$ID_A" "$ID_B" "$port_b"
    write_syncthing_config b "$port_b" "$GUI_B" "$ID_B" "$ID_A" "$port_a"
    for m in a b; do
        HOME=$T/$m syncthing serve --home="$T/st-$m" --no-browser --no-restart --no-upgrade >"$T/syncthing-$m.log" 2>&1 &
        pids+=("$!")
    done
    wait_for 60 syncthing_connected || { echo "the two Syncthing instances did not connect"; return 1; }
}

# config.xml of machine $1: its own port $2, GUI port $3 and id $4, the other's id $5 and port $6.
write_syncthing_config() {
    local m=$1 port=$2 gui=$3 self=$4 other=$5 other_port=$6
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

# Syncthing's REST answer of machine $1 (a or b) for the path $2.
syncthing_get() {
    local gui
    gui=$([ "$1" = a ] && echo "$GUI_A" || echo "$GUI_B")
    curl -sf -H "X-API-Key: $APIKEY" "http://127.0.0.1:$gui$2"
}

syncthing_connected() {
    local connections
    connections=$(syncthing_get a /rest/system/connections) || return 1
    python3 -c "import json,sys; c=json.load(sys.stdin)['connections']; sys.exit(0 if c.get('$ID_B',{}).get('connected') else 1)" \
        <<<"$connections"
}

# Succeeds when machine $1's folder is idle, needs nothing from the other and has no errors.
syncthing_in_step() {
    local status
    status=$(syncthing_get "$1" '/rest/db/status?folder=sonavell-plans') || return 1
    python3 -c '
import json, sys
s = json.load(sys.stdin)
sys.exit(0 if s["state"] == "idle" and s["needTotalItems"] == 0 and s.get("pullErrors", 0) == 0 and s.get("errors", 0) == 0 else 1)' <<<"$status"
}
