#!/usr/bin/env bash
# Installs the Debian packages Skyreach builds with, only those missing.
# Usage: scripts/deps.sh [test|play]
set -euo pipefail
want=(build-essential cmake pkg-config libgtest-dev libgmock-dev googletest libbenchmark-dev
      libsqlite3-dev librecast-dev nlohmann-json3-dev libcli11-dev
      libsdl2-dev libimgui-dev libstb-dev libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0
      libbullet-dev libutfcpp-dev fonts-dejavu-core xvfb xauth xdotool appstream desktop-file-utils
      clang-14 libclang-rt-14-dev clang-tidy chromium python3 sqlite3 openbox imagemagick x11-utils lintian help2man
      python3-distributed)
missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
