#!/usr/bin/env bash
# Runs the libFuzzer targets of a fuzz build tree.
#
#   run-fuzzers.sh BUILD_DIR SECONDS   fuzz each target for SECONDS, starting from its seed corpus
#                                      (fuzz/<name>/corpus); what it finds new is kept in
#                                      BUILD_DIR/corpus/<name>, a crashing input in
#                                      BUILD_DIR/artifacts/<name>/
#   run-fuzzers.sh BUILD_DIR seeds     run each target once over its seed corpus only (quick)
#
# Prints per target the executions and the coverage reached (edges "cov" and features "ft");
# exits 1 when any target found a fault.
set -uo pipefail

build=${1:?usage: run-fuzzers.sh BUILD_DIR SECONDS|seeds}
mode=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

failed=0
summary=()
for exe in "$build"/fuzz/fuzz_*; do
  [ -x "$exe" ] || continue
  name=${exe##*/fuzz_}
  seeds=$root/fuzz/$name/corpus
  log=$build/logs/$name.log
  mkdir -p "$build/logs" "$build/artifacts/$name"
  if [ "$mode" = seeds ]; then
    "$exe" -artifact_prefix="$build/artifacts/$name/" "$seeds"/* >"$log" 2>&1
    rc=$?
    count=$(ls "$seeds" | wc -l)
    line="$(printf '%-16s %4d seed inputs' "$name" "$count")"
  else
    work=$build/corpus/$name
    mkdir -p "$work"
    "$exe" -max_total_time="$mode" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$build/artifacts/$name/" "$work" "$seeds" >"$log" 2>&1
    rc=$?
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    last=$(grep -E '^#[0-9]+' "$log" | tail -1)
    cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
    ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
    corpus=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$last")
    line="$(printf '%-16s %10s executions in %s s, cov %s, ft %s, corpus %s' "$name" \
      "${execs:-?}" "$mode" "${cov:-?}" "${ft:-?}" "${corpus:-?}")"
  fi
  if [ $rc -ne 0 ]; then
    failed=1
    line="$line  FAULT (see $log)"
    grep -E 'ERROR|runtime error|check failed|SUMMARY|Test unit written' "$log" | head -5 >&2
  fi
  summary+=("$line")
done

if [ ${#summary[@]} -eq 0 ]; then
  echo "run-fuzzers: no fuzz targets in $build/fuzz" >&2
  exit 1
fi
printf '%s\n' "${summary[@]}"
exit $failed
