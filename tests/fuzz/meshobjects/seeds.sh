#!/usr/bin/env bash
# Writes the mesh objects' seeds with the objects' own writers.
# builds: fuzz_meshobject_seeds
set -euo pipefail
build=$1
out=$2
"$build/bin/fuzz_meshobject_seeds" "$out"
