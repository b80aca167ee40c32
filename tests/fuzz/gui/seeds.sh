#!/usr/bin/env bash
# Seeds of the GUI text targets: texture-font images written by the engine's
# image writer, the repository's TrueType fonts and its gui.rc.
# builds: fuzz_gui_seeds
set -euo pipefail
"$1/bin/fuzz_gui_seeds" "$2" 2>/dev/null
root=$(cd "$(dirname "$0")/../../.." && pwd)
mkdir -p "$2/fuzz_gui_ttf"
cp "$root/data/core/gui/font.ttf" "$root/data/core/gui/console.ttf" "$2/fuzz_gui_ttf/"
mkdir -p "$2/fuzz_gui_resource"
cp "$root/data/core/gui/gui.rc" "$2/fuzz_gui_resource/"
