#!/usr/bin/env bash
# Seeds of the material targets: the test libraries, and saved states that
# the engine's own writer makes.
# builds: fuzz_material_seeds
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$2/fuzz_material_library"
cp "$here"/../../render/materials/data/*.mat "$2/fuzz_material_library/"
"$1/bin/fuzz_material_seeds" "$2/fuzz_material_state" >/dev/null
