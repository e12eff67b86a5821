#!/usr/bin/env bash
# Lists larger than memory: a generated keyword list of about 10 GB (540 M
# lines), ours with --memory 2G beside LC_ALL=C sort -r -u -S 2G (the same
# memory), one after the other on the same file with LF ends; then 1 GB (54 M
# lines) with --memory 256M beside ours in memory. Checks that the outputs are
# the same bytes, and writes the figures to bench/LARGE.md. Not run in CI.
#
#   bash bench/large.sh [--lines N] [--memory SIZE] [--small-lines N] [--small-memory SIZE]
#
# Needs about 3 times the list's size free on the disk of bench/data (the
# list, the runs or sort's temporary files, the two outputs).
set -euo pipefail
cd "$(dirname "$0")/.."

lines=540000000
memory=2G
small_lines=54000000
small_memory=256M
while [ $# -gt 0 ]; do
  case $1 in
    --lines) lines=$2; shift ;;
    --memory) memory=$2; shift ;;
    --small-lines) small_lines=$2; shift ;;
    --small-memory) small_memory=$2; shift ;;
    *) echo "usage: bash bench/large.sh [--lines N] [--memory SIZE] [--small-lines N] [--small-memory SIZE]" >&2; exit 2 ;;
  esac
  shift
done

source bench/keyword_lists.sh
data=bench/data/large
mkdir -p "$data/tmp"
report=bench/LARGE.md

used_kb() { df --output=used -k "$data/tmp" | tail -1; }

# measure NAME OUT COMMAND...: wall seconds, peak resident MiB, the most disk
# the run took beyond what was in use when it began (MiB), and for ours the
# moment its merge began (the output's file opened beside the runs' one) with
# the CPU seconds spent until then.
measure() {
  local name=$1 out=$2; shift 2
  rm -f "$out"
  sync
  local base; base=$(used_kb)
  local peak=$base merge="" cpu_at_merge=""
  local start; start=$(date +%s.%N)
  /usr/bin/time -f "%e %M %U %S" -o "$data/time.$name" "$@" &
  local timer=$!
  while kill -0 "$timer" 2>/dev/null; do
    local u; u=$(used_kb); [ "$u" -gt "$peak" ] && peak=$u
    if [ -z "$merge" ]; then
      local pid; pid=$(pgrep -P "$timer" | head -1 || true)
      if [ -n "$pid" ] && [ "$(ls -l /proc/"$pid"/fd 2>/dev/null | grep -c "$PWD/$data.*(deleted)")" -ge 2 ]; then
        merge=$(echo "$(date +%s.%N) $start" | awk '{printf "%.1f", $1 - $2}')
        cpu_at_merge=$(awk '{printf "%.1f", ($14 + $15) / 100}' /proc/"$pid"/stat 2>/dev/null || true)
      fi
    fi
    sleep 0.5
  done
  wait "$timer"
  read -r wall rss user sys <"$data/time.$name"
  echo "$name $wall $((rss / 1024)) $(((peak - base) / 1024)) ${merge:-–} ${cpu_at_merge:-–} $user $sys"
}

big=$(keyword_list "$data" "$lines")
small=$(keyword_list "$data" "$small_lines")
size_mb=$(( $(stat -c %s "$big") / 1048576 ))
small_mb=$(( $(stat -c %s "$small") / 1048576 ))
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

rows=()
rows+=("$(measure ours "$data/ours.txt" "$cli" -q --line-ends lf --memory "$memory" --temp-dir "$data/tmp" -o "$data/ours.txt" "$big")")
rows+=("$(measure sort "$data/sort.txt" env LC_ALL=C sort -r -u -S "$memory" -T "$data/tmp" -o "$data/sort.txt" "$big")")
same_big=$(cmp -s "$data/ours.txt" "$data/sort.txt" && echo same || echo DIFFERENT)
rm -f "$data/ours.txt" "$data/sort.txt"
rows+=("$(measure ours-in-memory "$data/mem.txt" "$cli" -q --line-ends lf -o "$data/mem.txt" "$small")")
rows+=("$(measure ours-$small_memory "$data/pieces.txt" "$cli" -q --line-ends lf --memory "$small_memory" --temp-dir "$data/tmp" -o "$data/pieces.txt" "$small")")
same_small=$(cmp -s "$data/mem.txt" "$data/pieces.txt" && echo same || echo DIFFERENT)
rm -f "$data/mem.txt" "$data/pieces.txt"
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

{
  echo "# Lists larger than memory"
  echo
  echo "Measured with \`bash bench/large.sh --lines $lines --memory $memory --small-lines $small_lines --small-memory $small_memory\`"
  echo "on $(date +%F), $(nproc) cores, $(free -g | awk '/Mem:/ {print $2}') GiB of memory, $(uname -r); load average $load_before before, $load_after after."
  echo
  echo "Files: keywords-$lines.lf ($size_mb MiB) and keywords-$small_lines.lf ($small_mb MiB) from \`chenglan-bench-generate keywords\`, LF ends."
  echo "Disk: the most the run took beyond what was in use when it began (runs or sort's temporary files, and the output being written)."
  echo "Merge began: seconds from the start until ours opened the output's file beside its runs; CPU until then: user + system seconds of reading, sorting and writing the runs."
  echo
  echo "| run | wall s | peak MiB | disk MiB | merge began s | CPU until then s | user s | system s |"
  echo "|---|---:|---:|---:|---:|---:|---:|---:|"
  for row in "${rows[@]}"; do
    read -r name wall rss disk merge cpu user sys <<<"$row"
    echo "| $name | $wall | $rss | $disk | $merge | $cpu | $user | $sys |"
  done
  echo
  echo "Outputs: ours (--memory $memory) and sort -r -u on $size_mb MiB: $same_big; ours in memory and ours with --memory $small_memory on $small_mb MiB: $same_small."
} >"$report"
cat "$report"
