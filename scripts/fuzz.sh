#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, ASan and UBSan) and fuzzes every target for SECONDS
# (default 10) each, starting from the kept inputs under fuzz/ and the game's own scene files.
# New inputs go to build/fuzz/corpus/; a crash, hang or leak stops with the input saved in
# build/fuzz/artifacts/ -- keep it under fuzz/regressions/ once it is fixed.
set -euo pipefail
. "$(dirname "$0")/errors.sh"
cd "$(dirname "$0")/.."
seconds="${1:-10}"
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy
scripts/build.sh fuzz
rm -rf build/fuzz/artifacts
mkdir -p build/fuzz/artifacts
run() {
  local target="$1" kind="$2"
  shift 2
  local log="build/fuzz/$target.log"
  mkdir -p "build/fuzz/corpus/$target"
  if ! build/fuzz/fuzz/"fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=3000 -print_final_stats=1 \
      -dict="fuzz/$kind.dict" -artifact_prefix=build/fuzz/artifacts/ "build/fuzz/corpus/$target" \
      "fuzz/regressions/$kind" "fuzz/seeds/$kind" "$@" >"$log" 2>&1; then
    grep -E "ERROR|SUMMARY|runtime error|#[0-9]+ 0x" "$log" | head -30 >&2
    echo "fuzz_$target found a fault (log $log); the input is in build/fuzz/artifacts/" >&2
    exit 1
  fi
  echo "fuzz_$target: $(grep -oP '(?<=^stat::number_of_executed_units: )[0-9]+' "$log") runs in $seconds s"
}
run sceneLoader scene scenes scenes/templates
run sceneFrames scene scenes scenes/templates
run scriptParser script
# One game serves every script input (brought back to its first scene each time), so its heap
# rightly outlives an input: libFuzzer's per-input leak check would scan it after every one.
# Leaks are still caught by the other targets and the sanitized tests. Its many small
# allocations each record where they were made: eight callers name the place (a kept input
# replayed by the sanitized tests gives the whole stack) at a fraction of the cost.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}malloc_context_size=8" run scriptRun script -detect_leaks=0
run mediaLoaders media
