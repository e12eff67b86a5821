#!/usr/bin/env bash
# A list minus another, and a list cut to what another holds: ours
# (--except, --intersect, in memory) beside LC_ALL=C sort -u of both and
# comm -23 / comm -12, one after the other on the same generated keyword lists
# with LF ends. Checks that both give the same lines (ours in descending
# order, comm's ascending) and prints wall seconds and peak resident MiB.
# Not run in CI.
#
#   bash bench/lists.sh [--lines N] [--other-lines M] [--memory SIZE]
set -euo pipefail
cd "$(dirname "$0")/.."

lines=5000000
other=500000
memory=2G
while [ $# -gt 0 ]; do
  case $1 in
    --lines) lines=$2; shift ;;
    --other-lines) other=$2; shift ;;
    --memory) memory=$2; shift ;;
    *) echo "usage: bash bench/lists.sh [--lines N] [--other-lines M] [--memory SIZE]" >&2; exit 2 ;;
  esac
  shift
done

cmake --build --preset linux -j2 --target chenglan-dedup-cli chenglan-bench-generate >/dev/null
cli=$PWD/build/linux/src/cli/chenglan-dedup-cli
generate=$PWD/build/linux/bench/chenglan-bench-generate
data=bench/data/lists
mkdir -p "$data"

lf_list() {
  local n=$1 file=$data/keywords-$1.lf
  if [ ! -s "$file" ]; then
    "$generate" keywords "$n" "$data/crlf.part"
    tr -d '\r' <"$data/crlf.part" >"$file.part" && rm "$data/crlf.part" && mv "$file.part" "$file"
  fi
  echo "$file"
}

all=$(lf_list "$lines")
# The other list: every other line of a generated list twice its size (drawn
# from the same words, so many are in the first list), and lines of its own.
used=$data/used-$other.lf
if [ ! -s "$used" ]; then
  small=$(lf_list "$((other * 2))")
  awk 'NR % 2 == 0 { print; next } { print "not-in-the-list-" NR }' "$small" >"$used"
fi

# measure NAME COMMAND...: wall seconds and peak resident MiB of a shell command.
measure() {
  local name=$1; shift
  local t; t=$( { /usr/bin/time -f '%e %M' bash -c "$*" >/dev/null; } 2>&1 | tail -1)
  printf '%-44s %8s s %8s MiB\n' "$name" "${t% *}" "$(( ${t#* } / 1024 ))"
}

echo "$(wc -l <"$all") lines ($(du -m "$all" | cut -f1) MB) against $(wc -l <"$used") lines"
export LC_ALL=C
measure "ours --except (in memory)" \
  "'$cli' -q --memory $memory --line-ends lf --except '$used' -o '$data/ours-except' '$all'"
measure "sort -u both, comm -23" \
  "sort -u -S $memory '$all' >'$data/a' && sort -u -S $memory '$used' >'$data/b' && comm -23 '$data/a' '$data/b' >'$data/theirs-except'"
measure "ours --intersect (in memory)" \
  "'$cli' -q --memory $memory --line-ends lf --intersect '$used' -o '$data/ours-intersect' '$all'"
measure "sort -u both, comm -12" \
  "sort -u -S $memory '$all' >'$data/a' && sort -u -S $memory '$used' >'$data/b' && comm -12 '$data/a' '$data/b' >'$data/theirs-intersect'"
for what in except intersect; do
  sort -r "$data/theirs-$what" | cmp -s - "$data/ours-$what" ||
    { echo "the outputs of $what differ" >&2; exit 1; }
done
echo "same lines"
rm -f "$data/a" "$data/b" "$data"/ours-* "$data"/theirs-*
