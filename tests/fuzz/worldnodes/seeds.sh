#!/usr/bin/env bash
# Writes the saved states that seed fuzz_cluster_state and
# fuzz_trigger_callbacks_state, with the engine's own state writers.
# builds: fuzz_worldnodes_seeds
set -euo pipefail
build=$1
out=$2
"$build/bin/fuzz_worldnodes_seeds" "$out"
