#!/usr/bin/env bash
# Figures of the whole program, printed, never asserted:
#   startup   start-up to the window shown, with every plan list at its largest size
#   idle      CPU and memory (RSS, PSS, USS) of a running program with that schedule, nothing firing
#   latency   delay from the start of a plan's minute to its first sample at the sound server,
#             beside a cron-like peer (gst-launch-1.0 started at the minute) timed the same way
#   sounding  memory (RSS, PSS, USS) with that schedule just before a bell and while it sounds on a
#             real sound server
# Usage: bench/app-figures.sh [BUILD_DIR] [startup|idle|latency|all] ; STARTUP_PEER (another
# build's program, started alternately with ours), STARTUP_COLD=1 (every start on cold caches) and
# STARTUP_RUNS (5) shape the start-up figure; IDLE_SECONDS (120) and
# FIRINGS (20) shorten or lengthen the runs; LATENCY_LISTS=largest times the bells with every list
# at its largest size beside them (a lone plan otherwise); LATENCY_SOUND=1 fires each lone bell a
# second time with a plan sound of its own (planSound.txt), side by side; LATENCY_SPEECH=1 fires it
# once more as a spoken announcement (its clip rendered ahead, as the player does before the
# minute), side by side; FIGURES_SCHEDULE=school measures the idle
# program with a school's week of bells instead of every list at its largest; SOUNDING_WINDOW
# (offscreen, shown or tray) is how the window stands while the bell sounds; FIGURES_LANG (C.UTF-8) is the locale the program
# runs in (zh_CN.UTF-8 as on a Chinese desktop, where the Chinese font is also the Latin one).
set -euo pipefail
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$SOURCE/build}" && pwd)
WHAT=${2:-all}
PROGRAM=$BUILD/sonavell
IDLE_SECONDS=${IDLE_SECONDS:-120}
FIRINGS=${FIRINGS:-20}
# shellcheck source=../tests/e2e/lib/session.bash
source "$SOURCE/tests/e2e/lib/session.bash"
# shellcheck source=lib/memory.bash
source "$SOURCE/bench/lib/memory.bash"
require_program "$PROGRAM"

# Every process started from here on is marked; none may be left when the script ends.
start_session sonavell-figures
export LANG=${FIGURES_LANG:-C.UTF-8} TZ=UTC SONAVELL_DATA_DIR=$T/data
make_alert_sound "$T/data"
PLANS=$HOME/Documents/Sonavell

# Every list at the largest size that a plan file under 8 MiB holds, or with
# FIGURES_SCHEDULE=school a school's week: 45 bells on each weekday, a few daily and monthly
# plans, one-time broadcasts and holidays. Periodic plans lie between 04:00 and 23:59,
# one-time plans in 2035, so that nothing fires at 03:00.
SCHEDULE=${FIGURES_SCHEDULE:-largest}
# With BELL_FILE set, the first daily plan plays that file at BELL_AT (03:01) for a minute, or
# once with BELL_BY_COUNT, instead (one more would take the daily file past its limit).
write_full_schedule() {
    BELL_FILE=${BELL_FILE:-} python3 - "$PLANS" "$SOURCE/tests/e2e" "$SCHEDULE" <<'PY'
import os, sys
sys.path.insert(0, sys.argv[2])
import planfiles as p
folder = sys.argv[1]
sizes = {"once": 12264, "everyday": 11275, "everyweek": 10866, "everymonth": 11214, "holiday": 51150}
if sys.argv[3] == "school":
    sizes = {"once": 30, "everyday": 10, "everyweek": 225, "everymonth": 5, "holiday": 15}
# Every plan with a name and a path of its own, as a real schedule has them.
def path(i):
    return "/srv/music/课间操/第%d节.mp3" % i
def when(i):
    return 4 + (i // 60) % 20, i % 60
p.write_kind(folder, "once", [{"name": "一次 %d" % i, "fireAt": "2035-%02d-%02d %02d:%02d" % (1 + i % 12, 1 + i % 28, *when(i)),
                               "contentPath": path(i), "limitValue": 60} for i in range(sizes["once"])])
everyday = [{"name": "每天 %d" % i, "hour": when(i)[0], "minute": when(i)[1],
             "contentPath": path(i), "limitValue": 60} for i in range(sizes["everyday"])]
if os.environ.get("BELL_FILE"):
    hour, minute = (int(part) for part in os.environ.get("BELL_AT", "3:01").split(":"))
    bell = {"name": "铃声", "hour": hour, "minute": minute, "contentPath": os.environ["BELL_FILE"], "limitValue": 60}
    if os.environ.get("BELL_BY_COUNT"):
        bell.update(limitByCount=1, limitValue=1)
    everyday[0] = bell
p.write_kind(folder, "everyday", everyday)
p.write_kind(folder, "everyweek", [{"name": "每周 %d" % i, "weekdays": [1 + i % 7], "hour": when(i)[0], "minute": when(i)[1],
                                    "contentPath": path(i), "limitValue": 60, "limitDateRange": 1,
                                    "start": "2024-01-01", "end": "2030-12-31"} for i in range(sizes["everyweek"])])
p.write_kind(folder, "everymonth", [{"name": "每月 %d" % i, "dayOfMonth": 1 + i % 31, "hour": when(i)[0], "minute": when(i)[1],
                                     "contentPath": path(i), "limitValue": 60} for i in range(sizes["everymonth"])])
p.write_kind(folder, "holiday", [{"name": "假日 %d" % i, "start": "2040-01-01", "end": "2040-01-02"} for i in range(sizes["holiday"])])
PY
}

display_runner=()
platform=offscreen
if command -v xvfb-run >/dev/null; then
    # A session bus beside the display, as a desktop has one, started by this script so that
    # its exit ends it: without one, D-Bus autolaunches a bus for the display whose launcher
    # detaches from the program and outlives the run. Only the runs on the display use it.
    start_session_bus
    session_bus=$DBUS_SESSION_BUS_ADDRESS
    display_runner=(env DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" xvfb-run -a -s "-screen 0 1280x800x24")
    unset DBUS_SESSION_BUS_ADDRESS
    platform=xcb
fi

# Drops the pages of the files named in $1 (one a line) from the page cache, as after a reboot.
# Pages that another running process maps stay.
evict_files() {
    python3 - "$1" <<'PY'
import os, sys
for name in open(sys.argv[1]).read().split("\n"):
    try:
        fd = os.open(name, os.O_RDONLY)
    except OSError:
        continue
    try:
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    finally:
        os.close(fd)
PY
}

# With STARTUP_PEER set to another build's program, each start of ours alternates with one of
# the peer's, on the same lists; with STARTUP_COLD=1 every start finds none of the files it
# reads in the page cache: the program, its modules, every file it maps (its libraries, Qt's
# plugins, the fonts and fontconfig's caches) and the plan files are evicted before it.
figure_startup() {
    write_full_schedule
    local runs=${STARTUP_RUNS:-5} programs=("$PROGRAM") labels=(ours)
    [ -n "${STARTUP_PEER:-}" ] && { programs+=("$STARTUP_PEER"); labels+=(peer); }
    cat >"$T/startup.sh" <<'INNER'
start=$(date +%s.%N)
SONAVELL_STARTUP_FIGURE=1 "$PROGRAM" 2>"$T/startup.err" &
program=$!
for _ in $(seq 1 300); do grep -q 'window shown at' "$T/startup.err" && break; sleep 0.05; done
shown=$(sed -n 's/.*window shown at //p' "$T/startup.err")
[ -n "${MAPS:-}" ] && awk '$6 ~ /^\// {print $6}' /proc/$program/maps | sort -u >>"$MAPS"
kill -TERM $program; wait $program || true
python3 -c "import sys; print(round((float(sys.argv[2]) - float(sys.argv[1])) * 1000))" "$start" "$shown"
INNER
    local evicted=$T/evicted
    : >"$evicted"
    if [ "${STARTUP_COLD:-0}" = 1 ]; then
        # One start of each first, to learn what it maps.
        for program in "${programs[@]}"; do
            rm -rf "$HOME/.config"
            PROGRAM=$program T=$T MAPS=$evicted QT_QPA_PLATFORM=$platform "${display_runner[@]}" bash "$T/startup.sh" >/dev/null
            { echo "$program"; ls "$(dirname "$program")"/libsonavell-*.so 2>/dev/null || true; } >>"$evicted"
        done
        ls "$PLANS"/* >>"$evicted"
    fi
    local -A values=()
    for run in $(seq 1 "$runs"); do
        for i in "${!programs[@]}"; do
            rm -rf "$HOME/.config"
            [ "${STARTUP_COLD:-0}" = 1 ] && evict_files "$evicted"
            values[$i]+=" $(PROGRAM=${programs[$i]} T=$T QT_QPA_PLATFORM=$platform "${display_runner[@]}" bash "$T/startup.sh")"
        done
    done
    local caches=warm
    [ "${STARTUP_COLD:-0}" = 1 ] && caches="cold: $(sort -u "$evicted" | wc -l) files evicted before each start"
    for i in "${!programs[@]}"; do
        echo "startup: ${labels[$i]} (${programs[$i]}): window shown after${values[$i]} ms over $runs starts (platform $platform; $SCHEDULE schedule; $caches; the largest is 12264 one-time, 11275 daily, 10866 weekly, 11214 monthly plans and 51150 holiday ranges; goal <= 300 ms)"
    done
}

figure_idle() {
    write_full_schedule
    rm -rf "$HOME/.config"
    cat >"$T/idle.sh" <<'INNER'
# shellcheck source=lib/memory.bash
source "$SOURCE/bench/lib/memory.bash"
# A notification area of its own (wmdocker), so that the command line "1" hides the window.
if [ -n "${DISPLAY:-}" ] && command -v wmdocker >/dev/null; then
    LANG=C.UTF-8 wmdocker >/dev/null 2>&1 &
    tray=$!
    sleep 1
fi
env LD_PRELOAD="$FAKETIME_LIBRARY" FAKETIME='@2024-03-04 03:00:00' FAKETIME_DONT_FAKE_MONOTONIC=1 \
    "$PROGRAM" 1 >"$T/idle.out" 2>&1 &
program=$!
sleep 10
window=visible
if [ -n "${DISPLAY:-}" ]; then
    for id in $(LANG=C.UTF-8 xwininfo -root -tree 2>/dev/null | grep 'Sonavell 2' | awk '{print $1}'); do
        LANG=C.UTF-8 xwininfo -id "$id" | grep -q IsUnMapped && window=hidden
    done
fi
pid=$program
ticks() { awk '{print $14 + $15}' /proc/$1/stat; }
t0=$(ticks $pid); s0=$(date +%s.%N)
sleep "$IDLE_SECONDS"
t1=$(ticks $pid); s1=$(date +%s.%N)
read -r rss pss uss <<<"$(memory_kib $pid)"
hwm=$(awk '/VmHWM/ {print $2}' /proc/$pid/status)
kill -TERM $program; wait $program || true
[ -n "${tray:-}" ] && kill $tray
echo -n "window $window; "
python3 -c "
import os, sys
t0, t1, s0, s1, rss, hwm, pss, uss = map(float, sys.argv[1:])
hz = os.sysconf('SC_CLK_TCK')
cpu = (t1 - t0) / hz / (s1 - s0) * 100
print('idle: %.3f %% of a core over %d s; RSS %.1f MiB (peak %.1f MiB), PSS %.1f MiB, USS %.1f MiB'
      % (cpu, s1 - s0, rss / 1024, hwm / 1024, pss / 1024, uss / 1024))
" $t0 $t1 $s0 $s1 $rss $hwm $pss $uss
INNER
    local result
    # With the command line "1" the window goes to the tray; without a tray (no wmdocker,
    # or no display) it stays up but unchanged.
    result=$(SOURCE=$SOURCE PROGRAM=$PROGRAM T=$T FAKETIME_LIBRARY=$FAKETIME_LIBRARY IDLE_SECONDS=$IDLE_SECONDS QT_QPA_PLATFORM=$platform "${display_runner[@]}" bash "$T/idle.sh")
    echo "$result (platform $platform, $LANG, $SCHEDULE schedule, goal <= 0.1 %)"
}

figure_latency() {
    for tool in pulseaudio pactl parec sox lame gst-launch-1.0; do
        command -v "$tool" >/dev/null || { echo "latency: missing $tool"; return 0; }
    done
    [ -r "$FAKETIME_LIBRARY" ] || { echo "latency: missing $FAKETIME_LIBRARY"; return 0; }
    rm -rf "$PLANS" "$HOME/.config"
    start_null_sink_server "$T/pulse.log"

    # A sharp 1 kHz onset; where the decoded file's first loud sample lies is measured and
    # taken off, so that the encoder's own delay does not count.
    make_tone_mp3 "$T/tone.mp3" 1 1000
    gst-launch-1.0 -q filesrc location="$T/tone.mp3" ! decodebin ! audioconvert ! audio/x-raw,format=S16LE,channels=2,rate=44100 \
        ! wavenc ! filesink location="$T/decoded.wav"

    # Each firing has a recorder of its own, whose first sample is the moment its stream was
    # created on the server, read from the wall clock as the server announces it. The sink's
    # sample clock drifts against the wall clock (about 12 ms a minute here), so a firing is
    # timed against wall-clock times read seconds from it, never against one recorder's start.
    pactl subscribe > >(while read -r line; do echo "$EPOCHREALTIME $line"; done >"$T/events.log") 2>&1 &
    pids+=("$!")
    sleep 0.5

    # Starts the recorder of one firing and notes, for the firing of "$1" at the real second
    # $boundary, which of the server's new recording streams is its own.
    record_firing() {
        local created
        created=$(grep -c "'new' on source-output" "$T/events.log" || true)
        start_recorder "$2"
        for _ in $(seq 1 50); do
            [ "$(grep -c "'new' on source-output" "$T/events.log" || true)" -gt "$created" ] && break
            sleep 0.02
        done
        echo "$1 $boundary $created" >>"$T/boundaries"
    }

    # With LATENCY_LISTS=largest the bell is the first daily plan of every list at its largest
    # size, and the program starts earlier, since it reads 42 MB of lists first.
    local lists="" lead_seconds=3
    if [ "${LATENCY_LISTS:-}" = largest ]; then
        lists=$T/largest-lists
        rm -rf "$PLANS"
        BELL_FILE=$T/tone.mp3 BELL_AT=3:00 BELL_BY_COUNT=1 SCHEDULE=largest write_full_schedule
        mv "$PLANS" "$lists"
        lead_seconds=6
    fi
    # Fires the program at `boundary` with `offset` and records its bell as "$1".
    fire_program() {
        record_firing "$1" "$2"
        env LD_PRELOAD="$FAKETIME_LIBRARY" FAKETIME="$(printf '%+d' $offset)" FAKETIME_DONT_FAKE_MONOTONIC=1 \
            QT_QPA_PLATFORM=offscreen "$PROGRAM" >"$3" 2>&1 &
        local program=$!
        for _ in $(seq 1 100); do grep -q '成功完成' "$HOME/.config/Sonavell/playLog.txt" 2>/dev/null && break; sleep 0.1; done
        kill -TERM $program; wait $program 2>/dev/null || true
        stop_recorder
    }
    # The spoken bell's clip, as the player renders it ahead: espeak-ng's words in the cache
    # folder under the name the player gives them (a digest of the voice and the text).
    local speech_text=请同学们回到教室 speech_clip=""
    if [ -n "${LATENCY_SPEECH:-}" ] && command -v espeak-ng >/dev/null; then
        speech_clip=$HOME/.cache/Sonavell/speech/$(printf 'cmn-latn-pinyin\n%s' "$speech_text" | md5sum | cut -c1-32).wav
        mkdir -p "${speech_clip%/*}"
        printf '%s' "$speech_text" | espeak-ng -b 1 -v cmn-latn-pinyin -w "$T/clip.wav" --stdin
        sox "$T/clip.wav" -r 44100 -c 2 "$T/clip-stereo.wav"
    fi
    : >"$T/boundaries"
    for i in $(seq 1 "$FIRINGS"); do
        # A fake clock = real clock + offset, whole seconds, so that the plan's minute starts
        # exactly at a real second a few seconds from now.
        local now offset boundary
        now=$(date +%s)
        boundary=$((now + lead_seconds))
        # Fake minute start at real `boundary`: 03:00:00 of 2024-03-04 (UTC), a minute with no
        # other plan in the minutes before it.
        offset=$((1709521200 - boundary))
        rm -rf "$PLANS" "$HOME/.config"
        if [ -n "$lists" ]; then
            cp -r "$lists" "$PLANS"
        else
            cat >"$T/plans.json" <<JSON
{"everyday": [{"name": "测延迟", "hour": 3, "minute": 0, "contentPath": "$T/tone.mp3", "limitByCount": 1, "limitValue": 1}]}
JSON
            python3 "$SOURCE/tests/e2e/planfiles.py" "$PLANS" "$T/plans.json"
        fi
        fire_program ours "$T/rec-$i.wav" "$T/latency-$i.out"
        if [ -n "${LATENCY_SOUND:-}" ] && [ -z "$lists" ]; then
            # The same bell with a plan sound of its own (a gain and a fade-out: no fade-in,
            # which would move the first loud sample by design), side by side with the plain one.
            now=$(date +%s)
            boundary=$((now + lead_seconds))
            offset=$((1709521200 - boundary))
            rm -rf "$HOME/.config"
            printf 'sonavell-plan-sound 1\nplan\teveryday\037测延迟\037180\037\037%s\t-3\t0\t2\t-\n' "$T/tone.mp3" \
                >"$PLANS/planSound.txt"
            fire_program sound "$T/sound-$i.wav" "$T/latency-sound-$i.out"
            rm -f "$PLANS/planSound.txt"
        fi
        if [ -n "$speech_clip" ] && [ -z "$lists" ]; then
            now=$(date +%s)
            boundary=$((now + lead_seconds))
            offset=$((1709521200 - boundary))
            rm -rf "$HOME/.config"
            cp "$T/clip.wav" "$speech_clip"
            printf 'sonavell-plan-sound 1\nspeech\teveryday\037测延迟\037180\037\037%s\tzh\t%s\n' "$T/tone.mp3" \
                "$speech_text" >"$PLANS/planSound.txt"
            fire_program speech "$T/speech-$i.wav" "$T/latency-speech-$i.out"
            rm -f "$PLANS/planSound.txt"
        fi

        # Side by side, the cron-like peer: asleep until its minute (a real second), then
        # gst-launch-1.0 with the program's own chain to the same sink, timed the same way.
        boundary=$(($(date +%s) + 2))
        record_firing peer "$T/peer-$i.wav"
        python3 -c 'import os, sys, time
time.sleep(max(0.0, float(sys.argv[1]) - time.time()))
os.execvp("gst-launch-1.0", ["gst-launch-1.0", "-q", "filesrc", "location=" + sys.argv[2], "!", "id3demux", "!",
          "mpegaudioparse", "!", "mpg123audiodec", "!", "audioconvert", "!", "audioresample", "!", "volume", "!",
          "pulsesink"])' "$boundary" "$T/tone.mp3" >"$T/peer-$i.out" 2>&1 &
        local peer=$!
        pids+=("$peer")
        wait "$peer" 2>/dev/null || true
        stop_recorder
    done
    # Its own server ends with it, so that a later figure starts one of its own.
    kill "$sound_server"; wait "$sound_server" 2>/dev/null || true

    python3 - "$T" "$T/decoded.wav" "$T/events.log" "$T/boundaries" "$T/clip-stereo.wav" <<'PY'
import array, os, statistics, sys, wave
def samples(path):
    with wave.open(path) as w:
        data = array.array("h", w.readframes(w.getnframes()))
        return data[0::2], w.getframerate()
def first_loud(left, start=0, threshold=3000):
    for i in range(start, len(left)):
        if abs(left[i]) > threshold:
            return i
    return None
dec, rate = samples(sys.argv[2])
lead = first_loud(dec) / rate
leads = {"ours": lead, "peer": lead, "sound": lead}
if os.path.exists(sys.argv[5]):
    clip, clip_rate = samples(sys.argv[5])
    leads["speech"] = first_loud(clip) / clip_rate
created = [float(line.split()[0]) for line in open(sys.argv[3]) if "'new' on source-output" in line]
delays = {"ours": [], "peer": [], "sound": [], "speech": []}
counts = {"ours": 0, "peer": 0, "sound": 0, "speech": 0}
prefixes = {"ours": "rec", "peer": "peer", "sound": "sound", "speech": "speech"}
for who, boundary, index in (line.split() for line in open(sys.argv[4])):
    b, index = int(boundary), int(index)
    counts[who] += 1
    if index >= len(created):
        continue
    n = counts[who]
    rec, _ = samples("%s/%s-%d.wav" % (sys.argv[1], prefixes[who], n))
    start = max(0, int((b - created[index] - 0.5) * rate))
    i = first_loud(rec, start)
    if i is not None:
        delays[who].append((created[index] + i / rate - b - leads[who]) * 1000)
def summary(values):
    ordered = sorted(values)
    p95 = ordered[min(len(ordered) - 1, int(round(0.95 * (len(ordered) - 1))))]
    return statistics.median(ordered), p95, ordered[-1]
if not delays["ours"]:
    print("latency: no firing was heard")
    sys.exit(0)
median, p95, longest = summary(delays["ours"])
print("latency: %d firings heard of %d; first sample after the minute began: median %.0f ms, 95th percentile %.0f ms, max %.0f ms (goal p95 <= 100 ms)"
      % (len(delays["ours"]), counts["ours"], median, p95, longest))
print("latency: each (ms), in firing order: " + " ".join("%.0f" % d for d in delays["ours"]))
if delays["peer"]:
    peer_median, peer_p95, peer_longest = summary(delays["peer"])
    print("latency: cron-like peer (gst-launch-1.0 at the minute), side by side: %d heard of %d; median %.0f ms, 95th percentile %.0f ms, max %.0f ms; ours %.2f of its median (goal <= 0.5)"
          % (len(delays["peer"]), counts["peer"], peer_median, peer_p95, peer_longest, median / peer_median if peer_median > 0 else float("nan")))
    print("latency: peer each (ms), in firing order: " + " ".join("%.0f" % d for d in delays["peer"]))
if delays["sound"]:
    sound_median, sound_p95, sound_longest = summary(delays["sound"])
    print("latency: with a plan sound (-3 dB, 2 s fade-out), side by side: %d heard of %d; median %.0f ms, 95th percentile %.0f ms, max %.0f ms; median %+.0f ms against the plain bell's"
          % (len(delays["sound"]), counts["sound"], sound_median, sound_p95, sound_longest, sound_median - median))
    print("latency: with a plan sound each (ms), in firing order: " + " ".join("%.0f" % d for d in delays["sound"]))
if delays["speech"]:
    speech_median, speech_p95, speech_longest = summary(delays["speech"])
    print("latency: a spoken announcement (its clip rendered ahead), side by side: %d heard of %d; median %.0f ms, 95th percentile %.0f ms, max %.0f ms; median %+.0f ms against the plain bell's"
          % (len(delays["speech"]), counts["speech"], speech_median, speech_p95, speech_longest, speech_median - median))
    print("latency: spoken each (ms), in firing order: " + " ".join("%.0f" % d for d in delays["speech"]))
PY
}

# A virtual X display of its own with a notification area (wmdocker) on it, for the window as a
# desktop shows it; DISPLAY and the session bus point at them.
start_desktop() {
    local display
    for display in $(seq 90 140); do [ -e "/tmp/.X11-unix/X$display" ] || break; done
    Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >"$T/xvfb.log" 2>&1 &
    pids+=("$!")
    wait_for 10 test -e "/tmp/.X11-unix/X$display" || { echo "the X server did not start"; exit 1; }
    export DISPLAY=":$display" DBUS_SESSION_BUS_ADDRESS=$session_bus
    LANG=C.UTF-8 wmdocker >/dev/null 2>&1 &
    pids+=("$!")
    sleep 1
}

figure_sounding() {
    for tool in pulseaudio pactl sox lame; do
        command -v "$tool" >/dev/null || { echo "sounding: missing $tool"; return 0; }
    done
    rm -rf "$PLANS" "$HOME/.config"
    start_null_sink_server "$T/pulse-sounding.log"
    make_tone_mp3 "$T/bell.mp3" 90 660 0.3
    BELL_FILE=$T/bell.mp3 write_full_schedule
    # The window as SOUNDING_WINDOW has it: shown on the offscreen platform (offscreen, the
    # default), shown on a virtual X display (shown), or started with "1" into the notification
    # area of one, as the autostart entry starts it (tray).
    local window=${SOUNDING_WINDOW:-offscreen} platform=offscreen arguments=()
    case "$window" in
        offscreen) ;;
        shown|tray)
            for tool in Xvfb wmdocker; do
                command -v "$tool" >/dev/null || { echo "sounding: missing $tool"; return 0; }
            done
            start_desktop
            platform=xcb
            [ "$window" = tray ] && arguments=(1) ;;
        *) echo "sounding: unknown window $window"; return 1 ;;
    esac
    # The bell's minute begins 20 s after the start; memory is read 5 s before it and 20 s into it.
    env LD_PRELOAD="$FAKETIME_LIBRARY" FAKETIME='@2024-03-04 03:00:40' FAKETIME_DONT_FAKE_MONOTONIC=1 \
        QT_QPA_PLATFORM=$platform "$PROGRAM" "${arguments[@]}" >"$T/sounding.out" 2>&1 &
    local program=$!
    pids+=("$program")
    sleep 15
    local before playing streams
    before=$(memory_text $program)
    [ -n "${MEMORY_MAP:-}" ] && cp /proc/$program/smaps "$MEMORY_MAP.before"
    sleep 25
    playing=$(memory_text $program)
    # With MEMORY_MAP set, where the resident pages lie while the bell sounds, by mapping (and
    # before it in $MEMORY_MAP.before).
    [ -n "${MEMORY_MAP:-}" ] && cp /proc/$program/smaps "$MEMORY_MAP"
    streams=$(pactl list short sink-inputs | wc -l)
    [ "$streams" -gt 0 ] || { tail -5 "$T/sounding.out"; cat "$HOME/.config/Sonavell/playLog.txt" 2>/dev/null | tail -3; }
    kill -TERM $program; wait $program 2>/dev/null || true
    kill -TERM "$sound_server"; wait "$sound_server" 2>/dev/null || true
    echo "sounding: before the bell $before; while it sounds $playing ($streams stream(s) at the server; $SCHEDULE schedule; window $window)"
}

case "$WHAT" in
    startup) figure_startup ;;
    idle) figure_idle ;;
    latency) figure_latency ;;
    sounding) figure_sounding ;;
    all) figure_startup; figure_idle; figure_latency; figure_sounding ;;
    *) echo "unknown figure: $WHAT"; exit 1 ;;
esac
