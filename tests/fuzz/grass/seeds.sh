#!/usr/bin/env bash
# Writes the grass state target's seeds with the engine's own writer.
# builds: fuzz_grass_seeds
set -euo pipefail
build=$1
out=$2
"$build/bin/fuzz_grass_seeds" "$out"
