#!/usr/bin/env bash
# Installs the Debian packages a job needs: `deps.sh preview` what scripts/run.sh
# builds and runs (the trellan tool on Mesa's software EGL), `deps.sh` (or
# `deps.sh all`) everything: tests, sanitizers, fuzzing, the Windows build, Wine.
# Quick when everything is already there; otherwise needs root (apt-get).
set -euo pipefail
set_name=${1:-all}

preview=(
  build-essential cmake pkg-config
  libpolyclipping-dev libstb-dev libcli11-dev nlohmann-json3-dev
  libegl-dev libopengl-dev libegl-mesa0 libgl1-mesa-dri
)
rest=(
  git clang-format
  libgtest-dev libgmock-dev googletest libbenchmark-dev libpugixml-dev
  clang libclang-rt-14-dev
  glslang-tools
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 xvfb libgl1 libglx-mesa0 zip
  dpkg-dev
)

case "$set_name" in
  preview) packages=("${preview[@]}"); apt_options=(--no-install-recommends) ;;
  all) packages=("${preview[@]}" "${rest[@]}"); apt_options=() ;;
  *) echo "usage: deps.sh [preview|all]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${apt_options[@]}" "${missing[@]}" >/dev/null
fi
