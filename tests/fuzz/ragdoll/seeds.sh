#!/usr/bin/env bash
# Writes ragdoll records (a state and a world element) and those of a sliced
# fracture body with the engine's own writers.
# builds: fuzz_ragdoll_seeds
set -euo pipefail
build=$1
out=$2
mkdir -p "$out/fuzz_ragdoll_body" "$out/fuzz_fracture_body"
"$build/bin/fuzz_ragdoll_seeds" "$out/fuzz_ragdoll_body" "$out/fuzz_fracture_body"
