#!/usr/bin/env bash
# Adversarial shapes under a memory budget: the peak resident memory and the
# most scratch disk (the runs' nameless files, read from /proc while the run
# goes) of chenglan-dedup-cli --memory M, for each shape and budget. Writes a
# Markdown table to bench/SHAPES.md. Not run in CI.
#
#   bash bench/shapes.sh [--cli PATH] [--label NAME] [--budgets "64M 256M"] [--inputs-only]
#                        [--kinds "utf16 stdin union"]
#
# CHENGLAN_SHAPE_MIB sets the size of the list behind the UTF-16, standard
# input and union shapes (1024 by default: a 2 GB UTF-16 list; 1800 makes the
# 2 GB list for standard input and the union of four 500 MB lists). --kinds
# chooses among those three.
#
# --cli measures another build (such as an earlier one) under the same shapes;
# the table gets one row per shape, budget and label. --inputs-only measures
# only the UTF-16, standard input and union shapes. Needs about 1.5 GB free
# on the disk of bench/data.
set -euo pipefail
cd "$(dirname "$0")/.."

cli=""
label=this
budgets="64M 256M"
shapes="long-30M long-120M one-256M empty-50M distinct-short"
kinds="utf16 stdin union"
while [ $# -gt 0 ]; do
  case $1 in
    --cli) cli=$2; shift ;;
    --label) label=$2; shift ;;
    --budgets) budgets=$2; shift ;;
    --inputs-only) shapes="" ;;
    --kinds) kinds=$2; shift ;;
    *) echo "usage: bash bench/shapes.sh [--cli PATH] [--label NAME] [--budgets LIST] [--inputs-only] [--kinds LIST]" >&2; exit 2 ;;
  esac
  shift
done
if [ -z "$cli" ]; then
  cmake --preset linux >/dev/null
  cmake --build --preset linux -j2 --target chenglan-dedup-cli >/dev/null
  cli=$PWD/build/linux/src/cli/chenglan-dedup-cli
fi
data=bench/data/shapes
mkdir -p "$data"
report=bench/SHAPES.md

# make NAME: the shape's file, made once.
make_shape() {
  local file=$data/$1
  [ -s "$file" ] && { echo "$file"; return; }
  python3 - "$1" "$file.part" <<'PY'
import random, sys
name, path = sys.argv[1], sys.argv[2]
MiB = 1 << 20
with open(path, "wb") as f:
    if name == "long-30M":  # 12 distinct lines of 30 MiB
        for i in range(12):
            f.write(bytes([65 + i]) * (30 * MiB) + b"\r\n")
    elif name == "long-120M":  # 5 lines of 120 MiB, two of them equal
        for c in b"PQRSP":
            f.write(bytes([c]) * (120 * MiB) + b"\r\n")
    elif name == "one-256M":  # one line of 4 x 64 MiB, twice, then a short one
        f.write(b"L" * (256 * MiB) + b"\r\n" + b"L" * (256 * MiB) + b"\r\nx\r\n")
    elif name == "empty-50M":  # 50 M empty lines
        f.write(b"\r\n" * (50 * 1000 * 1000))
    elif name.startswith("keys-"):  # distinct and repeated keys, shuffled: keys-MiB
        r = random.Random(29)
        n = int(name.split("-")[1]) * MiB // 12
        # Drawn a block at a time, so that a list of gigabytes needs no list of its keys.
        for k in range(0, n, 100000):
            f.write(b"".join(b"key%07d\r\n" % r.randrange(n // 2) for _ in range(min(100000, n - k))))
    elif name == "distinct-short":  # 50 M distinct lines of 9 bytes, shuffled
        r = random.Random(17)
        keys = list(range(50 * 1000 * 1000))
        r.shuffle(keys)
        for k in range(0, len(keys), 100000):
            f.write(b"".join(b"%09d\r\n" % n for n in keys[k:k + 100000]))
PY
  mv "$file.part" "$file"
  echo "$file"
}

# measure BUDGET STDIN ARG...: peak RSS MiB, peak scratch MiB, seconds, exit
# code of the run on the arguments, with standard input from STDIN ("" for
# none). The runs go to a folder of their own, so that the output's file
# (nameless too while it is written) is not counted with them; the folder by
# its real path, as /proc tells the files.
measure() {
  local budget=$1 stdin=$2 out=$data/out.txt
  shift 2
  rm -f "$out"
  mkdir -p "$data/tmp"
  python3 - "$cli" "$budget" "$stdin" "$out" "$(cd "$data/tmp" && pwd -P)" "$@" <<'PY'
import os, subprocess, sys, time, resource
cli, budget, stdin, out, tmp = sys.argv[1:6]
start = time.time()
p = subprocess.Popen([cli, "-q", "--memory", budget, "--temp-dir", tmp, "-o", out] + sys.argv[6:],
                     stdin=open(stdin, "rb") if stdin else subprocess.DEVNULL)
peak = 0
while p.poll() is None:
    held = 0
    try:
        for fd in os.listdir(f"/proc/{p.pid}/fd"):
            try:
                target = os.readlink(f"/proc/{p.pid}/fd/{fd}")
                if target.startswith(tmp + "/") and target.endswith("(deleted)"):
                    held += os.stat(f"/proc/{p.pid}/fd/{fd}").st_blocks * 512
            except OSError:
                pass
    except OSError:
        pass
    peak = max(peak, held)
    time.sleep(0.02)
wall = time.time() - start
rss = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024
print(f"{rss} {peak // (1 << 20)} {wall:.1f} {p.returncode}")
PY
}

[ -s "$report" ] || {
  echo "| Shape | Input MiB | --memory | Build | Exit | Peak RSS MiB | Bound (budget + 64) | Scratch peak MiB | Scratch / input | Seconds |"
  echo "|---|---|---|---|---|---|---|---|---|---|"
} >"$report"
# row SHAPE INPUT-BYTES BUDGET STDIN ARG...: measures and adds a row.
row() {
  local shape=$1 size=$(( $2 >> 20 )) budget=$3 rss scratch wall code bound ratio
  shift 3
  read -r rss scratch wall code < <(measure "$budget" "$@")
  bound=$(( ${budget%M} + 64 ))
  ratio=$(python3 -c "print(f'{$scratch / max($size, 1):.2f}')")
  echo "| $shape | $size | $budget | $label | $code | $rss | $bound | $scratch | $ratio | $wall |" |
    tee -a "$report"
}

# The other kinds of input, of keys-$inputs MiB each: the list as UTF-16 (twice
# the bytes), from standard input, and cut into a union of four lists.
inputs=${CHENGLAN_SHAPE_MIB:-1024}
keys=$(make_shape "keys-$inputs")
utf16=$data/keys-$inputs.utf16
case " $kinds " in *" utf16 "*)
  [ -s "$utf16" ] || { iconv -f ASCII -t UTF-16 "$keys" >"$utf16.part" && mv "$utf16.part" "$utf16"; } ;;
esac
case " $kinds " in *" union "*)
  [ -s "$data/keys-$inputs.q3" ] || split -n l/4 -d -a 1 "$keys" "$data/keys-$inputs.q" ;;
esac
for budget in $budgets; do
  for kind in $kinds; do
    case $kind in
      utf16) row "utf16-$((2 * inputs))M" "$(stat -c %s "$utf16")" "$budget" "" "$utf16" ;;
      stdin) row "stdin-${inputs}M" "$(stat -c %s "$keys")" "$budget" "$keys" - ;;
      union) row "union-4x$((inputs / 4))M" "$(stat -c %s "$keys")" "$budget" "" --union \
        "$data/keys-$inputs.q0" "$data/keys-$inputs.q1" "$data/keys-$inputs.q2" "$data/keys-$inputs.q3" ;;
    esac
  done
done

for shape in $shapes; do
  file=$(make_shape "$shape")
  size=$(( $(stat -c %s "$file") >> 20 ))
  # Under 16M the distinct lines make more runs than one merge pass takes.
  extra=""
  [ "$shape" = distinct-short ] && extra=16M
  for budget in $budgets $extra; do
    read -r rss scratch wall code < <(measure "$budget" "" "$file")
    bound=$(( ${budget%M} + 64 ))
    ratio=$(python3 -c "print(f'{$scratch / max($size, 1):.2f}')")
    row="| $shape | $size | $budget | $label | $code | $rss | $bound | $scratch | $ratio | $wall |"
    echo "$row" | tee -a "$report"
  done
done
rm -f "$data/out.txt"
