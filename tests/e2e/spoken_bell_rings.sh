#!/usr/bin/env bash
# sonavelld on a real PulseAudio server under a fake clock (libfaketime preloaded into it): a
# daily plan at 08:00 whose planSound.txt lines give it a Chinese announcement with the
# minute's fields and a matched loudness. The clip is rendered ahead into the cache folder,
# analysed, and what sounds at 08:00 is the speech: the play log names the clip and the
# recording holds seconds of it. On another day, with a synthesizer that fails, a notice says
# so and the plan's own file plays.
# Arguments: the build folder and the source folder.
set -euo pipefail
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)
PROGRAM=${SONAVELL_E2E_SERVICE:-$BUILD/sonavelld}
# shellcheck source=lib/session.bash
source "$SOURCE/tests/e2e/lib/session.bash"

require_tools pulseaudio pactl parec lame sox python3 espeak-ng
require_program "$PROGRAM"
require_fake_clock
skip_under_sanitizer "$PROGRAM"

start_session sonavell-speech

fail() {
    echo "FAILED: $*"
    echo "--- playLog.txt"; cat "$LOG" 2>/dev/null || true
    echo "--- noticeLog.txt"; cat "$NOTICES" 2>/dev/null || true
    for f in "$T"/service*.log; do echo "--- $f"; cat "$f"; done
    exit 1
}

LOG=$HOME/.config/Sonavell/playLog.txt
NOTICES=$HOME/.config/Sonavell/noticeLog.txt
PLANS=$HOME/Documents/Sonavell
CACHE=$HOME/.cache/Sonavell
mkdir -p "$HOME/.config/Sonavell"
printf '[checks]\nclock_sync=false\n' >"$HOME/.config/Sonavell/sonavell.conf"

start_null_sink_server "$T/pulse.log"
make_tone_mp3 "$T/bell.mp3" 1 880

cat >"$T/plans.json" <<JSON
{"everyday": [{"name": "报时", "hour": 8, "minute": 0, "contentPath": "$T/bell.mp3", "limitByCount": 1, "limitValue": 1}]}
JSON
python3 "$SOURCE/tests/e2e/planfiles.py" "$PLANS" "$T/plans.json"
# A plan's key is its kind, name, minute of the day, weekdays and content, apart by \x1f.
python3 - "$PLANS" "$T/bell.mp3" <<'PY'
import os, sys
folder, bell = sys.argv[1], sys.argv[2]
key = "\x1f".join(["everyday", "报时", "480", "", bell])
lines = ["sonavell-plan-sound 1", "loudness\t" + key,
         "speech\t" + key + "\tzh\t现在是{日期}{时间}，请同学们回到教室"]
with open(os.path.join(folder, "planSound.txt"), "w", encoding="utf-8") as out:
    out.write("\n".join(lines) + "\n")
PY

# Starts sonavelld with its clock at $1, its output in service$2.log; sets $service.
start_service() {
    set_fake_clock "@$1"
    env "${FAKETIME_ENV[@]}" FAKETIME_NO_CACHE=1 "$PROGRAM" >"$T/service$2.log" 2>&1 &
    service=$!
    pids+=("$service")
    wait_for 15 grep -q 'started' "$T/service$2.log" || fail "sonavelld $2 did not start"
}
done_line() { grep -q "2024-03-$1 08:00:.*名称：报时 ◆ 成功完成 ◆ $2" "$LOG"; }

# The round that renders runs in the second half of each minute, ahead of 08:00.
start_recorder "$T/heard.wav"
start_service '2024-03-11 07:59:25' 1
wait_for 60 done_line 11 "$CACHE/speech/" || fail "the announcement did not sound at 08:00"
stop_program "$service"
stop_recorder
clip=$(sed -n "s|.*成功完成 ◆ \($CACHE/speech/[0-9a-f]*\.wav\) ◆.*|\1|p" "$LOG")
[ -f "$clip" ] || fail "the clip named in the log is not in the cache: $clip"
# The sounding seconds of each, from the first sound to the last.
sounding() {
    sox "$1" -n remix 1 silence 1 0.05 1% reverse silence 1 0.05 1% reverse stat 2>&1 | awk '/Length +\(seconds\)/ {print $3}'
}
spoken=$(sounding "$clip")
heard=$(sounding "$T/heard.wav")
measure_tone "$T/heard.wav" 10
echo "clip $spoken s, heard $heard s, rms $tone_rms"
awk -v s="$spoken" -v h="$heard" 'BEGIN { exit !(s > 2.5 && h > s - 0.5 && h < s + 0.5) }' \
    || fail "heard $heard s of a $spoken s clip"
grep -q "^$(printf '%s' "$clip" | sed 's/[.]/[.]/g')	" "$CACHE/loudness.txt" || fail "the clip's loudness was not kept"
! grep -q '预检警告' "$NOTICES" 2>/dev/null || fail "a warning for a bell that was fine"

# A synthesizer that fails: the plan's own file plays, and a notice says why.
mkdir -p "$T/broken"
printf '#!/bin/sh\ncase "$1" in --voices) exec /usr/bin/espeak-ng --voices ;; esac\necho "synthesis broke" >&2\nexit 3\n' \
    >"$T/broken/espeak-ng"
chmod +x "$T/broken/espeak-ng"
PATH=$T/broken:$PATH start_service '2024-03-12 07:59:25' 2
wait_for 60 done_line 12 "$T/bell.mp3" || fail "the plan's file did not sound after the failed render"
stop_program "$service"
grep -q "预检警告.*报时.*2024-03-12 08:00.*语音无法合成，将播放计划的文件：synthesis broke" "$NOTICES" \
    || fail "no notice of the failed render"

echo "--- playLog.txt"; cat "$LOG"
echo "the announcement sounded, and the plan's file when it could not be rendered"
