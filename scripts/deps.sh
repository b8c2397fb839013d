#!/bin/sh
# Installs the Debian packages one purpose needs, when any is missing (tested on Debian 12
# bookworm). As root it runs apt-get; otherwise it prints the command.
#
#   scripts/deps.sh [PURPOSE...]      PURPOSE: demo, build, device, test, bench, format, all
#                                     (default)
#
#   demo    make demo: the library, gifdec and the sample generator (no tests)
#   build   a plain build of the library, the host layer and the tools, and pkg-config to use
#           the installed tree
#   device  the arm11-static preset's programs for an ARM1176 device (the armel cross toolchain),
#           and qemu-user to try them here
#   format  make format, make format-check
#   test    make test: every build (native, ASan+UBSan, both ARM11 cross builds under qemu,
#           s390x, ThreadSanitizer) with its tests, the peers the tests compare with, the fuzz smoke run
#   bench   make bench, make bench-arm, make bench-shapes
#   all     every purpose
set -eu
demo="make cmake gcc g++ libpng-dev"
build="$demo pkg-config binutils"
device="make cmake g++-arm-linux-gnueabi qemu-user"
format="clang-format-14"
test="$build $format libgtest-dev googletest python3 libgif-dev
  g++-arm-linux-gnueabi g++-arm-linux-gnueabihf g++-s390x-linux-gnu qemu-user
  clang libclang-rt-14-dev man-db groff-base"
bench="$build libgif-dev libstb-dev valgrind python3 g++-arm-linux-gnueabi qemu-user"

[ $# -gt 0 ] || set -- all
packages=""
for purpose in "$@"; do
  case $purpose in
  demo) packages="$packages $demo" ;;
  build) packages="$packages $build" ;;
  device) packages="$packages $device" ;;
  format) packages="$packages $format" ;;
  test) packages="$packages $test" ;;
  bench) packages="$packages $bench" ;;
  all) packages="$packages $test $bench" ;;
  *)
    echo "deps: unknown purpose '$purpose' (demo, build, device, format, test, bench, all)" >&2
    exit 2
    ;;
  esac
done
packages=$(echo $packages | tr ' ' '\n' | sort -u | tr '\n' ' ')

missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
done
if [ -z "$missing" ]; then
  echo "deps ($*): all packages present"
  exit 0
fi
echo "deps ($*): missing:$missing"
if [ "$(id -u)" -ne 0 ]; then
  echo "deps: run as root: apt-get update && apt-get install -y$missing"
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# shellcheck disable=SC2086
apt-get install -y -qq --no-install-recommends $missing
