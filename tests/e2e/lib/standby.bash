# Sourced after session.bash by the scripts of standby players: a site of three network
# namespaces joined by a bridge in a fourth, as three machines on one switch: players A and
# B, each beside an etcd member, and a witness machine W with the third member. Everything
# is named after the site's id and removed by name at the session's end.
#   standby_make_site ID        namespaces ID-hub, ID-a, ID-b, ID-w; 10.77.0.1 .2 .3
#   standby_start_etcd          the three members, waits until the cluster answers
#   standby_start_player X      sonavelld in ID-X with its own home, sound server and recorder
#   standby_cut X / standby_mend X   drop / restore every packet of X's link (nftables)

standby_site=
standby_namespaces=()
declare -A standby_address=([a]=10.77.0.1 [b]=10.77.0.2 [w]=10.77.0.3)
declare -A standby_pid=()
declare -A standby_recording_start=()

# Ends what the site runs (a stopped process is continued, or it would never end) and
# removes its namespaces; runs before end_session.
standby_end_site() {
    local pid ns
    for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; kill -CONT "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    for ns in "${standby_namespaces[@]}"; do ip netns del "$ns" 2>/dev/null || true; done
    [ -z "$standby_site" ] || rm -rf "/dev/shm/sonavell-$standby_site"
    # What libfaketime keeps of a player that could not clean up (killed), by the player's id.
    for pid in "${standby_pid[@]}"; do rm -f "/dev/shm/faketime_shm_$pid" "/dev/shm/sem.faketime_sem_$pid"; done
}

standby_make_site() {
    standby_site=$1
    local hub=$1-hub x
    ip netns add "$hub"
    standby_namespaces+=("$hub")
    ip -n "$hub" link add br0 type bridge
    ip -n "$hub" link set br0 up
    for x in a b w; do
        ip netns add "$1-$x"
        standby_namespaces+=("$1-$x")
        ip -n "$hub" link add "port-$x" type veth peer name eth0 netns "$1-$x"
        ip -n "$hub" link set "port-$x" master br0 up
        ip -n "$1-$x" addr add "${standby_address[$x]}/24" dev eth0
        ip -n "$1-$x" link set eth0 up
        ip -n "$1-$x" link set lo up
    done
}

standby_endpoints() {
    echo "http://${standby_address[a]}:2379,http://${standby_address[b]}:2379,http://${standby_address[w]}:2379"
}

standby_start_etcd() {
    local x cluster="a=http://${standby_address[a]}:2380,b=http://${standby_address[b]}:2380,w=http://${standby_address[w]}:2380"
    for x in a b w; do
        # A short election timeout: a member cut off with the raft lead is replaced within a
        # second, and the lease of a cut-off player then expires a TTL later.
        # In memory: each member's log preallocates 64 MiB, which a disk shared with builds can spare less.
        ip netns exec "$standby_site-$x" etcd --name "$x" --data-dir "/dev/shm/sonavell-$standby_site/etcd-$x" \
            --listen-client-urls "http://${standby_address[$x]}:2379" \
            --advertise-client-urls "http://${standby_address[$x]}:2379" \
            --listen-peer-urls "http://${standby_address[$x]}:2380" \
            --initial-advertise-peer-urls "http://${standby_address[$x]}:2380" \
            --initial-cluster "$cluster" --initial-cluster-token "$standby_site" --initial-cluster-state new \
            --heartbeat-interval 100 --election-timeout 500 >"$T/etcd-$x.log" 2>&1 &
        pids+=("$!")
    done
    wait_for 30 ip netns exec "$standby_site-w" env ETCDCTL_API=3 etcdctl --endpoints "$(standby_endpoints)" \
        --command-timeout=1s endpoint health >/dev/null 2>&1 || { echo "etcd did not start"; tail "$T"/etcd-*.log; return 1; }
}

# Starts player X ("a" or "b"): its home with the plans of $PLANS_JSON, a null-sink sound
# server whose output is recorded into $T/X/rec.wav, and sonavelld in X's namespace under a
# wall clock from $FAKE_START, journal in $T/X/journal.log (each line after the real time).
standby_start_player() {
    local x=$1 home=$T/$1/home run=$T/$1/xdg
    mkdir -p "$home/.config/Sonavell" "$run"
    chmod 700 "$run"
    cat >"$home/.config/Sonavell/sonavell.conf" <<CONF
[checks]
lead_minutes=0
clock_sync=false
[standby]
endpoints=$(standby_endpoints)
name=player-$x
ttl=${STANDBY_TTL:-2}
group=e2e
CONF
    python3 "$SOURCE/tests/e2e/planfiles.py" "$home/Documents/Sonavell" /dev/stdin <<<"$PLANS_JSON"
    HOME=$home XDG_RUNTIME_DIR=$run pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
        -L module-native-protocol-unix -L "module-null-sink sink_name=testsink rate=44100 channels=2 norewinds=1" \
        >"$T/$x/pulse.log" 2>&1 &
    pids+=("$!")
    wait_for 15 env HOME="$home" XDG_RUNTIME_DIR="$run" pactl info >/dev/null 2>&1 || { echo "no sound server for $x"; return 1; }
    HOME=$home XDG_RUNTIME_DIR=$run pactl set-default-sink testsink
    standby_recording_start[$x]=$EPOCHREALTIME
    # Whether it sounded is all the recording tells: one channel at 8 kHz is enough.
    HOME=$home XDG_RUNTIME_DIR=$run parec -d testsink.monitor --format=s16le --rate=8000 --channels=1 \
        --file-format=wav "$T/$x/rec.wav" &
    pids+=("$!")
    dbus-daemon --session --nofork --address="unix:path=$T/$x/bus" >"$T/$x/dbus.log" 2>&1 &
    pids+=("$!")
    wait_for 10 test -S "$T/$x/bus" || { echo "no session bus for $x"; return 1; }
    set_fake_clock "@$FAKE_START"
    mkfifo "$T/$x/journal"
    # The real time of each journal line, for the take-over times.
    (while IFS= read -r line; do echo "$EPOCHREALTIME $line"; done <"$T/$x/journal" >"$T/$x/journal.log") &
    pids+=("$!")
    ip netns exec "$standby_site-$x" env HOME="$home" XDG_RUNTIME_DIR="$run" "${FAKETIME_ENV[@]}" \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$T/$x/bus" \
        "$PROGRAM" >"$T/$x/journal" 2>&1 &
    standby_pid[$x]=$!
    pids+=("$!")
}

standby_cut() {
    ip netns exec "$standby_site-$1" nft -f - <<'NFT'
table inet cut {
    chain input { type filter hook input priority 0; policy accept; iifname "eth0" drop; }
    chain output { type filter hook output priority 0; policy accept; oifname "eth0" drop; }
}
NFT
}

standby_mend() {
    ip netns exec "$standby_site-$1" nft delete table inet cut
}

# What player X's bus says of the lead: "LEADER THIS-PLAYER ROLE".
standby_bus_view() {
    DBUS_SESSION_BUS_ADDRESS="unix:path=$T/$1/bus" gdbus call --session -d org.sonavell.Sonavell \
        -o /org/sonavell/Player -m org.sonavell.Player1.Standby 2>&1 |
        python3 -c 'import ast, sys; v = ast.literal_eval(sys.stdin.read())[0]; print(v[0], v[2], v[3].replace(" ", "-"))'
}

# The real time at which player X's journal first said $2, or empty.
standby_journal_time() {
    awk -v text="$2" 'index($0, text) { print $1; exit }' "$T/$1/journal.log" 2>/dev/null
}

# 1 when the recording of player X holds sound between $2 and $3 (real times), else 0.
standby_heard() {
    local peak
    peak=$(sox "$T/$1/rec.wav" -n trim "$(awk -v r="${standby_recording_start[$1]}" -v f="$2" 'BEGIN { d = f - r; printf "%.2f", (d > 0 ? d : 0) }')" \
        "$(awk -v f="$2" -v t="$3" 'BEGIN { printf "%.2f", t - f }')" stat 2>&1 | awk '/Maximum +amplitude/ {print $3; exit}')
    awk -v peak="${peak:-0}" 'BEGIN { print (peak > 0.05) ? 1 : 0 }'
}
