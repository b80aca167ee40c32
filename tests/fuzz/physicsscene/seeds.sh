#!/usr/bin/env bash
# Writes scene state blocks with the engine's own writers.
# builds: fuzz_physics_scene_seeds
set -euo pipefail
build=$1
out=$2
mkdir -p "$out/fuzz_physics_scene_state"
"$build/bin/fuzz_physics_scene_seeds" "$out/fuzz_physics_scene_state"
