#!/usr/bin/env bash
# Builds the zip with cpack and checks that it holds the two programs, each
# with its icon and version information, and nothing else.
# zip_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 \
  || { cat "$out/cpack.log" >&2; fail "cpack failed"; }
zips=("$out"/chenglan-dedup-1.0-win*.zip)
[ ${#zips[@]} = 1 ] && [ -f "${zips[0]}" ] || fail "no single zip in $(ls "$out")"
zip=${zips[0]}
folder=$(basename "$zip" .zip)

python3 -m zipfile -e "$zip" "$out/unpacked"
diff -u <(printf '%s\n' "$folder/chenglan-dedup-cli.exe" "$folder/chenglan-dedup.exe") \
        <(cd "$out/unpacked" && find . -type f | sed 's|^\./||' | sort) \
  || fail "the zip's files differ (- expected, + in the zip)"

product=$(printf '澄岚去重' | iconv -f UTF-8 -t UTF-16LE | od -An -tx1 | tr -d ' \n')
for exe in "$out/unpacked/$folder"/*.exe; do
  name=$(basename "$exe")
  resources=$(wrestool -l "$exe")
  grep -q -- '--type=14 --name=1 ' <<<"$resources" || fail "$name has no icon group 1"
  grep -q -- '--type=16 --name=1 ' <<<"$resources" || fail "$name has no version information"
  version=$(wrestool -x --raw --type=16 --name=1 "$exe" | od -An -tx1 | tr -d ' \n')
  grep -q "$product" <<<"$version" || fail "$name's version information lacks 澄岚去重"
  # The zip of the product build holds 32-bit programs.
  case $folder in
    *-win32) file -b "$exe" | grep -q '^PE32 executable' || fail "$name: $(file -b "$exe")" ;;
    *-win64) file -b "$exe" | grep -q '^PE32+ executable' || fail "$name: $(file -b "$exe")" ;;
  esac
done
echo "zipped: $(basename "$zip") ($(stat -c %s "$zip") bytes)"
