#!/bin/bash
# The real window driven through a real X client, as a person's mouse and keys arrive:
# on a private Xvfb, xdotool clicks, scrolls and presses keys; each step waits for the
# picture (ImageMagick reads pixels of the screen) or the window's state to show it,
# polling, never sleeping a fixed time.
#   scripts/window_xdotool_test.sh [BUILD]     exit 0 when every step was seen
#   XDOTOOL_SHOTS=DIR ...                      also keeps the window's picture of each step
# Steps: the window's class and icon (xprop) as the desktop entry names them; the main
# menu's play button; the level list, scrolled with the wheel to a locked level, which
# shows that it is locked when clicked; level 2; Escape pauses and Escape resumes; F11
# makes the window full screen and F11 again brings it back; alt-tab to another window
# pauses the level and alt-tab back shows no ad; minimising and restoring the window is
# leaving the app and coming back: an app-open ad; the pause key, moved to K in the
# settings' store, pauses and P no longer does; on the settings panel a click on the
# music volume slider moves it, and once the panel closes `skyreach prefs get
# MusicVolume` reads the value back; then, in a second run, the four overlays after the
# first win of level 2.
set -uo pipefail
build=${1:-build}
exe="$build/src/app/skyreach"
desktop_entry="$(dirname "$0")/../packaging/com.zelkgames.skyreach.desktop"
for tool in Xvfb xdotool import convert openbox xprop xwininfo xev; do
  command -v "$tool" > /dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done
[ -x "$exe" ] || { echo "no $exe"; exit 1; }

work=$(mktemp -d)
screen=1600x900            # larger than the window, so full screen shows as a size change
display=""
for n in $(seq 90 140); do
  [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 "${screen}x24" -nolisten tcp > "$work/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do
    if DISPLAY=":$n" xdotool getmouselocation > /dev/null 2>&1; then display=":$n"; break; fi
    kill -0 $xvfb 2> /dev/null || break
    sleep 0.1
  done
  [ -n "$display" ] && break
done
[ -n "$display" ] || { echo "cannot start Xvfb"; exit 1; }
export DISPLAY=$display
# A window manager, as a desktop has: full screen is its business (EWMH).
openbox > "$work/wm.log" 2>&1 &
wm=$!
game=""
other=""
cleanup() {
  [ -n "$game" ] && kill "$game" 2> /dev/null
  [ -n "$other" ] && kill "$other" 2> /dev/null
  kill "$wm" "$xvfb" 2> /dev/null
  wait 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Level 2 open (level 1 completed), level 3 and on locked.
"$exe" prefs set Level 1 --int --data-dir "$work/data" > /dev/null
"$exe" prefs set LevelRequested 1 --int --data-dir "$work/data" > /dev/null
"$exe" prefs set KeyPause K --text --data-dir "$work/data" > /dev/null  # the pause key moved
# Every ad fills, so that an app-open ad is ready whenever the app comes back.
SDL_AUDIODRIVER=dummy "$exe" --data-dir "$work/data" --window-size 1280x720 --ad-fill 1 > "$work/game.log" 2>&1 &
game=$!

fail() {
  echo "FAIL: $1"
  import -window root "$work/last.png" 2> /dev/null && cp "$work/last.png" "${XDOTOOL_FAIL_SHOT:-/tmp/skyreach-xdotool-fail.png}" &&
    echo "  screen kept in ${XDOTOOL_FAIL_SHOT:-/tmp/skyreach-xdotool-fail.png}"
  tail -5 "$work/game.log"
  exit 1
}

wid=$(xdotool search --sync --onlyvisible --name '^Skyreach' | head -1)
[ -n "$wid" ] || fail "no window"
# The desktop knows the window: its class is the desktop id, which the entry names too,
# and it carries the icon.
class=$(xprop -id "$wid" WM_CLASS)
echo "$class"
[ "$class" = 'WM_CLASS(STRING) = "com.zelkgames.skyreach", "com.zelkgames.skyreach"' ] || fail "the window's class: $class"
grep -qx 'StartupWMClass=com.zelkgames.skyreach' "$desktop_entry" || fail "the desktop entry names no StartupWMClass"
icon=$(xprop -id "$wid" -len 8 _NET_WM_ICON | head -2 | tr -s '\t\n' '  ')
echo "$icon"
grep -q 'Icon (256 x 256)' <<< "$icon" || fail "no 256 x 256 icon on the window: $icon"
echo "ok: WM_CLASS and the icon"
# Window pixels -> screen pixels: where the window manager put the window's content,
# once it has placed it (the same place twice running).
where() { xdotool getwindowgeometry "$wid" | awk -F'[ ,]+' '/Position/ {print $3, $4}'; }
settle() {  # waits for the window manager to leave the window in one place; sets ox, oy
  local last="" now=""
  for _ in $(seq 100); do
    now=$(where)
    [ -n "$now" ] && [ "$now" = "$last" ] && break
    last=$now
    sleep 0.1
  done
  read -r ox oy <<< "$now"
  echo "window content at $ox,$oy"
}
xdotool windowmove --sync "$wid" 0 0 > /dev/null 2>&1
settle
shot() { import -window root "$work/s.miff" 2> /dev/null; }  # no compression: quick under load
pixel() {  # X Y (window pixels) -> "R G B" of the last shot
  local x=$(($1 + ox)) y=$(($2 + oy))
  convert "$work/s.miff" -format '%[fx:int(255*p{'"$x,$y"'}.r)] %[fx:int(255*p{'"$x,$y"'}.g)] %[fx:int(255*p{'"$x,$y"'}.b)]' info:
}
orange() { read -r r g b <<< "$(pixel "$1" "$2")"; [ "$r" -gt 190 ] && [ "$g" -gt 100 ] && [ "$g" -lt 215 ] && [ "$b" -lt 130 ]; }
red() { read -r r g b <<< "$(pixel "$1" "$2")"; [ "$r" -gt 180 ] && [ "$g" -lt 110 ] && [ "$b" -lt 110 ]; }
step=0
# waitfor SECONDS WHAT COMMAND...: polls the screen until COMMAND holds
waitfor() {
  local limit=$1 what=$2; shift 2
  local until=$((SECONDS + limit))
  while [ $SECONDS -lt $until ]; do
    kill -0 "$game" 2> /dev/null || fail "the game exited while waiting for $what"
    shot
    if "$@"; then
      echo "ok: $what"
      if [ -n "${XDOTOOL_SHOTS:-}" ]; then
        mkdir -p "$XDOTOOL_SHOTS"
        step=$((step + 1))
        convert "$work/s.miff" -crop "$(size | tr -d '\n')+$ox+$oy" +repage "$XDOTOOL_SHOTS/step$step.png"
      fi
      return 0
    fi
    sleep 0.15
  done
  fail "$what"
}
focus() { xdotool windowfocus --sync "$wid" 2> /dev/null || xdotool windowfocus "$wid"; }
key() { focus; xdotool key "$1"; }
move() { xdotool mousemove $(($1 + ox)) $(($2 + oy)); }
click() { move "$1" "$2"; sleep 0.05; xdotool click 1; }
size() { xdotool getwindowgeometry "$wid" | awk '/Geometry/ {print $2}'; }

# The main menu: PLAY at canvas (0, 10) -> (640, 350).
waitfor 30 "the main menu's play button" orange 640 350
click 640 350
# The level list: level 1 in the middle (canvas (0, 20) -> (640, 340); probed off its number).
waitfor 20 "the level list with level 1 in the middle" orange 565 270
move 640 340
xdotool click 5
xdotool click 5
waitfor 10 "the wheel scrolled two levels on: level 3's lock in the middle" eval '! orange 565 270 && ! orange 700 420'
click 640 340
# The lock's frame turns red and says it is locked (its left edge at 640 - 90).
waitfor 5 "the locked level shows that it is locked" eval 'red 548 340 || red 550 340 || red 552 340'
move 640 340
xdotool click 4
waitfor 10 "the wheel scrolled back to level 2" orange 565 270
click 640 340
# Level 2 in play: the pause button at canvas (580, 300) -> (1220, 60), probed off its label.
waitfor 60 "level 2 in play (its pause button)" orange 1195 40
# Escape pauses: the pause panel's Resume at canvas (16, 45) -> (656, 315), off its label,
# and the pause button hides with the controls.
key Escape
waitfor 10 "Escape paused the level" eval 'orange 570 305 && ! orange 1195 40'
key Escape
waitfor 10 "Escape resumed it (the pause button is back)" orange 1195 40
# Looking: a click on the view captures the mouse; a long turn to the right keeps the
# pointer at the window's centre (a pointer left to run into the screen's edge stops
# turning the view). Tab lets the mouse go again.
click 640 200
for _ in $(seq 1 60); do xdotool mousemove_relative -- 25 0; sleep 0.01; done
sleep 0.3
px=$(xdotool getmouselocation | sed -E 's/^x:([0-9]+).*/\1/')
[ $((px - ox)) -gt 540 ] && [ $((px - ox)) -lt 740 ] || fail "the pointer ran to x=$px while looking (window at $ox)"
echo "ok: a long look keeps the pointer at the window's centre"
key Tab
# F11: full screen (the window takes the whole 1600 x 900 screen), and back.
key F11
waitfor 10 "F11 made the window full screen" eval '[ "$(size)" = 1600x900 ]'
key F11
waitfor 10 "F11 again brought the window back" eval '[ "$(size)" = 1280x720 ]'
stored=$("$exe" prefs get Fullscreen --data-dir "$work/data" 2> /dev/null | tr -d '[:space:]')
[ "$stored" = 0 ] || fail "Fullscreen stored as '$stored' after toggling back"

# App-open ads shown so far, from the game's event log.
opens() { "$exe" events --data-dir "$work/data" 2> /dev/null | grep -c 'Ads=OPEN_AD'; }
mapped() { xwininfo -id "$wid" | grep -q 'Map State: IsViewable'; }
# A network ad over the whole window: its pale page round a blue card.
pale() { read -r r g b <<< "$(pixel "$1" "$2")"; [ "$r" -gt 230 ] && [ "$g" -gt 230 ] && [ "$b" -gt 230 ]; }
blue() { read -r r g b <<< "$(pixel "$1" "$2")"; [ "$b" -gt 170 ] && [ "$r" -lt 120 ]; }
adUp() { pale 100 620 && pale 1180 620 && blue 300 300; }
shot
{ [ "$(opens)" = 0 ] && ! adUp; } || fail "an ad came up without the app ever leaving (the first focus, F11)"
# Another program's window, clear of the game's: alt-tab there and back is no app switch.
xev -name skyreach-elsewhere -geometry 200x100+1380+780 > /dev/null 2>&1 &
other=$!
away=$(xdotool search --sync --name '^skyreach-elsewhere$' | head -1)
[ -n "$away" ] || fail "no second window"
xdotool windowactivate --sync "$wid" 2> /dev/null
xdotool key alt+Tab
waitfor 10 "alt-tab gave the focus to the other window" eval '[ "$(xdotool getactivewindow)" = "$away" ]'
waitfor 10 "losing the focus paused the level" eval 'orange 570 305 && ! orange 1195 40'
sleep 3
xdotool key alt+Tab
waitfor 10 "alt-tab brought the focus back" eval '[ "$(xdotool getactivewindow)" = "$wid" ]'
sleep 2  # a return goes through the ad network in two frames; give it plenty
waitfor 5 "back from alt-tab: the pause panel, no ad over it" eval 'orange 570 305 && ! adUp'
# Minimised is the app in the background; restored, it comes back to an app-open ad.
xdotool windowminimize --sync "$wid"
waitfor 10 "the window is minimised" eval '! mapped'
sleep 1
xdotool windowactivate --sync "$wid" 2> /dev/null || xdotool windowmap --sync "$wid"
waitfor 10 "the window is restored" mapped
waitfor 15 "the return from minimised showed a full-screen ad" adUp
# The game waits under the ad; once it is closed, its log names the ad: an app-open one.
waitfor 20 "Escape closed the ad once it could be closed" eval 'key Escape; sleep 0.3; shot; ! adUp'
waitfor 10 "the ad shown on the return was an app-open ad" eval '[ "$(opens)" = 1 ]'
waitfor 5 "under it the level stayed paused" orange 570 305
kill "$other" 2> /dev/null; wait "$other" 2> /dev/null; other=""

# The window may sit elsewhere by now: put it where it started. Escape resumes the level.
xdotool windowmove --sync "$wid" 0 0 > /dev/null 2>&1
settle
key Escape
waitfor 10 "Escape resumed the level (the pause button is back)" orange 1195 40
# The pause key is K now: P does nothing for a while, K pauses.
key p
until=$((SECONDS + 2))
while [ $SECONDS -lt $until ]; do shot; orange 1195 40 || fail "P paused, though the pause key is K"; sleep 0.2; done
echo "ok: P no longer pauses"
key k
waitfor 10 "K, the remapped pause key, paused the level" eval 'orange 570 305 && ! orange 1195 40'
# From the pause panel to the main menu: Main Menu at canvas (16, -75) -> (656, 435).
click 656 435
waitfor 30 "back on the main menu" orange 640 350
# Settings at canvas (-460, -235) -> (180, 595); the music volume slider (the Sound page's
# second row) spans canvas x 45..345 at y 69 -> window x 685..985, y 291: a click at
# 835 sets it half way.
click 180 595
waitfor 10 "the settings panel (its Sound tab)" orange 370 176
# The track is orange while the volume is full: found on the screen, it is clicked there.
shot
track=""
for y in $(seq 250 2 330); do orange 835 "$y" && { track=$y; break; }; done
[ -n "$track" ] || fail "no music volume slider near window y 291"
click 835 $((track + 3))
sleep 0.3
# Back closes the panel, which saves.
click 640 595
waitfor 10 "the settings closed (the play button)" orange 640 350
volume=""
for _ in $(seq 50); do
  volume=$("$exe" prefs get MusicVolume --data-dir "$work/data" 2> /dev/null | tr -d '[:space:]')
  [ -n "$volume" ] && break
  sleep 0.1
done
[ -n "$volume" ] && [ "$volume" -ge 45 ] && [ "$volume" -le 55 ] || fail "MusicVolume read back as '$volume', not about 50"
echo "ok: the music volume slider moved to $volume and was saved"

# The four overlays after the first win of level 2.
kill "$game" 2> /dev/null; wait "$game" 2> /dev/null
"$exe" prefs set RateDialog 0 --int --data-dir "$work/data2" > /dev/null
SDL_AUDIODRIVER=dummy "$exe" --data-dir "$work/data2" --window-size 1280x720 \
  --script "$(dirname "$0")/../docs/scripts/level2_first_win.jsonl" > "$work/game.log" 2>&1 &
game=$!
wid=$(xdotool search --sync --onlyvisible --name '^Skyreach' | head -1)
[ -n "$wid" ] || fail "no window for the first win of level 2"
xdotool windowmove --sync "$wid" 0 0 > /dev/null 2>&1
sleep 0.5
read -r ox oy <<< "$(where)"
white() { read -r r g b <<< "$(pixel "$1" "$2")"; [ "$r" -gt 240 ] && [ "$g" -gt 240 ] && [ "$b" -gt 240 ]; }
dark() { read -r r g b <<< "$(pixel "$1" "$2")"; [ "$r" -lt 80 ] && [ "$g" -lt 80 ] && [ "$b" -lt 80 ]; }
grey() { read -r r g b <<< "$(pixel "$1" "$2")"; [ "$r" -gt 180 ] && [ "$r" -lt 235 ] && [ "$g" -gt 180 ] && [ "$b" -gt 180 ]; }
# The store's card (its top left, clear of its texts), then its "Not now".
waitfor 120 "the review prompt after the win" white 360 230
click 490 477
# The interstitial's close button (top right), once it shows.
waitfor 30 "the interstitial with its close button" eval 'dark 1235 44 && white 640 660'
key Escape
# The after-level dialog's "No thanks" (light grey, below the "MORE GAMES" card).
waitfor 20 "the MORE GAMES panel" grey 545 610
key Escape
# The rating dialog: its first star (gold) over the level-complete panel.
waitfor 20 "the rating dialog" orange 405 370
click 100 650
click 640 535
# "Later": the dialog goes and the panel's "Next" (canvas (-220, -185)) shows.
waitfor 10 "the rating dialog took its Later (Next shows)" eval 'orange 340 545 && ! orange 405 370'
echo "PASS"
