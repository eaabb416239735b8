#!/usr/bin/env bash
# Checks the plug-in DLL a host will load: exactly our two exports, and
# imports from Windows system DLLs only (no compiler runtime beside it).
set -euo pipefail
dll=${1:?usage: check-dll.sh Trellan.dll}
dump=$(x86_64-w64-mingw32-objdump -p "$dll")

exports=$(awk '/\[Ordinal\/Name Pointer\] Table/{f=1;next} f&&/^[ \t]*\[/{print $NF;next} f{exit}' <<<"$dump" | sort | tr '\n' ' ')
echo "exports: $exports"
if [[ "$exports" != "SetLogCallback plugMain " ]]; then
  echo "FAIL: exports must be exactly plugMain and SetLogCallback" >&2
  exit 1
fi

imports=$(grep 'DLL Name:' <<<"$dump" | awk '{print $3}' | sort -u | tr '\n' ' ')
echo "imports: $imports"
system_dlls='^(kernel32|user32|gdi32|opengl32|shell32|ole32|oleaut32|advapi32|msvcrt|ucrtbase|shlwapi|ws2_32|api-ms-win-.*)\.dll$'
for d in $imports; do
  if ! [[ "${d,,}" =~ $system_dlls ]]; then
    echo "FAIL: $d is not a Windows system DLL" >&2
    exit 1
  fi
done
echo "dll check passed"
