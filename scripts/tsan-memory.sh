#!/usr/bin/env bash
# Builds the base tests under ThreadSanitizer in build/tsan and runs the
# allocator's tests that share blocks, caches and the lock between threads.
# Usage: scripts/tsan-memory.sh [gtest filter]
set -euo pipefail
cd "$(dirname "$0")/.."

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/velmora-ccache}
export CCACHE_BASEDIR=$PWD
export CCACHE_NOHASHDIR=1

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TSAN=ON -DVELMORA_BUILD_BENCH=OFF >/dev/null
cmake --build build/tsan -j"${JOBS:-3}" --target base_tests
filter=${1:-'MemoryCache.*:MemoryAllocatorTest.ThreadsShareOneAllocator:Allocator.ThreadsShareOnePool:Memory.*:MemoryFatal.*'}
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" build/tsan/bin/base_tests --gtest_filter="$filter"
