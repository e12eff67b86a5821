#!/usr/bin/env bash
# The start command's packages are enough to build, install and start the Linux
# program: a fresh build of what the start command builds, `cmake --install`
# straight after it, then the window (under Xvfb) and the companion, all traced;
# every file they use that comes from a package must come from the start list,
# from what it depends on, or from what every Debian system has.
# start_packages_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)/start-packages
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$build"
mkdir -p "$build/traces"
trap 'rm -rf "$build"' EXIT
traced() { strace -f -ff -qq -s 4096 --status=successful -e trace=execve,open,openat \
             -o "$build/traces/$1" "${@:2}"; }

mapfile -t start < <(bash "$source_dir/scripts/setup.sh" --print-start)
[ ${#start[@]} -gt 3 ] || fail "no start list: ${start[*]}"

# What scripts/start.sh builds, in a build folder of its own.
traced build cmake -S "$source_dir" -B "$build/tree" -DCMAKE_BUILD_TYPE=Release >"$build/log" 2>&1 \
  || { cat "$build/log" >&2; fail "configuring failed"; }
traced build cmake --build "$build/tree" -j"$(nproc)" --target chenglan_installed >>"$build/log" 2>&1 \
  || { tail -40 "$build/log" >&2; fail "building what the start command builds failed"; }

# Installing builds nothing more and puts every file in place.
traced install cmake --install "$build/tree" --prefix "$build/prefix" >"$build/install.log" 2>&1 \
  || { cat "$build/install.log" >&2; fail "cmake --install after the start command's build failed"; }
diff -u <(sort "$source_dir/tests/install/installed_files.txt") \
        <(cd "$build/prefix" && find . -type f | sed 's|^\./||' | sort) \
  || fail "cmake --install after the start command's build installs other files (- expected, + installed)"

# The window shows on a display; the companion does a job.
window_check=$build/window.sh
cat >"$window_check" <<SCRIPT
set -eu
source "$source_dir/tests/e2e/qt_x_session.sh"
strace -f -ff -qq -s 4096 --status=successful -e trace=execve,open,openat \
  -o "$build/traces/window" "$build/prefix/bin/chenglan-dedup" >"$build/window.log" 2>&1 &
program=\$!
id=\$(find_window '澄岚去重') || { echo "no window"; exit 1; }
sleep 1
kill \$program
SCRIPT
# The window must reach the display, whatever platform the test run chose for Qt.
env -u QT_QPA_PLATFORM HOME=$build LANG=zh_CN.UTF-8 xvfb-run -a -s "-screen 0 1024x768x24" bash "$window_check" \
  || { cat "$build/window.log" >&2; fail "the installed window did not show"; }
printf 'b\r\na\r\nb\r\n' >"$build/list.txt"
traced companion "$build/prefix/bin/chenglan-dedup-cli" -q "$build/list.txt" \
  || fail "the installed companion failed"
[ "$(cat "$build/list.txt_已去除重复完毕.txt")" = $'b\r\na\r' ] || fail "the companion's output is wrong"

cat "$build"/traces/* >"$build/all-traces"
python3 "$here/package_owners.py" "$build/all-traces" "${start[@]}" \
  || fail "these files come from packages the start list does not bring"
echo "the start list (${start[*]}) builds, installs and starts the program"
