#!/usr/bin/env bash
# The mediation simulator's long checks, beyond what the test suite can
# afford: N sessions with idle frames skipped against the same N frame by
# frame, one job against several, and the shipped defaults' invariants.
# Usage: scripts/sim_check.sh [SESSIONS] [JOBS]   (defaults 2000 and 3)
# Prints each comparison and exits non-zero on the first difference.
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-2000}
jobs=${2:-3}
bin=build/src/app/skyreach
[ -x "$bin" ] || { echo "sim_check: build first (scripts/build.sh build)" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
figures() {  # the result without the frame count, the one figure skipping changes
  python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); d.pop("framesRun"); print(json.dumps(d, sort_keys=True))' "$1"
}
start=$(date +%s.%N)
"$bin" simulate-ads --sessions "$n" --jobs "$jobs" --json > "$tmp/jump.json" 2> "$tmp/jump.err" || [ $? -eq 1 ]
mid=$(date +%s.%N)
"$bin" simulate-ads --sessions "$n" --jobs "$jobs" --json --frame-by-frame > "$tmp/frames.json" 2>/dev/null || [ $? -eq 1 ]
end=$(date +%s.%N)
"$bin" simulate-ads --sessions "$n" --jobs 1 --json > "$tmp/one.json" 2>/dev/null || [ $? -eq 1 ]
echo "skipping idle frames: $(python3 -c "print(round($mid-$start,1))") s; frame by frame: $(python3 -c "print(round($end-$mid,1))") s"
cat "$tmp/jump.err"
if [ "$(figures "$tmp/jump.json")" != "$(figures "$tmp/frames.json")" ]; then
  echo "sim_check: $n sessions differ between skipping idle frames and frame by frame" >&2; exit 1
fi
echo "sim_check: $n sessions: the same figures frame by frame"
if ! cmp -s "$tmp/jump.json" "$tmp/one.json"; then
  echo "sim_check: $n sessions differ between --jobs $jobs and --jobs 1" >&2; exit 1
fi
echo "sim_check: $n sessions: the same result on $jobs jobs and on 1"
python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); v=d["violations"]; print("sim_check: %d invariant violations" % len(v)); [print("  session %d at %.3f s: %s" % (x["seed"], x["at"], x["what"])) for x in v[:20]]' "$tmp/jump.json"
