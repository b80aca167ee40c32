#!/usr/bin/env bash
# Builds the engine's libFuzzer targets with clang (address and
# undefined-behaviour sanitizers) in build/sanitize/ and runs each one.
#
#   tests/fuzz/run.sh [seconds per target] [target ...]
#
# Targets: the image codecs (tga hdr dds png jpg psd, or fuzz_image_<codec>)
# and every target listed in tests/fuzz/<area>/targets; all by default;
# 60 seconds each by default.
#
# An area folder holds:
#   fuzz.cmake  declares its targets with velmora_fuzz_target();
#   targets     one line per target: "name [seed-folder] [max-len]", the seed
#               folder relative to the area (committed seeds), "-" for none;
#   seeds.sh    optional: run as "seeds.sh BUILD OUT" to write generated seeds
#               into OUT/<name>/ (with the engine's own writers).
# A finding stops the script with the fuzzer's report and the crashing input
# in build/sanitize/fuzz-findings/.
# scripts/test.sh runs every target a few seconds in CI: the committed corpora
# hold the inputs of mended faults, so their return fails CI.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
fuzzdir=$root/tests/fuzz
build=${VELMORA_FUZZ_BUILD:-$root/build/sanitize}
seconds=${1:-60}
[ $# -gt 0 ] && shift

# every known target: name, committed seed folder, max length
declare -A seed_of maxlen_of
all=()
for c in tga hdr dds png jpg psd; do
  all+=("fuzz_image_$c"); seed_of[fuzz_image_$c]=""; maxlen_of[fuzz_image_$c]=65536
done
for list in "$fuzzdir"/*/targets; do
  [ -f "$list" ] || continue
  area=$(dirname "$list")
  while read -r name seed len; do
    case "$name" in ""|\#*) continue ;; esac
    all+=("$name")
    if [ -n "${seed:-}" ] && [ "$seed" != "-" ]; then seed_of[$name]="$area/$seed"; else seed_of[$name]=""; fi
    maxlen_of[$name]=${len:-65536}
  done < "$list"
done

wanted=()
for t in "$@"; do
  case "$t" in tga|hdr|dds|png|jpg|psd) t="fuzz_image_$t" ;; esac
  [ -n "${maxlen_of[$t]+x}" ] || { echo "unknown fuzz target: $t" >&2; exit 2; }
  wanted+=("$t")
done
[ ${#wanted[@]} -eq 0 ] && wanted=("${all[@]}")

bash "$root/scripts/install-deps.sh" fuzz

# the same build as the sanitized test pass (the preset "sanitize"), so that
# scripts/test.sh compiles the engine once for both
cmake -S "$root" --preset sanitize -B "$build" >/dev/null
# seed writers are plain programs named *_seeds; build them all with the targets
seeders=(fuzz_image_seeds)
for s in "$fuzzdir"/*/seeds.sh; do [ -f "$s" ] && seeders+=($(sed -n 's/^# builds: *//p' "$s")); done
cmake --build "$build" -j"${VELMORA_FUZZ_JOBS:-3}" --target "${wanted[@]}" "${seeders[@]}"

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
for c in tga hdr dds png jpg psd; do
  [ -d "$seeds/$c" ] && mv "$seeds/$c" "$seeds/fuzz_image_$c"
done
for s in "$fuzzdir"/*/seeds.sh; do
  [ -f "$s" ] && bash "$s" "$build" "$seeds"
done

# the targets load the engine as a shared library: its thread blocks are
# found without the runtime's tracking (see tests/CMakeLists.txt)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$build/fuzz-findings"

# one target's run; its lines go to $build/fuzz-findings/<target>.summary
run_target() {
  local t=$1
  local corpus="$build/fuzz-corpus/$t"
  mkdir -p "$corpus"
  local inputs=("$corpus")
  [ -d "$seeds/$t" ] && inputs+=("$seeds/$t")
  [ -n "${seed_of[$t]}" ] && [ -d "${seed_of[$t]}" ] && inputs+=("${seed_of[$t]}")
  local dict=()
  [ -n "${seed_of[$t]}" ] && [ -f "${seed_of[$t]}.dict" ] && dict=(-dict="${seed_of[$t]}.dict")
  echo "== $t: $seconds s"
  # the readers log every refused input: the target's own output is closed
  local log="$build/fuzz-findings/$t.log"
  local rc=0
  "$build/bin/$t" "${inputs[@]}" "${dict[@]}" \
    -max_total_time="$seconds" -max_len="${maxlen_of[$t]}" -timeout=30 \
    -rss_limit_mb=6144 -malloc_limit_mb=3072 -close_fd_mask=3 \
    -artifact_prefix="$build/fuzz-findings/$t-" -print_final_stats=1 >"$log" 2>&1 || rc=$?
  grep -E "^#[0-9]+ *DONE|stat::number_of_executed_units|stat::peak_rss_mb|ERROR|SUMMARY|Test unit written" "$log" | tail -6 || true
  if [ $rc -ne 0 ]; then
    echo "$t: finding (exit $rc), see $log and $build/fuzz-findings"
    return 1
  fi
}

# each target runs on one core: as many side by side as the build had jobs
# (at most 4), their summaries printed in order once all have run
parallel=${VELMORA_FUZZ_JOBS:-3}
[ "$parallel" -gt 4 ] && parallel=4
[ "$parallel" -lt 1 ] && parallel=1
status=0
running=0
for t in "${wanted[@]}"; do
  rm -f "$build/fuzz-findings/$t.summary"
  run_target "$t" >"$build/fuzz-findings/$t.summary" 2>&1 &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
  [ "$status" -eq 0 ] || break
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
for t in "${wanted[@]}"; do
  [ -f "$build/fuzz-findings/$t.summary" ] && cat "$build/fuzz-findings/$t.summary"
done
[ "$status" -eq 0 ] || exit 1
echo "no findings"
