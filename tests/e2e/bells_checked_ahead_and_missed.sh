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
# shellcheck source=lib/session.bash
source "$SOURCE/tests/e2e/lib/session.bash"

require_tools pulseaudio pactl dbus-daemon sox lame /usr/bin/python3
require_fake_clock
skip_under_sanitizer "$PROGRAM"

start_session sonavell-e2e
mkdir -p "$T/music"
start_null_sink_server "$T/pulse.log"

start_session_bus
/usr/bin/python3 "$SOURCE/tests/e2e/support/notification_recorder.py" "$T/notifications.txt" "$T/notify.ready" \
    >"$T/notify.log" 2>&1 &
pids+=("$!")
wait_for 10 test -f "$T/notify.ready" || { echo "the notification recorder did not start"; cat "$T/notify.log"; exit 1; }
/usr/bin/python3 "$SOURCE/tests/e2e/support/webhook_recorder.py" "$T/webhook.txt" "$T/webhook.port" \
    >"$T/webhook.log" 2>&1 &
pids+=("$!")
wait_for 10 test -f "$T/webhook.port" || { echo "the webhook recorder did not start"; cat "$T/webhook.log"; exit 1; }

make_alert_sound "$T/data"
make_tone_mp3 "$T/tone.mp3" 2 880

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
    set_fake_clock "@$1"
    env QT_QPA_PLATFORM=offscreen SONAVELL_DATA_DIR="$T/data" "${FAKETIME_ENV[@]}" "$PROGRAM" >>"$T/program.log" 2>&1 &
    program=$!
    pids+=("$program")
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
# The missed bell and the warning come at once: one notification, of both.
wait_for 20 has "$T/notifications.txt" "名称：课间 ◆ 2024-03-04 09:05" \
    || fail "no desktop notification of the warning"
has "$T/notifications.txt" "Sonavell	Sonavell：2 条提醒	名称：早铃 ◆ 2024-03-04 08:00" \
    || fail "the notices of one burst were not one notification"
# The fields of old as they were, then the time with its offset and the machine's name.
wait_for 20 has "$T/webhook.txt" "/bells {\"category\":\"预检警告\",\"contentPath\":\"$T/music/later.mp3\",\"host\":\"$(hostname)\",\"occurrence\":\"2024-03-04 09:05\",\"planName\":\"课间\",\"reason\":\"找不到播放内容\",\"time\":\"2024-03-04T09:00:" \
    || fail "no webhook POST of the warning"

cp "$T/tone.mp3" "$T/music/later.mp3"
wait_for 75 has "$NOTICES" "预检恢复        名称：课间 ◆ 2024-03-04 09:05 ◆ $T/music/later.mp3" || fail "no 预检恢复 notice"
stop_program "$program"

printf '[options]\ntab_index=2\nvolume=9500\nbMute=1\n' >"$CONF/options.ini"
start_program "2024-03-04 09:02:10"
wait_for 20 has "$NOTICES" "预检警告        名称：课间 ◆ 2024-03-04 09:05 ◆ $T/music/later.mp3 ◆ 已静音" \
    || fail "no warning for the muted program"
stop_program "$program"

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
