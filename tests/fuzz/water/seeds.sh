#!/usr/bin/env bash
# Writes water records (a state, a world element and a scene snapshot) with
# the engine's own writers.
# builds: fuzz_water_seeds
set -euo pipefail
build=$1
out=$2
mkdir -p "$out/fuzz_water_body"
"$build/bin/fuzz_water_seeds" "$out/fuzz_water_body"
