#!/usr/bin/env bash
# The headless preview: builds the trellan tool and renders the bundled sample
# stage through the plug-in's own entry point into out/ as PNG files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/deps.sh preview
cmake -S . -B build/linux >/dev/null
cmake --build build/linux -j "$(nproc)" --target trellan >/dev/null
mkdir -p out
tool=build/linux/tools/trellan
stage=samples/stage.xml
"$tool" gallery --layout "$stage" --time 2 --out out/gallery.png
"$tool" render --layout "$stage" --style "Electric Blue" --time 2 --fps 10 --out out/electric-blue.png
"$tool" render --layout "$stage" --style "Fire" --set "Join Borders=on" --set "Corner Radius=16" --time 2 --fps 10 \
  --out out/fire-joined-rounded.png
"$tool" render --layout "$stage" --style "Neon Triangles" --set "Frame Only=on" --time 2 --fps 10 --out out/neon-triangles.png
"$tool" slices "$stage" > out/stage-slices.json
echo "written to $root/out/"
