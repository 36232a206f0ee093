#!/usr/bin/env bash
# Makes the program's icon in every size from resources/icons/hicolor/scalable/sonavell.svg.
# The results are committed; run this again after changing the drawing.
set -euo pipefail
cd "$(dirname "$0")/.."

# rsvg-convert comes with the Debian package librsvg2-bin, needed only here.
if ! command -v rsvg-convert >/dev/null; then
    echo "make-resources: rsvg-convert is missing (apt-get install librsvg2-bin)" >&2
    exit 1
fi
for size in 16 24 32 48 64 128 256; do
    mkdir -p "resources/icons/hicolor/${size}x${size}"
    rsvg-convert -w "$size" -h "$size" -o "resources/icons/hicolor/${size}x${size}/sonavell.png" \
        resources/icons/hicolor/scalable/sonavell.svg
done
