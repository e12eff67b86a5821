#!/usr/bin/env bash
# Sets up, builds and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >&2
cmake --preset linux >/dev/null
cmake --build --preset linux -j"$(nproc)" >&2
sample=build/linux/sample.txt
printf 'b\r\na\r\nb\r\n' > "$sample"
build/linux/bench/chenglan-bench-run "$sample"
echo "output: $sample$(printf '_已去除重复完毕.txt')"
cat -A "$sample"_已去除重复完毕.txt
