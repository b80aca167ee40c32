#!/usr/bin/env bash
# Writes saved object states with the engine's own writers.
# builds: fuzz_object_seeds
set -euo pipefail
build=$1
out=$2
mkdir -p "$out/fuzz_object_state"
"$build/bin/fuzz_object_seeds" "$out"
