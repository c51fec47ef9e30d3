#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (in build-fuzz/) and runs one of
# them for SECONDS seconds on its seeds in fuzz/corpus/TARGET. New inputs go to
# build-fuzz/corpus/TARGET; a crash leaves its input in build-fuzz/ and fails.
#   scripts/fuzz.sh TARGET SECONDS      e.g. scripts/fuzz.sh wildcard_fuzz 60
# Targets: header_rules_fuzz pop3_client_fuzz account_check_fuzz ini_roundtrip_fuzz
#          wildcard_fuzz mime_preview_fuzz
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ne 2 ]; then
  sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
TARGET=$1
SECONDS_TO_RUN=$2
BUILD=${FUZZ_BUILD_DIR:-build-fuzz}
if [ ! -f "fuzz/${TARGET}.cpp" ]; then
  echo "fuzz.sh: no target ${TARGET} (fuzz/${TARGET}.cpp)" >&2
  exit 2
fi
scripts/install-deps.sh --fuzz
if [ ! -f "$BUILD/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARNWELL_FUZZ=ON -DTARNWELL_BUILD_TESTS=OFF -DTARNWELL_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$BUILD" -j "${JOBS:-2}" --target "$TARGET"
mkdir -p "$BUILD/corpus/$TARGET" "$BUILD/artifacts"
# Leaks are reported too; the first finding of any sanitizer ends the run with a failure.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "$BUILD/bin/$TARGET" -max_total_time="$SECONDS_TO_RUN" -timeout=20 -rss_limit_mb=3072 \
  -max_len=65536 -print_final_stats=1 -artifact_prefix="$BUILD/artifacts/${TARGET}-" \
  "$BUILD/corpus/$TARGET" "fuzz/corpus/$TARGET"
