#!/usr/bin/env bash
# Writes the particle state target's seeds with the engine's own writer.
# builds: fuzz_particles_seeds
set -euo pipefail
build=$1
out=$2
"$build/bin/fuzz_particles_seeds" "$out"
