#!/usr/bin/env bash
# Builds the .deb and proves the installed copy works on its own: unpacked into a clean
# folder (dpkg -x), away from the source and build trees, with an empty environment.
#   scripts/package_check.sh [BUILD_DIR]   (default build/; it is built first)
# Checks: lintian (the default profile) finds no error and no warning; the package's
# files and dependencies, the desktop entry and AppStream metadata (validators when
# installed), the manual page; `skyreach --version`, a headless autoplay run with a temp
# data folder, that headless commands load no window libraries, and (when OpenGL can be
# had offscreen) a window screenshot through the installed window module; then dpkg
# installs, removes and purges it in a private root and database (no maintainer
# scripts run there, and this machine's own dpkg database is not touched), and each
# step leaves nothing behind.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$(pwd)
build=${1:-build}
[ -f "$build/CMakeCache.txt" ] || scripts/build.sh "$build"
cmake --build "$build" -j"${SKYREACH_JOBS:-$(nproc)}" --target skyreach skyreach_window skyreach_docs >/dev/null
build=$(cd "$build" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

work=$(mktemp -d /tmp/skyreach-pkg-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "package_check: FAIL: $*" >&2; exit 1; }
ok() { echo "package_check: ok: $*"; }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$work"/out/skyreach_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no .deb in $work/out"
ok "built $(basename "$deb") ($(du -h "$deb" | cut -f1))"

command -v lintian >/dev/null || fail "lintian is missing (scripts/deps.sh test installs it)"
# (as root lintian says it would rather not be; that line is no finding)
if ! lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1; then
  grep -v 'running with root privileges' "$work/lintian.log" >&2; fail "lintian"
fi
if grep -v 'running with root privileges' "$work/lintian.log" | grep -q .; then
  cat "$work/lintian.log" >&2; fail "lintian has findings"
fi
ok "lintian: no errors, no warnings"
for script in preinst postinst prerm postrm; do
  dpkg-deb --info "$deb" "$script" >/dev/null 2>&1 && fail "the package has a $script script"
done
ok "no maintainer scripts (no ldconfig for the private window module)"

depends=$(dpkg-deb -f "$deb" Depends)
echo "  Depends: $depends"
for lib in libsdl2 libsqlite3 librecast fonts-dejavu-core libgl1 libegl1; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib"
done
# Every dependency must be a package this Debian release offers.
if command -v apt-cache >/dev/null; then
  for p in $(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*)//; s/ //g' | sort -u); do
    apt-cache show "$p" >/dev/null 2>&1 || fail "dependency $p is not a known package"
  done
  ok "every dependency is a known package"
fi

root=$work/root
dpkg -x "$deb" "$root"
for f in usr/games/skyreach usr/lib/games/skyreach/skyreach-window.so usr/share/skyreach/assets/ads/ad_config.json \
         usr/share/doc/skyreach/copyright usr/share/doc/skyreach/changelog.gz usr/share/man/man6/skyreach.6.gz \
         usr/share/applications/com.zelkgames.skyreach.desktop \
         usr/share/icons/hicolor/256x256/apps/com.zelkgames.skyreach.png \
         usr/share/metainfo/com.zelkgames.skyreach.metainfo.xml; do
  [ -e "$root/$f" ] || fail "missing /$f"
done
ok "files laid out"
grep -qx 'StartupWMClass=com.zelkgames.skyreach' "$root/usr/share/applications/com.zelkgames.skyreach.desktop" \
  || fail "the desktop entry does not name the window's class"
man=$(zcat "$root/usr/share/man/man6/skyreach.6.gz")
grep -q '^\.TH SKYREACH "6"' <<<"$man" && grep -q 'use\\-player\\-data' <<<"$man" \
  || fail "the manual page is not skyreach(6) made from --help"
ok "manual page skyreach(6) from --help"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/com.zelkgames.skyreach.desktop" || fail "desktop entry"
  ok "desktop entry valid"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root/usr/share/metainfo/com.zelkgames.skyreach.metainfo.xml" >/dev/null \
    || fail "AppStream metadata"
  ok "AppStream metadata valid"
fi
# A PNG's width and height are the big-endian words at bytes 16 and 20 (the IHDR chunk).
icon=$root/usr/share/icons/hicolor/256x256/apps/com.zelkgames.skyreach.png
size=$(od -An -tu1 -j16 -N8 "$icon" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}')
[ "$size" = "256x256" ] || fail "the icon is $size, not 256x256"

# The installed copy, in an empty environment: nothing points at the source or the build.
bin=$root/usr/games/skyreach
run() { env -i HOME="$work/home" PATH=/usr/bin:/bin XDG_DATA_DIRS=/nonexistent "$@"; }
mkdir -p "$work/home"
got=$(run "$bin" --version)
[ "$got" = "skyreach $version" ] || fail "--version printed '$got', expected 'skyreach $version'"
ok "--version: $got"

if readelf -d "$bin" | grep NEEDED | grep -Eiq 'sdl|libgl|libx11|egl'; then
  fail "the executable itself needs window libraries: $(readelf -d "$bin" | grep NEEDED | tr -s ' ')"
fi
out=$(run LD_DEBUG=files "$bin" prefs get CLevel --data-dir "$work/data" 2>&1 || true)
if grep -Eq 'file=lib(SDL2|GL|OpenGL|X11|EGL)' <<<"$out"; then fail "prefs get loaded window libraries"; fi
ok "headless commands load no window libraries"

out=$(run "$bin" --headless --autoplay --levels 1-3 --seed 7 --data-dir "$work/data" 2>&1) \
  || { echo "$out" >&2; fail "headless autoplay from the installed copy"; }
grep -q "summary: 3/3 levels played" <<<"$out" || { echo "$out" >&2; fail "autoplay summary"; }
ok "headless autoplay: $(grep summary <<<"$out")"
[ -f "$work/data/prefs.sqlite3" ] || fail "no saved preferences in the temp data folder"
[ ! -e "$work/home/.local/share/skyreach/prefs.sqlite3" ] || fail "the run wrote outside its data folder"

# Without its assets the installed copy says where it looked.
mv "$root/usr/share/skyreach" "$root/usr/share/skyreach.away"
if out=$(run "$bin" --headless --autoplay --levels 1 --data-dir "$work/data2" 2>&1); then fail "ran without assets"; fi
grep -q "$root/usr/share/skyreach/assets" <<<"$out" || { echo "$out" >&2; fail "the error does not name the place tried"; }
mv "$root/usr/share/skyreach.away" "$root/usr/share/skyreach"
ok "missing assets reported with the places tried"

if [ "${SKYREACH_PACKAGE_WINDOW:-1}" = 1 ]; then
  if run SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$bin" --data-dir "$work/data3" \
       --screenshot "$work/shot.png" --after-frames 30 >"$work/window.log" 2>&1; then
    [ -s "$work/shot.png" ] || fail "no screenshot from the installed window"
    ok "window through the installed module: $(grep -o 'wrote.*' "$work/window.log")"
  elif grep -q "window module" "$work/window.log"; then
    cat "$work/window.log" >&2; fail "the installed window module did not load"
  else
    echo "package_check: skipped the window (no offscreen OpenGL here): $(tail -1 "$work/window.log")"
  fi
fi
# Without its window module the installed copy says so and names where it looked.
mv "$root/usr/lib/games/skyreach" "$root/usr/lib/games/skyreach.away"
if out=$(run SDL_VIDEODRIVER=offscreen "$bin" --data-dir "$work/data4" 2>&1); then fail "a window opened without its module"; fi
grep -q "window module skyreach-window.so did not load" <<<"$out" && grep -q "$root/usr/lib/games/skyreach/skyreach-window.so" <<<"$out" \
  || { echo "$out" >&2; fail "the missing module is not reported with the places tried"; }
mv "$root/usr/lib/games/skyreach.away" "$root/usr/lib/games/skyreach"
ok "a missing window module reported with the places tried"
# With no display the installed copy refuses the window and leaves the home alone.
if out=$(run "$bin" 2>&1); then fail "ran with no display"; fi
grep -q "cannot open a window: no display" <<<"$out" || { echo "$out" >&2; fail "no display: $out"; }
[ ! -e "$work/home/.local/share/skyreach" ] || fail "no display, yet the player's data folder was made"
ok "no display: $(head -1 <<<"$out")"

# Install, remove, purge: dpkg on a private root and database. The package has no
# conffiles and no maintainer scripts, so remove leaves no "config-files" state.
inst=$work/inst admin=$work/dpkg
mkdir -p "$inst" "$admin/updates" "$admin/info" "$admin/triggers"
: >"$admin/status"
: >"$admin/available"
pkg() { dpkg --instdir="$inst" --admindir="$admin" --log=/dev/null --force-not-root --force-depends \
          --force-script-chrootless "$@" >>"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg $*"; }; }
state() { dpkg-query --admindir="$admin" -W -f='${db:Status-Abbrev}' skyreach 2>/dev/null | tr -d ' '; }
leftover() { (cd "$inst" && find . -mindepth 1 | sort); }
pkg -i "$deb"
[ "$(state)" = ii ] || fail "after install the state is '$(state)'"
[ -x "$inst/usr/games/skyreach" ] || fail "install: no /usr/games/skyreach"
installed=$(dpkg-query --admindir="$admin" -L skyreach | grep -c .)
pkg -r skyreach
[ -z "$(state)" ] || [ "$(state)" = un ] || fail "after remove the state is '$(state)' (config files kept?)"
[ -z "$(leftover)" ] || fail "remove left: $(leftover | head -5 | tr '\n' ' ')"
pkg -i "$deb"
pkg -P skyreach
[ -z "$(state)" ] || [ "$(state)" = un ] || fail "after purge the state is '$(state)'"
[ -z "$(leftover)" ] || fail "purge left: $(leftover | head -5 | tr '\n' ' ')"
ok "install ($installed paths), remove and purge leave nothing behind"
echo "package_check: all good ($deb)"
