#!/usr/bin/env bash
# Seeds of the package targets: engine packages by the engine's writer, zip
# packages by the zip tool (stored and deflated members, a folder, a comment,
# zip64 records and a name with ':').
# builds: fuzz_package_seeds
set -euo pipefail
"$1/bin/fuzz_package_seeds" "$2" 2>/dev/null
out="$2/fuzz_package_zip"
mkdir -p "$out"
command -v zip >/dev/null || exit 0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(
  cd "$work"
  mkdir -p dir
  printf '<world version="1.00"/>\n' > world.xml
  head -c 700 /dev/zero | tr '\0' 'a' > dir/runs.txt
  : > empty.txt
  zip -q -0 "$out/stored.zip" world.xml empty.txt
  zip -q -9 -r "$out/deflated.zip" world.xml dir
  echo "a comment" | zip -q -z "$out/deflated.zip"
  printf 'at half past\n' > '12:30 notes.txt'
  zip -q -X -fz -r -n .txt "$out/zip64.zip" world.xml '12:30 notes.txt' dir
)
