#!/usr/bin/env bash
# bench/setup_time.sh [start|all]: how long scripts/setup.sh takes on a fresh
# Debian 12, measured in a chroot made by debootstrap (minbase: Debian's
# required packages and apt). Packages already in /var/cache/apt/archives are
# not downloaded again, so the time is that of installing, with a download of
# the rest; the download is done and timed first, apart. Needs root and
# debootstrap; leaves nothing behind.
set -euo pipefail
what=${1:-start}
repo=$(cd "$(dirname "$0")/.." && pwd)
cache=/var/cache/apt/archives
root=$(mktemp -d /tmp/setup-time.XXXXXX)
cleanup() {
  for m in "$root/var/cache/apt/archives" "$root/proc"; do
    mountpoint -q "$m" && umount "$m"
  done
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT

/usr/bin/time -f "debootstrap minbase: %e s" \
  debootstrap --variant=minbase --cache-dir="$cache" bookworm "$root" http://deb.debian.org/debian \
  > "$root.log" 2>&1 || { cat "$root.log"; exit 1; }
tail -1 "$root.log"; rm -f "$root.log"
# The host's sources (with its updates), so that the cache holds the same versions.
rm -f "$root/etc/apt/sources.list"
cp /etc/apt/sources.list.d/*.sources "$root/etc/apt/sources.list.d/"
mount --bind "$cache" "$root/var/cache/apt/archives"
mount -t proc proc "$root/proc"
cp "$repo/scripts/setup.sh" "$root/setup.sh"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }

arg=$([ "$what" = all ] && echo "" || echo start)
# The downloads first, apart: the list's packages not yet in the cache.
if [ "$what" = all ]; then in_root dpkg --add-architecture i386; fi
in_root apt-get update -q > /dev/null
mapfile -t list < <(in_root bash /setup.sh --print-"$what")
n=$(in_root apt-get install -s --no-install-recommends "${list[@]}" | grep -c '^Inst ')
echo "packages installed: $n"
TIMEFORMAT="download of what the cache lacked: %R s"
time in_root apt-get install -y -q -d --no-install-recommends "${list[@]}" > /dev/null
TIMEFORMAT="bash scripts/setup.sh $arg: %R s"
time in_root bash /setup.sh $arg > /dev/null
