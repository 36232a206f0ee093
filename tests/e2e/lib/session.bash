# Sourced by the end-to-end scripts and the figure scripts: the set-up they all share, held
# once. A session is a temporary folder with a private home and runtime folder, and a cleanup
# that ends every process the script started and fails when one is left behind.

# shellcheck source=processes.bash
source "${BASH_SOURCE[0]%/*}/processes.bash"

# Fails the script when one of the named commands is missing.
require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "missing tool: $tool"; exit 1; }
    done
}

# Fails the script when $1 is not an executable program.
require_program() {
    [ -x "$1" ] || { echo "missing program: $1"; exit 1; }
}

# Fails the script when the fake clock's library is missing.
require_fake_clock() {
    [ -r "$FAKETIME_LIBRARY" ] || { echo "missing $FAKETIME_LIBRARY (package faketime)"; exit 1; }
}

# Succeeds when the program $1 is built with the address sanitizer. The output is read whole,
# as an early exit of the reader would fail the pipeline under pipefail.
sanitizer_build() {
    local libraries
    libraries=$(ldd "$1" 2>/dev/null) || true
    [[ $libraries == *libasan* ]]
}

# Ends the script as passed when the program $1 is a sanitizer build: the sanitizer's runtime
# and the fake clock's library deadlock at start-up.
skip_under_sanitizer() {
    if sanitizer_build "$1"; then
        echo "skipped: a sanitizer build cannot run under the preloaded fake clock"
        exit 0
    fi
}

# Starts a session: $T, a new folder /tmp/$1-XXXXXX; every process started from here on
# marked; HOME and XDG_RUNTIME_DIR (mode 700) inside it; none of the caller's settings that
# would reach another display, bus, sound server, plan folder or product host. Add the id
# of each process started in the background to pids, and the exit ends them.
start_session() {
    T=$(mktemp -d "/tmp/$1-XXXXXX")
    mark_processes "$T"
    pids=()
    trap end_session EXIT
    check_no_process_left || { echo "marked processes before the start"; exit 1; }
    export HOME=$T/home XDG_RUNTIME_DIR=$T/xdg
    unset XDG_CONFIG_HOME XDG_DOCUMENTS_DIR DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM \
        DBUS_SESSION_BUS_ADDRESS PULSE_SERVER SONAVELL_AUDIO_SINK SONAVELL_PRODUCT_HOST SONAVELL_DATA_DIR
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
}

# The folder of the player and window locks for the plan folder $1 (default: this session's),
# as the programs choose it: in the account's runtime folder, never from XDG_RUNTIME_DIR.
lock_folder() {
    local plans=${1:-$HOME/Documents/Sonavell} account=/run/user/$(id -u)
    if ! [ -d "$account" ] || ! [ -O "$account" ] || [ "$(stat -c %a "$account")" != 700 ]; then
        account=/tmp/sonavell-$(id -u)
    fi
    echo "$account/sonavell-$(printf %s "$plans" | md5sum | cut -c1-16)"
}

# The exit of a session: ends the started processes by id, fails when a marked one is left,
# and removes the folder and the lock folder of its plans.
end_session() {
    local status=$? pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    check_no_process_left || status=1
    rm -rf "$(lock_folder)"
    rm -rf "$T"
    exit $status
}

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
    local limit=$1; shift
    local deadline=$((SECONDS + limit))
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.2
    done
}

# Ends the process $1 with SIGTERM and fails the script when it is still there after 10 s.
stop_program() {
    kill -TERM "$1"
    wait_for 10 bash -c "! kill -0 $1 2>/dev/null" || { echo "the program did not end on SIGTERM"; exit 1; }
}

# Starts a PulseAudio server in this XDG_RUNTIME_DIR whose default sink is the null sink
# `testsink`, its output in the file $1; sets sound_server to its id.
start_null_sink_server() {
    local log=$1
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no -L module-native-protocol-unix \
        -L "module-null-sink sink_name=testsink rate=44100 channels=2 norewinds=1" >"$log" 2>&1 &
    sound_server=$!
    pids+=("$sound_server")
    wait_for 15 pactl info >/dev/null 2>&1 || { echo "the sound server did not start"; cat "$log"; exit 1; }
    pactl set-default-sink testsink
}

# Starts a private D-Bus session bus in $T as a child of the script, so that the exit ends and
# reaps it, and points DBUS_SESSION_BUS_ADDRESS at it.
start_session_bus() {
    dbus-daemon --session --nofork --address="unix:path=$T/bus" >"$T/dbus.log" 2>&1 &
    pids+=("$!")
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$T/bus"
    wait_for 10 test -S "$T/bus" || { echo "the session bus did not start"; cat "$T/dbus.log"; exit 1; }
}

# Starts recording what testsink plays into the WAV file $1 (parec's options after it, for
# another server or sink); sets recorder to its id.
start_recorder() {
    local file=$1; shift
    [ $# -gt 0 ] || set -- -d testsink.monitor
    parec "$@" --format=s16le --rate=44100 --channels=2 --file-format=wav "$file" &
    recorder=$!
    pids+=("$recorder")
}

# Ends the recorder, so that its file is complete.
stop_recorder() {
    kill -INT "$recorder"
    wait "$recorder" 2>/dev/null || true
}

# Writes an MP3 file $1 of a stereo sine tone, $2 seconds at $3 Hz, at volume $4 (0.5), as
# lame writes it.
make_tone_mp3() {
    sox -n -r 44100 -c 2 "$1.wav" synth "$2" sine "$3" vol "${4:-0.5}"
    lame --quiet -b 128 "$1.wav" "$1"
    rm -f "$1.wav"
}

# Writes the program's alert sound, which must be there for it to start, into the data
# folder $1; any short sound will do.
make_alert_sound() {
    mkdir -p "$1"
    sox -n -r 22050 -c 1 "$1/chord.wav" synth 0.3 sine 660
}

# Measures the first $2 seconds of the recording $1 from where its sound begins: sets
# tone_stats to sox's figures, tone_rms and tone_frequency to their RMS amplitude and rough
# frequency (empty when there is no sound).
# shellcheck disable=SC2034 # the figures are for the calling script
measure_tone() {
    tone_stats=$(sox "$1" -n remix 1 silence 1 0.05 2% trim 0 "$2" stat 2>&1)
    tone_rms=$(awk '/RMS +amplitude/ {print $3; exit}' <<<"$tone_stats")
    tone_frequency=$(awk '/Rough +frequency/ {print $3; exit}' <<<"$tone_stats")
}
