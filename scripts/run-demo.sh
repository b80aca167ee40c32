#!/usr/bin/env bash
# Installs what is missing, builds the engine and draws the demo through the launcher.
# VELMORA_DEMO_DRY_RUN=1 skips the install and the build and prints the
# launcher's command line instead of running it.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
dry_run=${VELMORA_DEMO_DRY_RUN:-0}

if [ "$dry_run" != 1 ]; then
  bash scripts/install-deps.sh
  export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/velmora-ccache}
  export CCACHE_BASEDIR=$PWD
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  # the demo needs the library and the launcher only, not the tests
  cmake --build build/release -j "$jobs" --target launcher
fi

run() {
  if [ "$dry_run" = 1 ]; then
    echo "$@"
  else
    "$@"
  fi
}

# The demo draws through OpenGL in a 1280x720 window. Any arguments go to
# the launcher; -extern_define DEMO_SCREENSHOT saves "screenshots/demo.tga"
# in the save path after a few frames and quits. With a display the demo
# plays its sound through OpenAL, which goes silent by itself where no sound
# device opens. Without a display the demo runs silent under a virtual X
# server (xvfb-run) and, without arguments, takes that picture.
args=(-video_app opengl -video_mode -1 -video_width 1280 -video_height 720)
status=0
if [ -n "${DISPLAY:-}" ]; then
  # named on the command line, so that a silent choice kept in the settings
  # does not win; arguments given here still come last
  args+=(-sound_app openal "$@")
  run build/release/bin/launcher "${args[@]}" || status=$?
else
  if [ "$#" -eq 0 ]; then
    set -- -extern_define DEMO_SCREENSHOT
  fi
  args+=(-sound_app null "$@")
  run xvfb-run -a -s "-screen 0 1280x720x24" build/release/bin/launcher "${args[@]}" || status=$?
fi
echo "The log, settings and screenshots are in \"$HOME/.Velmora Brisoma/\"."
exit $status
