#!/usr/bin/env bash
# Writes saved clouds states with the engine's own writer.
# builds: fuzz_clouds_seeds
set -euo pipefail
build=$1
out=$2
mkdir -p "$out/fuzz_clouds_state"
"$build/bin/fuzz_clouds_seeds" "$out/fuzz_clouds_state"
