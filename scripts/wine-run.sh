#!/usr/bin/env bash
# Runs a Windows program under Wine for the tests: a Wine prefix of its own in the build tree
# (created once, then reused), no debug chatter, no Mono/Gecko or crash dialogs, windows with
# their own title bars, a virtual X display when there is none, and no Wine process left behind.
#
#   wine-run.sh PROGRAM.exe [ARGS...]
#
# Environment: KIVREL_WINEPREFIX overrides the prefix; KIVREL_FRESH_PREFIX=1 makes it anew
# first (for a test that must start from a clean system); KIVREL_XVFB=1 forces a fresh virtual
# display even when DISPLAY is set; KIVREL_SCREEN sets its size (default 1280x1024x24).
# A virtual display it starts is named on standard error, for scripts/screenshot.sh -d.
set -uo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 PROGRAM.exe [ARGS...]" >&2
  exit 2
fi
exe=$1
shift

find_build_dir() {
  local d
  d=$(cd "$(dirname "$1")" && pwd)
  while [ "$d" != / ]; do
    if [ -f "$d/CMakeCache.txt" ]; then echo "$d"; return; fi
    d=$(dirname "$d")
  done
  pwd
}

build_dir=$(find_build_dir "$exe")
export WINEPREFIX=${KIVREL_WINEPREFIX:-$build_dir/wineprefix}
export WINEDEBUG=${WINEDEBUG_OVERRIDE:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win32

xvfb_pid=
cleanup() {
  wineserver -w >/dev/null 2>&1
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" >/dev/null 2>&1
    wait "$xvfb_pid" 2>/dev/null
  fi
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ] || [ "${KIVREL_XVFB:-0}" = 1 ]; then
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${KIVREL_SCREEN:-1280x1024x24}" -nolisten tcp -noreset \
    3>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  read -r -t 20 num <"$fifo"
  rm -f "$fifo"
  if [ -z "${num:-}" ]; then
    echo "wine-run: could not start Xvfb" >&2
    exit 1
  fi
  export DISPLAY=:$num
  echo "wine-run: virtual display :$num (scripts/screenshot.sh -d :$num FILE.png)" >&2
fi

# The prefix is made once; a lock keeps parallel first runs from racing.
mkdir -p "$(dirname "$WINEPREFIX")"
(
  flock 9
  if [ "${KIVREL_FRESH_PREFIX:-0}" = 1 ] || [ ! -f "$WINEPREFIX/.kivrel-ready" ]; then
    if [ -d "$WINEPREFIX" ]; then wineserver -k >/dev/null 2>&1; fi
    rm -rf "$WINEPREFIX"
    wineboot --init >/dev/null 2>&1
    wineserver -w
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.kivrel-ready"
  fi
) 9>"$WINEPREFIX.lock"

export KIVREL_SCRIPTS=$(cd "$(dirname "$0")" && pwd)
wine "$exe" "$@"
rc=$?
exit $rc
