#!/usr/bin/env bash
# The start command on a machine without a display: on a sample list it makes,
# and on a FILE named from the caller's folder, the companion's output has the
# right bytes and the exit status is the companion's.
# start_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
start=$(cd "$1" && pwd)/scripts/start.sh
build=$(cd "$2" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# No display, an existing build (no setup, no build), fresh folders under scratch.
run_start() {
  env -u DISPLAY -u WAYLAND_DISPLAY TMPDIR="$scratch" CHENGLAN_BUILD="$build" bash "$start" "$@"
}
# Independently of the program: lines cut at CR LF (the files here hold no other
# CR or LF), distinct, in descending byte order, each ended by CR LF.
expected() { sed 's/\r$//' "$1" | LC_ALL=C sort -r -u | sed 's/$/\r/'; }

# Without a FILE: a sample list in a fresh folder, and where input and output are.
run_start >"$scratch/out" 2>"$scratch/err" || fail "exit $? without a FILE: $(cat "$scratch/err")"
input=$(sed -n 's/^input:  \(.*\) ([0-9]* lines)$/\1/p' "$scratch/out")
output=$(sed -n 's/^output: \(.*\) ([0-9]* lines)$/\1/p' "$scratch/out")
[ -f "$input" ] && [ -f "$output" ] || fail "no input or output named: $(cat "$scratch/out")"
[ "$(dirname "$input")" = "$(dirname "$output")" ] || fail "the output is not beside the input"
case $input in "$scratch"/chenglan-dedup-sample.*/sample.txt) ;; *) fail "input not in a fresh folder: $input" ;; esac
grep -q "|目录$input" "$scratch/out" || fail "no progress line naming the input"
grep -q '|去除完毕' "$scratch/out" || fail "no final progress line"

lines=$(wc -l <"$input")
[ "$lines" -ge 2000 ] || fail "the sample has $lines lines"
[ "$(grep -c $'\r$' "$input")" = "$lines" ] || fail "a sample line does not end with CR LF"
iconv -f UTF-8 -t UTF-8 "$input" >/dev/null || fail "the sample is not UTF-8"
grep -q '关键词' "$input" || fail "no Chinese in the sample"
[ "$(sort -u "$input" | wc -l)" -lt "$lines" ] || fail "the sample has no repeats"
cmp "$output" <(expected "$input") || fail "the sample's output differs from sort -r -u"

# A FILE named relative to the folder the command is given in.
mkdir "$scratch/here"
printf 'b\r\n苹果\r\na\r\nb\r\n苹果\r\nc d\r\n' >"$scratch/here/list.txt"
(cd "$scratch/here" && run_start list.txt >"$scratch/out2" 2>&1) || fail "exit $? with a FILE: $(cat "$scratch/out2")"
cmp "$scratch/here/list.txt_已去除重复完毕.txt" <(expected "$scratch/here/list.txt") \
  || fail "the FILE's output differs"

# A FILE that is not there: the companion's own failure and status.
status=0
(cd "$scratch/here" && run_start missing.txt >"$scratch/out3" 2>&1) || status=$?
[ "$status" = 1 ] || fail "a missing FILE ends with $status, not 1"
echo "start without a display: sample of $lines lines, outputs right"
