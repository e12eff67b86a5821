#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks that every file is where a
# desktop and man look for it, and nothing else is installed.
# install_test.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(dirname "$0")
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

diff -u <(sort "$here/installed_files.txt") <(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort) \
  || fail "the installed files differ from the list (- expected, + installed)"

for program in chenglan-dedup chenglan-dedup-cli; do
  [ -x "$prefix/bin/$program" ] || fail "$program is not executable"
done
"$prefix/bin/chenglan-dedup-cli" --version | grep -q '^chenglan-dedup-cli 1\.0' \
  || fail "the installed companion does not say its version"
# It finds its Chinese texts where it is installed, whatever the prefix, and
# says them only in a Chinese locale (if this machine has one).
help_in() { env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=$1 "$prefix/bin/chenglan-dedup-cli" --help | head -1; }
[ "$(help_in C)" = 'Usage: chenglan-dedup-cli [options] FILE...' ] \
  || fail "the installed companion's help is not English in the C locale: $(help_in C)"
if locale -a | grep -qi '^zh_CN\.utf-\?8$'; then
  [ "$(help_in zh_CN.UTF-8)" = '用法：chenglan-dedup-cli [选项] 文件...' ] \
    || fail "the installed companion's help is not Chinese in zh_CN.UTF-8: $(help_in zh_CN.UTF-8)"
fi

# Each icon is a picture of its folder's size.
for dir in "$prefix"/share/icons/hicolor/*x*/apps; do
  size=$(basename "$(dirname "$dir")")
  file "$dir/chenglan-dedup.png" | grep -q "PNG image data, ${size%x*} x ${size#*x}," \
    || fail "icon in $size: $(file -b "$dir/chenglan-dedup.png")"
done

desktop=$prefix/share/applications/chenglan-dedup.desktop
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the menu entry"
fi
for line in 'Name=澄岚去重' 'Name\[en\]=Chenglan Dedup' 'Comment=.' 'Comment\[zh_CN\]=.*重复' \
            'Exec=chenglan-dedup$' 'Icon=chenglan-dedup$' 'Categories=Utility;' 'Terminal=true$'; do
  grep -q "^$line" "$desktop" || fail "the menu entry lacks $line"
done

# Each manual page reads without warnings and says what a user looks for.
# The pages hold Chinese: read them as UTF-8 whatever the caller's locale.
read_page() {
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$1.1.gz" 2>"$prefix/man-warnings"
  [ ! -s "$prefix/man-warnings" ] || fail "man warns on $1: $(cat "$prefix/man-warnings")"
}
section() { sed -n "/^$1/,/^[A-Z]/p" <<<"$2" | sed '1d;$d'; }
page=$(read_page chenglan-dedup-cli)
for word in NAME SYNOPSIS --mode --output --quiet --version NO_COLOR; do
  grep -q -- "$word" <<<"$page" || fail "the companion's manual page lacks $word"
done
# Every usage line of --help went into the synopsis, none into the description.
synopsis=$(sed -n '/^SYNOPSIS/,/^DESCRIPTION/p' <<<"$page")
grep -q -- '--union' <<<"$synopsis" || fail "the synopsis lacks the --union form: $synopsis"
! section DESCRIPTION "$page" | grep -q '^ \+chenglan-dedup-cli ' \
  || fail "a usage line fell into the description"
window_page=$(read_page chenglan-dedup)
for word in NAME SYNOPSIS DESCRIPTION 打开文件 方式1 _已去除重复完毕.txt 去除完毕 写入失败; do
  grep -q -- "$word" <<<"$window_page" || fail "the window's manual page lacks $word"
done
# Both pages give examples to try and name each other.
for name in chenglan-dedup-cli chenglan-dedup; do
  text=$(read_page $name)
  section EXAMPLES "$text" | grep -q 'chenglan-dedup' || fail "$name's page has no EXAMPLES"
  other=chenglan-dedup; [ $name = chenglan-dedup ] && other=chenglan-dedup-cli
  section 'SEE ALSO' "$text" | grep -q "$other(1)" || fail "$name's SEE ALSO does not name $other(1)"
done

# The licence travels with the programs.
grep -q '^License: Expat' "$prefix/share/doc/chenglan-dedup/copyright" || fail "the copyright file names no licence"
zcat "$prefix/share/doc/chenglan-dedup/changelog.gz" | head -1 | grep -q '^chenglan-dedup (1\.0) ' \
  || fail "the changelog does not begin with this version"
echo "installed: $(wc -l <"$here/installed_files.txt") files in place"
