#!/usr/bin/env bash
# The randomized ad-event trials at length: TRIALS trials (default 10^6) from
# seed FIRST (default 1), split over PARALLEL processes (default 3), each
# checked as in ctest's fast range (tests/ads/ad_event_trials.hpp). Prints the
# figures of each part; fails when any trial failed (its seed is printed, and
# `SKYREACH_AD_TRIALS=1 SKYREACH_AD_TRIALS_FIRST=<seed> build/tests/ads_tests
# --gtest_filter='AdEventTrials.*'` replays it).
#   scripts/ad_fuzz_trials.sh [TRIALS] [FIRST]
set -euo pipefail
cd "$(dirname "$0")/.."
trials=${1:-1000000}
first=${2:-1}
parallel=${PARALLEL:-3}
scripts/build.sh build --target ads_tests >/dev/null
per=$(( (trials + parallel - 1) / parallel ))
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
start=$(date +%s)
pids=()
for ((i = 0; i < parallel; i++)); do
  from=$(( first + i * per ))
  n=$(( trials - i * per < per ? trials - i * per : per ))
  [ "$n" -le 0 ] && break
  ( cd build/tests && SKYREACH_AD_TRIALS=$n SKYREACH_AD_TRIALS_FIRST=$from \
      ./ads_tests --gtest_filter='AdEventTrials.*' >"$out/$i.txt" 2>&1 ) & pids+=($!)
done
failed=0
for p in "${pids[@]}"; do wait "$p" || failed=1; done
grep -h "ad-event trials:" "$out"/*.txt
grep -h "^seed [0-9]*:" "$out"/*.txt | head -20 || true
echo "ad-event trials: $trials trials from seed $first in $(( $(date +%s) - start )) s, $([ $failed -eq 0 ] && echo "all clean" || echo "FAILURES")"
exit $failed
