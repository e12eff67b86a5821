#!/usr/bin/env bash
# A picture of the Linux program's window as it starts, on Xvfb with openbox
# (when installed) drawing the frame, cut to the window's outer rectangle. With
# `open-dialog`, a picture of its open-file dialog on a Chinese desktop
# (LANG=zh_CN.UTF-8) instead: Qt's own texts in it come from Qt's translations.
# With `menu`, the window started as its menu entry starts it, in a terminal
# (xterm), after a job on a sample list: the window with the terminal's lines.
#
#   tests/e2e/qt_screenshot.sh build/linux/src/ui/qt/chenglan-dedup docs/screenshot-linux.png
#   tests/e2e/qt_screenshot.sh build/linux/src/ui/qt/chenglan-dedup docs/open-dialog-zh_CN.png open-dialog
#   tests/e2e/qt_screenshot.sh build/linux/src/ui/qt/chenglan-dedup docs/window-with-terminal.png menu
set -euo pipefail

program=$(realpath "$1")
output=$(realpath -m "$2")
subject=${3:-window}
here=$(dirname "$(realpath "$0")")

if [ "${CHENGLAN_SHOT_ON_DISPLAY:-}" != 1 ]; then
  export CHENGLAN_SHOT_ON_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$program" "$output" "$subject"
fi

unset QT_QPA_PLATFORM
. "$here/qt_x_session.sh"
start_window_manager
errors=$(mktemp)
folder=$(mktemp -d)
trap 'rm -f "$errors"; rm -rf "$folder"' EXIT

# Cuts the window $1 with its frame out of the screen into $output.
shoot() {
  local left=0 right=0 top=0 bottom=0 extents info
  if extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null) && [[ $extents == *=* ]]; then
    read -r left right top bottom < <(sed 's/.*= //; s/,//g' <<<"$extents")
  fi
  info=$(xwininfo -id "$1")
  local x y width height
  x=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
  y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
  width=$(awk '/Width:/ {print $2}' <<<"$info")
  height=$(awk '/Height:/ {print $2}' <<<"$info")
  local geometry=$((width + left + right))x$((height + top + bottom))+$((x - left))+$((y - top))
  mkdir -p "$(dirname "$output")"
  import -window root -crop "$geometry" +repage "$output"
  echo "$output: $geometry"
}

if [ "$subject" = open-dialog ]; then
  unset LANGUAGE
  export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
  # The dialog opens in the folder the program was started from: two lists there.
  bash "$here/../../scripts/sample_list.sh" 3000 >"$folder/关键词列表.txt"
  printf 'https://example.com/\r\n' >"$folder/网址.txt"
fi
if [ "$subject" = menu ]; then
  export LANG=C.UTF-8 XDG_RUNTIME_DIR=$folder
  # A name xdotool can type.
  bash "$here/../../scripts/sample_list.sh" 3000 >"$folder/keywords.txt"
  # As a desktop starts an entry with Terminal=true: the program in a terminal,
  # in the home folder.
  (cd "$folder" && HOME=$folder xterm -geometry 84x8+330+712 -fa Monospace -fs 10 \
     -title 'chenglan-dedup' -e "$program" 2>"$errors") &
  program_pid=$!
else
  (cd "$folder" && "$program" >/dev/null 2>"$errors" </dev/null) &
  program_pid=$!
fi
window=$(find_window '^澄岚去重v1.0') || { echo "the window did not appear"; cat "$errors"; exit 1; }
sleep 1  # fitted to its frame, painted

if [ "$subject" = open-dialog ]; then
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  # The open-file button's centre in the client area.
  xdotool mousemove --window "$window" 136 164 click 1
  window=$(find_window '^打开要去重的文件$') || { echo "the dialog did not appear"; exit 1; }
  sleep 1
fi
if [ "$subject" = menu ]; then
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  xdotool mousemove --window "$window" 136 164 click 1
  dialog=$(find_window '^打开要去重的文件$') || { echo "the dialog did not appear"; exit 1; }
  sleep 1
  xdotool windowactivate --sync "$dialog" 2>/dev/null || true
  xdotool type --delay 15 "$folder/keywords.txt"
  xdotool key Return
  for _ in $(seq 100); do [ -e "$folder/keywords.txt_已去除重复完毕.txt" ] && break; sleep 0.1; done
  sleep 1
  terminal=$(find_window '^chenglan-dedup$') || { echo "the terminal did not appear"; exit 1; }
  # The window and the terminal below it, in one picture.
  mkdir -p "$(dirname "$output")"
  import -window root -crop 636x590+322+284 +repage "$output"
  echo "$output"
else
  shoot "$window"
fi
kill "$program_pid" ${wm_pid:-} 2>/dev/null || true
