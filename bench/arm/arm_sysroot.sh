#!/bin/sh
# Puts giflib for ARM (Debian's armel libgif7 and libgif-dev, unpacked, not installed) into a
# sysroot inside the build tree, for the ARM bench to compile and link against:
#
#   arm_sysroot.sh DIR     -> DIR/usr/include/gif_lib.h, DIR/usr/lib/arm-linux-gnueabi/libgif.a
#
# Nothing is installed on the machine besides the armel architecture in dpkg's list (so that
# apt can fetch armel packages); the packages' files stay in DIR. Does nothing when DIR is ready.
set -eu
[ $# -eq 1 ] || { echo "usage: $0 SYSROOT" >&2; exit 2; }
root=$1
lib=$root/usr/lib/arm-linux-gnueabi/libgif.a
if [ -f "$lib" ] && [ -f "$root/usr/include/gif_lib.h" ]; then
  exit 0
fi

packages="libgif7:armel libgif-dev:armel"
if ! dpkg --print-foreign-architectures | grep -qx armel; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "arm_sysroot: run as root: dpkg --add-architecture armel && apt-get update" >&2
    exit 1
  fi
  dpkg --add-architecture armel
  apt-get update -qq
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# apt-get download writes into the current directory; it needs the armel lists (one update when
# they are missing, e.g. after the architecture was added by someone else).
if ! (cd "$work" && apt-get download -qq $packages) 2>/dev/null; then
  [ "$(id -u)" -eq 0 ] || { echo "arm_sysroot: cannot download$packages (apt-get update as root)" >&2; exit 1; }
  apt-get update -qq
  (cd "$work" && apt-get download -qq $packages)
fi
mkdir -p "$root"
for deb in "$work"/*.deb; do dpkg -x "$deb" "$root"; done
[ -f "$lib" ] || { echo "arm_sysroot: $lib missing after unpacking" >&2; exit 1; }
echo "arm_sysroot: giflib for armel in $root ($(ls "$work" | tr '\n' ' '))"
