#!/usr/bin/env bash
# The built program on a real sound server, a private session bus and a fake clock preloaded
# into the program itself. Started at 09:00 after being off since 07:50, it notes the 08:00
# bell as "错过播放"; a plan at 09:05 whose file is missing gets a "预检警告" notice, a desktop
# notification (a recorder owns the notification service on the bus) and a webhook POST (a
# recorder on 127.0.0.1) well before its minute; restoring the file gives "预检恢复". A second
# start, muted, warns "已静音". playLog.txt gets none of these lines.
# Arguments: the build folder and the source folder.
set -euo pipefail
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)
PROGRAM=$BUILD/sonavell
FAKETIME_LIB=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1

for tool in pulseaudio pactl dbus-daemon sox lame /usr/bin/python3; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool"; exit 1; }
done
[ -f "$FAKETIME_LIB" ] || { echo "missing $FAKETIME_LIB"; exit 1; }
if ldd "$PROGRAM" | grep -q libasan; then
    # The sanitizer's runtime and the clock's library deadlock at start-up.
    echo "skipped: a sanitizer build cannot run under the preloaded fake clock"
    exit 0
fi

T=$(mktemp -d /tmp/sonavell-e2e-XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$T"
}
trap cleanup EXIT

wait_for() {
    local limit=$1; shift
    local deadline=$((SECONDS + limit))
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.2
    done
}

export HOME=$T/home XDG_RUNTIME_DIR=$T/xdg
unset XDG_CONFIG_HOME XDG_DOCUMENTS_DIR DISPLAY WAYLAND_DISPLAY SONAVELL_AUDIO_SINK SONAVELL_PRODUCT_HOST
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$T/music" "$T/data"
chmod 700 "$XDG_RUNTIME_DIR"

pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no -L module-native-protocol-unix \
    -L "module-null-sink sink_name=testsink rate=44100 channels=2 norewinds=1" >"$T/pulse.log" 2>&1 &
pids+=($!)
wait_for 15 pactl info >/dev/null 2>&1 || { echo "the sound server did not start"; cat "$T/pulse.log"; exit 1; }
pactl set-default-sink testsink

dbus-daemon --session --nofork --address="unix:path=$T/bus" >"$T/dbus.log" 2>&1 &
pids+=($!)
export DBUS_SESSION_BUS_ADDRESS="unix:path=$T/bus"
wait_for 10 test -S "$T/bus" || { echo "the session bus did not start"; exit 1; }
/usr/bin/python3 "$SOURCE/tests/e2e/support/notification_recorder.py" "$T/notifications.txt" "$T/notify.ready" \
    >"$T/notify.log" 2>&1 &
pids+=($!)
wait_for 10 test -f "$T/notify.ready" || { echo "the notification recorder did not start"; cat "$T/notify.log"; exit 1; }
/usr/bin/python3 "$SOURCE/tests/e2e/support/webhook_recorder.py" "$T/webhook.txt" "$T/webhook.port" \
    >"$T/webhook.log" 2>&1 &
pids+=($!)
wait_for 10 test -f "$T/webhook.port" || { echo "the webhook recorder did not start"; cat "$T/webhook.log"; exit 1; }

sox -n -r 22050 -c 1 "$T/data/chord.wav" synth 0.3 sine 660
sox -n -r 44100 -c 2 "$T/tone.wav" synth 2 sine 880 vol 0.5
lame --quiet -b 128 "$T/tone.wav" "$T/tone.mp3"

cat >"$T/plans.json" <<JSON
{"everyday": [{"name": "早铃", "hour": 8, "minute": 0, "contentPath": "$T/tone.mp3", "limitByCount": 1, "limitValue": 1},
              {"name": "课间", "hour": 9, "minute": 5, "contentPath": "$T/music/later.mp3", "limitByCount": 1, "limitValue": 1}]}
JSON
/usr/bin/python3 "$SOURCE/tests/e2e/planfiles.py" "$HOME/Documents/Sonavell" "$T/plans.json"
CONF=$HOME/.config/Sonavell
mkdir -p "$CONF"
printf 'lastAlive 2024-03-04 07:50:00\n' >"$CONF/playerState.txt"
cat >"$CONF/sonavell.conf" <<CONF
[checks]
lead_minutes=10
clock_sync=false

[alerts]
webhook_url=http://127.0.0.1:$(cat "$T/webhook.port")/bells
CONF

NOTICES=$CONF/noticeLog.txt
program=
start_program() {
    env QT_QPA_PLATFORM=offscreen SONAVELL_DATA_DIR="$T/data" LD_PRELOAD="$FAKETIME_LIB" \
        FAKETIME="@$1" FAKETIME_DONT_FAKE_MONOTONIC=1 "$PROGRAM" >>"$T/program.log" 2>&1 &
    program=$!
    pids+=($program)
}
stop_program() {
    kill -TERM "$program"
    wait_for 10 bash -c "! kill -0 $program 2>/dev/null" || { echo "the program did not end on SIGTERM"; exit 1; }
}
has() { grep -qF -- "$2" "$1" 2>/dev/null; }
fail() {
    echo "$1"
    for f in "$NOTICES" "$CONF/playLog.txt" "$T/notifications.txt" "$T/webhook.txt" "$T/program.log"; do
        echo "--- $f"; cat "$f" 2>/dev/null || true
    done
    exit 1
}

start_program "2024-03-04 09:00:20"
missed="错过播放        名称：早铃 ◆ 2024-03-04 08:00 ◆ $T/tone.mp3 ◆ 程序未运行"
warning="预检警告        名称：课间 ◆ 2024-03-04 09:05 ◆ $T/music/later.mp3 ◆ 找不到播放内容"
wait_for 20 has "$NOTICES" "$missed" || fail "no missed play noticed"
wait_for 20 has "$NOTICES" "$warning" || fail "no pre-flight warning"
wait_for 20 has "$T/notifications.txt" "Sonavell	Sonavell：预检警告	名称：课间 ◆ 2024-03-04 09:05" \
    || fail "no desktop notification of the warning"
wait_for 20 has "$T/webhook.txt" "/bells {\"category\":\"预检警告\",\"contentPath\":\"$T/music/later.mp3\",\"occurrence\":\"2024-03-04 09:05\",\"planName\":\"课间\",\"reason\":\"找不到播放内容\"}" \
    || fail "no webhook POST of the warning"

cp "$T/tone.mp3" "$T/music/later.mp3"
wait_for 75 has "$NOTICES" "预检恢复        名称：课间 ◆ 2024-03-04 09:05 ◆ $T/music/later.mp3" || fail "no 预检恢复 notice"
stop_program

printf '[options]\ntab_index=2\nvolume=9500\nbMute=1\n' >"$CONF/options.ini"
start_program "2024-03-04 09:02:10"
wait_for 20 has "$NOTICES" "预检警告        名称：课间 ◆ 2024-03-04 09:05 ◆ $T/music/later.mp3 ◆ 已静音" \
    || fail "no warning for the muted program"
stop_program

echo "--- noticeLog.txt"; cat "$NOTICES"
# Alive until 09:01, so the second start misses nothing; the line shapes are exact.
[ "$(grep -c '错过播放' "$NOTICES")" -eq 1 ] || fail "the missed bell was noticed more than once"
if grep -qvE '^2024-03-04 09:0[0-9]:[0-9]{2}   (预检警告|预检恢复|错过播放)        名称：.*'$'\r''$' "$NOTICES"; then
    fail "a notice line out of shape"
fi
if grep -qE '预检|错过' "$CONF/playLog.txt" 2>/dev/null; then
    fail "notices reached playLog.txt"
fi
echo "notices, notifications and the webhook as expected"
