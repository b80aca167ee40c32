#!/usr/bin/env bash
# Seeds of the render targets, written by the engine itself.
# builds: fuzz_render_seeds
set -euo pipefail
"$1/bin/fuzz_render_seeds" "$2" >/dev/null
