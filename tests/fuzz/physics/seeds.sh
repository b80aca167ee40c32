#!/usr/bin/env bash
# Writes shape records of every kind and convex elements with the engine's
# own writers.
# builds: fuzz_physics_seeds
set -euo pipefail
build=$1
out=$2
mkdir -p "$out/fuzz_physics_shape_state" "$out/fuzz_physics_convex_world"
"$build/bin/fuzz_physics_seeds" "$out/fuzz_physics_shape_state" "$out/fuzz_physics_convex_world"
