#!/usr/bin/env bash
# run_in_console.sh EMULATOR... -- PROGRAM.exe: runs a GoogleTest program in a
# real Wine console (wineconsole), whose output cannot be piped, and judges it by
# the XML report it writes.
set -uo pipefail
emulator=()
while [ "$1" != "--" ]; do emulator+=("$1"); shift; done
shift
program=$1
report=$(mktemp --suffix=.xml)
rm -f "$report"
# wineconsole opens a console window: it needs a display.
if [ -z "${DISPLAY:-}" ]; then
  echo "no display: run under xvfb-run"
  exit 77
fi
# Wine maps the Unix root to drive Z:.
timeout 120 "${emulator[@]}" wineconsole "$program" "--gtest_output=xml:Z:${report//\//\\}"
rc=$?
if [ ! -s "$report" ]; then
  echo "no report from $program (exit $rc)"
  exit 1
fi
cat "$report"
grep -q 'failures="0"' "$report" && grep -q 'errors="0"' "$report" && ! grep -q 'tests="0"' "$report"
