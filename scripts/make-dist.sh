#!/usr/bin/env bash
# Puts the Windows deliverables into a folder.
set -euo pipefail
build=${1:?usage: make-dist.sh BUILD_DIR OUT_DIR}
out=${2:?usage: make-dist.sh BUILD_DIR OUT_DIR}
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"
for name in vis_Kivrel.dll LPTKivrel.exe vishost.exe; do
  f=$(find "$build" -name "$name" -not -path '*/wineprefix/*' -print -quit)
  if [ -n "$f" ]; then
    cp "$f" "$out/"
    i686-w64-mingw32-strip --strip-unneeded "$out/$name"
  fi
done
if [ -f "$root/companion/Setup.ini" ]; then cp "$root/companion/Setup.ini" "$out/"; fi
ls -l "$out"
