#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: first an optimised
# build (gcc), then the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer (clang, in one build that also holds the fuzz
# targets). Last, every fuzz target runs a short while on its committed
# corpus, so that an input once mended fails again if it comes back.
# The two builds are the presets "test" and "sanitize" of CMakePresets.json.
# Usage: scripts/test.sh [release|sanitize|fuzz|all]   (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-all}
jobs=$(nproc 2>/dev/null || echo 2)

bash scripts/install-deps.sh fuzz

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/velmora-ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
export CCACHE_BASEDIR=$PWD
export CCACHE_NOHASHDIR=1

serial='\.wave|GuiSceneWindow|Xdotool|LauncherConsole|StreamPositionsFollowTheDecoder'

stage() { echo "==== $1 ($(date -u +%H:%M:%S)) ===="; }

run_suite() {
  local preset=$1 dir=$2
  stage "$preset build"
  cmake --preset "$preset" >/dev/null || return 1
  cmake --build "$dir" -j "$jobs" || return 1
  stage "$preset tests"
  # the wave-writer, typed-input and stream-position tests run in real time
  # (the first two on a private X server): alone, after the rest. A test
  # lost to the machine (its timing, or the leak checker's own tracer
  # crashing while it stops the threads) gets one more try; a real fault
  # fails both
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600 --repeat until-pass:2 -E "$serial" &&
    ctest --output-on-failure -j 1 --timeout 600 --repeat until-pass:2 -R "$serial")
}

status=0
if [ "$mode" = all ] || [ "$mode" = release ]; then
  run_suite test build/test || status=1
fi
if [ "$status" -eq 0 ] && { [ "$mode" = all ] || [ "$mode" = sanitize ]; }; then
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  run_suite sanitize build/sanitize || status=1
  unset ASAN_OPTIONS UBSAN_OPTIONS
fi
if [ "$status" -eq 0 ] && { [ "$mode" = all ] || [ "$mode" = fuzz ]; }; then
  stage "fuzz pass"
  VELMORA_FUZZ_JOBS=$jobs bash tests/fuzz/run.sh "${VELMORA_CI_FUZZ_SECONDS:-3}" || status=1
fi
stage "done, status $status"
exit $status
