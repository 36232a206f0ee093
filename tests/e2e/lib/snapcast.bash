# Sourced by the scripts that ring bells over Snapcast: a snapserver and its clients on
# 127.0.0.1, each client playing into a null sink of this session's sound server. Needs
# session.bash first (pids, wait_for, $T).

# A free TCP port of 127.0.0.1 (a lost race shows as a server that does not start).
free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Starts snapserver with a TCP source that it listens on (the player connects to it), its
# buffer $1 ms (default 1000); sets snap_source (tcp://127.0.0.1:PORT), snap_stream_port and
# snap_server to its id.
start_snapserver() {
    local buffer=${1:-1000} control
    for _ in 1 2 3 4 5; do
        snap_source_port=$(free_port) snap_stream_port=$(free_port) control=$(free_port)
        mkdir -p "$T/snapserver"
        cat >"$T/snapserver.conf" <<CONF
[server]
datadir = $T/snapserver
[http]
enabled = false
[tcp]
enabled = true
bind_to_address = 127.0.0.1
port = $control
[stream]
bind_to_address = 127.0.0.1
port = $snap_stream_port
source = tcp://127.0.0.1:$snap_source_port?name=bells&mode=server&sampleformat=48000:16:2
buffer = $buffer
[logging]
filter = *:info
CONF
        snapserver -c "$T/snapserver.conf" >"$T/snapserver.log" 2>&1 &
        snap_server=$!
        # The control port answers once all acceptors are up; the source port is left alone,
        # as a connection there would be taken for the player.
        if wait_for 10 bash -c "grep -q 'Creating stream acceptor' '$T/snapserver.log' || ! kill -0 $snap_server 2>/dev/null" \
            && kill -0 "$snap_server" 2>/dev/null; then
            pids+=("$snap_server")
            snap_source=tcp://127.0.0.1:$snap_source_port
            return 0
        fi
        kill "$snap_server" 2>/dev/null || true
        wait "$snap_server" 2>/dev/null || true
    done
    echo "snapserver did not start"; cat "$T/snapserver.log"; exit 1
}

# Starts a snapclient named $1 playing into the sound server's sink $2; waits until the
# server has greeted it.
start_snapclient() {
    snapclient -h 127.0.0.1 -p "$snap_stream_port" --hostID "$1" --player pulse -s "$2" --logsink stderr \
        >"$T/snapclient-$1.log" 2>&1 &
    pids+=("$!")
    wait_for 15 grep -q "Hello from $1," "$T/snapserver.log" \
        || { echo "snapclient $1 did not reach the server"; cat "$T/snapclient-$1.log"; exit 1; }
}

# Starts a sound server in this XDG_RUNTIME_DIR with a 48 kHz null sink for each name given;
# sets sound_server to its id.
start_null_sinks_server() {
    local sinks=() name
    for name in "$@"; do sinks+=(-L "module-null-sink sink_name=$name rate=48000 channels=2 norewinds=1"); done
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no -L module-native-protocol-unix \
        "${sinks[@]}" >"$T/pulseaudio.log" 2>&1 &
    sound_server=$!
    pids+=("$sound_server")
    wait_for 15 pactl info >/dev/null 2>&1 || { echo "the sound server did not start"; cat "$T/pulseaudio.log"; exit 1; }
}

# A fake clock for the program that reaches a whole minute at the real second $1: sets
# FAKETIME_ENV and bell_hour and bell_minute, the fake minute's local time.
fake_minute_at() {
    local minute=$(( ($1 + 59) / 60 * 60 ))
    set_fake_clock "+$((minute - $1))"
    bell_hour=$((10#$(date -d "@$minute" +%H)))
    bell_minute=$((10#$(date -d "@$minute" +%M)))
}
