#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: first an optimised
# build, then the same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
# Last, every fuzz target runs a short while on its committed corpus, so that
# an input once mended fails again if it comes back.
# Usage: scripts/test.sh [release|sanitize|fuzz|all]   (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-all}
jobs=$(nproc 2>/dev/null || echo 2)

bash scripts/install-deps.sh

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/velmora-ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
export CCACHE_BASEDIR=$PWD
export CCACHE_NOHASHDIR=1

serial='\.wave|GuiSceneWindow|Xdotool|LauncherConsole'

run_suite() {
  local name=$1; shift
  echo "==== $name build ===="
  cmake -S . -B "build/$name" -G Ninja "$@"
  cmake --build "build/$name" -j "$jobs"
  echo "==== $name tests ===="
  # the wave-writer and typed-input tests run in real time on a private X
  # server: alone, after the rest, and a run lost to the server's timing gets
  # one more try (a real fault fails both)
  (cd "build/$name" && ctest --output-on-failure -j "$jobs" --timeout 600 -E "$serial" &&
    ctest --output-on-failure -j 1 --timeout 600 --repeat until-pass:2 -R "$serial")
}

status=0
if [ "$mode" = all ] || [ "$mode" = release ]; then
  run_suite release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_BUILD_BENCH=ON || status=1
fi
if [ "$status" -eq 0 ] && { [ "$mode" = all ] || [ "$mode" = sanitize ]; }; then
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  run_suite sanitize -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON -DVELMORA_BUILD_BENCH=OFF || status=1
fi
if [ "$status" -eq 0 ] && { [ "$mode" = all ] || [ "$mode" = fuzz ]; }; then
  echo "==== fuzz pass ===="
  VELMORA_FUZZ_JOBS=$jobs bash tests/fuzz/run.sh "${VELMORA_CI_FUZZ_SECONDS:-3}" || status=1
fi
exit $status
