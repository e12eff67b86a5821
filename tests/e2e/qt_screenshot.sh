#!/usr/bin/env bash
# A picture of the Linux program's window as it starts, on Xvfb with openbox
# (when installed) drawing the frame, cut to the window's outer rectangle.
#
#   tests/e2e/qt_screenshot.sh build/linux/src/ui/qt/chenglan-dedup docs/screenshot-linux.png
set -euo pipefail

program=$(realpath "$1")
output=$(realpath -m "$2")

if [ "${CHENGLAN_SHOT_ON_DISPLAY:-}" != 1 ]; then
  export CHENGLAN_SHOT_ON_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$program" "$output"
fi

unset QT_QPA_PLATFORM
. "$(dirname "$(realpath "$0")")/qt_x_session.sh"
start_window_manager
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
"$program" >/dev/null 2>"$errors" </dev/null &
program_pid=$!
window=$(find_window '^澄岚去重v1.0') || true
[ -n "$window" ] || { echo "the window did not appear"; cat "$errors"; exit 1; }
sleep 1  # fitted to its frame, painted

left=0 top=0
if extents=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null) && [[ $extents == *=* ]]; then
  read -r left _ top _ < <(sed 's/.*= //; s/,//g' <<<"$extents")
fi
x=$(xwininfo -id "$window" | awk '/Absolute upper-left X:/ {print $4}')
y=$(xwininfo -id "$window" | awk '/Absolute upper-left Y:/ {print $4}')
mkdir -p "$(dirname "$output")"
import -window root -crop "607x372+$((x - left))+$((y - top))" +repage "$output"
kill "$program_pid" ${wm_pid:-} 2>/dev/null || true
echo "$output: 607x372 at $((x - left)),$((y - top))"
