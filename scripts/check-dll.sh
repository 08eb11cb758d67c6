#!/usr/bin/env bash
# Checks the built Windows binaries: the plug-in exports exactly one name, and every binary
# imports from system DLLs only (no MinGW runtime DLL has to travel with them).
set -euo pipefail
build=${1:?usage: check-dll.sh BUILD_DIR}
objdump=i686-w64-mingw32-objdump
system_dlls='^(kernel32|user32|gdi32|advapi32|shell32|comctl32|comdlg32|msvcrt|ole32|oleaut32|winmm|ws2_32|shlwapi|version|uxtheme|imm32)\.dll$'
fail=0

dll=$build/plugin/vis_Kivrel.dll
if [ ! -f "$dll" ]; then echo "check-dll: vis_Kivrel.dll not built" >&2; exit 1; fi

exports=$($objdump -p "$dll" | awk '/\[Ordinal\/Name Pointer\] Table/{f=1;next} f&&/^[ \t]*\[/{print $NF} f&&/^$/{f=0}')
if [ "$exports" != "winampVisGetHeader" ]; then
  echo "check-dll: $dll must export exactly winampVisGetHeader, exports: $exports" >&2
  fail=1
fi

# Fixed paths: Wine prefixes in the build tree hold installed copies.
for bin in "$dll" "$build/companion/LPTKivrel.exe" "$build/host/vishost/vishost.exe"; do
  for imp in $($objdump -p "$bin" | awk '/DLL Name:/{print tolower($3)}'); do
    if ! [[ $imp =~ $system_dlls ]]; then
      echo "check-dll: $bin imports non-system DLL $imp" >&2
      fail=1
    fi
  done
done
[ $fail -eq 0 ] && echo "check-dll: exports and imports are as they should be"
exit $fail
