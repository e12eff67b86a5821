#!/usr/bin/env bash
# win32_e2e.sh EMULATOR... -- chenglan-dedup.exe [SCREENSHOT.png]
#
# The real Windows program under Wine, driven like a user would: find its
# window, click 按钮1, type a path into the system's open-file dialog, press
# Enter, wait for the output and compare it byte for byte; then press Esc and
# expect exit code 0. Given a file name, it also saves a picture of the window.
# Needs a display (xvfb-run) and xdotool; ImageMagick's import for the picture.
set -euo pipefail
emulator=()
while [ "$1" != "--" ]; do emulator+=("$1"); shift; done
shift
program=$1
screenshot=${2:-}
here=$(cd "$(dirname "$0")" && pwd)

if [ -z "${DISPLAY:-}" ]; then
  echo "no display: run under xvfb-run"
  exit 77
fi

fail() {
  echo "FAIL: $*"
  [ -n "${CHENGLAN_E2E_FAILSHOT:-}" ] && import -window root "$CHENGLAN_E2E_FAILSHOT" 2>/dev/null
  exit 1
}
# Wine names the Unix root drive Z:.
windows_path() { local p=${1//\//\\}; echo "Z:$p"; }
# wait_for SECONDS COMMAND...: until the command prints something; prints it.
wait_for() {
  local seconds=$1 out
  shift
  for _ in $(seq $((seconds * 5))); do
    out=$("$@" 2>/dev/null | head -n 1) || true
    if [ -n "$out" ]; then echo "$out"; return 0; fi
    sleep 0.2
  done
  return 1
}

work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Wine draws the frame and caption itself (no window manager here), and does
# not wait for a window manager when the window goes.
"${emulator[@]}" reg import "$(windows_path "$here/e2e-windows.reg")" >/dev/null 2>&1 ||
  fail "Wine did not start (is WINEPREFIX an absolute path?)"
marlett=/usr/share/wine/fonts/marlett.ttf
if [ -n "$screenshot" ] && [ -f "$marlett" ]; then
  # Wine draws the caption buttons with this font of its own, which some
  # packagings leave where Wine does not look; without it they show as 0 1 r.
  "${emulator[@]}" cmd /c "if not exist C:\\windows\\Fonts\\marlett.ttf copy $(windows_path "$marlett") C:\\windows\\Fonts\\" >/dev/null 2>&1 || true
fi

mkdir "$work/in"
input=$work/in/list.txt
printf 'b\r\na\r\nb\r\nc\r\n\r\nc' >"$input"
expected=$'c\r\nb\r\na\r\n\r\n'
output="${input}_已去除重复完毕.txt"

CHENGLAN_WINE_EXEC=1 "${emulator[@]}" "$program" >"$work/stdout" 2>"$work/stderr" &
pid=$!

window=$(wait_for 60 xdotool search --all --onlyvisible --pid "$pid" --name 'v1\.0') ||
  fail "no window of the program appeared"
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" = 607 ] && [ "$HEIGHT" = 372 ] || fail "window is ${WIDTH}x${HEIGHT}, not 607x372"

if [ -n "$screenshot" ]; then
  sleep 1  # let it paint
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$screenshot"
  echo "saved $screenshot"
fi

# 按钮1 covers client x 0..271, y 104..223: this point is inside it for any
# frame up to 40 pixels wide and caption up to 80 pixels high.
xdotool mousemove --window "$window" 136 190 click 1
dialog=$(wait_for 60 xdotool search --all --onlyvisible --pid "$pid" --name '打开要去重的文件') ||
  fail "the open-file dialog did not appear"
sleep 1
xdotool windowfocus --sync "$dialog"
xdotool type --delay 20 "$(windows_path "$input")"
xdotool key Return

wait_for 60 ls "$output" >/dev/null || fail "no output file $output"
# Written under a temporary name and renamed: once it is there it is whole.
cmp -s "$output" <(printf '%s' "$expected") || fail "output bytes differ: $(od -An -c "$output")"
[ "$(ls "$work/in")" = "$(printf 'list.txt\nlist.txt_已去除重复完毕.txt')" ] ||
  fail "unexpected files: $(ls "$work/in")"
cmp -s "$input" <(printf 'b\r\na\r\nb\r\nc\r\n\r\nc') || fail "the input changed"

xdotool windowfocus --sync "$window"
xdotool key Escape
for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$pid" 2>/dev/null && fail "Esc did not end the program"
rc=0
wait "$pid" || rc=$?
pid=
[ "$rc" = 0 ] || fail "exit code $rc"
echo "ok: output right, exit code 0"

# The window closed while a job writes: the process ends with exit code 0, the
# earlier output stands (or the whole new one, when the move came first) and
# the file being written is gone with it.
mkdir "$work/big"
big=$work/big/big.txt
awk 'BEGIN { for (i = 1; i <= 8000000; i++) printf "%08x%08x\r\n", (i * 7919) % 2147483647, i }' >"$big"
printf 'an earlier output\r\n' >"${big}_已去除重复完毕.txt"
CHENGLAN_WINE_EXEC=1 "${emulator[@]}" "$program" >"$work/stdout" 2>"$work/stderr" &
pid=$!
window=$(wait_for 60 xdotool search --all --onlyvisible --pid "$pid" --name 'v1\.0') ||
  fail "no window of the program appeared the second time"
xdotool mousemove --window "$window" 136 190 click 1
dialog=$(wait_for 60 xdotool search --all --onlyvisible --pid "$pid" --name '打开要去重的文件') ||
  fail "the open-file dialog did not appear the second time"
sleep 1
xdotool windowfocus --sync "$dialog"
xdotool type --delay 20 "$(windows_path "$big")"
xdotool key Return
# The file being written has a name of the program's own pattern on Windows.
wait_for 120 compgen -G "$work/big/.chenglan-*" >/dev/null || fail "the job's write was never seen"
xdotool windowfocus --sync "$window"
xdotool key Escape
for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$pid" 2>/dev/null && fail "Esc during a write did not end the program"
rc=0
wait "$pid" || rc=$?
pid=
[ "$rc" = 0 ] || fail "exit code $rc after Esc during a write"
sleep 1  # the server closes the last handles of the process
left=$(ls -A "$work/big")
[ "$left" = "$(printf 'big.txt\nbig.txt_已去除重复完毕.txt')" ] || fail "files left beside the output: $left"
if [ "$(head -c 17 "${big}_已去除重复完毕.txt")" = "an earlier output" ]; then
  kept="the earlier output kept"
elif [ "$(stat -c %s "${big}_已去除重复完毕.txt")" = "$(stat -c %s "$big")" ]; then
  kept="the output moved into place whole just before the close"
else
  fail "a partial output stands: $(stat -c %s "${big}_已去除重复完毕.txt") bytes"
fi
echo "ok: the window closed during a write: exit code 0, $kept, nothing left"
echo "PASS: output right, exit code 0; a close during a write leaves nothing"
