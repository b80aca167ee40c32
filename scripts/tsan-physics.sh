#!/usr/bin/env bash
# Builds the physics tests under ThreadSanitizer in build/tsan and runs the
# ones that step on job threads (three jobs on a four-processor pool), one
# of them while the do-nothing renderer draws the frame.
# Usage: scripts/tsan-physics.sh [gtest filter]
set -euo pipefail
cd "$(dirname "$0")/.."

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/velmora-ccache}
export CCACHE_BASEDIR=$PWD
export CCACHE_NOHASHDIR=1

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TSAN=ON -DVELMORA_BUILD_BENCH=OFF >/dev/null
cmake --build build/tsan -j"${JOBS:-3}" --target physics_tests
filter=${1:-'JointThreads.*:PhysicsStepTest.*:PhysicsWorldLock.*:PhysicsSimulationTest.*:BodyRagDollDropTest.*:PhysicsRenderThreadsTest.*'}
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" build/tsan/bin/physics_tests --gtest_filter="$filter"
