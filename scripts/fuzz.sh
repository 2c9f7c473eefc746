#!/usr/bin/env bash
# Builds the libFuzzer targets (clang-14, ASan + UBSan) in build-fuzz/ and runs
# each one from its seed corpus in tests/fuzz/corpus/<target>/.
#   scripts/fuzz.sh [seconds] [target...]   default: 30 seconds each, every target
# Fails on a crash, a sanitizer report, a leak, an input slower than
# FUZZ_TIMEOUT seconds (default 10) or more than FUZZ_RSS_MB of memory (default
# 2048). Targets run FUZZ_PARALLEL at a time (default 2). What a run finds is
# kept in build-fuzz/findings/<target>/ (new corpus entries; crash-*, leak-*,
# timeout-* files to replay with build-fuzz/tests/fuzz/fuzz_<target> FILE).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
all=(script_parser sequence promoted_game ad_config event_log prefs_text navmesh_cache font_atlas)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")
for t in "${targets[@]}"; do
  [[ " ${all[*]} " == *" $t "* ]] || { echo "fuzz.sh: unknown target $t (one of: ${all[*]})" >&2; exit 2; }
done
scripts/deps.sh test

dir=build-fuzz
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S . -B "$dir" -DSKYREACH_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 "${launcher[@]}" >/dev/null
fi
start=$(date +%s)
cmake --build "$dir" -j"${SKYREACH_JOBS:-$(nproc)}" >/dev/null
echo "fuzz: built in $(( $(date +%s) - start )) s"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
run() {
  local t=$1 out="$dir/findings/$t"
  mkdir -p "$out/corpus"
  # The seed corpus is read, never written: new entries go to findings/.
  if "$dir/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout="${FUZZ_TIMEOUT:-10}" \
      -rss_limit_mb="${FUZZ_RSS_MB:-2048}" -print_final_stats=1 -artifact_prefix="$out/" \
      "$out/corpus" "tests/fuzz/corpus/$t" >"$out/log.txt" 2>&1; then
    echo "fuzz: $t ok, $(grep -o 'stat::number_of_executed_units: [0-9]*' "$out/log.txt" | grep -o '[0-9]*$') runs in ${seconds} s"
  else
    echo "fuzz: $t FAILED (log: $out/log.txt)"
    grep -E "ERROR|SUMMARY|runtime error|Test unit written" "$out/log.txt" | head -5
    return 1
  fi
}
failed=0
pids=()
for t in "${targets[@]}"; do
  run "$t" & pids+=($!)
  if [ ${#pids[@]} -ge "${FUZZ_PARALLEL:-2}" ]; then
    wait "${pids[0]}" || failed=1
    pids=("${pids[@]:1}")
  fi
done
for p in "${pids[@]}"; do wait "$p" || failed=1; done
[ $failed -eq 0 ] && echo "fuzz: every target ran clean" || echo "fuzz: a target failed" >&2
exit $failed
