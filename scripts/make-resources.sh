#!/usr/bin/env bash
# Makes the program's generated resources from their sources in the tree: the icon in every
# size (from resources/icons/hicolor/scalable/sonavell.svg) and the alert sound chord.wav (a short major
# chord). The results are committed; run this again after changing a source.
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

# C major, 0.6 s, fading out: well under the 1 MiB limit of the alert sound.
sox -n -r 22050 -c 1 -b 16 resources/chord.wav \
    synth 0.6 sine 523.25 sine 659.25 sine 783.99 remix - fade q 0.01 0.6 0.35 norm -6
