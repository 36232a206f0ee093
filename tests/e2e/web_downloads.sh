#!/usr/bin/env bash
# The web console's run sheet downloads and ring page at their largest, as a client takes
# them: written in pieces, whole, in the scheduler's order, at most 200,000 rows, on a
# connection that stays usable; a pipelined request, a slow reader and a client that hangs up
# halfway. Arguments: the build folder and the source folder.
set -euo pipefail
SOURCE=$(cd "$2" && pwd)
# shellcheck source=lib/session.bash
source "$SOURCE/tests/e2e/lib/session.bash"
start_session sonavell-web-downloads
skip_under_sanitizer "$1/console-host"
python3 "$SOURCE/tests/e2e/web_downloads.py" "$1" "$SOURCE"
