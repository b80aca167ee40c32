#!/usr/bin/env bash
# Seeds of the clip-map target: the repository's clip-maps and clip-maps of a
# few tiles written by the engine's own writer.
# builds: fuzz_clipmap_seeds
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
"$1/bin/fuzz_clipmap_seeds" "$2" "$root/data" 2>/dev/null
