#!/usr/bin/env bash
# Builds one test executable under ThreadSanitizer in build/tsan and runs the
# tests the filter picks.
# Usage: scripts/tsan.sh <test target> <gtest filter>
set -euo pipefail
cd "$(dirname "$0")/.."

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/velmora-ccache}
export CCACHE_BASEDIR=$PWD
export CCACHE_NOHASHDIR=1

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TSAN=ON -DVELMORA_BUILD_BENCH=OFF >/dev/null
cmake --build build/tsan -j"${JOBS:-3}" --target "$1"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" "build/tsan/bin/$1" --gtest_filter="$2"
