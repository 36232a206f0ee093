#!/usr/bin/env bash
# sonavelld hosts the web console when sonavell.conf names an address ([web] listen): it says
# where it listens, and the console answers there. Without the setting it maps no part of it.
# Arguments: the build folder and the source folder.
set -euo pipefail
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)
PROGRAM=${SONAVELL_E2E_SERVICE:-$BUILD/sonavelld}
# shellcheck source=lib/session.bash
source "$SOURCE/tests/e2e/lib/session.bash"
require_program "$PROGRAM"
require_tools curl

start_session sonavell-service-web
export SONAVELL_AUDIO_SINK='fakesink sync=true'
mkdir -p "$HOME/.config/Sonavell"

# Without the setting: no console, and no part of it in the process.
"$PROGRAM" >"$T/plain.log" 2>&1 &
plain=$!
pids+=("$plain")
wait_for 15 grep -q 'started' "$T/plain.log" || { cat "$T/plain.log"; exit 1; }
if grep -E 'libsonavell-web|libQt6HttpServer|libsonavell-mqtt|libmosquitto' "/proc/$plain/maps" >/dev/null; then
    echo "the web console's or the MQTT module is mapped without [web] listen and [mqtt]"; exit 1
fi
kill -TERM "$plain"; wait "$plain" || { echo "sonavelld did not end with 0"; exit 1; }

printf '[web]\nlisten=127.0.0.1:0\n' >"$HOME/.config/Sonavell/sonavell.conf"
"$PROGRAM" >"$T/web.log" 2>&1 &
service=$!
pids+=("$service")
wait_for 15 grep -q 'web console on\|no web console' "$T/web.log" || { cat "$T/web.log"; exit 1; }
url=$(sed -n 's/^sonavelld: web console on \(http[^ ]*\)$/\1/p' "$T/web.log")
[ -n "$url" ] || { echo "no console address:"; cat "$T/web.log"; exit 1; }
status=$(curl -s -o /dev/null -w '%{http_code}' --max-time 10 "$url")
case "$status" in
    2??|3??|401) echo "the console at $url answers with $status" ;;
    *) echo "the console at $url answered $status"; cat "$T/web.log"; exit 1 ;;
esac
kill -TERM "$service"; wait "$service" || { echo "sonavelld did not end with 0"; exit 1; }
