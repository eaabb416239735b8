#!/usr/bin/env bash
# Builds the trellan tool and shows what the plug-in sees of the bundled
# sample stage: its slices, and the outlines it would frame at 1920x1080.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/deps.sh
cmake -S . -B build/linux >/dev/null
cmake --build build/linux -j "$(nproc)" --target trellan >/dev/null
mkdir -p out
build/linux/tools/trellan slices samples/stage.xml > out/stage-slices.json
build/linux/tools/trellan geometry --layout samples/stage.xml --size 1920x1080 \
  --set "Join Borders=1" --set "Corner Radius=12" > out/stage-geometry.json
echo "slices:   out/stage-slices.json"
echo "geometry: out/stage-geometry.json"
