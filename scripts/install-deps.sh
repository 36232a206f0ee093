#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Sonavell needs.
# Safe to run again: when everything is already installed it only checks and exits.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ make pkg-config
  # domain core
  libicu-dev
  # holidays from and to iCalendar files
  libical-dev
  # user interface and online checks
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools libgl-dev
  # the English translation: lupdate and lrelease
  qt6-l10n-tools
  # the web console
  qt6-httpserver-dev qt6-websockets-dev libsodium-dev chromium
  # audio
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-pulseaudio
  gstreamer1.0-alsa gstreamer1.0-tools
  # MP3 repair
  mp3val
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  # fonts for the Chinese texts, and Qt's own texts in Chinese
  fonts-wqy-microhei qt6-translations-l10n
  # end-to-end tests with real parts
  pulseaudio pulseaudio-utils xvfb xauth faketime lame sox imagemagick
  # a notification area on the virtual display, for the program's figures
  wmdocker x11-utils
  # packaging checks
  desktop-file-utils appstream dpkg-dev file lintian
  # start-at-login checks: GLib's launcher reads the autostart entry as desktops do
  libglib2.0-bin
  # private session buses: the service's control interface, and a recording notification service
  dbus-daemon python3-dbus python3-gi
  # the service: its user unit checked, one schedule on two machines
  systemd syncthing curl
  # one schedule edited on two machines: the window driven on a virtual display
  openbox
  xdotool
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
