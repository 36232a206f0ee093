#!/usr/bin/env bash
# The emergency broadcast of sonavelld, started and ended from the command line over a private
# session bus while a bell plays on a real PulseAudio server (libfaketime preloaded into
# sonavelld itself): `sonavelld --emergency FILE` with a path relative to where it is typed,
# a second start refused while one is on, `--end-emergency` and a second end refused; each
# start and end in the play log, with the bus's caller, and handed to the alert command.
# Arguments: the build folder and the source folder.
set -euo pipefail
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)
PROGRAM=${SONAVELL_E2E_SERVICE:-$BUILD/sonavelld}
# shellcheck source=lib/session.bash
source "$SOURCE/tests/e2e/lib/session.bash"

require_tools pulseaudio pactl sox lame python3 dbus-daemon dbus-send
require_program "$PROGRAM"
require_fake_clock
skip_under_sanitizer "$PROGRAM"

start_session sonavell-emergency-bus

fail() {
    echo "FAILED: $*"
    echo "--- playLog.txt"; cat "$LOG" 2>/dev/null || true
    echo "--- alerts"; cat "$T/alerts.txt" 2>/dev/null || true
    for f in "$T"/*.log; do echo "--- $f"; cat "$f"; done
    exit 1
}

LOG=$HOME/.config/Sonavell/playLog.txt
mkdir -p "$HOME/.config/Sonavell"
printf '#!/bin/sh\nprintf "%%s|" "$@" >>"%s/alerts.txt"\necho >>"%s/alerts.txt"\n' "$T" "$T" >"$T/alert.sh"
chmod +x "$T/alert.sh"
printf '[checks]\nlead_minutes=0\nclock_sync=false\n[alerts]\ndesktop=false\ncommand=%s\n' "$T/alert.sh" \
    >"$HOME/.config/Sonavell/sonavell.conf"

start_session_bus
start_null_sink_server "$T/pulse.log"
make_tone_mp3 "$T/long.mp3" 30 440
make_tone_mp3 "$T/alarm.mp3" 1 1000
python3 "$SOURCE/tests/e2e/planfiles.py" "$HOME/Documents/Sonavell" /dev/stdin <<JSON
{"everyday": [{"name": "长音", "hour": 8, "minute": 0, "contentPath": "$T/long.mp3", "limitByCount": 0, "limitValue": 60}]}
JSON

set_fake_clock "@2024-03-04 07:59:58"
env "${FAKETIME_ENV[@]}" "$PROGRAM" >"$T/service.log" 2>&1 &
service=$!
pids+=("$service")
wait_for 15 grep -q 'started' "$T/service.log" || fail "sonavelld did not start"
# Playing, as the bus's NowPlaying shows it.
playing() {
    dbus-send --session --print-reply --dest=org.sonavell.Sonavell /org/sonavell/Player org.sonavell.Player1.NowPlaying \
        2>/dev/null | grep -A1 "\"$1\"" | grep -q '已播放'
}
wait_for 15 playing 长音 || fail "the bell did not start"

# Runs sonavelld with the arguments in $T; sets status, and out to what it printed.
command_status() {
    set +e
    out=$(cd "$T" && "$PROGRAM" "$@" 2>&1)
    status=$?
    set -e
}

command_status --emergency alarm.mp3
[ $status -eq 0 ] || fail "--emergency exited with $status: $out"
grep -q "紧急广播已开始：$T/alarm.mp3" <<<"$out" || fail "--emergency said: $out"
wait_for 10 grep -q "紧急广播开始        名称：紧急广播 ◆ 紧急广播开始 ◆ $T/alarm.mp3 ◆ 总线 :" "$LOG" \
    || fail "no start in the play log"

command_status --emergency "$T/alarm.mp3"
[ $status -eq 1 ] || fail "a second --emergency exited with $status: $out"
grep -q "紧急广播已在进行中" <<<"$out" || fail "a second --emergency said: $out"

# The one-second file repeats: it is still on a few seconds later.
sleep 3
command_status --end-emergency
[ $status -eq 0 ] || fail "--end-emergency exited with $status: $out"
grep -q "紧急广播结束        名称：紧急广播 ◆ 紧急广播结束 ◆ $T/alarm.mp3 ◆ 总线 :" "$LOG" || fail "no end in the play log"
command_status --end-emergency
[ $status -eq 1 ] || fail "a second --end-emergency exited with $status: $out"
grep -q "没有进行中的紧急广播" <<<"$out" || fail "a second --end-emergency said: $out"

# A text is spoken first (by espeak-ng, into the cache) and then broadcast as any file.
command_status --emergency 请立即疏散
[ $status -eq 0 ] || fail "--emergency with a text exited with $status: $out"
grep -q "紧急广播已开始：请立即疏散" <<<"$out" || fail "--emergency with a text said: $out"
wait_for 10 grep -q "紧急广播开始 .*/speech/[0-9a-f]*\.wav ◆ 总线 :" "$LOG" || fail "no spoken clip's start in the play log"
clip=$(grep -o "/[^ ]*/speech/[0-9a-f]*\.wav" "$LOG" | tail -n 1)
[ -s "$clip" ] || fail "no spoken clip at $clip"
command_status --end-emergency
[ $status -eq 0 ] || fail "--end-emergency after the text exited with $status: $out"

# The bell played on under it, and is still there.
! grep -q '名称：长音' "$LOG" || fail "the bell ended under the broadcast"
playing 长音 || fail "the bell is not playing after the broadcast"
wait_for 10 grep -q '^紧急广播结束|' "$T/alerts.txt" || fail "the end was not alerted"
grep -q '^紧急广播开始|' "$T/alerts.txt" || fail "the start was not alerted"

kill -TERM "$service"
wait "$service" || fail "sonavelld ended with $? on SIGTERM"
grep -q '名称：长音 ◆ 关机终止播放' "$LOG" || fail "the bell did not end with the service"
