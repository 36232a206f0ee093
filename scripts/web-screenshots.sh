#!/usr/bin/env bash
# Takes the README's pictures of the web console: the console host (the player's core objects
# with the console) on a small sample schedule, under a fake clock that starts just before
# 08:00 so that one plan is playing, rendered by headless Chromium. Loopback and no password,
# so the browser needs no login. Sound goes to a silent sink.
# Usage: scripts/web-screenshots.sh [BUILD_DIR] [OUTPUT_DIR]
set -euo pipefail
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$SOURCE/build}" && pwd)
OUTPUT=$(realpath -m "${2:-$SOURCE/docs}")
for tool in chromium sox lame python3; do
    command -v "$tool" >/dev/null || { echo "web-screenshots: missing $tool (scripts/install-deps.sh installs it)"; exit 1; }
done

DEMO=/tmp/sonavell-web-demo
rm -rf "$DEMO"
mkdir -p "$DEMO/home/音乐" "$DEMO/home/.config/Sonavell" "$DEMO/xdg"
chmod 700 "$DEMO/xdg"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$DEMO"
}
trap cleanup EXIT

MUSIC=$DEMO/home/音乐
sox -n -r 44100 -c 2 "$DEMO/tone.wav" synth 90 sine 440 vol 0.3
lame --quiet -b 64 "$DEMO/tone.wav" "$MUSIC/早操音乐.mp3"
sox -n -r 44100 -c 2 "$DEMO/tone.wav" synth 2 sine 880 vol 0.3
lame --quiet -b 64 "$DEMO/tone.wav" "$MUSIC/上课铃.mp3"

cat >"$DEMO/plans.json" <<JSON
{
 "once": [{"name": "期中考试开考", "fireAt": "2024-03-14 08:30", "contentPath": "$MUSIC/上课铃.mp3", "limitByCount": 1, "limitValue": 2}],
 "everyday": [
  {"name": "早操", "hour": 8, "minute": 0, "contentPath": "$MUSIC/早操音乐.mp3", "limitValue": 120},
  {"name": "第一节上课", "hour": 8, "minute": 15, "contentPath": "$MUSIC/上课铃.mp3", "limitByCount": 1, "limitValue": 1},
  {"name": "午休音乐", "hour": 12, "minute": 10, "contentPath": "$MUSIC", "isFolder": 1, "randomOrder": 1, "limitValue": 1200}
 ],
 "everyweek": [{"name": "周一升旗", "weekdays": [1], "hour": 7, "minute": 50, "contentPath": "$MUSIC/早操音乐.mp3", "limitValue": 300}],
 "everymonth": [{"name": "月考提醒", "dayOfMonth": 5, "hour": 9, "minute": 0, "contentPath": "$MUSIC/上课铃.mp3", "limitByCount": 1, "limitValue": 3}],
 "holiday": [{"name": "清明节", "start": "2024-04-04", "end": "2024-04-06"}]
}
JSON
python3 "$SOURCE/tests/e2e/planfiles.py" "$DEMO/home/Documents/Sonavell" "$DEMO/plans.json"
printf '2024-03-04 07:50:00   成功完成        名称：周一升旗 ◆ 成功完成 ◆ %s ◆ 300 秒\r\n' "$MUSIC/早操音乐.mp3" \
    >"$DEMO/home/.config/Sonavell/playLog.txt"
printf '2024-03-04 07:45:00   预检警告        名称：第一节上课 ◆ 2024-03-04 08:15 ◆ %s ◆ 找不到播放内容\r\n' "$MUSIC/上课铃.mp3" \
    >"$DEMO/home/.config/Sonavell/noticeLog.txt"
printf '[web]\nlisten = 127.0.0.1:0\n' >"$DEMO/home/.config/Sonavell/sonavell.conf"

env -u XDG_CONFIG_HOME -u XDG_DOCUMENTS_DIR HOME="$DEMO/home" XDG_RUNTIME_DIR="$DEMO/xdg" TZ=UTC LANG=C.UTF-8 \
    SONAVELL_AUDIO_SINK="fakesink sync=true" \
    LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 FAKETIME='@2024-03-04 07:59:55' \
    FAKETIME_DONT_FAKE_MONOTONIC=1 "$BUILD/console-host" 2>"$DEMO/host.log" &
pids+=($!)
for _ in $(seq 1 100); do grep -q running "$DEMO/host.log" 2>/dev/null && break; sleep 0.1; done
PORT=$(grep -o 'http://127.0.0.1:[0-9]*' "$DEMO/host.log" | cut -d: -f3)
[ -n "$PORT" ] || { echo "web-screenshots: the console did not start"; cat "$DEMO/host.log"; exit 1; }
sleep 25 # 早操 plays for a while

sandbox=()
[ "$(id -u)" -ne 0 ] || sandbox=(--no-sandbox)
shoot() { # file url language height
    local profile
    profile=$(mktemp -d "$DEMO/chromium-XXXXXX")
    timeout 60 chromium --headless --disable-gpu --no-first-run --disable-background-networking \
        --disable-component-update --disable-sync "${sandbox[@]}" --user-data-dir="$profile" \
        --lang="$3" --accept-lang="$3" --hide-scrollbars --window-size=1100,"$4" --screenshot="$1" "$2" \
        >/dev/null 2>&1
    [ -s "$1" ] || { echo "web-screenshots: no picture of $2"; exit 1; }
    echo "web-screenshots: $1"
}
mkdir -p "$OUTPUT"
shoot "$OUTPUT/web-status.png" "http://127.0.0.1:$PORT/" zh-CN 900
shoot "$OUTPUT/web-ring.png" "http://127.0.0.1:$PORT/ring" zh-CN 520
shoot "$OUTPUT/web-sheet.png" "http://127.0.0.1:$PORT/sheet?days=3" zh-CN 720
shoot "$OUTPUT/web-status-en.png" "http://127.0.0.1:$PORT/" en 900
