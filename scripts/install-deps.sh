#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need.
# Safe to run again: only missing packages are fetched.
# Usage: scripts/install-deps.sh [fuzz]
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config lld
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  zlib1g-dev libminizip-dev libpng-dev libjpeg-dev libfreetype-dev
  libogg-dev libvorbis-dev libtheora-dev libxnvctrl-dev
  libopenal1
  libx11-dev libxrandr-dev libxinerama-dev libxext-dev
  libmimalloc-dev libxml2-utils
  libglm-dev
  libpcre2-dev
  zip libzip-dev
  libpugixml-dev
  libqhull-dev qhull-bin
  libbullet-dev libboost-dev
  liblua5.4-dev libluajit-5.1-dev
  xvfb libgl1 libgl1-mesa-dri xdotool xclip x11-xkb-utils
  libsquish-dev libstb-dev
  imagemagick
  vorbis-tools sox ffmpeg
  libyuv-dev
  fonts-dejavu-core
  libmeshoptimizer-dev libembree-dev libassimp-dev
  libsdl2-ttf-dev libpango1.0-dev
  libimgui-dev
  locales
)

# The sanitized test pass and the fuzz targets need clang and its sanitizer runtimes.
if [ "${1:-}" = fuzz ]; then
  packages+=(clang libclang-rt-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The locale tests run the engine under a locale whose decimal point is a
# comma, and one whose case rules differ from ASCII's, as a host program
# that takes the user's locale does.
for name in de_DE tr_TR; do
  if ! locale -a 2>/dev/null | grep -qx "$name.utf8"; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO localedef -i $name -f UTF-8 $name.UTF-8 ||
      echo "install-deps: can't generate $name.UTF-8; its locale tests will be skipped" >&2
  fi
done
