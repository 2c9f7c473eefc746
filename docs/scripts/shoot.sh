#!/bin/bash
# Replays a session script in the window under Xvfb and keeps a picture at each of its
# "# shot FRAME NAME" lines:  docs/scripts/shoot.sh docs/scripts/level2_win.jsonl OUTDIR [BUILD]
# SIZE=1024x768 makes the window (and the virtual screen) that size; then each picture's
# name ends in -1024x768 (the default 1280x720 keeps the plain names).
set -uo pipefail
script=$1; outdir=$2; build=${3:-build-win2}
size=${SIZE:-1280x720}
suffix=""; [ "$size" != 1280x720 ] && suffix="-$size"
mkdir -p "$outdir"
frames=$(grep '^# shot ' "$script" | awk '{print $3}' | paste -sd, -)
last=$(grep '^# shot ' "$script" | tail -1 | awk '{print $3}')
data=$(mktemp -d)
# "# prefs KEY VALUE" lines: saved integers the session starts with.
grep '^# prefs ' "$script" | while read -r _ _ key value; do
  "$build/src/app/skyreach" prefs set "$key" "$value" --int --data-dir "$data" > /dev/null
done
# "# args ..." lines: further options of the run (e.g. --ad-fill 0).
args=$(grep '^# args ' "$script" | cut -d' ' -f3- | paste -sd' ' -)
# shellcheck disable=SC2086
SKYREACH_SHOT_FRAMES="$frames" SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 ${size}x24" \
  "$build/src/app/skyreach" --data-dir "$data" --script "$script" \
  --screenshot "$outdir/shot.png" --after-frames $((last + 1)) --window-size "$size" $args
rm -rf "$data"
grep '^# shot ' "$script" | while read -r _ _ frame name; do
  [ -f "$outdir/shot-$frame.png" ] && mv "$outdir/shot-$frame.png" "$outdir/$name$suffix.png"
done
rm -f "$outdir/shot.png"
