#!/usr/bin/env bash
# Writes the saved world states that seed fuzz_world_state, with the engine's
# own state writer.
# builds: fuzz_world_seeds
set -euo pipefail
build=$1
out=$2
mkdir -p "$out/fuzz_world_state"
"$build/bin/fuzz_world_seeds" "$out/fuzz_world_state"
