#!/usr/bin/env bash
# Configures (once) and builds one build directory.
# Usage: scripts/build.sh DIR [--target T ...] [-- extra cmake args...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1; shift
targets=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  [ "$1" = "--target" ] && { targets+=(--target "$2"); shift 2; continue; }
  echo "build.sh: unknown argument $1" >&2; exit 2
done
[ "${1:-}" = "--" ] && shift
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
# SKYREACH_WERROR=1 (set by .ci/run): warnings fail the build.
werror=(-DSKYREACH_WERROR="$([ "${SKYREACH_WERROR:-0}" = 1 ] && echo ON || echo OFF)")
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "${werror[@]}" "$@" >/dev/null
else
  cmake "$dir" "${werror[@]}" >/dev/null  # the setting follows the environment of each build
fi
# SKYREACH_JOBS caps the compile jobs (several builds sharing one machine).
cmake --build "$dir" -j"${SKYREACH_JOBS:-$(nproc)}" "${targets[@]}"
