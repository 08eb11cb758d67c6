#!/usr/bin/env bash
# Runs every benchmark program of a build tree (each prints its figures beside a baseline
# measured in the same run).
set -euo pipefail
build=${1:?usage: run-benchmarks.sh BUILD_DIR}
status=0
for b in "$build"/bench/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true || status=1
done
exit $status
