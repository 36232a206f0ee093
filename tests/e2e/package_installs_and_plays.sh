#!/usr/bin/env bash
# The Debian package: built by CPack, its metadata and dependencies checked, its desktop entry
# and metainfo validated, unpacked into a temporary root, and the installed program run with
# a daily plan under a fake clock until playLog.txt holds the plan's "成功完成" line, and with a
# product host until its online checks, made through the installed network module, arrive.
# Arguments: the build folder and the source folder.
set -euo pipefail
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)

# shellcheck source=lib/session.bash
source "$SOURCE/tests/e2e/lib/session.bash"

start_session sonavell-package

# A package of its own, so that the test never touches build/'s packages.
cpack --config "$BUILD/CPackConfig.cmake" -G DEB -B "$T/out" >"$T/cpack.log" 2>&1 || { cat "$T/cpack.log"; exit 1; }
deb=$(ls "$T"/out/sonavell_*.deb)
echo "built $(basename "$deb")"

fields=$(dpkg-deb -f "$deb" Package Version Depends)
echo "$fields"
grep -q '^Package: sonavell$' <<<"$fields" || { echo "wrong package name"; exit 1; }
grep -q '^Version: 2.1.6$' <<<"$fields" || { echo "wrong version"; exit 1; }
for dependency in libqt6widgets6 libqt6network6 libgstreamer1.0-0 gstreamer1.0-plugins-good mp3val fonts-wqy-microhei xdg-utils; do
    grep -q "$dependency" <<<"$fields" || { echo "the package does not depend on $dependency"; exit 1; }
done
# Every dependency can be met from this machine's package sources.
apt-get install --simulate -q "$deb" >"$T/apt.log" 2>&1 || { cat "$T/apt.log"; exit 1; }

root=$T/root
dpkg-deb -x "$deb" "$root"
for file in usr/bin/sonavell usr/bin/sonavelld usr/lib/systemd/user/sonavelld.service usr/lib/x86_64-linux-gnu/sonavell/libsonavell-network.so \
            usr/lib/x86_64-linux-gnu/sonavell/libsonavell-calendar.so usr/lib/x86_64-linux-gnu/sonavell/libsonavell-print.so usr/share/sonavell/chord.wav usr/share/applications/org.sonavell.Sonavell.desktop \
            usr/share/metainfo/org.sonavell.Sonavell.metainfo.xml usr/share/icons/hicolor/48x48/apps/sonavell.png \
            usr/share/icons/hicolor/scalable/apps/sonavell.svg; do
    [ -e "$root/$file" ] || { echo "missing from the package: /$file"; exit 1; }
done
ls "$root"/usr/share/sonavell/music/*.mp3 >/dev/null || { echo "no music in the package"; exit 1; }

for file in usr/share/doc/sonavell/copyright usr/share/doc/sonavell/changelog.gz usr/share/man/man1/sonavell.1.gz; do
    [ -e "$root/$file" ] || { echo "missing from the package: /$file"; exit 1; }
done
# Stripped binaries, with their debug symbols in a package of their own.
for binary in "$root"/usr/bin/* "$root"/usr/lib/x86_64-linux-gnu/sonavell/*.so; do
    file "$binary" | grep -q ', stripped' || { echo "not stripped: $binary"; exit 1; }
done
ls "$T"/out/sonavell-dbgsym_*.ddeb >/dev/null 2>&1 || { echo "no debug symbols package"; ls "$T/out"; exit 1; }

# lintian accepts the package: no error and no warning (information tags may stay).
lintian --tag-display-limit 0 "$deb" >"$T/lintian.log" 2>&1 || true
cat "$T/lintian.log"
if grep -qE '^[EW]: ' "$T/lintian.log"; then
    echo "lintian found errors or warnings"; exit 1
fi
# The binaries are built with Debian's hardening: lintian's hardening tags (information
# tags, shown only on request) stay silent.
lintian --display-info --tag-display-limit 0 "$deb" >"$T/lintian-info.log" 2>&1 || true
if grep -E '^[EWI]: .*hardening-' "$T/lintian-info.log"; then
    echo "lintian finds binaries without hardening"; exit 1
fi

desktop-file-validate "$root/usr/share/applications/org.sonavell.Sonavell.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.sonavell.Sonavell.metainfo.xml"

SONAVELL_E2E_PROGRAM=$root/usr/bin/sonavell bash "$SOURCE/tests/e2e/daily_plan_plays.sh" "$BUILD" "$SOURCE"

# The online checks: the installed program loads its network module from /usr/lib/<multiarch>/sonavell
# of its root and asks a product server of the test's own.
mkdir -p "$T/www/qorla"
echo "no news" >"$T/www/qorla/ver.php"
: >"$T/www/qorla/usageLog.php"
python3 -u -m http.server --bind 127.0.0.1 --directory "$T/www" 0 >"$T/http.out" 2>"$T/http.log" &
pids+=("$!")
port=
for _ in $(seq 1 50); do
    port=$(sed -n 's/.* port \([0-9]*\).*/\1/p' "$T/http.out" | head -1)
    [ -n "$port" ] && break
    sleep 0.1
done
[ -n "$port" ] || { echo "the test's web server did not start"; exit 1; }
env -u http_proxy -u HTTP_PROXY -u all_proxy -u ALL_PROXY QT_QPA_PLATFORM=offscreen \
    SONAVELL_PRODUCT_HOST="127.0.0.1:$port" "$root/usr/bin/sonavell" >"$T/online.out" 2>&1 &
program=$!
pids+=("$program")
for _ in $(seq 1 150); do
    grep -q 'GET /qorla/usageLog.php?ver=2.1.6&os=' "$T/http.log" && grep -q 'GET /qorla/ver.php?ver=2.1.6 ' "$T/http.log" && break
    sleep 0.1
done
# The calendar files and printing are modules of their own, which a window that opened
# neither dialog never maps.
kill -0 "$program" 2>/dev/null || { echo "the installed program ended early"; cat "$T/online.out"; exit 1; }
if grep -E 'libical|libQt6PrintSupport|libsonavell-(calendar|print)' "/proc/$program/maps" >/dev/null; then
    echo "the window maps $(grep -oE 'libical[^ ]*|libQt6PrintSupport[^ ]*|libsonavell-(calendar|print)[^ ]*' "/proc/$program/maps" | sort -u | tr '\n' ' ')"
    exit 1
fi
kill -TERM "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
grep 'GET /qorla/' "$T/http.log" || true
grep -q 'GET /qorla/ver.php?ver=2.1.6 ' "$T/http.log" || { echo "no version check from the installed program"; cat "$T/online.out"; exit 1; }
grep -q 'GET /qorla/usageLog.php?ver=2.1.6&os=' "$T/http.log" || { echo "no usage report from the installed program"; exit 1; }
echo "online checks arrived through the installed network module"

# The holiday import command reads its calendar through the installed calendar module.
SONAVELL_E2E_PROGRAM=$root/usr/bin/sonavell bash "$SOURCE/tests/e2e/holiday_import_command.sh" "$BUILD" "$SOURCE"
