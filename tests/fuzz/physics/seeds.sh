#!/usr/bin/env bash
# Writes shape records of every kind, convex elements, and body and physics
# settings records with the engine's own writers.
# builds: fuzz_physics_seeds
set -euo pipefail
build=$1
out=$2
mkdir -p "$out/fuzz_physics_shape_state" "$out/fuzz_physics_convex_world" "$out/fuzz_physics_body_state"
"$build/bin/fuzz_physics_seeds" "$out/fuzz_physics_shape_state" "$out/fuzz_physics_convex_world" "$out/fuzz_physics_body_state"
