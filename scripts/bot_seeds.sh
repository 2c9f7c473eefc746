#!/usr/bin/env bash
# The headless bot over levels 1-30 for a range of seeds, three at a time:
# one line per seed with its wins on the first try and the levels it lost or
# skipped. Usage: scripts/bot_seeds.sh [FIRST LAST] [BUILD]   (default 1 10 build)
# Extra skyreach options go in SKYREACH_ARGS (e.g. "--ad-fill 0").
set -uo pipefail
cd "$(dirname "$0")/.."
first=${1:-1}; last=${2:-10}; build=${3:-build}
bin="$build/src/app/skyreach"
[ -x "$bin" ] || { echo "bot_seeds.sh: no $bin; build first (scripts/build.sh $build)" >&2; exit 2; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
run() {
  # shellcheck disable=SC2086
  "$bin" --headless --autoplay --levels 1-30 --seed "$1" --data-dir "$out/data$1" ${SKYREACH_ARGS:-} \
    > "$out/seed$1.txt" 2> /dev/null
  echo $? > "$out/rc$1"
}
for seed in $(seq "$first" "$last"); do
  run "$seed" &
  while [ "$(jobs -rp | wc -l)" -ge 3 ]; do wait -n; done
done
wait
all=0
for seed in $(seq "$first" "$last"); do
  f="$out/seed$seed.txt"
  # Rows: level, rule..., outcome...; a level won at once has one row, and it says "won".
  firstTry=$(awk '$1 ~ /^[0-9]+$/ { n[$1]++; if (n[$1] == 1 && $0 ~ / won /) w[$1] = 1; if (n[$1] > 1) delete w[$1] }
                  END { c = 0; for (l in w) c++; print c }' "$f")
  resisted=$(awk '$1 ~ /^[0-9]+$/ && ($0 ~ /lost|skipped/) { print $1 }' "$f" | sort -nu | paste -sd, -)
  echo "seed $seed: exit $(cat "$out/rc$seed"), won at once $firstTry/30, lost or skipped: ${resisted:-none}"
  [ "$firstTry" = 30 ] && all=$((all + 1))
done
echo "seeds with every level won at once: $all of $((last - first + 1))"
