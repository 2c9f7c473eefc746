#!/bin/bash
# Every session's pictures at 1280x720 and 1024x768 into docs/screenshots, and the menus
# and level 2 at 16:10, 4:3 and 21:9 (the layout filling other windows):
#   docs/scripts/shoot_all.sh [BUILD]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
# Later sessions win where two picture the same screen: level2_win keeps the level-end ones.
for s in house_ad rating level7_skip dragons feedback harm spear level2_win menus settings review tutorial; do
  [ -f "$here/$s.jsonl" ] || continue
  for size in 1280x720 1024x768; do
    SIZE=$size "$here/shoot.sh" "$here/$s.jsonl" "$here/../screenshots" "$build" > /dev/null || echo "$s at $size failed" >&2
  done
done
# Of these only the screens named below are kept.
tmp=$(mktemp -d)
for s in menus settings level2_win; do
  for size in 1280x800 800x600 2560x1080; do
    SIZE=$size "$here/shoot.sh" "$here/$s.jsonl" "$tmp" "$build" > /dev/null || echo "$s at $size failed" >&2
  done
done
for name in main_menu settings settings_sound settings_keys level_list level2_play pause; do
  cp "$tmp/$name"-*.png "$here/../screenshots/"
done
rm -rf "$tmp"
