#!/usr/bin/env bash
# sonavelld on a real mosquitto broker on loopback, over TLS with a password (certificates made
# here), as Home Assistant meets it: discovery, state, ended requests, the buttons; and the
# settings it refuses. Arguments: the build folder and the source folder.
set -euo pipefail
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)
# shellcheck source=lib/session.bash
source "$SOURCE/tests/e2e/lib/session.bash"
require_program "$BUILD/sonavelld"
require_tools mosquitto mosquitto_passwd openssl pulseaudio pactl sox lame
require_fake_clock
/usr/bin/python3 -c 'import paho.mqtt.client' 2>/dev/null || { echo "missing python3-paho-mqtt"; exit 1; }
start_session sonavell-mqtt
start_null_sink_server "$T/pulse.log"
export SONAVELL_DATA_DIR=$T/data
make_alert_sound "$T/data"
make_tone_mp3 "$T/long.mp3" 60 440
make_tone_mp3 "$T/short.mp3" 2 880
/usr/bin/python3 "$SOURCE/tests/e2e/service_mqtt.py" "$BUILD" "$SOURCE" "$T"
