#!/usr/bin/env bash
# A picture of the companion's meter: a list of 20 million lines (190 MB) run
# with --memory 64M in a terminal (xterm on Xvfb), taken while the list is read
# in pieces.
#   tests/e2e/meter_screenshot.sh build/linux/src/cli/chenglan-dedup-cli docs/companion-meter.png
set -euo pipefail
cli=$(realpath "$1")
output=$(realpath -m "$2")
if [ "${CHENGLAN_SHOT_ON_DISPLAY:-}" != 1 ]; then
  export CHENGLAN_SHOT_ON_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$cli" "$output"
fi
here=$(dirname "$(realpath "$0")")
. "$here/qt_x_session.sh"
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
seq 1 20000000 | sed 's/$/\r/' >"$folder/big.txt"
cd "$folder"
xterm -geometry 90x8+0+0 -fa Monospace -fs 10 -title meter \
  -e bash -c "PS1='\$ ' bash --norc -i -c 'echo \"\$ chenglan-dedup-cli --memory 64M big.txt\"; \
      $cli --memory 64M big.txt; sleep 30'" &
terminal_pid=$!
window=$(find_window '^meter$') || { echo "no terminal"; exit 1; }
# The meter shows from the first piece on; the pieces take some seconds.
sleep "${CHENGLAN_SHOT_DELAY:-2.5}"
mkdir -p "$(dirname "$output")"
import -window "$window" "$output"
kill "$terminal_pid" 2>/dev/null || true
echo "$output"
