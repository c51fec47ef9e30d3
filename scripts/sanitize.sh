#!/usr/bin/env bash
# The unit tests under AddressSanitizer and UndefinedBehaviorSanitizer: a second build
# (build-asan/, ccache shared with the first) of the core, the headless program and the
# test programs of the core, run with every sanitizer report fatal. The window's tests
# (Qt) and, with SANITIZE_QUICK=1, the end-to-end tests against Dovecot are left out.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${ASAN_BUILD_DIR:-build-asan}
JOBS=${JOBS:-$(nproc)}
# -O1 as the sanitizers advise: reports stay exact and the build is quick. Assertions stay on.
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWELL_SANITIZE=ON \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DTARNWELL_BUILD_BENCH=OFF >/dev/null
# The test programs of the core (every tests/ folder but the Qt ones) and what they run.
TARGETS=(tarnwell-cli)
for dir in tests/*/; do
  name=$(basename "$dir")
  case "$name" in ui|preview|install|desktop) continue ;; esac  # these need the window or an install
  ls "$dir"*_test.cpp >/dev/null 2>&1 && TARGETS+=("test_$name")
done
# (The test programs depend on the plug-in modules they load.)
cmake --build "$BUILD" -j "$JOBS" --target "${TARGETS[@]}"

# Memory errors and undefined behaviour end the test that meets them. Leak checking is
# left to the fuzz targets (scripts/fuzz.sh), which run the parsers and the protocol
# code with it on: here plug-in libraries loaded and unloaded by the tests and the
# libraries' one-time allocations would be reported as leaks.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The test programs are run one by one (not through ctest, whose list also holds the
# window's tests and the install and package checks that this build does not make).
# Left out: the end-to-end tests against Dovecot with SANITIZE_QUICK=1, and the one
# command-line test that runs the window program, which this build does not make.
LEFT_OUT=CommandLine.HelpVersionAndUsageErrors
[ "${SANITIZE_QUICK:-0}" = 1 ] && LEFT_OUT="$LEFT_OUT:*Dovecot*"
# The keyring and sign-in tests each start a session bus and keyring of their own, and
# GLib keeps the first session bus a process connects to: they run one test a process,
# as ctest runs them.
ALONE="KeyringPasswords.*:KeyringInvariant.*:OAuthSignIn.*:GoaImport.*:GoaLogin.*"
status=0
for target in "${TARGETS[@]}"; do
  case "$target" in test_*) ;; *) continue ;; esac
  echo "== $target"
  (cd "$BUILD" && "bin/$target" --gtest_brief=1 --gtest_filter="*-$LEFT_OUT:$ALONE") || status=1
  suite=""
  while IFS= read -r line; do
    case "$line" in
      " "*) name="${line#  }"; name="${name%% *}"
            (cd "$BUILD" && "bin/$target" --gtest_brief=1 --gtest_filter="$suite$name") || status=1 ;;
      *) suite="$line" ;;
    esac
  done < <(cd "$BUILD" && "bin/$target" --gtest_list_tests --gtest_filter="$ALONE-$LEFT_OUT")
done
exit $status
