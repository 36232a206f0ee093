#!/usr/bin/env bash
# The built program's holiday import from the command line, with no display, no sound
# server and no session bus: it prints what it would add and writes nothing, adds with
# --yes (the holiday files then hold the ranges), and refuses while a running program
# holds the instance marker. It speaks the program's language: Chinese under C, English under
# English and any language the program has no texts for; a missing file's reason included.
# Arguments: the build folder and the source folder. SONAVELL_E2E_PROGRAM names another
# program to run (an installed one).
set -euo pipefail
BUILD=$(cd "$1" && pwd)
SOURCE=$(cd "$2" && pwd)
PROGRAM=${SONAVELL_E2E_PROGRAM:-$BUILD/sonavell}
CALENDAR=$SOURCE/tests/exchange/calendars/school-term-outlook.ics
# shellcheck source=lib/session.bash
source "$SOURCE/tests/e2e/lib/session.bash"
require_program "$PROGRAM"

start_session sonavell-e2e
export TZ=Asia/Shanghai LANG=C.UTF-8
PLANS=$HOME/Documents/Sonavell

fail() { echo "FAIL: $*"; exit 1; }

# Each run is bounded, so that a program that waits for something fails the test.
run() { timeout 60 "$PROGRAM" --import-holidays "$@"; }

out=$(run "$CALENDAR") || fail "the preview ended with $?"
echo "$out"
grep -q '^将添加 4 个节假日：$' <<<"$out" || fail "the preview does not list 4 ranges"
grep -q '^  2025-12-31 ~ 2026-01-01  元旦联欢晚会$' <<<"$out" || fail "the party does not cover both local days"
grep -q -- '--yes' <<<"$out" || fail "the preview does not say how to add"
[ ! -e "$PLANS" ] || fail "the preview wrote the plan folder"

# A running program holds the marker shared; this shell stands in for it.
# Where the programs lock, whatever XDG_RUNTIME_DIR says.
markers=$(lock_folder)
mkdir -m 700 -p "${markers%/*}" && mkdir -m 700 -p "$markers"
exec 9>"$markers/SonavellMutex"
flock -s 9
status=0
err=$(run "$CALENDAR" --yes 2>&1 >/dev/null) || status=$?
[ "$status" -eq 1 ] || fail "a held marker did not refuse the import (status $status)"
grep -q 'Sonavell 正在运行' <<<"$err" || fail "no message about the running program: $err"
[ ! -e "$PLANS" ] || fail "the refused import wrote the plan folder"
exec 9>&-

out=$(run "$CALENDAR" --yes) || fail "the import ended with $?"
grep -q '^已添加 4 个节假日。$' <<<"$out" || fail "the import does not report 4 added: $out"
[ "$(stat -c %s "$PLANS/holiday_d")" -eq $((4 * 164)) ] || fail "holiday_d does not hold 4 records"
[ "$(stat -c %s "$PLANS/holiday_c")" -eq 20 ] || fail "holiday_c is not 20 bytes"
count=$(od -An -tu4 -N4 "$PLANS/holiday_c" | tr -d ' ')
[ "$count" -eq 4 ] || fail "holiday_c counts $count records"

status=0
run "$T/missing.ics" --yes 2>"$T/err" || status=$?
[ "$status" -eq 1 ] && grep -q '无法读取日历文件' "$T/err" && grep -qx '文件不存在' "$T/err" \
    || fail "a missing file was not refused in Chinese (status $status): $(cat "$T/err")"

for language in en_US.UTF-8 de_DE.UTF-8; do
    out=$(LANG=$language run "$CALENDAR") || fail "the preview under $language ended with $?"
    # The four ranges were added above.
    grep -qx 'Already in the list, not added again: 4' <<<"$out" && grep -qx 'No holidays to add; nothing was changed.' <<<"$out" \
        || fail "the preview under $language is not in English: $out"
    status=0
    LANG=$language run "$T/missing.ics" 2>"$T/err" || status=$?
    [ "$status" -eq 1 ] && grep -q '^Could not read the calendar file:$' "$T/err" && grep -qx 'No such file' "$T/err" \
        || fail "a missing file under $language was not refused in English (status $status): $(cat "$T/err")"
done
echo "PASS"
