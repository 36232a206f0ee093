#!/usr/bin/env bash
# Figures of the emergency broadcast, printed, never asserted: how soon after the request it is
# heard at a real sound server, and how soon the three requests playing before it are no longer
# heard, beside a plain play of the same file started the same way (bench/EmergencyFigure.cpp).
# Usage: bench/emergency-figures.sh [BUILD_DIR]; EMERGENCY_ROUNDS (10) rounds of each.
set -euo pipefail
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$SOURCE/build}" && pwd)
PROGRAM=$BUILD/bench/EmergencyFigure
[ -x "$PROGRAM" ] || { echo "missing $PROGRAM: build the benchmarks first"; exit 1; }
# The program starts its own sound server in a temporary home and ends it, by its id.
exec "$PROGRAM"
