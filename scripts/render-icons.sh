#!/usr/bin/env bash
# Renders the PNG sizes of the icon (desktop/icons/tarnwell-SIZE.png: the icon theme's
# fixed sizes, the window's and the idle tray's icon) from the hand-written
# desktop/icons/tarnwell.svg. Run it after changing the SVG and commit the PNGs with it.
# Needs rsvg-convert (Debian package librsvg2-bin); its output carries no time stamp,
# so an unchanged SVG gives unchanged PNGs.
set -euo pipefail
cd "$(dirname "$0")/../desktop/icons"
if ! command -v rsvg-convert >/dev/null; then
  echo "render-icons: rsvg-convert is missing (apt-get install librsvg2-bin)" >&2
  exit 1
fi
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" tarnwell.svg -o "tarnwell-$size.png"
done
