#!/usr/bin/env bash
# The two uploads of the web console's edit pages: a person in headless Chromium imports a
# holiday calendar with its preview and restores a backup of the plans; an attacker over HTTP
# meets the role, the form token, the bounds of the upload and hostile files.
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

start_session sonavell-web-uploads
start_null_sink_server "$T/pulse.log"
make_tone_mp3 "$T/long.mp3" 60 440
/usr/bin/python3 "$SOURCE/tests/e2e/web_uploads_in_browser.py" "$BUILD" "$SOURCE" "$T"
