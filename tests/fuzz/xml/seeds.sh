#!/usr/bin/env bash
# Seeds of the XML and configuration targets, written by the engine itself.
# builds: fuzz_xml_seeds
set -euo pipefail
"$1/bin/fuzz_xml_seeds" "$2" 2>/dev/null
