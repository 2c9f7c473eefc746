#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite.
#   scripts/test.sh            tests in build/
#   scripts/test.sh --asan     the same suite under AddressSanitizer + UBSan in build-asan/
#   scripts/test.sh --tsan     the threaded suites under ThreadSanitizer in build-tsan/
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
mode=${1:-}
export SDL_AUDIODRIVER=dummy
case "$mode" in
  "")     scripts/build.sh build
          ctest --test-dir build --output-on-failure -j"$(nproc)" ;;
  --asan) scripts/build.sh build-asan -DSKYREACH_SANITIZE=address
          ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
            ctest --test-dir build-asan --output-on-failure -j"$(nproc)" -LE slow ;;
  --tsan) scripts/build.sh build-tsan -DSKYREACH_SANITIZE=thread -DSKYREACH_FRONTEND=OFF
          TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j"$(nproc)" -L threads ;;
  *) echo "usage: scripts/test.sh [--asan|--tsan]" >&2; exit 2 ;;
esac
