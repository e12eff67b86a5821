#!/usr/bin/env bash
# Builds the .deb with cpack and checks what it holds, what it depends on, and
# that lintian finds no error and no warning in it.
# package_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(dirname "$0")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 \
  || { cat "$out/cpack.log" >&2; fail "cpack failed"; }
debs=("$out"/chenglan-dedup_1.0_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "no single .deb in $(ls "$out")"
deb=${debs[0]}

# Every installed file, under /usr, and no other file.
diff -u <(sed 's|^|./usr/|' "$here/installed_files.txt" | sort) \
        <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort) \
  || fail "the package's files differ from the list (- expected, + packaged)"

[ "$(dpkg-deb -f "$deb" Package)" = chenglan-dedup ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = 1.0 ] || fail "version"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libqt6widgets6 libqt6gui6 libqt6core6; do
  grep -q "\b$library\b" <<<"$depends" || fail "Depends lacks $library: $depends"
done
# Every warning lintian gives is one README explains, or none: today none.
lintian --tag-display-limit 0 --fail-on error,warning "$deb" >"$out/lintian.log" 2>&1 \
  || { cat "$out/lintian.log" >&2; fail "lintian finds errors or warnings"; }
echo "packaged: $(basename "$deb"), Depends: $depends"
