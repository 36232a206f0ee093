#!/usr/bin/env bash
# Runs every benchmark program of a build and prints its figures.
#   bench/run-benchmarks.sh [build-dir]
set -uo pipefail

build=${1:-build}
status=0
for program in "$build"/bench/*Bench; do
  [ -x "$program" ] || continue
  echo "== $(basename "$program")"
  "$program" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true || status=1
  echo
done
for script in "$(dirname "$0")"/*.sh; do
  case "$(basename "$script")" in run-benchmarks.sh) continue ;; esac
  echo "== $(basename "$script")"
  bash "$script" "$build" || status=1
  echo
done
exit $status
