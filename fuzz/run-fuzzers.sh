#!/usr/bin/env bash
# Builds the plan-store fuzzer with clang (libFuzzer, AddressSanitizer, UBSan) and runs it for
# a bounded time per kind, then the iCalendar import fuzzer for the same time, printing the
# number of executions. Findings land in fuzz/out/.
#   FUZZ_SECONDS  seconds per kind (default 60)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/fuzz/out
seconds=${FUZZ_SECONDS:-60}
mkdir -p "$out"

echo "building $out/PlanStoreFuzzer"
clang++ -std=c++20 -g -O1 -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/src/core" \
  "$root/fuzz/PlanStoreFuzzer.cpp" "$root"/src/core/calendar/*.cpp "$root"/src/core/text/*.cpp "$root"/src/core/plans/*.cpp \
  -licui18n -licuuc -licudata \
  -o "$out/PlanStoreFuzzer"

status=0
for kind in once everyday everyweek everymonth holiday; do
  corpus=$root/fuzz/corpus-$kind
  mkdir -p "$corpus"
  SONAVELL_FUZZ_KIND=$kind SONAVELL_FUZZ_SEEDS=$corpus "$out/PlanStoreFuzzer"
  log=$out/$kind.log
  if SONAVELL_FUZZ_KIND=$kind "$out/PlanStoreFuzzer" "$corpus" \
      -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -max_len=16384 \
      -print_final_stats=1 -artifact_prefix="$out/$kind-" >"$log" 2>&1; then
    result=clean
  else
    result="FOUND SOMETHING (see $log)"
    status=1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 || true)
  echo "$kind: ${runs:-?} executions in ${seconds}s, $cov, corpus $(ls "$corpus" | wc -l) inputs: $result"
done
echo "building $out/CalendarImportFuzzer"
clang++ -std=c++20 -g -O1 -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -DSONAVELL_SOURCE_DIR="\"$root\"" -I"$root/src/core" -I"$root/src/exchange" \
  "$root/fuzz/CalendarImportFuzzer.cpp" "$root"/src/exchange/ical/*.cpp \
  "$root"/src/core/calendar/*.cpp "$root"/src/core/text/*.cpp "$root"/src/core/plans/*.cpp \
  -licui18n -licuuc -licudata -lical \
  -o "$out/CalendarImportFuzzer"
corpus=$root/fuzz/corpus-ical
SONAVELL_FUZZ_SEEDS=$corpus "$out/CalendarImportFuzzer"
log=$out/ical.log
# libical reports what it skips on standard error; only the fuzzer's own verdict counts.
if "$out/CalendarImportFuzzer" "$corpus" \
    -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -max_len=16384 \
    -print_final_stats=1 -artifact_prefix="$out/ical-" >"$log" 2>&1; then
  result=clean
else
  result="FOUND SOMETHING (see $log)"
  status=1
fi
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
echo "ical: ${runs:-?} executions in ${seconds}s, corpus $(ls "$corpus" | wc -l) inputs: $result"
exit $status
