#!/usr/bin/env bash
# Writes saved clouds and sky states with the engine's own writers.
# builds: fuzz_clouds_seeds fuzz_sky_seeds
set -euo pipefail
build=$1
out=$2
mkdir -p "$out/fuzz_clouds_state" "$out/fuzz_sky_state"
"$build/bin/fuzz_clouds_seeds" "$out/fuzz_clouds_state"
"$build/bin/fuzz_sky_seeds" "$out/fuzz_sky_state"
