#!/usr/bin/env bash
# The Debian package: built by CPack, its metadata and dependencies checked, its desktop entry
# and metainfo validated, unpacked into a temporary root, and the installed program run with
# a daily plan under a fake clock until playLog.txt holds the plan's "成功完成" line.
# Arguments: the build folder and the source folder.
set -euo pipefail
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)

T=$(mktemp -d /tmp/sonavell-package-XXXXXX)
trap 'rm -rf "$T"' EXIT

# A package of its own, so that the test never touches build/'s packages.
cpack --config "$BUILD/CPackConfig.cmake" -G DEB -B "$T/out" >"$T/cpack.log" 2>&1 || { cat "$T/cpack.log"; exit 1; }
deb=$(ls "$T"/out/sonavell_*.deb)
echo "built $(basename "$deb")"

fields=$(dpkg-deb -f "$deb" Package Version Depends)
echo "$fields"
grep -q '^Package: sonavell$' <<<"$fields" || { echo "wrong package name"; exit 1; }
grep -q '^Version: 2.1.6$' <<<"$fields" || { echo "wrong version"; exit 1; }
for dependency in libqt6widgets6 libgstreamer1.0-0 gstreamer1.0-plugins-good mp3val fonts-wqy-microhei; do
    grep -q "$dependency" <<<"$fields" || { echo "the package does not depend on $dependency"; exit 1; }
done
# Every dependency can be met from this machine's package sources.
apt-get install --simulate -q "$deb" >"$T/apt.log" 2>&1 || { cat "$T/apt.log"; exit 1; }

root=$T/root
dpkg-deb -x "$deb" "$root"
for file in usr/bin/sonavell usr/share/sonavell/chord.wav usr/share/applications/org.sonavell.Sonavell.desktop \
            usr/share/metainfo/org.sonavell.Sonavell.metainfo.xml usr/share/icons/hicolor/48x48/apps/sonavell.png \
            usr/share/icons/hicolor/scalable/apps/sonavell.svg; do
    [ -e "$root/$file" ] || { echo "missing from the package: /$file"; exit 1; }
done
ls "$root"/usr/share/sonavell/music/*.mp3 >/dev/null || { echo "no music in the package"; exit 1; }

desktop-file-validate "$root/usr/share/applications/org.sonavell.Sonavell.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.sonavell.Sonavell.metainfo.xml"

SONAVELL_E2E_PROGRAM=$root/usr/bin/sonavell bash "$SOURCE/tests/e2e/daily_plan_plays.sh" "$BUILD" "$SOURCE"
