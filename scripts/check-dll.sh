#!/usr/bin/env bash
# Checks the plug-in DLL a host will load: exactly our two exports, imports
# from Windows system DLLs only (no compiler runtime beside it), and a version
# resource naming the product. With a version (X.Y or X.Y.Z: the plug-in's own
# info, or the project's), the resource's file version must start with it.
set -euo pipefail
dll=${1:?usage: check-dll.sh Trellan.dll [VERSION]}
expected=${2:-}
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
# The fixed part of the version resource starts with its signature 0xFEEF04BD;
# the file version follows as two little-endian words of two halves each.
signature=$(LC_ALL=C grep -obUaP '\xbd\x04\xef\xfe' "$dll" | head -n1 | cut -d: -f1 || true)
if [[ -z "$signature" ]]; then
  echo "FAIL: no version resource" >&2
  exit 1
fi
read -r minor major build patch < <(od -An -tu2 -j $((signature + 8)) -N 8 "$dll")
resource_version=$major.$minor.$patch.$build
utf16() { local s=$1 out= i; for ((i = 0; i < ${#s}; i++)); do out+="${s:i:1}\\x00"; done; echo "$out"; }
for field in ProductName FileDescription FileVersion LegalCopyright; do
  if ! LC_ALL=C grep -qaP "$(utf16 "$field")" "$dll"; then
    echo "FAIL: the version resource has no $field" >&2
    exit 1
  fi
done
echo "version resource: $resource_version"
if [[ -n "$expected" && "$resource_version." != "$expected".* ]]; then
  echo "FAIL: the version resource says $resource_version, expected $expected" >&2
  exit 1
fi
echo "dll check passed"
