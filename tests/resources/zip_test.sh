#!/usr/bin/env bash
# Builds the zip with cpack and checks that it holds the two programs, each
# stripped and with its icon and version information, the licence and a
# README.txt that Notepad shows right, and nothing else.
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
diff -u <(printf '%s\n' "$folder/LICENSE.txt" "$folder/README.txt" "$folder/chenglan-dedup-cli.exe" \
                        "$folder/chenglan-dedup.exe" | LC_ALL=C sort) \
        <(cd "$out/unpacked" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) \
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
  # Stripped: no debug sections, no symbol table.
  sections=$(objdump -h "$exe") && grep -q ' \.text ' <<<"$sections" || fail "objdump cannot read $name"
  ! grep -q '\.debug_' <<<"$sections" || fail "$name keeps debug sections"
  ! objdump -f "$exe" | grep -q 'HAS_SYMS\|HAS_DEBUG' || fail "$name keeps its symbols"
done

# The texts as Notepad reads them: UTF-8 after a byte-order mark (without it,
# Notepad of Windows 7 takes the bytes for GBK), every line ended by CR LF.
for text in README.txt LICENSE.txt; do
  file=$out/unpacked/$folder/$text
  [ "$(head -c 3 "$file" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "$text lacks the UTF-8 mark"
  tail -c +4 "$file" | iconv -f UTF-8 -t UTF-8 >/dev/null || fail "$text is not UTF-8"
  lines=$(tr -cd '\n' <"$file" | wc -c)
  [ "$lines" -gt 10 ] && [ "$(grep -c $'\r$' "$file")" = "$lines" ] && [ "$(tail -c 2 "$file" | od -An -tx1 | tr -d ' ')" = 0d0a ] \
    || fail "$text: not every line ends with CR LF"
  ! tr -d '\r' <"$file" | grep -q $'\r' || fail "$text holds a lone CR"
done
readme=$(tail -c +4 "$out/unpacked/$folder/README.txt" | tr -d '\r')
for words in '双击 chenglan-dedup.exe' 'Double-click chenglan-dedup.exe' '_已去除重复完毕.txt' '方式1' \
             '去除完毕' '写入失败' 'chenglan-dedup-cli --help' 'MIT'; do
  grep -qF -- "$words" <<<"$readme" || fail "README.txt does not say $words"
done
grep -q '^MIT License$' <(tail -c +4 "$out/unpacked/$folder/LICENSE.txt" | tr -d '\r') \
  || fail "LICENSE.txt is not the MIT licence"
echo "zipped: $(basename "$zip") ($(stat -c %s "$zip") bytes)"
