#!/usr/bin/env bash
# sonavelld, the player without a window, on a real PulseAudio server under a fake clock
# (libfaketime preloaded into sonavelld itself): a daily plan of 08:00 sounds and is logged;
# SIGHUP and a plan file changed in place both read the plans again, and only the plan that
# is new sounds; a restart within the minute sounds nothing twice; SIGTERM ends a playing
# request with "关机终止播放" and status 0; a second sonavelld is refused with status 1; and the
# process maps no widget, GUI or X library. Without a session bus it says so once.
# Arguments: the build folder and the source folder.
set -euo pipefail
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)
PROGRAM=${SONAVELL_E2E_SERVICE:-$BUILD/sonavelld}
# shellcheck source=lib/session.bash
source "$SOURCE/tests/e2e/lib/session.bash"

require_tools pulseaudio pactl parec sox lame python3
require_program "$PROGRAM"
require_fake_clock
skip_under_sanitizer "$PROGRAM"

start_session sonavell-service

fail() {
    echo "FAILED: $*"
    echo "--- playLog.txt"; cat "$LOG" 2>/dev/null || true
    for f in "$T"/service*.log; do echo "--- $f"; cat "$f"; done
    exit 1
}

LOG=$HOME/.config/Sonavell/playLog.txt
PLANS=$HOME/Documents/Sonavell
# No pre-flight check here: it opens the output at start-up, and libpulse itself maps
# libX11-xcb (its own X11 integration) in any program that opens a stream, which would hide
# what the maps check below looks for: the libraries sonavelld links. The build machines'
# clocks are not synchronised, so the clock check is off too.
mkdir -p "$HOME/.config/Sonavell"
printf '[checks]\nlead_minutes=0\nclock_sync=false\n' >"$HOME/.config/Sonavell/sonavell.conf"

start_null_sink_server "$T/pulse.log"
make_tone_mp3 "$T/bell.mp3" 2 880
make_tone_mp3 "$T/long.mp3" 20 440

write_plans() {
    python3 "$SOURCE/tests/e2e/planfiles.py" "$PLANS" /dev/stdin
}
daily() { echo "{\"name\": \"$1\", \"hour\": $2, \"minute\": $3, \"contentPath\": \"$4\", \"limitByCount\": $5, \"limitValue\": $6}"; }
write_plans <<JSON
{"everyday": [$(daily 早操 8 0 "$T/bell.mp3" 1 1), $(daily 长音 8 1 "$T/long.mp3" 0 60)]}
JSON

start_recorder "$T/rec.wav"

# Starts sonavelld with its clock at $1; sets $service.
start_service() {
    set_fake_clock "@$1"
    env "${FAKETIME_ENV[@]}" FAKETIME_NO_CACHE=1 "$PROGRAM" >"$T/service$2.log" 2>&1 &
    service=$!
    pids+=("$service")
    wait_for 15 grep -q 'started' "$T/service$2.log" || fail "sonavelld $2 did not start"
}
lines() { grep -c . "$LOG" 2>/dev/null || true; }

start_service '2024-03-04 07:59:56' 1
first=$service

# The process holds no widget, GUI or display library.
if grep -E 'libQt6(Widgets|Gui)|libX11|libxcb|libwayland' "/proc/$first/maps" >/dev/null; then
    fail "sonavelld maps $(grep -oE 'libQt6(Widgets|Gui)[^ ]*|libX11[^ ]*|libxcb[^ ]*|libwayland[^ ]*' "/proc/$first/maps" | sort -u | tr '\n' ' ')"
fi
grep -q 'no control interface' "$T/service1.log" || fail "no word on the missing session bus"

# A second player is refused, and says why.
set +e
"$PROGRAM" >"$T/second.log" 2>&1
status=$?
set -e
[ $status -eq 1 ] || fail "a second sonavelld exited with $status, not 1"
grep -q 'another sonavelld plays the schedule already' "$T/second.log" || fail "the second sonavelld did not say why: $(cat "$T/second.log")"

wait_for 20 grep -q '名称：早操 ◆ 成功完成' "$LOG" || fail "早操 did not complete"

# SIGHUP reads everything again; nothing of this minute sounds again.
kill -HUP "$first"
wait_for 10 grep -q 'read options, settings and plans again' "$T/service1.log" || fail "no reload on SIGHUP"

# A plan added for this minute, the files rewritten in place: read again, and only it sounds.
write_plans <<JSON
{"everyday": [$(daily 早操 8 0 "$T/bell.mp3" 1 1), $(daily 加 8 0 "$T/bell.mp3" 1 1), $(daily 长音 8 1 "$T/long.mp3" 0 60)]}
JSON
wait_for 10 grep -q 'read the daily plans again: 3 now' "$T/service1.log" || fail "the changed files were not read again"
wait_for 15 grep -q '名称：加 ◆ 成功完成' "$LOG" || fail "the added plan did not sound"

# Stopped and started again within the minute: nothing sounds a second time.
kill -TERM "$first"
wait "$first" && status=0 || status=$?
[ $status -eq 0 ] || fail "sonavelld ended with $status on SIGTERM"
start_service '2024-03-04 08:00:30' 2
second=$service
sleep 5
[ "$(lines)" -eq 2 ] || fail "expected two log lines after the restart, found $(lines)"

# 08:01: the long plan plays, and SIGTERM ends it with 关机终止播放.
# From 08:00:30 to a few seconds into the long plan.
sleep 36
kill -TERM "$second"
wait "$second" && status=0 || status=$?
[ $status -eq 0 ] || fail "sonavelld ended with $status on SIGTERM"
grep -q 'stopped' "$T/service2.log" || fail "no word of stopping"
stop_recorder

echo "--- playLog.txt"; cat "$LOG"
expected=(
    "2024-03-04 08:00:0?   成功完成        名称：早操 ◆ 成功完成 ◆ $T/bell.mp3 ◆ 1 次"
    "2024-03-04 08:00:??   成功完成        名称：加 ◆ 成功完成 ◆ $T/bell.mp3 ◆ 1 次"
    "2024-03-04 08:01:??   关机终止播放        名称：长音 ◆ 关机终止播放 ◆ $T/long.mp3"
)
[ "$(lines)" -eq ${#expected[@]} ] || fail "expected ${#expected[@]} log lines"
n=0
while IFS= read -r line; do
    line=${line%$'\r'}
    # shellcheck disable=SC2053
    [[ $line == ${expected[$n]} ]] || fail "line $((n + 1)) is '$line', expected '${expected[$n]}'"
    n=$((n + 1))
done <"$LOG"
[ "$(grep -c 'no control interface' "$T/service1.log")" -eq 1 ] || fail "the missing bus was told more than once"

measure_tone "$T/rec.wav" 1.5
rms=$tone_rms freq=$tone_frequency
awk -v r="${rms:-0}" 'BEGIN { exit !(r > 0.05) }' || fail "the recording is silent (RMS ${rms:-none})"
awk -v f="${freq:-0}" 'BEGIN { exit !(f > 800 && f < 960) }' || fail "not the bell's tone first (${freq:-none} Hz)"
echo "heard: RMS $rms, rough frequency $freq Hz"
cat "$T/service1.log" "$T/service2.log"
