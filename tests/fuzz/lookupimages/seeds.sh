#!/usr/bin/env bash
# Writes the lookup image targets' seeds with the engine's image writers.
# builds: fuzz_lookupimage_seeds
set -euo pipefail
build=$1
out=$2
"$build/bin/fuzz_lookupimage_seeds" "$out"
