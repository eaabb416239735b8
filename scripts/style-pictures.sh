#!/usr/bin/env bash
# Renders the pictures of docs/styles.md: one still per style and the gallery sheet of them
# all, over the sample stage, into docs/styles/. Run from the repository root after
# building the tool (cmake --build build/linux --target trellan); ImageMagick (Debian
# package imagemagick) flattens them on black into small JPEGs.
#   bash scripts/style-pictures.sh [path/to/trellan]
set -euo pipefail

tool=${1:-build/linux/tools/trellan}
layout=samples/stage.xml
out=docs/styles
[[ -x $tool ]] || { echo "no tool at $tool: build it with cmake --build build/linux --target trellan" >&2; exit 1; }
[[ -f $layout ]] || { echo "run from the repository root (no $layout here)" >&2; exit 1; }
command -v convert >/dev/null || { echo "ImageMagick is needed: apt-get install imagemagick" >&2; exit 1; }

# The frames alone over black; 2 s into the animation, frames stepped at 10 per second. Rendered at
# the stage's own size and scaled down, so sizes and depths look as they do on the stage.
common=(--layout "$layout" --time 2 --fps 10 --set "Source Mix=0")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"

# flatten IN SIZE OUT: onto black, scaled down to SIZE.
flatten() { convert "$1" -background black -flatten -resize "$2" -strip -quality 82 "$3"; }

# The styles as the tool knows them: "number<TAB>name" per line.
styles=$("$tool" styles)
while IFS=$'\t' read -r n name; do
    "$tool" render "${common[@]}" --style "$n" --size 1920x1080 --out "$tmp/$n.png" >/dev/null
    flatten "$tmp/$n.png" 480x270 "$(printf '%s/%02d.jpg' "$out" "$n")"
    echo "$n $name" >&2
done <<<"$styles"
"$tool" gallery "${common[@]}" --out "$tmp/gallery.png" >/dev/null
flatten "$tmp/gallery.png" 1920x900 "$out/gallery.jpg"

du -ch "$out"/*.jpg | tail -n 1
