#!/usr/bin/env bash
# Takes the README's picture of the main window: the built program on a virtual display with
# a small sample schedule, under a fake clock that starts just before 08:00 so that one plan
# has finished (a log row) and one is playing (a now-playing row) when the picture is taken.
# Sound goes to a silent sink. Usage: scripts/screenshot.sh [BUILD_DIR] [OUTPUT.png]
# The screen and the window are settings: SCREEN (default 1180x720), WINDOW (a size such as
# 600x505, "screen" for the whole screen, "default" for the program's own default size;
# default: the whole screen), SCALE (QT_SCALE_FACTOR) and PROGRAM_LANG (the program's LANG).
set -euo pipefail
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$SOURCE/build}" && pwd)
OUTPUT=$(realpath -m "${2:-$SOURCE/docs/screenshot.png}")
SCREEN=${SCREEN:-1180x720}
WINDOW=${WINDOW:-screen}
SCALE=${SCALE:-1}
PROGRAM_LANG=${PROGRAM_LANG:-C.UTF-8}
LIBFAKETIME=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1

[ -e "$LIBFAKETIME" ] || { echo "screenshot: missing $LIBFAKETIME (scripts/install-deps.sh installs faketime)"; exit 1; }
for tool in xvfb-run import sox lame python3; do
    command -v "$tool" >/dev/null || { echo "screenshot: missing $tool (scripts/install-deps.sh installs it)"; exit 1; }
done

# A fixed, short home folder, because the plans show their paths.
DEMO=/tmp/sonavell-demo-$$
rm -rf "$DEMO"
mkdir -p "$DEMO/home/音乐/课间操" "$DEMO/xdg"
chmod 700 "$DEMO/xdg"
trap 'rm -rf "$DEMO"' EXIT

tone() { # name seconds frequency
    sox -n -r 44100 -c 2 "$DEMO/tone.wav" synth "$2" sine "$3" vol 0.3
    lame --quiet -b 96 "$DEMO/tone.wav" "$1"
}
MUSIC=$DEMO/home/音乐
tone "$MUSIC/上课铃.mp3" 2 880
tone "$MUSIC/早操音乐.mp3" 30 440
tone "$MUSIC/课间操/第一节.mp3" 5 660

cat >"$DEMO/plans.json" <<JSON
{
 "once": [
  {"name": "期中考试开考", "fireAt": "2024-03-14 08:30", "contentPath": "$MUSIC/上课铃.mp3", "limitByCount": 1, "limitValue": 2}
 ],
 "everyday": [
  {"name": "上课铃", "hour": 8, "minute": 0, "contentPath": "$MUSIC/上课铃.mp3", "limitByCount": 1, "limitValue": 1},
  {"name": "午休音乐", "hour": 12, "minute": 10, "contentPath": "$MUSIC/课间操", "isFolder": 1, "randomOrder": 1, "limitValue": 1200}
 ],
 "everyweek": [
  {"name": "早操", "weekdays": [1, 2, 3, 4, 5], "hour": 8, "minute": 0, "contentPath": "$MUSIC/早操音乐.mp3", "limitValue": 600},
  {"name": "升旗仪式", "weekdays": [1], "hour": 7, "minute": 45, "contentPath": "$MUSIC/上课铃.mp3", "limitByCount": 1, "limitValue": 3},
  {"name": "课间操", "weekdays": [1, 3, 5], "hour": 10, "minute": 5, "contentPath": "$MUSIC/课间操", "isFolder": 1, "limitValue": 900,
   "limitDateRange": 1, "start": "2024-03-01", "end": "2024-07-05"},
  {"name": "周末广播", "weekdays": [6, 7], "hour": 9, "minute": 30, "contentPath": "$MUSIC/早操音乐.mp3", "limitValue": 300, "disabled": 1}
 ],
 "everymonth": [
  {"name": "月初校会", "dayOfMonth": 1, "hour": 14, "minute": 0, "contentPath": "$MUSIC/上课铃.mp3", "limitByCount": 1, "limitValue": 2}
 ],
 "holiday": [
  {"name": "清明节", "start": "2024-04-04", "end": "2024-04-06"},
  {"name": "劳动节", "start": "2024-05-01", "end": "2024-05-05"}
 ]
}
JSON
python3 "$SOURCE/tests/e2e/planfiles.py" "$DEMO/home/Documents/Sonavell" "$DEMO/plans.json"
mkdir -p "$DEMO/home/.config/Sonavell"
printf '[options]\r\ntab_index=2\r\nvolume=9500\r\nbMute=0\r\n' >"$DEMO/home/.config/Sonavell/options.ini"
# The machine that takes the picture may keep no time service; the sample's window shows no
# notice of that.
printf '[checks]\nclock_sync=false\n' >"$DEMO/home/.config/Sonavell/sonavell.conf"

cat >"$DEMO/take.sh" <<'INNER'
#!/usr/bin/env bash
set -euo pipefail
geometry=()
case "$WINDOW" in
    default) ;;
    screen) geometry=(-qwindowgeometry "$SCREEN_LOGICAL+0+0") ;;
    *) geometry=(-qwindowgeometry "$WINDOW+0+0") ;;
esac
# The fake clock is preloaded into the program itself, so that the id held here is its own.
LD_PRELOAD="$LIBFAKETIME" FAKETIME='@2024-03-04 07:59:56' FAKETIME_DONT_FAKE_MONOTONIC=1 \
    "$PROGRAM" "${geometry[@]}" >"$DEMO/program.log" 2>&1 &
program=$!
# The short plan has ended and the long one plays for a few seconds by then.
for _ in $(seq 1 150); do
    grep -q '成功完成' "$DEMO/home/.config/Sonavell/playLog.txt" 2>/dev/null && break
    sleep 0.1
done
sleep 3
import -window root "$OUTPUT"
kill -TERM "$program"
wait "$program" || true
INNER

screen_width=${SCREEN%x*}
screen_height=${SCREEN#*x}
SCREEN_LOGICAL=$(( screen_width / SCALE ))x$(( screen_height / SCALE ))
env -i PATH="$PATH" HOME="$DEMO/home" XDG_RUNTIME_DIR="$DEMO/xdg" LANG="$PROGRAM_LANG" TZ=UTC \
    QT_SCALE_FACTOR="$SCALE" LIBFAKETIME="$LIBFAKETIME" WINDOW="$WINDOW" SCREEN_LOGICAL="$SCREEN_LOGICAL" \
    SONAVELL_AUDIO_SINK="fakesink sync=true" SONAVELL_DATA_DIR="$SOURCE/resources" \
    PROGRAM="$BUILD/sonavell" DEMO="$DEMO" OUTPUT="$OUTPUT" \
    xvfb-run -a -s "-screen 0 ${SCREEN}x24" bash "$DEMO/take.sh"
echo "screenshot: $OUTPUT"
