#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the preview need.
# Quick when everything is already there; otherwise needs root (apt-get).
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libpolyclipping-dev libpugixml-dev libstb-dev
  libegl-dev libopengl-dev libegl-mesa0 libgl1-mesa-dri
  clang libclang-rt-14-dev
  glslang-tools
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 xvfb libgl1 libglx-mesa0 zip
  dpkg-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
fi
