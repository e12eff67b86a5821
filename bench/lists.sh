#!/usr/bin/env bash
# A list minus another, and a list cut to what another holds: ours
# (--except, --intersect, with --memory) beside LC_ALL=C sort -u of both and
# comm -23 / comm -12 (sort with -S of the same size), one after the other on
# the same generated keyword lists with LF ends. Checks that both give the
# same lines (ours in descending order, comm's ascending) and prints wall
# seconds, peak resident MiB and the most disk each took beyond what was in
# use when it began (scratch space or sort's temporary files, and the
# outputs). Ours goes past memory when the lists do not fit the budget.
# Not run in CI.
#
#   bash bench/lists.sh [--lines N] [--other-lines M] [--memory SIZE] [--except-only] [--in-memory]
#                       [--before PATH] [--floor]
#     --other-lines M  the other list has 2 M lines, half of them from the list
#     --except-only    leaves --intersect and comm -12 out
#     --in-memory      ours with its own budget (the machine's), not --memory, so
#                      that it stays in memory; sort keeps -S SIZE
#     --before PATH    an earlier build of the companion: its --except measured
#                      just before ours, and its lines checked too
#     --floor          ours on the list alone, no other list, beside: the sorted
#                      run that --except cannot go below
set -euo pipefail
cd "$(dirname "$0")/.."

lines=5000000
other=500000
memory=2G
except_only=0
in_memory=0
before=""
floor=0
while [ $# -gt 0 ]; do
  case $1 in
    --lines) lines=$2; shift ;;
    --other-lines) other=$2; shift ;;
    --memory) memory=$2; shift ;;
    --except-only) except_only=1 ;;
    --in-memory) in_memory=1 ;;
    --before) before=$(realpath "$2"); shift ;;
    --floor) floor=1 ;;
    *) echo "usage: bash bench/lists.sh [--lines N] [--other-lines M] [--memory SIZE] [--except-only] [--in-memory] [--before PATH] [--floor]" >&2; exit 2 ;;
  esac
  shift
done

source bench/keyword_lists.sh
data=bench/data/lists
mkdir -p "$data/tmp"

all=$(keyword_list "$data" "$lines")
# The other list: every other line of a generated list twice its size (drawn
# from the same words, so many are in the first list), and lines of its own.
used=$data/used-$other.lf
if [ ! -s "$used" ]; then
  small=$(keyword_list "$data" "$((other * 2))")
  awk 'NR % 2 == 0 { print; next } { print "not-in-the-list-" NR }' "$small" >"$used"
fi

used_kb() { df --output=used -k "$data/tmp" | tail -1; }

# measure NAME COMMAND: wall seconds, peak resident MiB and the most disk the
# shell command took (MiB), sampled twice a second.
measure() {
  local name=$1; shift
  sync
  local base peak; base=$(used_kb); peak=$base
  /usr/bin/time -f '%e %M' -o "$data/time" bash -c "$*" >/dev/null &
  local pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    local now; now=$(used_kb)
    [ "$now" -gt "$peak" ] && peak=$now
    sleep 0.5
  done
  wait "$pid"
  read -r wall rss <"$data/time"
  printf '%-44s %8s s %8s MiB %8s MiB disk\n' "$name" "$wall" "$((rss / 1024))" "$(((peak - base) / 1024))"
}

echo "$(wc -l <"$all") lines ($(du -m "$all" | cut -f1) MB) against $(wc -l <"$used") lines ($(du -m "$used" | cut -f1) MB), --memory / -S $memory"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
export LC_ALL=C
ours_memory="--memory $memory"
[ "$in_memory" = 1 ] && ours_memory=""
ours="'$cli' -q $ours_memory --line-ends lf --temp-dir '$data/tmp'"
if [ "$floor" = 1 ]; then
  measure "ours, no other list" "$ours -o '$data/ours-alone' '$all'"
  rm -f "$data/ours-alone"
fi
if [ -n "$before" ]; then
  measure "earlier build --except" "'$before' -q $ours_memory --line-ends lf --temp-dir '$data/tmp' --except '$used' -o '$data/before-except' '$all'"
fi
sorts="sort -u -S $memory -T '$data/tmp' '$all' >'$data/a' && sort -u -S $memory -T '$data/tmp' '$used' >'$data/b'"
measure "ours --except" "$ours --except '$used' -o '$data/ours-except' '$all'"
measure "sort -u both, comm -23" "$sorts && comm -23 '$data/a' '$data/b' >'$data/theirs-except'"
rm -f "$data/a" "$data/b"
whats=except
if [ "$except_only" = 0 ]; then
  measure "ours --intersect" "$ours --intersect '$used' -o '$data/ours-intersect' '$all'"
  measure "sort -u both, comm -12" "$sorts && comm -12 '$data/a' '$data/b' >'$data/theirs-intersect'"
  rm -f "$data/a" "$data/b"
  whats="except intersect"
fi
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
# comm's lines ascend and ours descend, both in byte order: one is the other reversed.
for what in $whats; do
  tac "$data/theirs-$what" | cmp -s - "$data/ours-$what" ||
    { echo "the outputs of $what differ" >&2; exit 1; }
done
if [ -n "$before" ]; then
  cmp -s "$data/before-except" "$data/ours-except" ||
    { echo "the earlier build's --except differs" >&2; exit 1; }
fi
echo "same lines"
rm -f "$data"/ours-* "$data"/theirs-* "$data"/before-*
