#!/usr/bin/env bash
# Writes the water mesh seeds with the object's own writers.
# builds: fuzz_water_mesh_seeds
set -euo pipefail
"$1/bin/fuzz_water_mesh_seeds" "$2"
