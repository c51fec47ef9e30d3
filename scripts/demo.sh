#!/usr/bin/env bash
# Builds Tarnwell and starts it on a demo mailbox.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target tarnwell tarnwell-cli
# A private POP3 server (Dovecot on loopback) with a demo mailbox, a data folder with an
# account for it, and the program on that folder; tarnwell-cli check instead when there
# is no display or with --cli (--json for JSON). Dovecot stops when the program ends.
exec python3 scripts/demo-mailbox.py --build "$BUILD" "$@"
