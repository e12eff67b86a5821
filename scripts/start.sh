#!/usr/bin/env bash
# Sets up, builds and starts the program: the Qt window on Linux.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >&2
cmake --preset linux >/dev/null
cmake --build --preset linux -j"$(nproc)" --target chenglan-dedup chenglan-dedup-cli >&2
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'MSG'
There is no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set).
Use the command-line companion instead, which runs the same dedup:

  build/linux/src/cli/chenglan-dedup-cli FILE...

or start the window on a virtual display:

  xvfb-run -a build/linux/src/ui/qt/chenglan-dedup
MSG
  exit 1
fi
# Progress lines go to this terminal, in colour.
exec build/linux/src/ui/qt/chenglan-dedup
