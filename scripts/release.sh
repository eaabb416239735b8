#!/usr/bin/env bash
# Makes the archive a VJ installs from: build/release/Trellan-<version>-win64.zip
# holding Trellan.dll, INSTALL.txt and LICENSE.txt, flat. Cross-builds only the
# DLL (the tests are build-windows.sh's job) and checks it before packing.
# The version comes from the top-level project() through the configured build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TRELLAN_WIN_BUILD:-$root/build/win}
out=${TRELLAN_RELEASE_DIR:-$root/build/release}
jobs=${JOBS:-$(nproc)}

clipper_dir=$(bash "$root/scripts/clipper-source.sh" "$root/build/clipper-source")
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DTRELLAN_WERROR=ON -DTRELLAN_CLIPPER_SOURCE_DIR="$clipper_dir" >/dev/null
cmake --build "$build" --target Trellan -j "$jobs"

version=$(tr -d '[:space:]' <"$build/packaging/version.txt")
name=Trellan-$version-win64
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

# Debug information stays in the build; the host only needs the code.
x86_64-w64-mingw32-strip --strip-unneeded -o "$stage/Trellan.dll" "$build/plugin/Trellan.dll"
bash "$root/scripts/check-dll.sh" "$stage/Trellan.dll" "$version"
cp "$build/packaging/INSTALL.txt" "$build/packaging/LICENSE.txt" "$stage/"

mkdir -p "$out"
rm -f "$out/$name.zip"
(cd "$stage" && zip -q -X "$out/$name.zip" Trellan.dll INSTALL.txt LICENSE.txt)
zip -sf "$out/$name.zip"
echo "release: $out/$name.zip"
