#!/usr/bin/env bash
# Takes a screenshot of the X display ($DISPLAY, or the one given with -d) as a PNG file.
#   screenshot.sh [-d :N] OUT.png
set -euo pipefail
if [ "${1:-}" = -d ]; then export DISPLAY=$2; shift 2; fi
out=${1:?usage: screenshot.sh [-d :N] OUT.png}
xwd -root -silent | /usr/bin/convert xwd:- "png:$out"
