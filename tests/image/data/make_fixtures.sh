#!/bin/sh
# Remakes the image fixtures of this folder with Debian's tools:
# libsquish-dev (g++) and imagemagick. The generators are .cc files, kept
# out of the test programs' sources.
set -e
cd "$(dirname "$0")"
g++ -O2 make_cutout.cc -lsquish -o /tmp/make_cutout.$$
/tmp/make_cutout.$$
rm -f /tmp/make_cutout.$$
