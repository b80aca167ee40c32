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

# The output of one test in a ctest log (Testing/Temporary/LastTest.log).
test_output() {
  awk -v name="$2" '
    $0 ~ "^[0-9]+/[0-9]+ Test: " && substr($0, index($0, "Test: ") + 6) == name { found = 1; next }
    found && /^Output:$/ { getline; take = 1; next }
    take && /^<end of output>$/ { exit }
    take { print }' "$1"
}

# A sanitizer's report, other than the leak checker's own fatal error while
# it stops the threads at exit (a fault of the checker, not of the test).
sanitizer_report() {
  grep -E -m 3 'ERROR: (AddressSanitizer|LeakSanitizer):|WARNING: ThreadSanitizer:|SUMMARY: (AddressSanitizer|UndefinedBehaviorSanitizer|ThreadSanitizer|LeakSanitizer)|:[0-9]+:[0-9]+: runtime error: '
}

# Runs ctest with the given selection. A test that fails gets one more try,
# since a few are bound to the machine (timing on a loaded machine); a real
# fault fails both. What passed only on its second try is listed in
# the build folder's retried-tests.txt with its first try's last lines, and
# a first try that ended in a sanitizer report fails the run all the same.
ctest_with_retry() {
  local dir=$1 jobs=$2; shift 2
  local temp=$dir/Testing/Temporary
  rm -f "$temp/LastTestsFailed.log"
  (cd "$dir" && ctest --output-on-failure --timeout 600 -j "$jobs" "$@") && return 0
  [ -s "$temp/LastTestsFailed.log" ] || return 1
  local first=$dir/first-try.log failed exact
  cp "$temp/LastTest.log" "$first"
  failed=$(cut -d: -f2- "$temp/LastTestsFailed.log")
  exact="^($(printf '%s\n' $failed | sed 's/[][\.*^$+?(){}|]/\\&/g' | paste -sd'|'))\$"
  rm -f "$temp/LastTestsFailed.log"
  echo "---- second try of: $(echo $failed)"
  local status=0
  (cd "$dir" && ctest --output-on-failure --timeout 600 -j "$jobs" -R "$exact") || status=1
  local still="" name output
  [ -f "$temp/LastTestsFailed.log" ] && still=$(cut -d: -f2- "$temp/LastTestsFailed.log")
  for name in $failed; do
    if printf '%s\n' $still | grep -qxF -- "$name"; then
      echo "$name" >> "$dir/failed-twice.txt"
      continue
    fi
    echo "$name" >> "$dir/passed-on-retry.txt"
    output=$(test_output "$first" "$name")
    {
      echo "== $name passed on its second try; the first try ended:"
      printf '%s\n' "$output" | tail -n 15
    } >> "$dir/retried-tests.txt"
    if printf '%s\n' "$output" | sanitizer_report >/dev/null; then
      echo "== $name: the first try ended in a sanitizer report" >> "$dir/retried-tests.txt"
      echo "$name" >> "$dir/sanitizer-first-tries.txt"
      status=1
    fi
  done
  return $status
}

# warnings stop the build here, though not in a developer's own tree
build_suite() {
  cmake --preset "$1" -DVELMORA_WERROR=ON >/dev/null && cmake --build "$2" -j "$jobs"
}

# The sanitized build can start while the optimised pass's serial tests run:
# they keep the cores only partly busy, and at the lowest priority the build
# takes no more than they leave. It stays in this session (the scheduler
# weighs a new session's processes as a group, whatever their priority) but
# gets a process group of its own, to be stopped as one. Its output is shown
# once it has ended.
early_build=""
start_early_build() {
  stage "sanitize build, at low priority beside the serial tests"
  set -m
  nice -n 19 bash -c "$(declare -f build_suite); jobs=$jobs; build_suite sanitize build/sanitize" \
    > build/sanitize-build.log 2>&1 &
  early_build=$!
  set +m
}

# run_suite PRESET DIR [BUILT [BESIDE]]: builds (unless BUILT) and tests a
# preset; BESIDE is a command started once the parallel tests have passed.
run_suite() {
  local preset=$1 dir=$2 built=${3:-} beside=${4:-} status=0
  if [ -z "$built" ]; then
    stage "$preset build"
    build_suite "$preset" "$dir" || return 1
  fi
  stage "$preset tests"
  rm -f "$dir/retried-tests.txt" "$dir/sanitizer-first-tries.txt" "$dir/passed-on-retry.txt" "$dir/failed-twice.txt"
  suite_dirs="$suite_dirs $dir"
  # the wave-writer, typed-input and stream-position tests run in real time
  # (the first two on a private X server): alone, after the rest
  ctest_with_retry "$dir" "$jobs" -E "$serial" || status=1
  [ $status -eq 0 ] && [ -n "$beside" ] && $beside
  [ $status -eq 0 ] && { ctest_with_retry "$dir" 1 -R "$serial" || status=1; }
  local retried=0
  [ -f "$dir/retried-tests.txt" ] && retried=$(grep -c '^== .* passed on its second try' "$dir/retried-tests.txt")
  echo "---- $preset: passed on retry: $retried (listed in $dir/retried-tests.txt)"
  [ "$retried" -gt 0 ] && cat "$dir/retried-tests.txt"
  if [ -s "$dir/sanitizer-first-tries.txt" ]; then
    echo "---- $preset: a first try ended in a sanitizer report: $(cat "$dir/sanitizer-first-tries.txt" | tr '\n' ' ')"
  fi
  return $status
}

# The retries of every pass, last in the output: a test that passed only on
# its second try does not fail the run (a test bound to the machine may lose
# a try to a loaded one), but it is a failure to look at, named where the
# run's result is read.
suite_dirs=""
flaky_count=0
retry_summary() {
  local dir
  flaky_count=0
  for dir in $suite_dirs; do
    [ -s "$dir/passed-on-retry.txt" ] && flaky_count=$((flaky_count + $(wc -l < "$dir/passed-on-retry.txt")))
  done
  stage "retries"
  for dir in $suite_dirs; do
    if [ -s "$dir/passed-on-retry.txt" ]; then
      echo "!!!! $dir: passed only on the second try, failures to look at (first tries in $dir/retried-tests.txt):"
      sed 's/^/!!!!   /' "$dir/passed-on-retry.txt"
    fi
    if [ -s "$dir/failed-twice.txt" ]; then
      echo "---- $dir: failed on both tries:"
      sed 's/^/       /' "$dir/failed-twice.txt"
    fi
    if [ ! -s "$dir/passed-on-retry.txt" ] && [ ! -s "$dir/failed-twice.txt" ]; then
      echo "---- $dir: nothing retried"
    fi
  done
  return 0
}

status=0
if [ "$mode" = all ] || [ "$mode" = release ]; then
  beside=""
  [ "$mode" = all ] && beside=start_early_build
  run_suite test build/test "" "$beside" || status=1
fi
sanitize_built=""
if [ -n "$early_build" ]; then
  if [ "$status" -ne 0 ]; then
    kill -- "-$early_build" 2>/dev/null || true
    wait "$early_build" 2>/dev/null || true
  else
    stage "sanitize build: waiting for it"
    wait "$early_build" && sanitize_built=1 || status=1
    cat build/sanitize-build.log
  fi
fi
if [ "$status" -eq 0 ] && { [ "$mode" = all ] || [ "$mode" = sanitize ]; }; then
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  run_suite sanitize build/sanitize "$sanitize_built" || status=1
  unset ASAN_OPTIONS UBSAN_OPTIONS
fi
if [ "$status" -eq 0 ] && { [ "$mode" = all ] || [ "$mode" = fuzz ]; }; then
  stage "fuzz pass"
  VELMORA_FUZZ_JOBS=$jobs bash tests/fuzz/run.sh "${VELMORA_CI_FUZZ_SECONDS:-3}" || status=1
fi
[ -n "$suite_dirs" ] && retry_summary
if [ "$flaky_count" -gt 0 ]; then
  stage "done, status $status; $flaky_count test(s) passed only on retry: see the retries above"
else
  stage "done, status $status"
fi
exit $status
