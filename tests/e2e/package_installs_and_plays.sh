#!/usr/bin/env bash
# The Debian packages sonavell-common, sonavell (the window) and sonavelld (the service): built
# by CPack, their metadata, dependencies and files checked (the service's without the window's
# libraries), lintian-clean, the desktop entry and metainfo validated; unpacked into temporary
# roots, the installed window program run with a daily plan under a fake clock until
# playLog.txt holds the plan's "成功完成" line and with a product host until its online checks,
# made through the installed network module, arrive; and the service, from its two packages
# alone, playing.
# Arguments: the build folder and the source folder.
set -euo pipefail
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)

# shellcheck source=lib/session.bash
source "$SOURCE/tests/e2e/lib/session.bash"

start_session sonavell-package

# Packages of its own, so that the test never touches build/'s packages.
cpack --config "$BUILD/CPackConfig.cmake" -G DEB -B "$T/out" >"$T/cpack.log" 2>&1 || { cat "$T/cpack.log"; exit 1; }
version=2.1.6
common=$T/out/sonavell-common_${version}_amd64.deb
window=$T/out/sonavell_${version}_amd64.deb
service=$T/out/sonavelld_${version}_amd64.deb
for deb in "$common" "$window" "$service"; do
    [ -f "$deb" ] || { echo "not built: $(basename "$deb")"; ls "$T/out"; exit 1; }
done
echo "built $(cd "$T/out" && ls ./*.deb | tr '\n' ' ')"

# $1: the package; $2: its name; then the dependencies it must name. Sets fields.
check_fields() {
    local deb=$1 name=$2 dependency
    shift 2
    fields=$(dpkg-deb -f "$deb" Package Version Depends Homepage)
    echo "$fields"
    grep -qx "Package: $name" <<<"$fields" || { echo "wrong package name in $deb"; exit 1; }
    grep -qx "Version: $version" <<<"$fields" || { echo "wrong version of $name"; exit 1; }
    grep -q '^Homepage: https://' <<<"$fields" || { echo "$name has no home page"; exit 1; }
    for dependency in "$@"; do
        grep -q "$dependency" <<<"$fields" || { echo "$name does not depend on $dependency"; exit 1; }
    done
}
# The programs' shared libraries are the common package's, and so are the libraries they need.
check_fields "$common" sonavell-common libqt6network6 libqt6dbus6 libicu72 gstreamer1.0-plugins-good mp3val
check_fields "$window" sonavell "sonavell-common (= $version)" libqt6widgets6 libgstreamer1.0-0 fonts-wqy-microhei xdg-utils
check_fields "$service" sonavelld "sonavell-common (= $version)" libqt6core6 libgstreamer1.0-0
# A headless player pulls in no widgets, no drawing, no X11 and no fonts of its own.
if grep -E 'libqt6widgets|libqt6gui|libx11|libxcb|fonts-' <<<"$(dpkg-deb -f "$service" Depends; dpkg-deb -f "$common" Depends)"; then
    echo "the service's packages depend on the window's libraries"; exit 1
fi
# Every dependency can be met from this machine's package sources, for the service alone too.
apt-get install --simulate -q "$common" "$window" "$service" >"$T/apt.log" 2>&1 || { cat "$T/apt.log"; exit 1; }
apt-get install --simulate -q "$common" "$service" >"$T/apt-service.log" 2>&1 || { cat "$T/apt-service.log"; exit 1; }

# $1: the package; then the files it must hold, beside its copyright and changelog.
check_files() {
    local deb=$1 name listing file
    shift
    name=$(dpkg-deb -f "$deb" Package)
    listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
    for file in "$@" "usr/share/doc/$name/copyright" "usr/share/doc/$name/changelog.gz"; do
        grep -qx "./$file" <<<"$listing" || { echo "missing from $name: /$file"; exit 1; }
    done
}
modules=usr/lib/x86_64-linux-gnu/sonavell
check_files "$common" $modules/libsonavell-core.so $modules/libsonavell-exchange.so $modules/libsonavell-runtime.so $modules/libsonavell-network.so $modules/libsonavell-web.so $modules/libsonavell-mqtt.so usr/share/sonavell/chord.wav
check_files "$window" usr/bin/sonavell $modules/libsonavell-calendar.so $modules/libsonavell-print.so \
    usr/share/applications/org.sonavell.Sonavell.desktop usr/share/metainfo/org.sonavell.Sonavell.metainfo.xml \
    usr/share/icons/hicolor/48x48/apps/sonavell.png usr/share/icons/hicolor/scalable/apps/sonavell.svg \
    usr/share/man/man1/sonavell.1.gz
check_files "$service" usr/bin/sonavelld usr/lib/systemd/user/sonavelld.service usr/share/man/man1/sonavelld.1.gz
dpkg-deb -c "$window" "$service" 2>/dev/null | grep -q 'usr/share/sonavell/' && { echo "the programs' packages hold common files"; exit 1; }

# The service's packages alone, as a headless machine installs them.
service_root=$T/service-root
dpkg-deb -x "$common" "$service_root"
dpkg-deb -x "$service" "$service_root"
# All three, as a desktop installs them.
root=$T/root
for deb in "$common" "$window" "$service"; do dpkg-deb -x "$deb" "$root"; done
ls "$root"/usr/share/sonavell/music/*.mp3 >/dev/null || { echo "no music in the packages"; exit 1; }
# Stripped binaries, with their debug symbols in packages of their own.
for binary in "$root"/usr/bin/* "$root"/usr/lib/x86_64-linux-gnu/sonavell/*.so; do
    file "$binary" | grep -q ', stripped' || { echo "not stripped: $binary"; exit 1; }
done
for name in sonavell-common sonavell sonavelld; do
    ls "$T"/out/${name}-dbgsym_*.ddeb >/dev/null 2>&1 || { echo "no debug symbols package for $name"; ls "$T/out"; exit 1; }
done

# lintian accepts the packages: no error and no warning, pedantic ones included (information
# tags may stay).
lintian --pedantic --tag-display-limit 0 "$common" "$window" "$service" >"$T/lintian.log" 2>&1 || true
cat "$T/lintian.log"
if grep -qE '^[EWP]: ' "$T/lintian.log"; then
    echo "lintian found errors, warnings or pedantic tags"; exit 1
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
# The service from its own two packages plays, and maps no widget, GUI or X library.
SONAVELL_E2E_SERVICE=$service_root/usr/bin/sonavelld bash "$SOURCE/tests/e2e/service_plays.sh" "$BUILD" "$SOURCE"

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
