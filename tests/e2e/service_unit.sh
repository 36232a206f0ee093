#!/usr/bin/env bash
# The user unit sonavelld.service: it passes systemd-analyze verify (its ExecStart pointed at
# the built program, its manual page where man finds it), systemd-analyze security rates it
# below 5, and the built sonavelld plays a bell on a real PulseAudio server under what the
# unit restricts: no new privileges, no memory both writable and executable, a fixed
# personality, umask 0077, and no system call outside the unit's filter. Skipped where
# systemd-analyze is missing.
# Arguments: the build folder and the source folder.
set -euo pipefail
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)
PROGRAM=${SONAVELL_E2E_SERVICE:-$BUILD/sonavelld}
UNIT=$SOURCE/packaging/sonavelld.service
if ! command -v systemd-analyze >/dev/null; then
    echo "skipped: no systemd-analyze"
    exit 0
fi
# shellcheck source=lib/session.bash
source "$SOURCE/tests/e2e/lib/session.bash"
require_tools pulseaudio pactl parec sox lame strace python3 gzip
require_program "$PROGRAM"
require_program "$BUILD/deny-write-execute"
require_fake_clock
skip_under_sanitizer "$PROGRAM"
start_session sonavell-unit

fail() {
    echo "FAILED: $*"
    for f in "$T"/*.log; do echo "--- $f"; tail -n 40 "$f"; done
    exit 1
}

sed "s|^ExecStart=/usr/bin/sonavelld|ExecStart=$PROGRAM|" "$UNIT" >"$T/sonavelld.service"
grep -q "^ExecStart=$PROGRAM\$" "$T/sonavelld.service" || fail "the unit has no ExecStart of /usr/bin/sonavelld"
grep -q '^After=.*pipewire-pulse.service.*pulseaudio.service' "$UNIT" || fail "not ordered after the sound server"
for setting in Documentation=man:sonavelld\(1\) UMask=0077 NoNewPrivileges=yes LockPersonality=yes \
               MemoryDenyWriteExecute=yes RestrictNamespaces=yes SystemCallArchitectures=native; do
    grep -qxF "$setting" "$UNIT" || fail "the unit does not set $setting"
done
# Documentation= is checked against the manual pages man finds: the package's.
mkdir -p "$T/man/man1"
gzip -9 -n -c "$SOURCE/packaging/sonavelld.1" >"$T/man/man1/sonavelld.1.gz"
out=$(MANPATH=$T/man systemd-analyze verify "$T/sonavelld.service" 2>&1) || { echo "$out"; exit 1; }
# Warnings about the unit itself fail it; the machine's own units are not ours to judge.
if grep -F "$T/sonavelld.service" <<<"$out"; then
    exit 1
fi
score=$(systemd-analyze security --offline=yes --user "$T/sonavelld.service" 2>&1 | sed -n 's/.*Overall exposure level for sonavelld.service: \([0-9.]*\).*/\1/p')
[ -n "$score" ] || fail "no exposure level: $(systemd-analyze security --offline=yes --user "$T/sonavelld.service" 2>&1 | tail -3)"
awk -v s="$score" 'BEGIN { exit !(s < 5) }' || fail "exposure level $score, not below 5"
echo "sonavelld.service verifies; exposure level $score"

# The system calls the unit lets through: its filter's groups, expanded.
allowed=$T/allowed.txt
filter=$(sed -n 's/^SystemCallFilter=//p' "$UNIT")
expand() {
    local item
    for item in "$@"; do
        if [[ $item == @* ]]; then
            # shellcheck disable=SC2046 # one name a word
            expand $(systemd-analyze syscall-filter "$item" 2>/dev/null | sed -n '2,$s/^ *\([@a-z0-9_-]*\).*/\1/p' | grep .)
        else
            echo "$item"
        fi
    done
}
# shellcheck disable=SC2086 # the filter's words
expand $filter | sort -u >"$allowed"
[ "$(grep -c . "$allowed")" -gt 100 ] || fail "the filter expanded to $(grep -c . "$allowed") calls only"

# The bell, played under the unit's restrictions.
mkdir -p "$HOME/.config/Sonavell"
printf '[checks]\nclock_sync=true\n' >"$HOME/.config/Sonavell/sonavell.conf"
start_null_sink_server "$T/pulse.log"
make_tone_mp3 "$T/bell.mp3" 2 880
python3 "$SOURCE/tests/e2e/planfiles.py" "$HOME/Documents/Sonavell" /dev/stdin <<JSON
{"everyday": [{"name": "早操", "hour": 8, "minute": 0, "contentPath": "$T/bell.mp3", "limitByCount": 1, "limitValue": 1}]}
JSON
start_recorder "$T/rec.wav"
set_fake_clock '@2024-03-04 07:59:40'
# strace follows every thread and writes the calls; the program it starts is the restricted one.
(umask 0077; exec env "${FAKETIME_ENV[@]}" strace -f -qq -o "$T/calls.txt" "$BUILD/deny-write-execute" "$PROGRAM") >"$T/service.log" 2>&1 &
tracer=$!
pids+=("$tracer")
LOG=$HOME/.config/Sonavell/playLog.txt
wait_for 60 grep -q '名称：早操 ◆ 成功完成' "$LOG" 2>/dev/null || fail "the bell did not complete under the restrictions"
service=$(sed -n 's/.*started (process \([0-9]*\)).*/\1/p' "$T/service.log")
[ -n "$service" ] || fail "the service did not say its process"
stop_program "$service"
wait "$tracer" || true
stop_recorder
grep -q '预检' "$HOME/.config/Sonavell/noticeLog.txt" 2>/dev/null && fail "the pre-flight check warned: $(cat "$HOME/.config/Sonavell/noticeLog.txt")"
[ "$(stat -c %a "$LOG")" = 600 ] || fail "playLog.txt has mode $(stat -c %a "$LOG")"

measure_tone "$T/rec.wav" 1.5
awk -v r="${tone_rms:-0}" 'BEGIN { exit !(r > 0.05) }' || fail "the recording is silent (RMS ${tone_rms:-none})"

# Every call the player made is one the filter lets through (the preloaded clock's aside,
# which the unit does not load).
sed -n 's/^[0-9]\+ \+\([a-z0-9_]\+\)(.*/\1/p' "$T/calls.txt" | sort -u >"$T/made.txt"
outside=$(comm -23 "$T/made.txt" "$allowed" | grep -vxE 'execve' || true)
[ -z "$outside" ] || fail "calls outside the unit's filter: $(tr '\n' ' ' <<<"$outside")"
refused=$(grep -E '= -1 EPERM' "$T/calls.txt" | grep -E '^[0-9]+ +(mmap|mprotect|pkey_mprotect|shmat|personality)\(' | head -3 || true)
[ -z "$refused" ] || fail "the player asked for refused memory or personality: $refused"
echo "played under the unit's restrictions: $(grep -c . "$T/made.txt") distinct system calls, all within its filter"
