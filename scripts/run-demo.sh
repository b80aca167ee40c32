#!/usr/bin/env bash
# Installs what is missing, builds the engine and runs the demo through the launcher.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

bash scripts/install-deps.sh
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/velmora-ccache}
export CCACHE_BASEDIR=$PWD
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j "$jobs"

# Without arguments the demo runs headless and ends by itself once started:
# the do-nothing window, no sound, and "quit" queued on the console. Any
# arguments replace these (for example: -console_command "" to keep running).
if [ "$#" -eq 0 ]; then
  set -- -video_app null -sound_app null -console_command quit
fi
status=0
build/release/bin/launcher "$@" || status=$?
echo "The log and settings are in \"$HOME/.Velmora Brisoma/\"."
exit $status
