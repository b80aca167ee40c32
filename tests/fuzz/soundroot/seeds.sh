#!/usr/bin/env bash
# Seeds of the sound-root targets, written by the engine itself.
# builds: fuzz_sound_root_seeds
set -euo pipefail
"$1/bin/fuzz_sound_root_seeds" "$2" >/dev/null
