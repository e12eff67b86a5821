#!/usr/bin/env bash
# Times chenglan-dedup-cli beside LC_ALL=C sort -r -u, awk '!s[$0]++' and the
# reference record pipeline on generated files, checks that our outputs are
# byte for byte those of sort (all files) and of the reference (1 M lines), and
# writes the medians to bench/RESULTS.md with a plot, bench/results.png.
#
#   bash bench/run.sh [--quick] [--runs N]
#     --quick   1 M-line files only (about a minute)
#     --runs N  runs of each program on each file (default 3); the median counts
#     --report  only write the report and the plot again from the last run's figures
#     --utf16   only the keyword lists against the same lists in UTF-16 (keywords-utf16),
#               ours on both, in memory and in pieces (--memory 64M); written to bench/UTF16.md
#     --before PATH  with --utf16: an earlier build of the companion measured beside this one,
#               its runs taken in turn with this build's
#     --sizes "N ..."  the lines of the lists (default 1000000 5000000 50000000)
#
# The full run needs about 4 GB of disk in bench/data and some 15 minutes.
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0
utf16=0
before=""
runs=3
sizes=()
measure_now=1
while [ $# -gt 0 ]; do
  case $1 in
    --quick) quick=1 ;;
    --runs) runs=$2; shift ;;
    --report) measure_now=0 ;;
    --utf16) utf16=1 ;;
    --before) before=$2; shift ;;
    --sizes) read -r -a sizes <<<"$2"; shift ;;
    *) echo "usage: bash bench/run.sh [--quick] [--runs N] [--report] [--utf16 [--before PATH]] [--sizes LIST]" >&2; exit 2 ;;
  esac
  shift
done

cmake --preset linux >/dev/null
cmake --build --preset linux -j2 --target chenglan-dedup-cli chenglan-bench-generate chenglan-bench-reference >/dev/null
cli=build/linux/src/cli/chenglan-dedup-cli
generate=build/linux/bench/chenglan-bench-generate
reference=build/linux/bench/chenglan-bench-reference

data=bench/data
work=$data/out
mkdir -p "$data" "$work"
results=bench/RESULTS.md
plot=bench/results.png
table=$work/table.tsv      # one row per file and program
checks=$work/checks.tsv    # one row per output check
meta=$work/meta            # runs, load before and after
failures=0

if [ ${#sizes[@]} = 0 ]; then
  if [ $quick = 1 ]; then sizes=(1000000); else sizes=(1000000 5000000 50000000); fi
fi
kinds=(keywords urls distinct equal long)

# The file of a kind and size, with CR LF ends, and the same lines with LF ends
# for sort and awk (no generated line holds a CR), unless a third word says
# only the first.
ensure_data() {
  local kind=$1 size=$2 base=$data/$1-$2
  if [ ! -s "$base.txt" ]; then
    echo "generating $base.txt" >&2
    "$generate" "$kind" "$size" "$base.txt.part" && mv "$base.txt.part" "$base.txt"
  fi
  if [ $# = 2 ] && [ ! -s "$base.lf" ]; then
    tr -d '\r' <"$base.txt" >"$base.lf.part" && mv "$base.lf.part" "$base.lf"
  fi
}

# measure NAME FILE COMMAND...: runs the command $runs times; appends the
# medians of wall time (s) and peak resident memory (KB) to the table.
measure() {
  local name=$1 file=$2
  shift 2
  local times=() mems=() i
  for ((i = 0; i < runs; i++)); do
    sync
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null
    read -r t m <"$work/time"
    times+=("$t")
    mems+=("$m")
  done
  local mt mm
  mt=$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  mm=$(printf '%s\n' "${mems[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  printf '%s\t%s\t%s\t%s\t%s\n' "$file" "$name" "$mt" "$mm" "$(IFS=,; echo "${times[*]}")" >>"$table"
  echo "  $name: median $mt s, $mm KB (runs: ${times[*]})" >&2
}

check() {
  local what=$1 file=$2 expected=$3 got=$4
  if cmp -s "$expected" "$got"; then
    echo "$file	$what	same" >>"$checks"
  else
    echo "$file	$what	DIFFERENT" >>"$checks"
    echo "  CHECK FAILED: $what" >&2
    failures=$((failures + 1))
  fi
}

run_all() {
: >"$table"
: >"$checks"
local load_before size kind file in lf
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for size in "${sizes[@]}"; do
  for kind in "${kinds[@]}"; do
    # At 50 M lines only the keyword list: the others hold the same story at 5 M.
    if [ "$size" = 50000000 ] && [ "$kind" != keywords ]; then continue; fi
    ensure_data "$kind" "$size"
    file=$kind-$size
    in=$data/$file.txt
    lf=$data/$file.lf
    echo "== $file ($(stat -c %s "$in") bytes)" >&2
    measure ours "$file" "$cli" -q -o "$work/ours.txt" "$in"
    measure sort "$file" env LC_ALL=C sort -r -u -o "$work/sort.txt" "$lf"
    measure awk "$file" sh -c 'exec mawk "!s[\$0]++" "$1" >"$2"' sh "$lf" "$work/awk.txt"
    sed 's/$/\r/' "$work/sort.txt" >"$work/sort-crlf.txt"
    check "ours = sort -r -u" "$file" "$work/sort-crlf.txt" "$work/ours.txt"
    if [ "$(wc -l <"$work/awk.txt")" != "$(wc -l <"$work/ours.txt")" ]; then
      echo "$file	as many lines as awk	DIFFERENT" >>"$checks"
      failures=$((failures + 1))
    fi
    if [ "$size" = 1000000 ]; then
      "$cli" -q --mode 2 -o "$work/ours-2.txt" "$in"
      check "mode 2 = mode 1" "$file" "$work/ours.txt" "$work/ours-2.txt"
      measure reference "$file" "$reference" "$in" "$work/reference.txt"
      check "ours = reference" "$file" "$work/reference.txt" "$work/ours.txt"
    fi
    rm -f "$work"/*.txt
  done
done
printf '%s\n%s\n%s\n' "$runs" "$load_before" "$(cut -d' ' -f1-3 /proc/loadavg)" >"$meta"
}

# The keyword lists beside the same lists as UTF-16, in memory and in pieces:
# each run of each build, kind and way taken in turn, so that a change of load
# falls on all alike. This build's UTF-16 outputs are checked to be the same in
# memory and in pieces, to hold as many lines as the byte list's, and to be
# strictly descending in code units.
run_utf16() {
  local size file u16 lines8 lines16 order load_before r build where kind input t m same
  local builds=("this=$cli")
  [ -n "$before" ] && builds=("before=$before" "${builds[@]}")
  table=$work/utf16.tsv
  : >"$table"
  : >"$checks"
  load_before=$(cut -d' ' -f1-3 /proc/loadavg)
  for size in "${sizes[@]}"; do
    ensure_data keywords "$size" crlf-only
    file=keywords-$size
    u16=$data/$file.utf16
    if [ ! -s "$u16" ]; then
      "$generate" keywords-utf16 "$size" "$u16.part" && mv "$u16.part" "$u16"
    fi
    echo "== $file: $(stat -c %s "$data/$file.txt") bytes, UTF-16 $(stat -c %s "$u16") bytes" >&2
    for ((r = 0; r < runs; r++)); do
      for build in "${builds[@]}"; do
        for where in memory pieces; do
          for kind in bytes utf16; do
            input=$data/$file.txt
            [ $kind = utf16 ] && input=$u16
            local memory=()
            [ $where = pieces ] && memory=(--memory 64M)
            sync
            /usr/bin/time -f "%e %M" -o "$work/time" "${build#*=}" -q "${memory[@]}" \
              -o "$work/$kind-$where.txt" "$input" >/dev/null
            read -r t m <"$work/time"
            printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$file" "${build%%=*}" "$where" "$kind" "$t" "$m" >>"$table"
            echo "  ${build%%=*} $where $kind: $t s, $m KB" >&2
          done
        done
      done
    done
    # The outputs left are this build's, the last in turn.
    same=same
    cmp -s "$work/utf16-memory.txt" "$work/utf16-pieces.txt" || same=DIFFERENT
    cmp -s "$work/bytes-memory.txt" "$work/bytes-pieces.txt" || same=DIFFERENT
    lines8=$(tr -cd '\n' <"$work/bytes-memory.txt" | wc -c)
    lines16=$(iconv -f UTF-16 -t UTF-8 "$work/utf16-memory.txt" | tr -d '\r' | tee "$work/ours16-utf8.txt" | wc -l)
    order=sorted
    LC_ALL=C sort -r -u -c "$work/ours16-utf8.txt" 2>/dev/null || order=UNSORTED
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$file" "$(stat -c %s "$data/$file.txt")" "$(stat -c %s "$u16")" \
      "$lines8" "$lines16" "$order" "$same" >>"$checks"
    rm -f "$work"/*.txt
  done
  python3 - "$table" "$checks" "$load_before" "$(cut -d' ' -f1-3 /proc/loadavg)" "$runs" "$before" <<'PY' >bench/UTF16.md
import collections, datetime, os, statistics, sys
table, checks, before, after, runs, earlier = sys.argv[1:7]
times = collections.defaultdict(list)
mems = collections.defaultdict(list)
for line in open(table):
    f, build, where, kind, t, m = line.rstrip('\n').split('\t')
    times[f, build, where, kind].append(float(t))
    mems[f, build, where, kind].append(int(m))
builds = ['before', 'this'] if earlier else ['this']
print("# UTF-16 lists beside byte lists\n")
print(f"Measured with `bash bench/run.sh --utf16 --runs {runs}"
      + (" --before EARLIER" if earlier else "") + f"` on {datetime.date.today()} on {os.cpu_count()} cores; "
      f"load average {before} before and {after} after (the machine was shared). Medians of {runs} runs of "
      "`chenglan-dedup-cli -q -o OUT FILE`, in memory and in pieces (`--memory 64M`), each run of each "
      "build, way and list taken in turn; memory is the peak resident set.\n")
print("*keywords* is the byte list of RESULTS.md (CR LF, GBK and ASCII words); *UTF-16* is the same list as Notepad "
      "saves \"Unicode\" (UTF-16 LE behind its mark, each GBK character an ideograph of its own), so both hold the "
      "same repeats. The UTF-16 output is checked to hold as many lines as the byte list's, in strictly descending "
      "code-unit order, and each list's output in pieces to be the same bytes as in memory.\n")
if earlier:
    print(f"*before* is {earlier}; *this* is the build of this commit.\n")
print("| lines | build | way | bytes s | UTF-16 s | UTF-16 / bytes | bytes peak MiB | UTF-16 peak MiB |")
print("|---:|---|---|---:|---:|---:|---:|---:|")
files = list(dict.fromkeys(k[0] for k in times))
for f in files:
    for build in builds:
        for where in ['memory', 'pieces']:
            b = statistics.median(times[f, build, where, 'bytes'])
            u = statistics.median(times[f, build, where, 'utf16'])
            bm = statistics.median(mems[f, build, where, 'bytes']) / 1024
            um = statistics.median(mems[f, build, where, 'utf16']) / 1024
            print(f"| {int(f.split('-')[1]):,} | {build} | {where} | {b:.2f} | {u:.2f} | {u / b:.2f} | {bm:.0f} | {um:.0f} |")
print("\n| lines | bytes MiB | UTF-16 MiB | distinct lines (bytes / UTF-16) | order | pieces = memory |")
print("|---:|---:|---:|---|---|---|")
for line in open(checks):
    f, size8, size16, l8, l16, order, same = line.rstrip('\n').split('\t')
    print(f"| {int(f.split('-')[1]):,} | {int(size8)/2**20:.0f} | {int(size16)/2**20:.0f} | {l8} / {l16} | {order} | {same} |")
print("\nAll runs (s): " + "; ".join(
    f"{f} {build} {where} {kind}: {','.join(f'{t:.2f}' for t in v)}" for (f, build, where, kind), v in times.items()) + ".")
PY
  cat bench/UTF16.md
}

if [ $utf16 = 1 ]; then
  run_utf16
  exit 0
fi

if [ $measure_now = 1 ]; then run_all; fi

# The report.
python3 - "$table" "$checks" "$results" "$data" "$meta" <<'PY'
import collections, os, platform, sys, datetime
table, checks, out, data, meta = sys.argv[1:6]
runs, load_before, load_after = open(meta).read().splitlines()[:3]
rows = collections.defaultdict(dict)
order = []
for line in open(table):
    f, name, t, m, all_runs = line.rstrip('\n').split('\t')
    if f not in rows: order.append(f)
    rows[f][name] = (float(t), int(m), all_runs)
check = collections.defaultdict(list)
for line in open(checks):
    f, what, verdict = line.rstrip('\n').split('\t')
    check[f].append(f"{what}: {verdict}")

def size_of(f): return os.path.getsize(os.path.join(data, f + '.txt'))
cpu = next((l.split(':', 1)[1].strip() for l in open('/proc/cpuinfo') if l.startswith('model name')), platform.processor())
mem_kb = next(int(l.split()[1]) for l in open('/proc/meminfo') if l.startswith('MemTotal'))
nproc = os.cpu_count()
def s(x): return f"{x:.2f}"
def mb(kb): return f"{kb/1024:.0f}"  # MiB
lines = []
w = lines.append
w("# Benchmark results\n")
w(f"Measured with `bash bench/run.sh` on {datetime.date.today()} on a machine with {nproc} cores ({cpu}), "
  f"{mem_kb/1024/1024:.1f} GiB of memory, Linux {platform.release()}; load average {load_before} before the runs "
  f"and {load_after} after (the machine was shared). Each figure is the median of {runs} runs; memory is the peak "
  "resident set as GNU time reports it.\n")
w("- **ours**: `chenglan-dedup-cli -q -o OUT FILE` on the file with CR LF line ends.")
w("- **sort**: `LC_ALL=C sort -r -u -o OUT FILE`, **awk**: `mawk '!s[$0]++' FILE > OUT` (first occurrences, unsorted), "
  "both on the same lines with LF ends.")
w("- **reference**: the record pipeline that the tests hold the engine to (records carrying each line twice, the "
  "record sort, read back), 1 M-line files only.\n")
w("Files (bench/generate.cpp): *keywords* 5–30 bytes of mixed ASCII and GBK words, about half repeated; *urls* "
  "URL-like lines of 46–105 bytes sharing long prefixes; *distinct* keyword-like lines, all different; *equal* one "
  "line every time; *long* one line in 10 000 of the count, 40–300 KB each, sharing 64 KB prefixes. "
  "Sizes and memory are in MiB.\n")
w("| file | MiB | ours s | sort s | awk s | reference s | ours / sort | ours MiB | sort MiB | awk MiB | reference MiB | ours memory / file size | checks |")
w("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|")
for f in order:
    r = rows[f]; size = size_of(f)
    def t(n): return s(r[n][0]) if n in r else "–"
    def m(n): return mb(r[n][1]) if n in r else "–"
    ratio = f"{r['ours'][0]/r['sort'][0]:.2f}" if r['sort'][0] > 0 else "–"
    w(f"| {f} | {size/2**20:.0f} | {t('ours')} | {t('sort')} | {t('awk')} | {t('reference')} | {ratio} | "
      f"{m('ours')} | {m('sort')} | {m('awk')} | {m('reference')} | {r['ours'][1]*1024/size:.2f} | {'; '.join(check[f])} |")
kw = [f for f in order if f.startswith('keywords-')]
if kw:
    per_line = "\nTime per line on the keyword lists (ours): " + ", ".join(
        f"{int(f.split('-')[1])//1000000} M: {rows[f]['ours'][0]/int(f.split('-')[1])*1e9:.0f} ns" for f in kw)
    first, last = kw[0], kw[-1]
    if first != last:
        g = (rows[last]['ours'][0]/int(last.split('-')[1])) / (rows[first]['ours'][0]/int(first.split('-')[1]))
        per_line += f"; from {first} to {last} it changes by a factor of {g:.2f}."
    w(per_line)
w("\nAll runs (s), in order: " + "; ".join(f"{f} {n}: {v[2]}" for f in order for n, v in rows[f].items()) + ".\n")
w("![Time against lines, keyword lists](results.png)\n")
w("How the run came to this, step by step: [STEPS.md](STEPS.md).\n")
open(out, 'w').write("\n".join(lines) + "\n")
# Plot data: keyword lists, seconds by lines.
with open(os.path.join(data, 'out', 'plot.dat'), 'w') as p:
    for f in kw:
        r = rows[f]
        vals = [r[n][0] if n in r else float('nan') for n in ('ours', 'sort', 'awk', 'reference')]
        p.write(f"{int(f.split('-')[1])} " + " ".join(str(v) for v in vals) + "\n")
PY

gnuplot <<GP
set terminal pngcairo size 800,520 font "sans,10"
set output "$plot"
set title "Removing duplicate lines from keyword lists (median wall time)"
set xlabel "lines"
set ylabel "seconds"
set logscale xy
set xrange [7e5:7e7]
set xtics ("1 M" 1e6, "5 M" 5e6, "50 M" 5e7)
set key top left
set grid
set datafile missing "nan"
set key noenhanced
plot "$work/plot.dat" using 1:2 with linespoints title "chenglan-dedup-cli", \
     "" using 1:3 with linespoints title "LC_ALL=C sort -r -u", \
     "" using 1:4 with linespoints title "mawk '!s[\$0]++'", \
     "" using 1:5 with linespoints title "reference record pipeline"
GP
echo "wrote $results and $plot" >&2
if [ $failures -gt 0 ]; then
  echo "$failures output checks failed" >&2
  exit 1
fi
