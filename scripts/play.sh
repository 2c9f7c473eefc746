#!/usr/bin/env bash
# Installs what is missing, builds and plays: the window where a display exists; with
# none (over ssh, say) the headless bot over all 30 levels, in a throwaway data folder,
# and it says so. Extra arguments go to skyreach.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh play
scripts/build.sh build >/dev/null
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  case " $* " in
    *" --headless "*|" prefs "*|" events "*|" simulate-ads "*) ;;  # already told what to do
    *)
      echo "play.sh: no display here, so the bot plays headless instead (all 30 levels unless --levels says) in a throwaway data folder; your saves are not touched" >&2
      exec build/src/app/skyreach --headless --autoplay "$@"
      ;;
  esac
fi
exec build/src/app/skyreach "$@"
