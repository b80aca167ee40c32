#!/usr/bin/env bash
# Seeds of the shader stage target: the repository's stages, each under the
# define list of the stage it is loaded as.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
out="$2/fuzz_shader_stage"
mkdir -p "$out"
for f in $(cd "$root/data/core/shaders" && find . -type f | sort); do
  case "$f" in
    *.vert) defines="@VERTEX" ;;
    *.frag) defines="@USE_SHADOW,FRAGMENT" ;;
    *.geom) defines="@GEOMETRY" ;;
    *) defines="" ;;
  esac
  name=$(echo "${f#./}" | tr / -)
  { [ -n "$defines" ] && echo "$defines"; cat "$root/data/core/shaders/$f"; } > "$out/$name"
done
