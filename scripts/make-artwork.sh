#!/usr/bin/env bash
# Draws the side panel's picture, 172 x 60: a bell on a blue gradient with the product name and
# a line under it, in Chinese (resources/images/sidePicture.png) and in English
# (sidePicture-en.png, which the resources give where the program speaks English). Our own
# artwork, made with ImageMagick.
# Usage: scripts/make-artwork.sh [output folder, default: resources/images]
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$here/resources/images}"
mkdir -p "$out"
command -v convert >/dev/null || { echo "make-artwork: convert is missing (imagemagick)" >&2; exit 1; }

latin=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
cjk=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc

# $1: the output file; $2: the font of the line under the name; $3: its size; $4: the line.
draw() {
  convert -size 172x60 gradient:'#1d5fa8'-'#6fb3e8' \
    -fill '#f6c945' -stroke '#8a6a10' -strokewidth 1 \
    -draw "path 'M 16,44 C 16,30 18,14 30,12 C 42,14 44,30 44,44 Z'" \
    -draw "rectangle 13,44 47,48" \
    -draw "circle 30,51 30,54" \
    -stroke none -fill '#fff4c2' -draw "path 'M 22,40 C 22,30 24,20 28,17 C 26,24 25,32 25,40 Z'" \
    -fill white -font "$latin" -pointsize 19 -annotate +56+29 'Sonavell' \
    -fill '#eaf4ff' -font "$2" -pointsize "$3" -annotate +58+48 "$4" \
    -strip "$1"
}
draw "$out/sidePicture.png" "$cjk" 13 '定时播放音乐'
draw "$out/sidePicture-en.png" /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf 10 'Bells on time'

ls -l "$out/sidePicture.png" "$out/sidePicture-en.png"
