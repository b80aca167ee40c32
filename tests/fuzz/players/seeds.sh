#!/usr/bin/env bash
# Writes saved camera players with the engine's own writer.
# builds: fuzz_player_seeds
set -euo pipefail
build=$1
out=$2
mkdir -p "$out/fuzz_player_state" "$out/fuzz_player_hierarchy"
"$build/bin/fuzz_player_seeds" "$out"
