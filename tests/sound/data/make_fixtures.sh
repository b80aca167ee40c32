#!/bin/sh
# Remakes pic.ogv, a 38x22 Theora clip (its coded frame is 48x32), and
# ffmpeg's decoding of its first frame: pic.yuv (planar 4:2:0) and pic.rgb.
set -e
cd "$(dirname "$0")"
ffmpeg -nostdin -v error -y -f lavfi -i "testsrc=size=38x22:rate=10,format=yuv420p" -frames:v 3 -c:v libtheora -q:v 8 pic.ogv
ffmpeg -nostdin -v error -y -i pic.ogv -frames:v 1 -f rawvideo -pix_fmt yuv420p pic.yuv
ffmpeg -nostdin -v error -y -i pic.ogv -frames:v 1 -f rawvideo -pix_fmt rgb24 pic.rgb
