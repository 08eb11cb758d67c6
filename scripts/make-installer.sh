#!/usr/bin/env bash
# Builds Kivrel-setup.exe with NSIS from the plug-in DLL, the companion and its default INI.
#
#   make-installer.sh vis_Kivrel.dll LPTKivrel.exe Setup.ini OUT.exe
set -euo pipefail
if [ $# -ne 4 ]; then
  echo "usage: $0 vis_Kivrel.dll LPTKivrel.exe Setup.ini OUT.exe" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
abs() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
dll=$(abs "$1")
companion=$(abs "$2")
ini=$(abs "$3")
mkdir -p "$(dirname "$4")"
out=$(abs "$4")
for f in "$dll" "$companion" "$ini"; do
  if [ ! -f "$f" ]; then echo "make-installer: $f is missing" >&2; exit 1; fi
done
makensis -V2 -INPUTCHARSET UTF8 -DDLL="$dll" -DCOMPANION="$companion" -DSETUPINI="$ini" \
  -DOUTFILE="$out" "$root/installer/Kivrel.nsi"
