#!/usr/bin/env bash
# The web console of a player with real audio under a fake clock, tested over HTTP as a user
# and as an attacker would use it. Arguments: the build folder and the source folder.
set -euo pipefail
SOURCE=$(cd "$2" && pwd)
# shellcheck source=lib/session.bash
source "$SOURCE/tests/e2e/lib/session.bash"
# A session of its own around the test, so that a process it leaves behind fails it.
start_session sonavell-web-session
python3 "$SOURCE/tests/e2e/web_console.py" "$1" "$SOURCE"
