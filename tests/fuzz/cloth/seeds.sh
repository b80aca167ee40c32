#!/usr/bin/env bash
# Writes cloth and pin records (states, snapshots and world elements) with
# the engine's own writers.
# builds: fuzz_cloth_seeds
set -euo pipefail
build=$1
out=$2
mkdir -p "$out/fuzz_cloth_body" "$out/fuzz_pin_joint"
"$build/bin/fuzz_cloth_seeds" "$out/fuzz_cloth_body" "$out/fuzz_pin_joint"
