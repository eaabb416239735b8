#!/usr/bin/env bash
# Cross-builds Trellan.dll and the Windows test programs with mingw-w64,
# checks the DLL's exports and imports, and runs the tests under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TRELLAN_WIN_BUILD:-$root/build/win}
jobs=${JOBS:-$(nproc)}

# No Debian binary of the polygon library for mingw: build it from its source package.
clipper_dir=$(bash "$root/scripts/clipper-source.sh" "$root/build/clipper-source")

cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DTRELLAN_WERROR=ON -DTRELLAN_CLIPPER_SOURCE_DIR="$clipper_dir" ${TRELLAN_WIN_CMAKE_ARGS:-}
cmake --build "$build" -j "$jobs"

# One prefix per build folder; a running wineserver keeps every test from
# paying Wine's start-up again.
export WINEPREFIX=$build/wineprefix
mkdir -p "$WINEPREFIX"
wineserver -p
trap 'WINEPREFIX="$WINEPREFIX" wineserver -k || true' EXIT
# Start Wine's own services now, detached from ctest's pipes: they outlive
# the first test and would otherwise hold its output open forever.
WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wine wineboot -i </dev/null >/dev/null 2>&1

# The version resource must say what the DLL tells a host through plugMain.
winpath() { local p=$1; echo "Z:${p//\//\\}"; }
info=$(WINEDEBUG=-all wine "$build/tests/wine/framedump.exe" info "$(winpath "$build/plugin/Trellan.dll")" </dev/null | tr -d '\r')
echo "plug-in info version: $info"
[[ -n "$info" ]] || { echo "FAIL: the DLL reported no version" >&2; exit 1; }
bash "$root/scripts/check-dll.sh" "$build/plugin/Trellan.dll" "$info"
ctest --test-dir "$build" --output-on-failure
