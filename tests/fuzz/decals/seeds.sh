#!/usr/bin/env bash
# Writes saved decal nodes and their world elements with the engine's own writers.
# builds: fuzz_decal_seeds
set -euo pipefail
build=$1
out=$2
mkdir -p "$out/fuzz_decal_state" "$out/fuzz_decal_world"
"$build/bin/fuzz_decal_seeds" "$out"
