#!/usr/bin/env bash
# The saved preferences through many power cuts and failing I/O calls (the
# brief run is part of ctest): each trial cuts the power at a random write or
# sync of a session, keeps what was synced (and, every other trial, a random
# part of what was not), then checks nothing flushed was lost and the store
# and its last good copy open.
#   scripts/power_loss.sh [TRIALS]   default 5000
set -euo pipefail
cd "$(dirname "$0")/.."
trials=${1:-5000}
SKYREACH_JOBS=${SKYREACH_JOBS:-4} scripts/build.sh build --target engine_tests >/dev/null
SKYREACH_POWER_TRIALS=$trials build/tests/engine_tests --gtest_filter='PrefsPowerLoss.*:PrefsIoFaults.*'
