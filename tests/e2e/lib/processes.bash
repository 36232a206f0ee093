# Sourced by the scripts that start real programs: every process started from here on carries a
# mark in its environment, so that one left running (a program behind a wrapper that forked,
# a recorder whose kill was missed) is found by its mark and ended by its id.

FAKETIME_LIBRARY=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1

# Marks the processes that the calling script starts from now on.
mark_processes() {
    export SONAVELL_PROCESS_MARK="$1"
}

# The ids of running processes that carry the mark, the calling shell and its subshells aside.
# Only builtins, so that the search itself starts no marked process.
marked_processes() {
    local environ pid entry
    for environ in /proc/[0-9]*/environ; do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        [ "$pid" = "$$" ] || [ "$pid" = "$BASHPID" ] && continue
        {
            while IFS= read -r -d '' entry; do
                if [ "$entry" = "SONAVELL_PROCESS_MARK=$SONAVELL_PROCESS_MARK" ]; then
                    echo "$pid"
                    break
                fi
            done <"$environ"
        } 2>/dev/null || true
    done
}

# Fails, after ending them by id, when marked processes are still running; call it once the
# script has ended everything it started.
check_no_process_left() {
    local left
    # A process that was just signalled may take a moment to go.
    for _ in $(seq 1 20); do
        left=$(marked_processes)
        [ -z "$left" ] && return 0
        sleep 0.1
    done
    echo "processes left behind:"
    ps -o pid=,args= -p "$(tr '\n' ',' <<<"$left" | sed 's/,$//')" || true
    for pid in $left; do kill -KILL "$pid" 2>/dev/null || true; done
    return 1
}

# Sets FAKETIME_ENV to the assignments that run a program under a wall clock that starts at
# $1 ("@2024-03-04 07:59:50", or an offset such as "+120"): the library preloaded into the
# program itself, so that the id the script holds is the program's (the faketime wrapper
# forks, and its signals never reach the program). The monotonic clock stays real, or
# GStreamer hangs. Use: env "${FAKETIME_ENV[@]}" PROGRAM &
# shellcheck disable=SC2034 # FAKETIME_ENV is for the calling script
set_fake_clock() {
    [ -r "$FAKETIME_LIBRARY" ] || { echo "missing $FAKETIME_LIBRARY (package faketime)"; return 1; }
    FAKETIME_ENV=("LD_PRELOAD=$FAKETIME_LIBRARY" "FAKETIME=$1" "FAKETIME_DONT_FAKE_MONOTONIC=1")
}
