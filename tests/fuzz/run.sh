#!/usr/bin/env bash
# Builds the image loaders' libFuzzer targets with clang (address and
# undefined-behaviour sanitizers) in build-fuzz/ and runs each one.
#
#   tests/fuzz/run.sh [seconds per target] [codec ...]
#
# Codecs: tga hdr dds png jpg psd (all by default); 60 seconds each by default.
# Seeds come from the engine's own writers and, where ImageMagick is installed,
# from convert. A finding stops the script with the fuzzer's report and the
# crashing input in build-fuzz/fuzz-findings/.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${VELMORA_FUZZ_BUILD:-$root/build-fuzz}
seconds=${1:-60}
[ $# -gt 0 ] && shift
codecs=("$@")
[ ${#codecs[@]} -eq 0 ] && codecs=(tga hdr dds png jpg psd)

bash "$root/scripts/install-deps.sh" fuzz

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link" -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" \
  -DVELMORA_SANITIZE=ON -DVELMORA_FUZZ=ON -DVELMORA_BUILD_BENCH=OFF >/dev/null
targets=(fuzz_image_seeds)
for c in "${codecs[@]}"; do targets+=("fuzz_image_$c"); done
cmake --build "$build" -j3 --target "${targets[@]}"

seeds="$build/fuzz-seeds"
rm -rf "$seeds"
"$build/bin/fuzz_image_seeds" "$seeds" 2>/dev/null
if convert -version 2>/dev/null | grep -q ImageMagick; then
  master="$seeds/master.png"
  convert -size 24x16 gradient:red-blue -fill white -draw 'rectangle 4,4 12,10' "$master"
  convert "$master" -compress RLE "$seeds/tga/magick-rle.tga"
  convert "$master" -flip -compress None "$seeds/tga/magick-bottom.tga"
  convert "$master" "$seeds/hdr/magick.hdr"
  convert "$master" -define dds:compression=dxt5 "$seeds/dds/magick-dxt5.dds"
  convert "$master" -define dds:compression=none "$seeds/dds/magick-bgra.dds"
  convert "$master" -compress RLE "$seeds/psd/magick-packbits.psd"
  convert "$master" -interlace JPEG "$seeds/jpg/magick-progressive.jpg"
  convert "$master" -colorspace Gray "$seeds/jpg/magick-grey.jpg"
  convert "$master" "PNG8:$seeds/png/magick-palette.png"
  convert "$master" -interlace PNG "$seeds/png/magick-interlaced.png"
  rm -f "$master"
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$build/fuzz-findings"
for c in "${codecs[@]}"; do
  corpus="$build/fuzz-corpus/$c"
  mkdir -p "$corpus"
  echo "== fuzz_image_$c: $seconds s"
  # the loaders log every refused input: the target's own output is closed
  log="$build/fuzz-findings/$c.log"
  rc=0
  "$build/bin/fuzz_image_$c" "$corpus" "$seeds/$c" \
    -max_total_time="$seconds" -max_len=65536 -timeout=30 \
    -rss_limit_mb=6144 -malloc_limit_mb=3072 -close_fd_mask=3 \
    -artifact_prefix="$build/fuzz-findings/$c-" -print_final_stats=1 >"$log" 2>&1 || rc=$?
  grep -E "^#[0-9]+ *DONE|stat::number_of_executed_units|stat::peak_rss_mb|ERROR|SUMMARY|Test unit written" "$log" | tail -6 || true
  if [ $rc -ne 0 ]; then
    echo "fuzz_image_$c: finding (exit $rc), see $log and $build/fuzz-findings"
    exit 1
  fi
done
echo "no findings"
