#!/usr/bin/env bash
# Installs the Debian packages Sonavell needs, for one role:
#   run   building the program and running it (make run)
#   test  also every test, benchmark, package check and resource script (make test, make build)
# Usage: scripts/install-deps.sh [run|test]   (default: test)
# Safe to run again: when everything is already installed it only checks and exits.
set -euo pipefail

role=${1:-test}

run_packages=(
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
  qt6-httpserver-dev qt6-websockets-dev libsodium-dev
  # Home Assistant over MQTT
  libmosquitto-dev
  # audio
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-pulseaudio
  gstreamer1.0-alsa
  # MP3 repair
  mp3val
  # spoken announcements
  espeak-ng
  # fonts for the Chinese texts, and Qt's own texts in Chinese
  fonts-wqy-microhei qt6-translations-l10n
  # opening folders and web pages from the menus
  xdg-utils
  # make run without a display: a virtual one
  xvfb xauth
)

test_packages=(
  # the web console's end-to-end tests, pressed as a person does in headless Chromium
  chromium chromium-driver python3-selenium
  # GStreamer's command-line tools, for the figures and the tests' sounds
  gstreamer1.0-tools
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  # end-to-end tests with real parts
  pulseaudio pulseaudio-utils faketime lame sox imagemagick
  # a window manager on the virtual display and real pointer input, for the window's title strip
  openbox xdotool
  # a notification area on the virtual display, for the program's figures
  wmdocker x11-utils
  # packaging checks
  desktop-file-utils appstream dpkg-dev file lintian
  # start-at-login checks: GLib's launcher reads the autostart entry as desktops do
  libglib2.0-bin
  # the end-to-end scripts
  python3
  # private session buses: the service's control interface, and a recording notification service
  dbus-daemon python3-dbus python3-gi
  # the service: its user unit checked, one schedule on two machines
  systemd syncthing curl
  # the resource scripts: make-sounds.sh computes its tones with bc, make-icons.sh draws with rsvg-convert
  bc librsvg2-bin
  # plan backups checked with Debian's own ZIP tools
  zip unzip
  # names, keys and Tab order read as a screen reader reads them
  at-spi2-core python3-pyatspi
  # zones on Snapcast: a server and its clients on 127.0.0.1
  snapserver snapclient
  # standby players: three etcd members and two players in network namespaces, links cut by nftables
  etcd-server etcd-client
  iproute2 nftables
  # the web API's answers checked against its OpenAPI description
  libjson-validator-perl
  # Home Assistant over MQTT: a real broker with TLS, and a client as Home Assistant is
  mosquitto python3-paho-mqtt openssl
)

case "$role" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "install-deps: unknown role '$role' (run or test)" >&2
    exit 2
    ;;
esac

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
  if ! command -v sudo >/dev/null; then
    echo "install-deps: these packages are missing, and installing them needs root (sudo is not installed)." >&2
    echo "install-deps: as root, run:  apt-get install ${missing[*]}" >&2
    echo "install-deps: or install sudo and add yourself to the group 'sudo', then run this again." >&2
    exit 1
  fi
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
