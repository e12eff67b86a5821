#!/usr/bin/env bash
# The real Linux program on an X display (Xvfb), driven with xdotool through its
# real open-file dialog: two jobs (mode 2 chosen while the dialog is open), the
# output files checked byte for byte, the progress lines on the terminal, then
# Esc while a dialog is open ends the program with exit code 0. Also: nothing
# on standard output when it is no terminal, and advice when there is no display.
#
#   tests/e2e/qt_e2e.sh build/linux/src/ui/qt/chenglan-dedup
#
# Exit code 77 (skipped) when Xvfb, xdotool or script is missing.
set -euo pipefail

program=$(realpath "$1")
here=$(dirname "$(realpath "$0")")

if [ "${CHENGLAN_E2E_ON_DISPLAY:-}" != 1 ]; then
  for tool in xvfb-run xdotool xwininfo script; do
    command -v "$tool" >/dev/null || { echo "skip: $tool is missing"; exit 77; }
  done
  # Without a display the program says what to do instead, and does not start.
  set +e
  advice=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" 2>&1 </dev/null)
  status=$?
  set -e
  [ "$status" = 1 ] || { echo "FAIL: without a display the exit code is $status, not 1"; exit 1; }
  grep -q "command-line" <<<"$advice" || { echo "FAIL: no advice without a display: $advice"; exit 1; }
  echo "ok: without a display: exit code 1 and advice"

  export CHENGLAN_E2E_ON_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$program"
fi

unset QT_QPA_PLATFORM
work=$(mktemp -d)
wm_pid=
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  cat "$work"/*.err 2>/dev/null || true
  # What the screen showed, for whoever looks into it.
  local picture=${TMPDIR:-/tmp}/qt_e2e_failure.png
  import -window root "$picture" 2>/dev/null && echo "the screen at the failure: $picture"
  exit 1
}

# A light window manager where there is one: the frame then comes from it.
. "$here/qt_x_session.sh"
start_window_manager

# Raises the window and gives it the keyboard: the window manager may mark a
# window active before it hands it the input focus.
activate() {
  xdotool windowactivate --sync "$1" 2>/dev/null || true
  xdotool windowfocus --sync "$1"
  sleep 0.2
}

gone() {
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

wait_for_file() {
  for _ in $(seq 300); do [ -f "$1" ] && return 0; sleep 0.1; done
  return 1
}

caption='澄岚去重v1.0 文本去重复行'
dialog_title='打开要去重的文件'
suffix='_已去除重复完毕.txt'
printf 'b\r\na\r\nb\r\nc' >"$work/first list.txt"
printf 'zz\r\n\r\nzz\r\ny\r\n' >"$work/second.txt"
printf 'c\r\nb\r\na\r\n' >"$work/first.expected"
printf 'zz\r\ny\r\n\r\n' >"$work/second.expected"

# Button and radio button centres in the client area: 按钮1 at (0,104) 272x120;
# 单选框_方式2 at (16,56) 80x24 in 分组框1 at (288,112).
button_x=136 button_y=164
mode2_x=$((288 + 16 + 10)) mode2_y=$((112 + 56 + 12))

# One job: click the button, give the path in the real dialog, confirm.
# $2, when given, runs while the dialog is open.
run_job() {
  local window=$1 path=$2 during=${3:-}
  activate "$window"
  xdotool mousemove --window "$window" $button_x $button_y click 1
  local dialog
  dialog=$(find_window "^$dialog_title\$") || fail "no open-file dialog after the click"
  [ -n "$during" ] && $during "$window"
  # Keys typed before the dialog has the focus back go nowhere on a loaded
  # machine: the dialog then stays open, and the path is typed once more.
  local attempt
  for attempt in 1 2 3; do
    activate "$dialog"
    xdotool key ctrl+a
    xdotool type --delay 15 "$path"
    xdotool key Return
    for _ in $(seq 50); do
      [ -f "$path$suffix" ] && break
      xdotool search --onlyvisible --name "^$dialog_title\$" >/dev/null 2>&1 || break
      sleep 0.1
    done
    xdotool search --onlyvisible --name "^$dialog_title\$" >/dev/null 2>&1 || break
    [ -f "$path$suffix" ] && break
    echo "note: the dialog did not take the path (attempt $attempt); typing it again"
  done
  wait_for_file "$path$suffix" || fail "no output for $path"
  gone "$dialog_title" || fail "the dialog stayed open"
}

choose_mode2() {
  activate "$1"
  xdotool mousemove --window "$1" $mode2_x $mode2_y click 1
}

# --- Run 1: on a terminal, two jobs, then Esc while a dialog is open.
script -qefc "$program 2>'$work/terminal.err'" "$work/terminal.log" </dev/null >/dev/null &
terminal_pid=$!
window=$(find_window "^$caption\$") || fail "the window did not appear"

if [ -n "$wm_pid" ]; then
  # With a frame, the outer size is 607x372 and the client area is what it leaves.
  sleep 0.5  # the program fits itself to the frame once the frame is known
  read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  width=$(xwininfo -id "$window" | awk '/Width:/ {print $2}')
  height=$(xwininfo -id "$window" | awk '/Height:/ {print $2}')
  [ $((width + left + right))x$((height + top + bottom)) = 607x372 ] ||
    fail "outer size $((width + left + right))x$((height + top + bottom)), not 607x372"
  x=$(xwininfo -id "$window" | awk '/Absolute upper-left X:/ {print $4}')
  y=$(xwininfo -id "$window" | awk '/Absolute upper-left Y:/ {print $4}')
  [ $((x - left)),$((y - top)) = $(((1280 - 607) / 2)),$(((1024 - 372) / 2)) ] ||
    fail "outer corner at $((x - left)),$((y - top)), not centred"
  echo "ok: outer size 607x372, centred, frame $left,$right,$top,$bottom"
fi

# No maximize: the window asks the window manager, through the Motif hints,
# for functions and decorations without it (flags 1 and 2; function 0x10 and
# decoration 0x40 are maximize). Openbox gives a window it may resize a
# maximize button whatever these say; managers that honour them show none.
read -r mwm_flags mwm_functions mwm_decorations _ < <(xprop -id "$window" _MOTIF_WM_HINTS |
  sed -n 's/.*= //p' | tr -d ',')
[ -n "${mwm_flags:-}" ] || fail "the window sets no Motif hints"
((mwm_flags & 3)) || fail "the Motif hints name neither functions nor decorations: $mwm_flags"
((mwm_flags & 1)) && ((mwm_functions & 0x10)) && fail "the Motif hints offer maximize: $mwm_functions"
((mwm_flags & 2)) && ((mwm_decorations & 0x40)) && fail "the Motif hints ask for a maximize button"
echo "ok: the Motif hints ask for no maximize (functions $mwm_functions, decorations $mwm_decorations)"

run_job "$window" "$work/first list.txt"
cmp "$work/first list.txt$suffix" "$work/first.expected" || fail "first output differs"
echo "ok: first job, output byte for byte"

run_job "$window" "$work/second.txt" choose_mode2
cmp "$work/second.txt$suffix" "$work/second.expected" || fail "second output differs"
echo "ok: second job with mode 2 chosen while its dialog was open"

# A third click, and Esc in the window while the dialog is open: the program
# ends at once, with exit code 0, and the dialog goes with it.
activate "$window"
xdotool mousemove --window "$window" $button_x $button_y click 1
find_window "^$dialog_title\$" >/dev/null || fail "no dialog for the third click"
activate "$window"
xdotool key Escape
for _ in $(seq 300); do kill -0 $terminal_pid 2>/dev/null || break; sleep 0.1; done
kill -0 $terminal_pid 2>/dev/null && fail "the program did not end after Esc"
set +e
wait $terminal_pid
status=$?
set -e
[ "$status" = 0 ] || fail "exit code $status after Esc"
gone "$dialog_title" || fail "the dialog outlived the program"
echo "ok: Esc with a dialog open ends the program with exit code 0"

# Six stamped lines per job in bright green on the terminal's own background.
log=$(cat "$work/terminal.log")
lines=$(grep -c $'\e\[92m[0-9]*日[0-9]*时[0-9]*分[0-9]*秒|' <<<"$log" || true)
[ "$lines" = 12 ] || fail "$lines coloured progress lines on the terminal, not 12"
grep -qF "|目录$work/first list.txt" <<<"$log" || fail "no 目录 line for the first file"
[ "$(grep -c '|去除完毕' <<<"$log")" = 2 ] || fail "not two 去除完毕 lines"
echo "ok: twelve progress lines in colour on the terminal"

# --- Run 2: standard output is a file, not a terminal: a job, and nothing written there.
rm -f "$work/first list.txt$suffix"
"$program" >"$work/stdout.txt" 2>"$work/plain.err" </dev/null &
plain_pid=$!
window=$(find_window "^$caption\$") || fail "the window did not appear the second time"
run_job "$window" "$work/first list.txt"
cmp "$work/first list.txt$suffix" "$work/first.expected" || fail "output of the second run differs"
activate "$window"
xdotool key Escape
set +e
wait $plain_pid
status=$?
set -e
[ "$status" = 0 ] || fail "exit code $status after Esc in the second run"
[ ! -s "$work/stdout.txt" ] || fail "progress written to a standard output that is no terminal"
echo "ok: no progress lines when standard output is no terminal; exit code 0"

# --- Run 3: the window closed while a job writes its output: the process ends at
# once with exit code 0, the earlier output stands and no file of the job is left.
# 216 MB of distinct lines in a scrambled order, so that the write takes a while.
awk 'BEGIN { for (i = 1; i <= 12000000; i++) printf "%08x%08x\r\n", (i * 7919) % 2147483647, i }' \
  >"$work/big.txt"
printf 'an earlier output\r\n' >"$work/big.txt$suffix"
touch "$work/closed.err"
before=$(cd "$work" && ls -A | sort)
"$program" >/dev/null 2>"$work/closed.err" </dev/null &
closed_pid=$!
window=$(find_window "^$caption\$") || fail "the window did not appear the third time"
activate "$window"
xdotool mousemove --window "$window" $button_x $button_y click 1
dialog=$(find_window "^$dialog_title\$") || fail "no open-file dialog in the third run"
activate "$dialog"
xdotool type --delay 15 "$work/big.txt"
xdotool key Return
gone "$dialog_title" || fail "the dialog stayed open in the third run"
activate "$window"
# Writing: a file in the folder open for writing (named or not), found through /proc.
writing() {
  local fd target flags
  for fd in /proc/$closed_pid/fd/*; do
    target=$(readlink "$fd" 2>/dev/null) || continue
    [[ $target == "$work"/* ]] || continue
    flags=$(awk '/^flags:/ {print $2}' "/proc/$closed_pid/fdinfo/${fd##*/}" 2>/dev/null) || continue
    [ -n "$flags" ] && [ $((8#$flags & 3)) != 0 ] && return 0
  done
  return 1
}
caught=
for _ in $(seq 3000); do
  kill -0 $closed_pid 2>/dev/null || break
  if writing; then caught=1; xdotool key Escape; break; fi
  sleep 0.005
done
[ -n "$caught" ] || fail "the job's write was never caught under way"
set +e
wait $closed_pid
status=$?
set -e
[ "$status" = 0 ] || fail "exit code $status after the window was closed during a write"
after=$(cd "$work" && ls -A | sort)
[ "$before" = "$after" ] || fail "files changed in the folder: $(diff <(echo "$before") <(echo "$after"))"
# Under the output name the earlier output, or the whole new one when the move
# came before the close took effect: never a part.
if [ "$(head -c 17 "$work/big.txt$suffix")" = "an earlier output" ]; then
  kept="the earlier output kept"
elif [ "$(stat -c %s "$work/big.txt$suffix")" = "$(stat -c %s "$work/big.txt")" ]; then
  kept="the output moved into place whole just before the close"
else
  fail "a partial output stands: $(stat -c %s "$work/big.txt$suffix") bytes"
fi
echo "ok: the window closed during a write: exit code 0, $kept, nothing left"
echo "PASS"
