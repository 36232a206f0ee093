#!/usr/bin/env bash
# Resident memory of the program around a burst of requests: before it, at its peak, and 60 s
# after the last request of the burst ended, for bursts of 16, 64 and 200 daily plans due in
# the same minute, each playing a 20-second bell to a real PulseAudio null sink. A first bell
# a minute earlier has loaded the audio libraries, so "before" is a program that has played.
# Every burst runs in a program and a sound server of its own, all side by side in one run.
# Printed, never asserted: resident memory (RSS) and the part only the program holds (USS:
# private pages and swap), which is what a burst leaves behind if anything.
# Usage: bench/burst-memory.sh [BUILD_DIR] ; BURSTS ("16 64 200") and SETTLE_SECONDS (60)
# change the runs; PEER_PROGRAM names a second program measured beside the build's (an older
# build, say); MALLOC_ARENA_MAX, when set, is passed on to the programs.
set -euo pipefail
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$SOURCE/build}" && pwd)
PROGRAM=$BUILD/sonavell
BURSTS=${BURSTS:-16 64 200}
SETTLE_SECONDS=${SETTLE_SECONDS:-60}
# shellcheck source=../tests/e2e/lib/session.bash
source "$SOURCE/tests/e2e/lib/session.bash"
require_program "$PROGRAM"
for tool in pulseaudio pactl sox lame; do
    command -v "$tool" >/dev/null || { echo "burst memory: missing $tool"; exit 0; }
done
[ -r "$FAKETIME_LIBRARY" ] || { echo "burst memory: missing $FAKETIME_LIBRARY"; exit 0; }

start_session sonavell-bursts
export LANG=C.UTF-8 TZ=UTC QT_QPA_PLATFORM=offscreen SONAVELL_DATA_DIR=$T/data
make_alert_sound "$T/data"
# The first bell's second of tone, and the burst's twenty seconds: each request plays its once.
make_tone_mp3 "$T/first.mp3" 1 660
make_tone_mp3 "$T/tone.mp3" 20 880

# shellcheck source=lib/memory.bash
source "$SOURCE/bench/lib/memory.bash"

# One burst: $1 a label, $2 the program, $3 the number of plans; prints one line of figures.
run_burst() {
    local label=$1 program=$2 count=$3
    local dir=$T/$label-$count
    mkdir -p "$dir/home" "$dir/xdg"
    chmod 700 "$dir/xdg"
    export HOME=$dir/home XDG_RUNTIME_DIR=$dir/xdg
    start_null_sink_server "$dir/pulse.log"

    python3 - "$HOME/Documents/Sonavell" "$T" "$count" "$SOURCE/tests/e2e" <<'PY'
import sys
sys.path.insert(0, sys.argv[4])
import planfiles
first = {"name": "第一声", "hour": 8, "minute": 0, "contentPath": sys.argv[2] + "/first.mp3", "limitByCount": 1,
         "limitValue": 1}
planfiles.write_kind(sys.argv[1], "everyday", [first] + [
    {"name": "铃 %d" % i, "hour": 8, "minute": 1, "contentPath": sys.argv[2] + "/tone.mp3", "limitByCount": 1,
     "limitValue": 1} for i in range(int(sys.argv[3]))])
PY
    set_fake_clock '@2024-03-04 07:59:50'
    env "${FAKETIME_ENV[@]}" "$program" >"$dir/program.out" 2>&1 &
    local pid=$!
    local log=$HOME/.config/Sonavell/playLog.txt
    local before=0 peak=0 after=0 before_uss=0 after_uss=0 rss pss uss ended_at= started=$SECONDS
    # Sampled every half second: "before" just ahead of the burst's minute (up to 68 s in, the
    # first bell long over), the peak over the whole burst, "after" SETTLE_SECONDS once the
    # last request has ended.
    while kill -0 "$pid" 2>/dev/null; do
        read -r rss pss uss <<<"$(memory_kib "$pid")"
        [ "$rss" -gt "$peak" ] && peak=$rss
        local elapsed=$((SECONDS - started))
        if [ "$elapsed" -le 68 ]; then
            before=$rss
            before_uss=$uss
        fi
        if [ -z "$ended_at" ] && [ "$(grep -c . "$log" 2>/dev/null || true)" -gt "$count" ]; then
            ended_at=$SECONDS
        fi
        if [ -n "$ended_at" ] && [ $((SECONDS - ended_at)) -ge "$SETTLE_SECONDS" ]; then
            after=$rss
            after_uss=$uss
            break
        fi
        [ "$elapsed" -gt $((count * 4 + SETTLE_SECONDS + 120)) ] && break
        sleep 0.5
    done
    local logged
    logged=$(grep -c '成功完成 ◆ .*tone.mp3' "$log" 2>/dev/null || true)
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    kill "$sound_server" 2>/dev/null || true
    wait "$sound_server" 2>/dev/null || true
    awk -v l="$label" -v n="$count" -v b="$before" -v p="$peak" -v a="$after" -v c="$logged" -v s="$SETTLE_SECONDS" \
        -v ba="$before_uss" -v aa="$after_uss" 'BEGIN {
        printf "burst of %3d (%s): %d completed; RSS before %.1f MiB, peak %.1f MiB, %d s after %.1f MiB: %+.1f MiB (USS %.1f -> %.1f MiB: %+.1f; goal within 5 MiB)\n",
            n, l, c, b / 1024, p / 1024, s, a / 1024, (a - b) / 1024, ba / 1024, aa / 1024, (aa - ba) / 1024 }'
}

programs=("build:$PROGRAM")
[ -n "${PEER_PROGRAM:-}" ] && programs+=("peer:$PEER_PROGRAM")
results=()
for entry in "${programs[@]}"; do
    for count in $BURSTS; do
        result=$T/result-${entry%%:*}-$count
        run_burst "${entry%%:*}" "${entry#*:}" "$count" >"$result" 2>"$result.err" &
        pids+=("$!")
        results+=("$result")
    done
done
for pid in "${pids[@]}"; do wait "$pid" || true; done
pids=()
echo "burst memory: ${MALLOC_ARENA_MAX:+MALLOC_ARENA_MAX=$MALLOC_ARENA_MAX, }$(nproc) cores"
for result in "${results[@]}"; do cat "$result"; done
