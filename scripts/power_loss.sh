#!/usr/bin/env bash
# The saved files through many power cuts and failing I/O calls (the brief
# runs are part of ctest): each trial cuts the power at a random write or
# sync of a session, keeps what was synced (and, every other trial, a random
# part of what was not), then checks nothing flushed was lost: the store and
# its last good copy open, a replaced file is old or new and whole, the event
# log keeps its synced events. Then a whole level is played once per I/O call
# of it, that call failing, each run checked as the crash loop checks.
#   scripts/power_loss.sh [TRIALS]   default 5000 (a level: TRIALS/5 cuts, and every call failing)
set -euo pipefail
cd "$(dirname "$0")/.."
trials=${1:-5000}
SKYREACH_JOBS=${SKYREACH_JOBS:-4} scripts/build.sh build --target engine_tests --target platform_tests --target app_tests >/dev/null
SKYREACH_POWER_TRIALS=$trials build/tests/engine_tests --gtest_filter='PrefsPowerLoss.*:PrefsIoFaults.*'
SKYREACH_POWER_TRIALS=$trials build/tests/platform_tests --gtest_filter='FilePowerLoss.*'
SKYREACH_POWER_TRIALS=1000000 build/tests/app_tests --gtest_filter='LevelIoFaults.*'
SKYREACH_POWER_TRIALS=$(( (trials + 4) / 5 )) build/tests/app_tests --gtest_filter='LevelPowerLoss.*'
