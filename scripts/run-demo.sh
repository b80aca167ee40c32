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

if [ -x build/release/bin/launcher ]; then
  exec build/release/bin/launcher "$@"
fi
echo "The engine library is built (build/release/bin/libVelmora_x86.so);"
echo "the launcher that runs the demo is not part of the engine yet."
