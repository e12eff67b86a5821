#!/usr/bin/env bash
# fuzz.sh [SECONDS]: builds the libFuzzer targets and runs each for SECONDS (60).
# A failing input is copied to tests/fuzz/regressions/<target>/ to be kept; a
# target with tests/fuzz/dictionaries/<target>.dict mutates with its words.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)" --target fuzz_targets
status=0
# The targets as tests/fuzz/CMakeLists.txt lists them.
while read -r target; do
  corpus=build/fuzz/corpus/$target
  artifacts=build/fuzz/artifacts/$target/
  mkdir -p "$corpus" "$artifacts"
  log=build/fuzz/$target.log
  words=()
  dict=tests/fuzz/dictionaries/$target.dict
  if [ -f "$dict" ]; then words=(-dict="$dict"); fi
  if build/fuzz/tests/fuzz/$target -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
       "${words[@]}" -artifact_prefix="$artifacts" "$corpus" "tests/fuzz/seeds/$target" \
       </dev/null >"$log" 2>&1; then
    echo "$target: $(grep -o 'number_of_executed_units: [0-9]*' "$log" | cut -d' ' -f2) executions, no failure"
  else
    status=1
    echo "$target: FAILED"
    tail -n 40 "$log"
    mkdir -p "tests/fuzz/regressions/$target"
    cp "$artifacts"* "tests/fuzz/regressions/$target/" 2>/dev/null || true
  fi
done <build/fuzz/fuzz_targets.txt
exit $status
