#!/usr/bin/env bash
# Runs a Windows test program under Wine: wine-run.sh PREFIX LOADER program.exe [args...]
# The Chinese locale makes Wine's ANSI code page 936 (GBK), as on our users' machines;
# CHENGLAN_WINE_LANG names another, for a test of a system with another code page.
set -euo pipefail
prefix=$1 loader=$2
shift 2
export WINEPREFIX=$prefix WINEDEBUG=${WINEDEBUG:--all} LANG=${CHENGLAN_WINE_LANG:-zh_CN.UTF-8}
export LC_ALL=$LANG
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
mkdir -p "$(dirname "$prefix")"
# The first start creates the prefix; parallel tests wait for one another here.
(
  flock 9
  if [ ! -f "$prefix/.ready" ]; then
    "$loader" wineboot -i >/dev/null 2>&1 || true
    /usr/lib/wine/wineserver -w 2>/dev/null || true
    touch "$prefix/.ready"
  fi
  # A program that crashes must end, failing its test: Wine's debugger otherwise
  # opens its crash dialog on the test display and waits there for a click. The
  # backtrace is still written to standard error.
  if [ ! -f "$prefix/.no-crash-dialog" ]; then
    "$loader" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    /usr/lib/wine/wineserver -w 2>/dev/null || true
    touch "$prefix/.no-crash-dialog"
  fi
) 9>"$prefix.lock"
# A program driven through the display (CHENGLAN_WINE_EXEC set) is the loader
# itself, so that its process id is that of its windows and a kill reaches it.
if [ -n "${CHENGLAN_WINE_EXEC:-}" ]; then exec "$loader" "$@"; fi
# Wine 8 at times gives a program that crashed the exit status 0 (with or
# without its debugger): the crash's own line on standard error then fails the
# run. Standard error is held in a file and passed on when the program ends.
errors=$(mktemp)
set +e
"$loader" "$@" 2>"$errors"
status=$?
set -e
cat "$errors" >&2
if [ "$status" -eq 0 ] && grep -q '^wine: Unhandled' "$errors"; then
  echo "wine-run.sh: the program crashed, though Wine gave it the exit status 0" >&2
  status=1
fi
rm -f "$errors"
exit "$status"
