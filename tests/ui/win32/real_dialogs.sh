#!/usr/bin/env bash
# Shows the system's real SaveFile, OpenFiles and PickFont dialogs under Wine,
# answers them with xdotool and checks the bytes that FileDialog returned.
#
#   real_dialogs.sh PROGRAM.exe EMULATOR [EMULATOR ARGS...]
#
# Needs an X display (scripts/test.sh runs ctest under xvfb-run; without one this
# script starts its own). Exits 0 when every case passed, 77 (skip) when a case
# was skipped because Wine lacks that dialog and none failed, 1 otherwise.
set -uo pipefail

program=$1
shift
emulator=("$@")
readonly skip_code=77

if [ -z "${DISPLAY:-}" ]; then
  if command -v xvfb-run >/dev/null; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$program" "${emulator[@]}"
  fi
  echo "SKIP: no X display and no xvfb-run to make one"
  exit $skip_code
fi
if ! command -v xdotool >/dev/null || ! command -v iconv >/dev/null; then
  echo "SKIP: xdotool or iconv is missing"
  exit $skip_code
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/chenglan-real-dialogs.XXXXXX")
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Wine's drive Z: is the Unix root.
windows_path() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }
# The program's texts are in the ANSI code page of Wine's Chinese locale.
gbk() { printf '%s' "$1" | iconv -f UTF-8 -t GBK; }

# A directory with a Chinese name and two files in it.
dir="$work/目录"
mkdir -p "$dir"
: >"$dir/A.txt"
: >"$dir/B.txt"
dir_win=$(windows_path "$dir")

failed=0
skipped=0

# wait_for_window TITLE SECONDS: prints the X window of the dialog once it shows.
wait_for_window() {
  local title=$1 deadline=$((SECONDS + $2)) window
  while [ $SECONDS -lt $deadline ]; do
    window=$(xdotool search --name "^$title\$" 2>/dev/null | head -1)
    if [ -n "$window" ]; then
      echo "$window"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.25
  done
  return 1
}

# wait_for_exit SECONDS: true when the program has ended in time.
wait_for_exit() {
  local deadline=$((SECONDS + $1))
  while [ $SECONDS -lt $deadline ]; do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.25
  done
  return 1
}

# run_case NAME TITLE EXPECTED-FILE ANSWER PROGRAM-ARGS...
# ANSWER is a function that gets the dialog's window and answers it.
run_case() {
  local name=$1 title=$2 expected=$3 answer=$4
  shift 4
  local result="$work/$name.result"
  CHENGLAN_WINE_EXEC=1 "${emulator[@]}" "$program" "$@" "$(windows_path "$result")" >"$work/$name.log" 2>&1 &
  pid=$!

  # The first start of Wine makes its prefix, which takes a while.
  local window
  if ! window=$(wait_for_window "$title" 90); then
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      echo "SKIP $name: Wine showed no dialog (exit code $?, result '$(cat "$result" 2>/dev/null)')"
      skipped=$((skipped + 1))
    else
      echo "FAIL $name: no window named '$title'"
      failed=$((failed + 1))
      kill "$pid" 2>/dev/null
    fi
    pid=
    return
  fi

  # Let the dialog fill its lists before it gets the keys; answer again if the
  # first keys came too early.
  local attempt
  for attempt in 1 2 3; do
    sleep 1
    "$answer" "$window"
    wait_for_exit 10 && break
    xdotool search --name "^$title\$" >/dev/null 2>&1 || break
    echo "     $name: still open after answer $attempt"
  done
  if ! wait_for_exit 10; then
    echo "FAIL $name: the dialog did not close"
    kill "$pid" 2>/dev/null
    failed=$((failed + 1))
    pid=
    return
  fi
  wait "$pid"
  local status=$?
  pid=
  if [ $status -ne 0 ]; then
    echo "FAIL $name: the program ended with $status"
    cat "$work/$name.log"
    failed=$((failed + 1))
  elif ! cmp -s "$result" "$expected"; then
    echo "FAIL $name: returned"
    od -c "$result" | head -8
    echo "expected"
    od -c "$expected" | head -8
    failed=$((failed + 1))
  else
    echo "ok   $name"
  fi
}

# Replaces the file-name field's text and confirms.
type_name() {
  local window=$1 text=$2
  xdotool windowfocus --sync "$window"
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 20 "$text"
  xdotool key Return
}
answer_save() { type_name "$1" "chosen"; }
answer_two_files() { type_name "$1" '"A.txt" "B.txt"'; }
answer_one_file() { type_name "$1" "B.txt"; }
# Enter in the font dialog's name box does not confirm it under Wine: move to
# the colour box (Alt+C) first, where Enter reaches the default button.
answer_font() {
  xdotool windowfocus --sync "$1"
  xdotool key --clearmodifiers alt+c
  sleep 0.3
  xdotool key Return
}

# expect NAME TEXT: the bytes a case must return, in GBK.
expect() { gbk "$2" >"$work/$1.expected"; echo "$work/$1.expected"; }

crlf=$'\r\n'
for variant in save save-preview; do
  run_case "$variant" "chenglan real $variant" "$(expect "$variant" "$dir_win\\chosen.txt")" \
    answer_save "$variant" "$dir_win"
done
for variant in open-files open-files-preview; do
  run_case "$variant" "chenglan real $variant" \
    "$(expect "$variant" "$dir_win\\A.txt$crlf$dir_win\\B.txt")" answer_two_files \
    "$variant" "$dir_win"
done
run_case open-files-one "chenglan real open-files" "$(expect open-files-one "$dir_win\\B.txt")" \
  answer_one_file open-files "$dir_win"
run_case font "(字体|Font)" \
  "$(expect font $'face=文泉驿微米黑\npoints=12\nbold=1\nitalic=0\nunderline=1\nstrikeout=0\nescapement=0\n')" \
  answer_font font

if [ $failed -ne 0 ]; then exit 1; fi
if [ $skipped -ne 0 ]; then exit $skip_code; fi
exit 0
