#!/usr/bin/env bash
# The plug-in's share of one core inside the Windows host, under Wine: vishost.exe plays the demo
# spectrum stream in a loop with the real vis_Kivrel.dll (its window shown, graphics on as on a
# first run), and with the test suite's do-nothing plug-in. For each run the host process's CPU
# time (the time its threads ran) over a window of SECONDS (20 unless KIVREL_CPU_SECONDS says
# otherwise), as a share of one core. A shared machine's load moves these shares by several
# tenths of a point from one minute to the next, so the hosts of a round run side by side, each
# in a Wine prefix and a virtual display of its own (copies of the build's prefix, kept under
# WIN32_BUILD_DIR/cpu-share/), and the load of the moment weighs on all of them alike. There are
# ROUNDS rounds (3 unless KIVREL_CPU_ROUNDS says otherwise), and the medians are compared: the
# plug-in's share less the baseline's, round by round, against the goal: under 1 % of a core.
# KIVREL_CPU_TURNS=1 runs the hosts of a round one after another in the build's prefix instead.
# Beside the goal, for information: the host with a do-nothing plug-in that shows an empty window
# and runs two idle timers at the plug-in's periods, and with the same window putting one pixel
# on the window at each 15 ms tick. They tell what a window and its timers cost under Wine, and
# what drawing anything at each tick costs on top, from what the plug-in's own work costs.
#
#   plugin-cpu-share.sh NATIVE_BUILD_DIR WIN32_BUILD_DIR
set -uo pipefail
native=${1:?usage: plugin-cpu-share.sh NATIVE_BUILD_DIR WIN32_BUILD_DIR}
win32=${2:?usage: plugin-cpu-share.sh NATIVE_BUILD_DIR WIN32_BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
seconds=${KIVREL_CPU_SECONDS:-20}
rounds=${KIVREL_CPU_ROUNDS:-3}
turns=${KIVREL_CPU_TURNS:-0}
warmup=3
goal=1.0
vishost=$win32/host/vishost/vishost.exe
spec=$native/host/demo/demo.spec
prefix=$(cd "$win32" && pwd)/wineprefix
for f in "$vishost" "$spec" "$win32/plugin/vis_Kivrel.dll" "$win32/tests/standin/vis_idle.dll" \
  "$win32/tests/standin/vis_window.dll" "$win32/tests/standin/vis_drawing.dll"; do
  [ -f "$f" ] || { echo "plugin-cpu-share: $f is missing (make native win32)" >&2; exit 1; }
done
ticks=$(getconf CLK_TCK)

# The pid of the host process in the Wine prefix $1, once it runs (empty after 30 s).
host_pid() {
  local p
  for _ in $(seq 300); do
    for p in $(pgrep -x vishost.exe); do
      # Another tree's host may end meanwhile: its environment is then gone, which is no error.
      if { tr '\0' '\n' <"/proc/$p/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$1"; then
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

# Starts the host with the plug-in $2 in the Wine prefix $1, in the background.
start_host() {
  KIVREL_WINEPREFIX=$1 KIVREL_XVFB=1 "$here/wine-run.sh" "$vishost" "$2" "$spec" --loop \
    --seconds $((seconds + warmup + 2)) >/dev/null 2>&1 &
}

# Prints the share of a core, in percent, of each host in the prefixes given (one line, in that
# order) over the same SECONDS, once all of them run; the hosts were started already.
shares() {
  local pids=() p t0=() t1=() s0 s1 i
  for p in "$@"; do
    pids+=("$(host_pid "$p")")
    if [ -z "${pids[-1]}" ]; then
      echo "plugin-cpu-share: the host did not start" >&2
      return 1
    fi
  done
  sleep "$warmup"
  for p in "${pids[@]}"; do t0+=("$(cpu_seconds "$p")"); done
  s0=$(date +%s.%N)
  sleep "$seconds"
  for p in "${pids[@]}"; do t1+=("$(cpu_seconds "$p")"); done
  s1=$(date +%s.%N)
  for i in "${!pids[@]}"; do
    if [ -z "${t0[i]}" ] || [ -z "${t1[i]}" ]; then
      echo "plugin-cpu-share: a host ended early" >&2
      return 1
    fi
    awk -v a="${t0[i]}" -v b="${t1[i]}" -v s="$s0" -v e="$s1" \
      'BEGIN { printf "%.2f%s", 100 * (b - a) / (e - s), " " }'
  done
  echo
}

# One round: the shares of the real plug-in, the do-nothing one, the empty window and the window
# that draws, in order.
round() {
  local out
  if [ "$turns" = 1 ]; then
    local line="" dll
    for dll in "${dlls[@]}"; do
      start_host "$prefix" "$dll"
      out=$(shares "$prefix") || { wait; return 1; }
      wait
      line+="$out"
    done
    echo "$line"
  else
    local i
    for i in "${!dlls[@]}"; do start_host "${copies[i]}" "${dlls[i]}"; done
    out=$(shares "${copies[@]}") || { wait; return 1; }
    wait
    echo "$out"
  fi
}

dlls=("$win32/plugin/vis_Kivrel.dll" "$win32/tests/standin/vis_idle.dll"
  "$win32/tests/standin/vis_window.dll" "$win32/tests/standin/vis_drawing.dll")
copies=()
if [ "$turns" != 1 ]; then
  # A prefix for each host, copied from the build's when that is ready and the copy is older;
  # otherwise the first run makes it as it makes any prefix.
  dir=$(mkdir -p "$win32/cpu-share" && cd "$win32/cpu-share" && pwd) || exit 1
  for name in real idle window drawing; do
    copy=$dir/$name
    copies+=("$copy")
    if [ -f "$prefix/.kivrel-ready" ] && [ ! "$copy/.kivrel-ready" -nt "$prefix/.kivrel-ready" ]; then
      rm -rf "$copy" "$copy.new"
      cp -a "$prefix" "$copy.new" && mv "$copy.new" "$copy" && touch "$copy/.kivrel-ready" || exit 1
    fi
  done
fi

# The median of the numbers given.
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

reals=() idles=() windows=() drawings=() adds=()
for round in $(seq "$rounds"); do
  read -r real idle window drawing <<<"$(round)"
  [ -n "${drawing:-}" ] || exit 1
  reals+=("$real") idles+=("$idle") windows+=("$window") drawings+=("$drawing")
  adds+=("$(awk -v r="$real" -v i="$idle" 'BEGIN { printf "%.2f", r - i }')")
  echo "  round $round: plug-in $real %, baseline $idle %, empty window $window %," \
    "window drawing a pixel a tick $drawing %"
done
real=$(median "${reals[@]}") idle=$(median "${idles[@]}") window=$(median "${windows[@]}")
drawing=$(median "${drawings[@]}")
added=$(median "${adds[@]}")
how=$([ "$turns" = 1 ] && echo "one host after another" || echo "the hosts side by side")
echo "vishost.exe under Wine, the demo stream, ${rounds} rounds of ${seconds} s, ${how} (medians):"
echo "  with vis_Kivrel.dll, its window shown:   ${real} % of a core"
echo "  with the do-nothing plug-in (baseline): ${idle} % of a core"
awk -v r="$real" -v i="$idle" -v d="$added" -v g="$goal" 'BEGIN {
  printf "  the plug-in adds %.2f points = %.2f x the baseline  (goal < %.0f %% of a core: %s)\n",
         d, (i > 0 ? r / i : 0), g, (d < g ? "met" : "MISSED")
}'
awk -v r="$real" -v i="$idle" -v w="$window" -v d="$drawing" 'BEGIN {
  printf "  for information, a do-nothing plug-in with an empty window and two idle timers: %.2f %%\n", w
  printf "    and the same window putting one pixel on it at each 15 ms tick: %.2f %%\n", d
  printf "    (the window and its timers %+.2f points, drawing at each tick %+.2f more,", w - i, d - w
  printf " the plug-in'"'"'s own work %+.2f)\n", r - d
}'
