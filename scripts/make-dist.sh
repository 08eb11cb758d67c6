#!/usr/bin/env bash
# Puts the Windows deliverables into a folder: the stripped binaries, the companion's default
# Setup.ini, the installer built from them, and README.txt (CRLF, UTF-8 with a byte-order mark,
# so that every Notepad shows the Russian texts).
set -euo pipefail
build=${1:?usage: make-dist.sh BUILD_DIR OUT_DIR}
out=${2:?usage: make-dist.sh BUILD_DIR OUT_DIR}
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"
for f in plugin/vis_Kivrel.dll companion/LPTKivrel.exe host/vishost/vishost.exe; do
  if [ ! -f "$build/$f" ]; then echo "make-dist: $build/$f is not built" >&2; exit 1; fi
  cp "$build/$f" "$out/"
  i686-w64-mingw32-strip --strip-unneeded "$out/$(basename "$f")"
done
cp "$root/companion/Setup.ini" "$out/"
"$root/scripts/make-installer.sh" "$out/vis_Kivrel.dll" "$out/LPTKivrel.exe" "$out/Setup.ini" \
  "$out/Kivrel-setup.exe"
{ printf '\xEF\xBB\xBF'; sed 's/\r$//; s/$/\r/' "$root/installer/README.txt"; } >"$out/README.txt"
ls -l "$out"
