#!/usr/bin/env bash
# Runs every benchmark: the Google Benchmark programs of the native tree, then (given the
# Windows tree) the programs built with the DLL's own toolchain and the plug-in's share of a core
# inside the Windows host, both under Wine. Each prints its figures beside a baseline measured
# in the same run and says, per goal, "met" or "MISSED"; the goals are gathered at the end.
#
#   run-benchmarks.sh NATIVE_BUILD_DIR [WIN32_BUILD_DIR]
set -uo pipefail
native=${1:?usage: run-benchmarks.sh NATIVE_BUILD_DIR [WIN32_BUILD_DIR]}
win32=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0

run() {
  echo "== $1"
  shift
  "$@" 2>&1 | tee -a "$log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
}

for b in "$native"/bench/*_bench; do
  [ -x "$b" ] || continue
  run "$(basename "$b")" "$b" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
done
if [ -n "$win32" ]; then
  # The Windows programs are given the demo's spectrum stream, as a host plays it, by its path on
  # Wine's drive of the root.
  stream=()
  [ -f "$native/host/demo/demo.spec" ] && stream=("Z:$(cd "$native/host/demo" && pwd)/demo.spec")
  for b in "$win32"/bench/win32/*_bench.exe; do
    [ -f "$b" ] || continue
    run "$(basename "$b") (under Wine)" "$here/wine-run.sh" "$b" "${stream[@]}"
  done
  if [ -x "$here/plugin-cpu-share.sh" ]; then
    run "plug-in share of a core (under Wine)" "$here/plugin-cpu-share.sh" "$native" "$win32"
  fi
fi

echo
echo "== goals"
grep -E 'goal[^:]*: (met|MISSED)' "$log" | sed 's/\x1b\[[0-9;]*m//g'
met=$(grep -cE 'goal[^:]*: met' "$log")
missed=$(grep -cE 'goal[^:]*: MISSED' "$log")
echo "goals met: $met, missed: $missed"
exit $status
