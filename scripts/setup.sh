#!/usr/bin/env bash
# Installs with apt-get what Debian 12 lacks (as root, or through sudo).
#   bash scripts/setup.sh start   what building and running the Linux program needs
#   bash scripts/setup.sh         everything: the start list, the Windows builds,
#                                 Wine, and every tool the tests and benchmarks use
# This is the one place that knows packages.
set -euo pipefail
what=${1:-all}

# Building the Linux window and companion (icons, manual pages), and running
# them: Qt's X11 plugin comes with qt6-base-dev, whose CMake files need
# pkg-config; a Chinese font for the window's texts, Qt's own translations for
# its dialogs, gettext's msgfmt for the companion's Chinese texts. googletest
# only because configuring the build reads it.
start_packages=(
  cmake g++ make qt6-base-dev pkgconf googletest librsvg2-bin help2man
  fonts-wqy-microhei qt6-translations-l10n gettext
)
# Everything else the tests, the package checks and the benchmarks use.
test_packages=(
  git file clang-format
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix mingw-w64-tools
  wine wine32:i386 wine64 fonts-wine xvfb xdotool x11-utils imagemagick locales openbox xterm
  icoutils man-db desktop-file-utils dpkg-dev fakeroot lintian strace
  clang libclang-rt-14-dev hyperfine gnuplot-nox time python3 debootstrap
)

case $what in
  start) packages=("${start_packages[@]}") ;;
  all) packages=("${start_packages[@]}" "${test_packages[@]}") ;;
  --print-start) printf '%s\n' "${start_packages[@]}"; exit 0 ;;
  --print-all) printf '%s\n' "${start_packages[@]}" "${test_packages[@]}"; exit 0 ;;
  *) echo "usage: bash scripts/setup.sh [start]" >&2; exit 2 ;;
esac

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  if [ "$what" = all ]; then
    # wine32 is an i386 package.
    dpkg --print-foreign-architectures | grep -qx i386 || as_root dpkg --add-architecture i386
  fi
  as_root apt-get update -q
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Wine's ANSI code page is 936 (GBK) only under a Chinese locale.
if [ "$what" = all ] && ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf8$'; then
  as_root localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
fi
# A Western locale (ANSI code page 1252) for the test of a system without 936.
if [ "$what" = all ] && ! locale -a 2>/dev/null | grep -qi '^en_US\.utf8$'; then
  as_root localedef -i en_US -f UTF-8 en_US.UTF-8
fi
