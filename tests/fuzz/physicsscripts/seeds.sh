#!/usr/bin/env bash
# Seeds of the physics binding's state target, written by the engine itself.
# builds: fuzz_physics_script_seeds
set -euo pipefail
"$1/bin/fuzz_physics_script_seeds" "$2" >/dev/null 2>&1
