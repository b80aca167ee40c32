#!/usr/bin/env bash
# Writes a property library and saved property and game states with the
# engine's own writers.
# builds: fuzz_game_seeds
set -euo pipefail
build=$1
out=$2
mkdir -p "$out/fuzz_property_library" "$out/fuzz_game_state"
"$build/bin/fuzz_game_seeds" "$out"
