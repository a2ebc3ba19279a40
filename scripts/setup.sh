#!/usr/bin/env bash
# Installs what is missing on a Debian 12 machine, then configures and builds
# the named targets (every target when none is named).
# Usage: scripts/setup.sh [--target=NAME...] [build-dir] [extra cmake arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
targets=()
while [ $# -gt 0 ] && [ "${1#--target=}" != "$1" ]; do
  targets+=("${1#--target=}")
  shift
done
build=${1:-$root/build}
shift || true

# Besides the build: what the tests run (ffmpeg, a virtual display, a private
# message bus for the power layer's tests, a private sound server for the
# player's sound output, the comma locale, a font, the desktop entry's checker).
packages=(qt6-base-dev qt6-multimedia-dev libavformat-dev libavcodec-dev libavutil-dev
          libswscale-dev libswresample-dev libplist-dev libplist++-dev ffmpeg xvfb xauth
          cmake make pkg-config g++ libgtest-dev libgmock-dev locales fonts-dejavu-core
          dbus-daemon desktop-file-utils pulseaudio pulseaudio-utils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The tests check number formatting under a comma locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "warning: could not make the de_DE.UTF-8 locale"
fi

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
if [ ${#targets[@]} -gt 0 ]; then
  cmake --build "$build" -j "$jobs" --target "${targets[@]}"
else
  cmake --build "$build" -j "$jobs"
fi
