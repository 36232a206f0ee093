#!/usr/bin/env bash
# Makes the program's own sounds: the alert chord (resources/chord.wav) and the built-in
# music folder (resources/music/*.mp3) of bells and chimes. Everything is synthesised with
# sox and encoded with lame, so the files are ours and can be made again at any time.
# Usage: scripts/make-sounds.sh [output folder, default: resources]
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$here/resources}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for tool in sox lame; do
  command -v "$tool" >/dev/null || { echo "make-sounds: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

rate=44100

# Each part gets a file of its own; the name comes from a counter file because the
# functions below run in command substitutions, whose variables do not survive.
echo 0 >"$work/count"
partFile() {
  local n=$(( $(cat "$work/count") + 1 ))
  echo $n >"$work/count"
  echo "$work/part$n.wav"
}

# One bell-like note: a fundamental with two softer overtones, struck and left to decay.
# note FREQUENCY SECONDS -> prints the file name
note() {
  local file
  file="$(partFile)"
  sox -R -n -r $rate -c 1 -b 16 "$file" synth "$2" sine "$1" sine mix "$(echo "$1 * 2.01" | bc -l)" \
    sine mix "$(echo "$1 * 3.02" | bc -l)" fade l 0.005 "$2" "$(echo "$2 - 0.01" | bc -l)" vol 0.6
  echo "$file"
}

# A silence of SECONDS.
rest() {
  local file
  file="$(partFile)"
  sox -R -n -r $rate -c 1 -b 16 "$file" trim 0 "$1"
  echo "$file"
}

# encode WAV TITLE OUTPUT: brought to a peak of -3 dBFS, then a mono MP3 at 64 kbit/s with an
# ID3 title, as users' files often carry.
encode() {
  sox -R "$1" "$work/normalised.wav" norm -3
  lame --quiet -m m -b 64 --tt "$2" --ta "Sonavell" "$work/normalised.wav" "$3"
}

mkdir -p "$out/music"

# The alert for a dropped file that cannot be used: a short C major chord.
sox -R -n -r 22050 -c 1 -b 16 "$out/chord.wav" synth 1 sine 523.25 sine mix 659.25 sine mix 783.99 \
  fade l 0.01 1 0.6 vol 0.7

# An electric school bell: a metallic tone beaten by the clapper, six seconds.
sox -R -n -r $rate -c 1 -b 16 "$work/bell.wav" synth 6 sine 1180 sine mix 2950 sine mix 4420 \
  tremolo 17 95 fade q 0.02 6 0.4 vol 0.5
encode "$work/bell.wav" "上课铃" "$out/music/上课铃.mp3"

# Two-tone chime, rung three times.
parts=()
for _ in 1 2 3; do
  parts+=("$(note 783.99 0.9)" "$(note 622.25 1.4)")
done
sox -R "${parts[@]}" "$work/dingdong.wav"
encode "$work/dingdong.wav" "下课铃" "$out/music/下课铃.mp3"

# A rising and falling phrase on a pentatonic scale, for the start of the day.
parts=()
for f in 523.25 587.33 659.25 783.99 880.00 783.99 659.25 587.33; do
  parts+=("$(note $f 0.5)")
done
parts+=("$(note 523.25 1.8)" "$(rest 0.3)")
for f in 659.25 783.99 880.00 1046.50; do
  parts+=("$(note $f 0.45)")
done
parts+=("$(note 783.99 2.2)")
sox -R "${parts[@]}" "$work/morning.wav"
encode "$work/morning.wav" "晨曲" "$out/music/晨曲.mp3"

# A tower clock: four descending chime notes, then three deep strokes.
parts=()
for f in 659.25 587.33 523.25 392.00; do
  parts+=("$(note $f 0.9)")
done
parts+=("$(rest 0.6)")
for _ in 1 2 3; do
  parts+=("$(note 196.00 1.6)")
done
sox -R "${parts[@]}" "$work/clock.wav"
encode "$work/clock.wav" "钟声" "$out/music/钟声.mp3"

# A short attention signal before an announcement.
parts=("$(note 523.25 0.35)" "$(note 659.25 0.35)" "$(note 783.99 0.35)" "$(note 1046.50 2.2)")
sox -R "${parts[@]}" "$work/notice.wav"
encode "$work/notice.wav" "提示音" "$out/music/提示音.mp3"

ls -l "$out/chord.wav" "$out/music"
