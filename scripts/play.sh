#!/usr/bin/env bash
# Installs what is missing, builds and plays: the window where a display exists,
# the headless bot over all 30 levels otherwise. Extra arguments go to skyreach.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh play
scripts/build.sh build >/dev/null
exec build/src/app/skyreach "$@"
