#!/usr/bin/env bash
# The Windows DLL drawing under a real Win64 OpenGL stack: Wine's opengl32 on
# Mesa's software renderer, on a private Xvfb display. Renders the framedump
# list with Trellan.so (the reference) and with Trellan.dll under Wine,
# compares them (at most 1 per channel apart), then runs the Windows GL tests
# (life cycle, and the gate under a context below 3.3).
# Run after the Linux build and build-windows.sh; builds only what it needs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
linux=${TRELLAN_LINUX_BUILD:-$root/build/linux}
win=${TRELLAN_WIN_BUILD:-$root/build/win}
jobs=${JOBS:-$(nproc)}
out=$win/wine-render

cmake --build "$linux" -j "$jobs" --target Trellan framedump
cmake --build "$win" -j "$jobs" --target Trellan framedump wine_lifecycle_tests wine_gate_tests

# Wine sees the Linux file system as drive Z:.
winpath() { local p=$1; echo "Z:${p//\//\\}"; }

rm -rf "$out"
mkdir -p "$out/linux" "$out/windows"
export LIBGL_ALWAYS_SOFTWARE=1
echo "== reference frames (Linux, Trellan.so)"
"$linux/tests/wine/framedump" render "$linux/plugin/Trellan.so" "$out/linux" "$root/samples/stage.xml"

# One display and one running wineserver for everything below.
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb_pid=$!
export WINEPREFIX=$win/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  rm -f "$fifo"
}
trap cleanup EXIT
read -r -t 20 number <"$fifo" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number"
mkdir -p "$WINEPREFIX"
wineserver -p
wine wineboot -i </dev/null >/dev/null 2>&1

echo "== the same frames under Wine (Trellan.dll)"
wine "$win/tests/wine/framedump.exe" render "$(winpath "$win/plugin/Trellan.dll")" \
  "$(winpath "$out/windows")" "$(winpath "$root/samples/stage.xml")"

echo "== comparison"
"$linux/tests/wine/framedump" compare "$out/linux" "$out/windows" 1

echo "== Windows GL tests under Wine"
wine "$win/tests/wine/wine_lifecycle_tests.exe"
MESA_GL_VERSION_OVERRIDE=3.0 wine "$win/tests/wine/wine_gate_tests.exe"
