#!/usr/bin/env bash
# Writes the mesh targets' seeds with the engine's own writers.
# builds: fuzz_mesh_seeds
set -euo pipefail
build=$1
out=$2
"$build/bin/fuzz_mesh_seeds" "$out"
