#!/usr/bin/env bash
# Editing the schedule in the web console: a person in headless Chromium adds a plan, finds it
# in the list and the run sheet and hears the console host ring it; an attacker over HTTP
# meets the role, the form token, the window's edit lock and every field's edge cases.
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

start_session sonavell-web-editing
start_null_sink_server "$T/pulse.log"
make_tone_mp3 "$T/long.mp3" 60 440
/usr/bin/python3 "$SOURCE/tests/e2e/web_editing_in_browser.py" "$BUILD" "$SOURCE" "$T"
