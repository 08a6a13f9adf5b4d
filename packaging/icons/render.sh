#!/bin/sh
# Renders the hicolor PNG sizes from varnel.svg (rsvg-convert, Debian's librsvg2-bin). Run it after
# editing the SVG and commit the PNGs: the package and the program's built-in icon use them, and
# the package check compares them with a fresh rendering.
set -eu
dir=$(cd "$(dirname "$0")" && pwd)
out=${1:-$dir}
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" --format png "$dir/varnel.svg" --output "$out/varnel-$size.png"
done
