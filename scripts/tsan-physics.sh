#!/usr/bin/env bash
# Runs the physics tests that step on job threads (three jobs on a
# four-processor pool), one of them while the do-nothing renderer draws the
# frame, under ThreadSanitizer.
# Usage: scripts/tsan-physics.sh [gtest filter]
exec "$(dirname "$0")/tsan.sh" physics_tests "${1:-JointThreads.*:PhysicsStepTest.*:PhysicsWorldLock.*:PhysicsSimulationTest.*:BodyRagDollDropTest.*:PhysicsRenderThreadsTest.*}"
