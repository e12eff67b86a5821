#!/usr/bin/env bash
# Installs everything the build, the program and the tests need on Debian 12 (as root).
set -euo pipefail

packages=(
  cmake g++ make git file googletest clang-format
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix mingw-w64-tools
  wine wine32:i386 wine64 fonts-wine xvfb xdotool x11-utils imagemagick locales openbox
  qt6-base-dev fonts-wqy-microhei qt6-translations-l10n
  librsvg2-bin icoutils help2man man-db desktop-file-utils dpkg-dev fakeroot
  clang libclang-rt-14-dev hyperfine gnuplot-nox time python3
)

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  dpkg --print-foreign-architectures | grep -qx i386 || as_root dpkg --add-architecture i386
  as_root apt-get update -q
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Wine's ANSI code page is 936 (GBK) only under a Chinese locale.
if ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf8$'; then
  as_root localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
fi
