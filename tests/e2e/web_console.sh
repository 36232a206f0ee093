#!/usr/bin/env bash
# The web console of a player with real audio under a fake clock, tested over HTTP as a user
# and as an attacker would use it. Arguments: the build folder and the source folder.
set -euo pipefail
exec python3 "$2/tests/e2e/web_console.py" "$1" "$2"
