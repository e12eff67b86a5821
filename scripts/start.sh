#!/usr/bin/env bash
# Sets up, builds and starts the program: the Qt window on Linux. Without a
# display it still does the program's job, with the command-line companion: on
# the FILEs given, or on a sample list it makes in a fresh folder.
#   bash scripts/start.sh [FILE...]
# CHENGLAN_BUILD=DIR starts an existing build instead of setting up and building.
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."
build=${CHENGLAN_BUILD:-}
if [ -z "$build" ]; then
  bash scripts/setup.sh start >&2
  cmake --preset linux >/dev/null
  # Everything `cmake --install` puts in place, and nothing of the tests.
  cmake --build --preset linux -j"$(nproc)" --target chenglan_installed >&2
  build=build/linux
fi
build=$(cd "$build" && pwd)

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # Progress lines go to this terminal, in colour.
  exec "$build/src/ui/qt/chenglan-dedup"
fi

cli=$build/src/cli/chenglan-dedup-cli
if [ $# -gt 0 ]; then
  echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): the command-line companion runs on $*" >&2
  # The FILEs are named from where the command was given.
  cd "$caller"
  exec "$cli" "$@"
fi

folder=$(mktemp -d "${TMPDIR:-/tmp}/chenglan-dedup-sample.XXXXXX")
input=$folder/sample.txt
bash scripts/sample_list.sh 3000 >"$input"
cat >&2 <<MSG
No display (neither DISPLAY nor WAYLAND_DISPLAY is set), so no window: the
command-line companion removes the duplicate lines of a sample list instead.
MSG
status=0
"$cli" "$input" || status=$?
output=$(find "$folder" -type f ! -name sample.txt)
cat <<MSG

input:  $input ($(wc -l <"$input") lines)
output: $output ($(wc -l <"$output") lines)

On your own lists: bash scripts/start.sh FILE...  or  $cli FILE...
The window on a virtual display: xvfb-run -a $build/src/ui/qt/chenglan-dedup
MSG
exit $status
