#!/usr/bin/env bash
# A picture of the Linux program's window as it starts, on Xvfb with openbox
# (when installed) drawing the frame, cut to the window's outer rectangle. With
# `open-dialog`, a picture of its open-file dialog on a Chinese desktop
# (LANG=zh_CN.UTF-8) instead: Qt's own texts in it come from Qt's translations.
#
#   tests/e2e/qt_screenshot.sh build/linux/src/ui/qt/chenglan-dedup docs/screenshot-linux.png
#   tests/e2e/qt_screenshot.sh build/linux/src/ui/qt/chenglan-dedup docs/open-dialog-zh_CN.png open-dialog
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
  # The dialog opens in the program's folder: a copy of it beside two lists.
  cp "$program" "$folder/"
  program=$folder/$(basename "$program")
  bash "$here/../../scripts/sample_list.sh" 3000 >"$folder/关键词列表.txt"
  printf 'https://example.com/\r\n' >"$folder/网址.txt"
fi
"$program" >/dev/null 2>"$errors" </dev/null &
program_pid=$!
window=$(find_window '^澄岚去重v1.0') || { echo "the window did not appear"; cat "$errors"; exit 1; }
sleep 1  # fitted to its frame, painted

if [ "$subject" = open-dialog ]; then
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  # The open-file button's centre in the client area.
  xdotool mousemove --window "$window" 136 164 click 1
  window=$(find_window '^打开要去重的文件$') || { echo "the dialog did not appear"; exit 1; }
  sleep 1
fi
shoot "$window"
kill "$program_pid" ${wm_pid:-} 2>/dev/null || true
