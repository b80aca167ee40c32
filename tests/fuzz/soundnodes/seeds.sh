#!/usr/bin/env bash
# Seeds of the sound-node state target, written by the engine itself.
# builds: fuzz_sound_nodes_seeds
set -euo pipefail
"$1/bin/fuzz_sound_nodes_seeds" "$2" >/dev/null
