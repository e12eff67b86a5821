#!/usr/bin/env bash
# hostile_inputs.sh [BUILD_DIR]: the command-line companion on inputs made to
# hurt it: a 200 MB line, 20 M empty lines, 10 M copies of one line, random
# bytes, UTF-16, a file of CRs, paths with "%", GBK bytes, and lengths past
# what a dialog or the system takes.
#
# Each case checks the output's bytes against an independent expectation (the
# obvious bytes, or tests/faults/dedup_model.py), that the input's bytes are
# unchanged, that no temporary file is left, and that the peak resident memory
# stays within the larger of 2 x the input's size and the input plus 16 bytes a
# line (the run keeps a 12-byte place for every line, so lists of very short
# lines cost more than twice their size), + 64 MB (measured by /usr/bin/time -v).
# The runs cut at CR LF, the Windows window's rule, which the model follows.
# Prints a Markdown table; exit status 1 when any case fails.
#
# The data is generated into BUILD_DIR/hostile (default build/linux) and
# removed case by case; it needs about 700 MB of disk at the largest case.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build/linux}" && pwd)
cli=${CHENGLAN_CLI:-$build/src/cli/chenglan-dedup-cli}
work=$build/hostile
suffix='_已去除重复完毕.txt'
# The names the program gives the files it writes before moving them over the output.
temporary_pattern='.chenglan-*'
model=$here/dedup_model.py

[ -x "$cli" ] || { echo "hostile_inputs: no program at $cli (build the target chenglan-dedup-cli)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "hostile_inputs: /usr/bin/time is missing (Debian package time)" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"
status=0

mib() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }

echo "| Case | Input | Exit | Output | Peak RSS | Bound | Wall | Checked |"
echo "|---|---|---|---|---|---|---|---|"

# run_case NAME INPUT EXPECTED: EXPECTED is a file holding the bytes the output
# must hold, or "-" when the run must fail and write nothing.
run_case() {
  local name=$1 input=$2 expected=$3
  local output=$input$suffix
  local size before after code peak_kb bound_kb wall checks=() ok=1
  size=$(stat -c %s "$input")
  before=$(sha256sum <"$input")
  set +e
  /usr/bin/time -v -o "$work/time.txt" "$cli" -q --line-ends crlf "$input" >"$work/stdout.txt" 2>"$work/stderr.txt"
  code=$?
  set -e
  after=$(sha256sum <"$input")
  peak_kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { print $2 }' "$work/time.txt")
  local lines per_line_bound
  lines=$(( $(tr -cd '\n' <"$input" | wc -c) + 1 ))  # at least the CR LF lines
  per_line_bound=$(( size + 16 * lines ))
  bound_kb=$(( 2 * size > per_line_bound ? 2 * size : per_line_bound ))
  bound_kb=$(( (bound_kb + 64 * 1048576) / 1024 ))

  if [ "$before" = "$after" ]; then checks+=("input unchanged"); else checks+=("INPUT CHANGED"); ok=0; fi
  if [ "$expected" = "-" ]; then
    if [ "$code" = 1 ] && [ -s "$work/stderr.txt" ]; then
      checks+=("exit 1: $(head -c 200 "$work/stderr.txt" | tr '\n' ' ')")
    else
      checks+=("EXPECTED A REPORTED FAILURE, exit $code"); ok=0
    fi
    if [ -e "$output" ]; then checks+=("AN OUTPUT WAS WRITTEN"); ok=0; else checks+=("no output"); fi
  else
    if [ "$code" != 0 ]; then checks+=("EXIT $code: $(head -c 200 "$work/stderr.txt")"); ok=0; fi
    if cmp -s "$expected" "$output"; then
      checks+=("output = expected bytes")
    else
      checks+=("OUTPUT DIFFERS FROM THE EXPECTED BYTES"); ok=0
    fi
  fi
  if compgen -G "$(dirname "$output")/$temporary_pattern" > /dev/null; then
    checks+=("A TEMPORARY FILE WAS LEFT"); ok=0
  fi
  if [ "$peak_kb" -le "$bound_kb" ]; then checks+=("memory within bound"); else checks+=("PEAK ABOVE BOUND"); ok=0; fi

  local out_size="-"
  [ -e "$output" ] && out_size="$(stat -c %s "$output") B"
  printf '| %s | %s MB | %s | %s | %s MB | %s MB | %s | %s |\n' "$name" "$(mib "$size")" "$code" \
    "$out_size" "$(mib $((peak_kb * 1024)))" "$(mib $((bound_kb * 1024)))" "$wall" \
    "$(IFS=';'; echo "${checks[*]}" | sed 's/;/; /g')"
  [ "$ok" = 1 ] || status=1
  rm -f "$input" "$output" "$expected"
}

# repeat TEXT COUNT: TEXT COUNT times on standard output.
repeat() { python3 -c 'import sys; sys.stdout.buffer.write(sys.argv[1].encode() * int(sys.argv[2]))' "$1" "$2"; }

# The expected bytes of a file by the model.
expect_model() { python3 "$model" "$1" "$work/expected"; echo "$work/expected"; }

# A 200 MB line without any CR LF: the output is the line and CR LF.
in=$work/one-line.txt
head -c $((200 << 20)) /dev/zero | tr '\0' 'x' >"$in"
{ cat "$in"; printf '\r\n'; } >"$work/expected"
run_case "one line of 200 MB" "$in" "$work/expected"

# 20 M empty lines: they collapse into one.
in=$work/empty-lines.txt
repeat $'\r\n' 20000000 >"$in"
printf '\r\n' >"$work/expected"
run_case "20 M empty lines" "$in" "$work/expected"

# 10 M copies of one line.
in=$work/copies.txt
repeat $'the same line\r\n' 10000000 >"$in"
printf 'the same line\r\n' >"$work/expected"
run_case "10 M copies of one line" "$in" "$work/expected"

# 50 MB of random bytes (seeded): NULs, lone CRs and LFs, bytes above 0x7F.
in=$work/random.bin
python3 -c 'import random, sys; sys.stdout.buffer.write(random.Random(7).randbytes(50 << 20))' >"$in"
run_case "50 MB of random bytes" "$in" "$(expect_model "$in")"

# UTF-16 with a byte-order mark: cut and sorted in code units, the mark kept.
for encoding in utf-16-le utf-16-be; do
  in=$work/$encoding.txt
  python3 -c '
import sys
lines = ["清单 list", "abc", "清单 list", "重复", "abc"] * 20000
sys.stdout.buffer.write(("\ufeff" + "\r\n".join(lines) + "\r\n").encode(sys.argv[1]))' "$encoding" >"$in"
  run_case "UTF-16 with BOM (${encoding#utf-16-})" "$in" "$(expect_model "$in")"
done

# CRs alone form one line; CRs followed by one LF end in the only CR LF pair.
in=$work/crs.txt
head -c $((10 << 20)) /dev/zero | tr '\0' '\r' >"$in"
run_case "10 MB of CR" "$in" "$(expect_model "$in")"
in=$work/crs-lf.txt
{ head -c $((10 << 20)) /dev/zero | tr '\0' '\r'; printf '\n'; } >"$in"
run_case "10 MB of CR, then LF" "$in" "$(expect_model "$in")"

# Names: percent signs (logged unchanged, on a terminal), GBK bytes (清单 in
# code page 936, not UTF-8), and a path of 300 bytes, past the 254 a dialog can
# return (the window's job never gets one; the command line does).
small_input() { printf 'b\r\n%%s%%n\r\n\xc7\xe5\xb5\xa5\r\nb\r\n' >"$1"; }
mkdir -p "$work/100% %s %n %d"
in="$work/100% %s %n %d/list %s%%.txt"
small_input "$in"
# The progress lines, through a pseudo-terminal, carry the path as it is.
python3 - "$cli" "$in" >"$work/terminal.txt" <<'EOF'
import os, pty, sys
pid, fd = pty.fork()
if pid == 0:
    os.execv(sys.argv[1], sys.argv[1:])
chunks = []
while True:
    try:
        chunk = os.read(fd, 65536)
    except OSError:
        break
    if not chunk:
        break
    chunks.append(chunk)
os.waitpid(pid, 0)
sys.stdout.buffer.write(b"".join(chunks))
EOF
if grep -qF "目录$in" "$work/terminal.txt" && grep -qF "文件路径$in" "$work/terminal.txt"; then
  logged="path logged unchanged on a terminal"
else
  logged="PATH NOT LOGGED UNCHANGED"
  status=1
fi
echo "| progress lines of a path with %s %n %d %% | - | - | - | - | - | - | $logged |"
rm -f "$in$suffix"
run_case "path with %s %n %d %%" "$in" "$(expect_model "$in")"

in=$work/$'\xc7\xe5\xb5\xa5'.txt
small_input "$in"
run_case "GBK-encoded file name" "$in" "$(expect_model "$in")"

deep=$work
while [ ${#deep} -lt 280 ]; do deep=$deep/$(printf 'd%.0s' {1..30}); done
mkdir -p "$deep"
in=$deep/list.txt
small_input "$in"
run_case "path of ${#in} bytes" "$in" "$(expect_model "$in")"

# A path longer than the system takes: reported, nothing written.
in=$work/$(for _ in $(seq 1 500); do printf 'too-long/'; done)list.txt
set +e
/usr/bin/time -v -o "$work/time.txt" "$cli" -q "$in" >"$work/stdout.txt" 2>"$work/stderr.txt"
code=$?
set -e
if [ "$code" = 1 ] && [ -s "$work/stderr.txt" ]; then
  echo "| path of ${#in} bytes (past PATH_MAX) | - | $code | - | - | - | - | exit 1, stderr ends \"$(sed 's/.*: //' "$work/stderr.txt" | tr -d '\n')\" |"
else
  echo "| path of ${#in} bytes (past PATH_MAX) | - | $code | - | - | - | - | EXPECTED A REPORTED FAILURE |"
  status=1
fi

rm -rf "$work"
exit $status
