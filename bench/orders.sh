#!/usr/bin/env bash
# The list's own order and counts, side by side in one run, on a generated
# keyword list with LF ends:
#   - in memory: --order first beside the default sorted order and
#     awk '!seen[$0]++' (whose output --order first must equal byte for byte);
#   - counts: -c beside LC_ALL=C sort | uniq -c (the same counts per line);
#   - a large list with --memory: --order first beside sorted, same budget,
#     with the peak memory of each (/usr/bin/time %M).
# Writes the figures to bench/ORDERS.md. Not run in CI.
#
#   bash bench/orders.sh [--lines N] [--large-lines N] [--memory SIZE]
#     --lines N        lines of the list done in memory (default 50000000, 930 MiB)
#     --large-lines N  lines of the large list (default 540000000, about 10 GB);
#                      0 leaves the large list out
#     --memory SIZE    the large list's budget (default 2G)
#
# Needs about 4 times the large list's size free on the disk of bench/data.
set -euo pipefail
cd "$(dirname "$0")/.."

lines=50000000
large_lines=540000000
memory=2G
while [ $# -gt 0 ]; do
  case $1 in
    --lines) lines=$2; shift ;;
    --large-lines) large_lines=$2; shift ;;
    --memory) memory=$2; shift ;;
    *) echo "usage: bash bench/orders.sh [--lines N] [--large-lines N] [--memory SIZE]" >&2; exit 2 ;;
  esac
  shift
done

source bench/keyword_lists.sh
data=bench/data/orders
mkdir -p "$data/tmp"
report=bench/ORDERS.md

# measure NAME COMMAND...: "NAME wall-seconds peak-MiB user-seconds system-seconds".
measure() {
  local name=$1; shift
  sync
  /usr/bin/time -f "%e %M %U %S" -o "$data/time.$name" "$@"
  read -r wall rss user sys <"$data/time.$name"
  echo "$name $wall $((rss / 1024)) $user $sys"
}

# Counts as "count<TAB>line" in byte order, from ours (-c) or from uniq -c.
normal_counts() { LC_ALL=C sort "$1"; }
uniq_counts() { sed -E 's/^ *([0-9]+) /\1\t/' "$1" | LC_ALL=C sort; }

list=$(keyword_list "$data" "$lines")
list_mb=$(( $(stat -L -c %s "$list") / 1048576 ))
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
rows=()
checks=()

rows+=("$(measure sorted "$cli" -q --line-ends lf -o "$data/sorted.txt" "$list")")
rows+=("$(measure first "$cli" -q --line-ends lf --order first -o "$data/first.txt" "$list")")
# awk has no -o: its output goes through the shell.
rows+=("$(measure awk bash -c 'LC_ALL=C awk '"'"'!seen[$0]++'"'"' "$1" >"$2"' - "$list" "$data/awk.txt")")
checks+=("--order first and awk: $(cmp -s "$data/first.txt" "$data/awk.txt" && echo same bytes || echo DIFFERENT)")
rm -f "$data/sorted.txt" "$data/first.txt" "$data/awk.txt"

rows+=("$(measure count "$cli" -q --line-ends lf -c -o "$data/count.txt" "$list")")
rows+=("$(measure sort-uniq-c bash -c 'LC_ALL=C sort -S 50% -T "$3" "$1" | LC_ALL=C uniq -c >"$2"' - "$list" "$data/uniq.txt" "$data/tmp")")
same_counts=$(cmp -s <(normal_counts "$data/count.txt") <(uniq_counts "$data/uniq.txt") && echo same || echo DIFFERENT)
checks+=("-c and sort | uniq -c: $same_counts counts per line")
rm -f "$data/count.txt" "$data/uniq.txt"

if [ "$large_lines" != 0 ]; then
  large=$(keyword_list "$data" "$large_lines")
  large_mb=$(( $(stat -L -c %s "$large") / 1048576 ))
  rows+=("$(measure "sorted-$memory" "$cli" -q --line-ends lf --memory "$memory" --temp-dir "$data/tmp" -o "$data/large-sorted.txt" "$large")")
  rows+=("$(measure "first-$memory" "$cli" -q --line-ends lf --order first --memory "$memory" --temp-dir "$data/tmp" -o "$data/large-first.txt" "$large")")
  # The same lines in both: the distinct lines of the list, whatever their order.
  same_lines=$(cmp -s "$data/large-sorted.txt" <(LC_ALL=C sort -r -S "$memory" -T "$data/tmp" "$data/large-first.txt") && echo same || echo DIFFERENT)
  checks+=("--order first and sorted with --memory $memory: $same_lines lines")
  rm -f "$data/large-sorted.txt" "$data/large-first.txt"
fi
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

{
  echo "# The list's own order and counts"
  echo
  echo "Measured with \`bash bench/orders.sh --lines $lines --large-lines $large_lines --memory $memory\`"
  echo "on $(date +%F), $(nproc) cores, $(free -g | awk '/Mem:/ {print $2}') GiB of memory, $(uname -r); load average $load_before before, $load_after after."
  echo "One run of each, one after the other, on the same files (LF ends, from \`chenglan-bench-generate keywords\`):"
  echo "keywords-$lines.lf ($list_mb MiB)$([ "$large_lines" != 0 ] && echo " and keywords-$large_lines.lf ($large_mb MiB)")."
  echo
  echo "| run | wall s | peak MiB | user s | system s |"
  echo "|---|---:|---:|---:|---:|"
  for row in "${rows[@]}"; do
    read -r name wall rss user sys <<<"$row"
    echo "| $name | $wall | $rss | $user | $sys |"
  done
  echo
  echo "sorted, first, count: \`chenglan-dedup-cli --line-ends lf\` with \`--order first\` or \`-c\`;"
  echo "awk: \`LC_ALL=C awk '!seen[\$0]++'\`; sort-uniq-c: \`LC_ALL=C sort -S 50% | LC_ALL=C uniq -c\`;"
  [ "$large_lines" = 0 ] || echo "sorted-$memory and first-$memory: ours with \`--memory $memory\` on the large list."
  echo
  for check in "${checks[@]}"; do echo "- $check"; done
} >"$report"
cat "$report"
