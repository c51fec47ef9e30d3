#!/usr/bin/env bash
# Builds Tarnwell and starts it with a fresh data folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target tarnwell
DATA=$(mktemp -d "${TMPDIR:-/tmp}/tarnwell-demo-XXXXXX")
echo "Data folder: $DATA"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting under a virtual X server (xvfb-run)."
  exec xvfb-run -a "$BUILD/bin/tarnwell" "$DATA"
fi
exec "$BUILD/bin/tarnwell" "$DATA"
