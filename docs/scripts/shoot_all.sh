#!/bin/bash
# Every session's pictures at 1280x720 and 1024x768 into docs/screenshots:
#   docs/scripts/shoot_all.sh [BUILD]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
for s in menus review tutorial level2_win rating level7_skip house_ad dragons feedback; do
  [ -f "$here/$s.jsonl" ] || continue
  for size in 1280x720 1024x768; do
    SIZE=$size "$here/shoot.sh" "$here/$s.jsonl" "$here/../screenshots" "$build" > /dev/null || echo "$s at $size failed" >&2
  done
done
