#!/usr/bin/env bash
# The crash loop at length: the headless bot SIGKILLed at random moments,
# TRIALS times (default 1000), each kill followed by the checks of
# CrashLoop.* in build/tests/app_tests (the store opens cleanly, nothing is
# moved aside, progress is never behind the event log). Prints the figures.
#   scripts/crash_loop.sh [TRIALS] [BUILD_DIR]
# SKYREACH_CRASH_SEED repeats a run's kill moments; SKYREACH_CRASH_MAX_MS
# (default 700) is the latest moment of a kill after the start.
set -euo pipefail
cd "$(dirname "$0")/.."
trials=${1:-1000}
build=${2:-build}
[ -x "$build/tests/app_tests" ] || SKYREACH_JOBS=${SKYREACH_JOBS:-3} scripts/build.sh "$build"
SKYREACH_CRASH_TRIALS=$trials SKYREACH_CRASH_SECONDS=0 \
  "$build/tests/app_tests" --gtest_filter='CrashLoop.*' --gtest_brief=1
