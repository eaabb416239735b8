#!/usr/bin/env bash
# Runs a cross-built Windows program under 64-bit Wine in the build's own
# prefix. CMake uses it as the emulator of the cross build's tests.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/../build/wineprefix}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
exec wine "$@"
