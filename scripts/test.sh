#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite.
#   scripts/test.sh            every test in build/ (the window's tests under Xvfb)
#   scripts/test.sh --asan     the suite again under AddressSanitizer + UBSan in build-asan/ (no window)
#   scripts/test.sh --tsan     the threaded suites under ThreadSanitizer in build-tsan/
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
mode=${1:-}
export SDL_AUDIODRIVER=dummy
jobs=${SKYREACH_JOBS:-$(nproc)}
case "$mode" in
  "")
    scripts/build.sh build
    if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
      xvfb-run -a -s '-screen 0 1280x720x24' ctest --test-dir build --output-on-failure -j"$jobs"
    else
      ctest --test-dir build --output-on-failure -j"$jobs"
    fi ;;
  --asan)
    scripts/build.sh build-asan -- -DSKYREACH_SANITIZE=address -DSKYREACH_FRONTEND=OFF -DSKYREACH_BENCH=OFF
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
      ctest --test-dir build-asan --output-on-failure -j"$jobs" ;;
  --tsan)
    scripts/build.sh build-tsan --target engine_tests --target platform_tests --target ads_tests \
      -- -DSKYREACH_SANITIZE=thread -DSKYREACH_FRONTEND=OFF -DSKYREACH_BENCH=OFF
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
      ctest --test-dir build-tsan --output-on-failure -j"$jobs" -L threads ;;
  *) echo "usage: scripts/test.sh [--asan|--tsan]" >&2; exit 2 ;;
esac
