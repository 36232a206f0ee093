#!/usr/bin/env bash
# The user unit sonavelld.service passes systemd-analyze verify, with its ExecStart pointed
# at the built program; skipped where systemd-analyze is missing.
# Arguments: the build folder and the source folder.
set -euo pipefail
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)
if ! command -v systemd-analyze >/dev/null; then
    echo "skipped: no systemd-analyze"
    exit 0
fi
# shellcheck source=lib/session.bash
source "$SOURCE/tests/e2e/lib/session.bash"
start_session sonavell-unit
sed "s|^ExecStart=/usr/bin/sonavelld|ExecStart=$BUILD/sonavelld|" "$SOURCE/packaging/sonavelld.service" >"$T/sonavelld.service"
grep -q "^ExecStart=$BUILD/sonavelld\$" "$T/sonavelld.service" || { echo "the unit has no ExecStart of /usr/bin/sonavelld"; exit 1; }
grep -q '^After=.*pipewire-pulse.service.*pulseaudio.service' "$T/sonavelld.service" || { echo "not ordered after the sound server"; exit 1; }
out=$(systemd-analyze verify "$T/sonavelld.service" 2>&1) || { echo "$out"; exit 1; }
# Warnings about the unit itself fail it; the machine's own units are not ours to judge.
if grep -F "$T/sonavelld.service" <<<"$out"; then
    exit 1
fi
echo "sonavelld.service verifies"
