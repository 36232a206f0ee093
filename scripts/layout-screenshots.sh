#!/usr/bin/env bash
# Pictures of the main window at the sizes people meet, to look at after a layout change:
# the minimum size, the default size on a 1024 x 600 netbook, a 1280 x 800 and a 1366 x 768
# laptop screen, a full 1920 x 1080 screen, and the laptop's default size at twice the scale
# (a high-density screen).
# Usage: scripts/layout-screenshots.sh [BUILD_DIR] [OUTPUT_DIR]   (default: build/layout-screenshots)
set -euo pipefail
SOURCE=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$SOURCE/build}
OUT=$(realpath -m "${2:-$BUILD/layout-screenshots}")
mkdir -p "$OUT"
shoot() { # name screen window scale
    SCREEN=$2 WINDOW=$3 SCALE=$4 bash "$SOURCE/scripts/screenshot.sh" "$BUILD" "$OUT/$1.png"
}
shoot minimum 1180x720 600x505 1
shoot netbook-default 1024x600 default 1
shoot laptop-1280-default 1280x800 default 1
shoot laptop-default 1366x768 default 1
shoot full-screen 1920x1080 screen 1
shoot laptop-default-scale2 2732x1536 default 2
echo "layout-screenshots: $OUT"
