#!/usr/bin/env bash
# The plug-in's share of one core inside the Windows host, under Wine: vishost.exe plays the demo
# spectrum stream in a loop with the real vis_Kivrel.dll (its window shown, graphics on as on a
# first run), then with the test suite's do-nothing plug-in. For each run the host process's CPU
# time (the time its threads ran) over a window of SECONDS (20 unless KIVREL_CPU_SECONDS says
# otherwise), as a share of one core. A shared machine's load moves these shares by several
# tenths of a point from one minute to the next, so the runs take turns for ROUNDS rounds (3
# unless KIVREL_CPU_ROUNDS says otherwise), and the medians are compared: the plug-in's share
# less the baseline's, round by round, against the goal: under 1 % of a core. Beside the goal, for
# information: the host with a do-nothing plug-in that shows an empty window and runs two idle
# timers at the plug-in's periods, which tells what a window and its timers cost under Wine from
# what the plug-in's own work costs.
#
#   plugin-cpu-share.sh NATIVE_BUILD_DIR WIN32_BUILD_DIR
set -uo pipefail
native=${1:?usage: plugin-cpu-share.sh NATIVE_BUILD_DIR WIN32_BUILD_DIR}
win32=${2:?usage: plugin-cpu-share.sh NATIVE_BUILD_DIR WIN32_BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
seconds=${KIVREL_CPU_SECONDS:-20}
rounds=${KIVREL_CPU_ROUNDS:-3}
warmup=3
goal=1.0
vishost=$win32/host/vishost/vishost.exe
spec=$native/host/demo/demo.spec
prefix=$(cd "$win32" && pwd)/wineprefix
for f in "$vishost" "$spec" "$win32/plugin/vis_Kivrel.dll" "$win32/tests/standin/vis_idle.dll" \
  "$win32/tests/standin/vis_window.dll"; do
  [ -f "$f" ] || { echo "plugin-cpu-share: $f is missing (make native win32)" >&2; exit 1; }
done
ticks=$(getconf CLK_TCK)

# The pid of the host process of this build's Wine prefix, once it runs (empty after 30 s).
host_pid() {
  local p
  for _ in $(seq 300); do
    for p in $(pgrep -x vishost.exe); do
      # Another tree's host may end meanwhile: its environment is then gone, which is no error.
      if { tr '\0' '\n' <"/proc/$p/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$prefix"; then
        echo "$p"
        return
      fi
    done
    sleep 0.1
  done
}

# The process's CPU time so far in seconds: the scheduler's own sum of the time its threads ran,
# exact to the nanosecond where the kernel shows it, else user and system time in clock ticks
# (which a host that wakes a thousand times a second for a few microseconds makes coarse).
cpu_seconds() {
  local exact
  exact=$(cat /proc/"$1"/task/*/sched 2>/dev/null |
    awk '/^se\.sum_exec_runtime/ { s += $3; n++ } END { if (n) printf "%.6f", s / 1000 }')
  if [ -n "$exact" ]; then
    echo "$exact"
  else
    awk -v hz="$ticks" '{ printf "%.6f", ($14 + $15) / hz }' "/proc/$1/stat" 2>/dev/null
  fi
}

# Prints the host's share of a core, in percent, while it runs the plug-in $1.
share() {
  KIVREL_XVFB=${KIVREL_XVFB:-1} "$here/wine-run.sh" "$vishost" "$1" "$spec" --loop \
    --seconds $((seconds + warmup + 2)) >/dev/null 2>&1 &
  local runner=$! pid t0 t1 s0 s1
  pid=$(host_pid)
  if [ -z "$pid" ]; then
    wait "$runner"
    echo "plugin-cpu-share: the host did not start" >&2
    return 1
  fi
  sleep "$warmup"
  t0=$(cpu_seconds "$pid")
  s0=$(date +%s.%N)
  sleep "$seconds"
  t1=$(cpu_seconds "$pid")
  s1=$(date +%s.%N)
  wait "$runner"
  if [ -z "$t0" ] || [ -z "$t1" ]; then
    echo "plugin-cpu-share: the host ended early" >&2
    return 1
  fi
  awk -v a="$t0" -v b="$t1" -v s="$s0" -v e="$s1" 'BEGIN { printf "%.2f\n", 100 * (b - a) / (e - s) }'
}

# The median of the numbers given.
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

reals=() idles=() windows=() adds=()
for round in $(seq "$rounds"); do
  real=$(share "$win32/plugin/vis_Kivrel.dll") || exit 1
  idle=$(share "$win32/tests/standin/vis_idle.dll") || exit 1
  window=$(share "$win32/tests/standin/vis_window.dll") || exit 1
  reals+=("$real") idles+=("$idle") windows+=("$window")
  adds+=("$(awk -v r="$real" -v i="$idle" 'BEGIN { printf "%.2f", r - i }')")
  echo "  round $round: plug-in $real %, baseline $idle %, empty window $window %"
done
real=$(median "${reals[@]}") idle=$(median "${idles[@]}") window=$(median "${windows[@]}")
added=$(median "${adds[@]}")
echo "vishost.exe under Wine, the demo stream, ${rounds} rounds of ${seconds} s (medians):"
echo "  with vis_Kivrel.dll, its window shown:   ${real} % of a core"
echo "  with the do-nothing plug-in (baseline): ${idle} % of a core"
awk -v r="$real" -v i="$idle" -v d="$added" -v g="$goal" 'BEGIN {
  printf "  the plug-in adds %.2f points = %.2f x the baseline  (goal < %.0f %% of a core: %s)\n",
         d, (i > 0 ? r / i : 0), g, (d < g ? "met" : "MISSED")
}'
awk -v r="$real" -v i="$idle" -v w="$window" 'BEGIN {
  printf "  for information, a do-nothing plug-in with an empty window and two idle timers: %.2f %%\n", w
  printf "    (the window and its timers %+.2f points, the plug-in'"'"'s own work %+.2f)\n", w - i, r - w
}'
