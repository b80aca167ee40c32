#!/usr/bin/env bash
# Seeds the light-map target with the mesh reader's seeds, written by the
# engine's own mesh writer.
# builds: fuzz_mesh_seeds
set -euo pipefail
build=$1
out=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$build/bin/fuzz_mesh_seeds" "$tmp"
mkdir -p "$out/fuzz_editor_light_map"
cp "$tmp"/fuzz_mesh_load/* "$out/fuzz_editor_light_map/"
