#!/usr/bin/env bash
# The web console's JSON API end to end, as a program and as an attacker would use it; every
# answer is checked against its OpenAPI description by JSON::Validator.
# Arguments: the build folder and the source folder.
set -euo pipefail
SOURCE=$(cd "$2" && pwd)
# shellcheck source=lib/session.bash
source "$SOURCE/tests/e2e/lib/session.bash"
require_tools pulseaudio pactl sox lame perl
perl -MJSON::Validator::Schema::OpenAPIv3 -e 1 2>/dev/null || { echo "missing libjson-validator-perl"; exit 1; }
# A session of its own around the test, so that a process it leaves behind fails it.
start_session sonavell-web-api
python3 "$SOURCE/tests/e2e/web_api.py" "$1" "$SOURCE"
