#!/usr/bin/env bash
# The web console's JSON API at every list's largest size while a bell falls due: sonavelld on
# a real PulseAudio null sink, its clock set so that the bell's minute begins at a known real
# second, and the bell's start taken as the moment its stream appears at the sound server.
# Side by side in one run, round by round: the same bell with the API idle, and with eight
# clients that call its endpoints in a loop (the run sheet of 31 days at 2000 rows, the last
# pages of the plans and holidays, now playing, notices) from 5 s before the minute to 5 s after.
# Printed, never asserted: each endpoint's answers (median, 99th percentile, longest) and each
# bell's delay after its minute began, with the service's peak PSS, USS and RSS.
# Usage: [ROUNDS=3] bench/api-figures.sh [BUILD_DIR]
set -euo pipefail
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$SOURCE/build}" && pwd)
PROGRAM=$BUILD/sonavelld
# shellcheck source=../tests/e2e/lib/session.bash
source "$SOURCE/tests/e2e/lib/session.bash"
require_program "$PROGRAM"
require_tools pulseaudio pactl sox lame
require_fake_clock

start_session sonavell-api-figures
export LANG=C.UTF-8 TZ=UTC SONAVELL_DATA_DIR=$T/data
start_null_sink_server "$T/pulse.log"
make_alert_sound "$T/data"
make_tone_mp3 "$T/bell.mp3" 3 880
mkdir -p "$HOME/.config/Sonavell"
printf '[checks]\nclock_sync=false\n[web]\nlisten = 127.0.0.1:0\n' >"$HOME/.config/Sonavell/sonavell.conf"
printf 'bench password\n' | "$PROGRAM" --add-web-user bench 值班 >/dev/null 2>&1
python3 - "$HOME/Documents/Sonavell" "$T/bell.mp3" "$SOURCE/bench" <<'PY'
import sys
sys.path.insert(0, sys.argv[3])
import largest_lists
# 03:00: no other plan of the lists falls due within the hour before it.
largest_lists.write(sys.argv[1], bell={"name": "铃声", "hour": 3, "minute": 0, "contentPath": sys.argv[2],
                                       "limitByCount": 1, "limitValue": 1})
PY
python3 "$SOURCE/bench/api_figures.py" "$PROGRAM" "$T" "${ROUNDS:-3}"
