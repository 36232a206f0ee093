#!/usr/bin/env bash
# The emergency broadcast from the web console, in headless Chromium: a user who may only look
# has no button and a form posted by hand is refused; a user on duty starts it with the button
# while a bell plays, a plan rung meanwhile is held and missed, and the same button ends it.
# Arguments: the build folder and the source folder.
set -euo pipefail
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)
# shellcheck source=lib/session.bash
source "$SOURCE/tests/e2e/lib/session.bash"
require_program "$BUILD/console-host"
require_tools pulseaudio pactl sox lame chromium chromedriver /usr/bin/python3
require_fake_clock
skip_under_sanitizer "$BUILD/console-host"
/usr/bin/python3 -c 'import selenium' 2>/dev/null || { echo "missing python3-selenium"; exit 1; }

start_session sonavell-emergency-browser
start_null_sink_server "$T/pulse.log"
make_tone_mp3 "$T/long.mp3" 60 440
make_tone_mp3 "$T/alarm.mp3" 1 1000
/usr/bin/python3 "$SOURCE/tests/e2e/emergency_in_browser.py" "$BUILD" "$SOURCE" "$T"
