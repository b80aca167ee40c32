#!/usr/bin/env bash
# Writes the terrain target's seeds with the engine's own writer.
# builds: fuzz_terrain_seeds
set -euo pipefail
build=$1
out=$2
"$build/bin/fuzz_terrain_seeds" "$out"
