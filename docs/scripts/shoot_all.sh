#!/bin/bash
# Every session's pictures at 1280x720 and 1024x768 into docs/screenshots:
#   docs/scripts/shoot_all.sh [BUILD]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
# Later sessions win where two picture the same screen: level2_win keeps the level-end ones.
for s in house_ad rating level7_skip dragons feedback harm spear level2_win menus review tutorial; do
  [ -f "$here/$s.jsonl" ] || continue
  for size in 1280x720 1024x768; do
    SIZE=$size "$here/shoot.sh" "$here/$s.jsonl" "$here/../screenshots" "$build" > /dev/null || echo "$s at $size failed" >&2
  done
done
