#!/usr/bin/env bash
# Seeds of the script targets, written by the engine itself.
# builds: fuzz_script_seeds
set -euo pipefail
"$1/bin/fuzz_script_seeds" "$2" 2>/dev/null
