#!/bin/sh
# Installs the Debian packages the build, the tests, the demo, the fuzzers and the benchmarks
# need, when any is missing. As root it runs apt-get; otherwise it prints the command.
set -eu
packages="make cmake g++ gcc pkg-config binutils libgtest-dev googletest
  g++-arm-linux-gnueabi g++-arm-linux-gnueabihf g++-s390x-linux-gnu qemu-user python3
  libgif-dev libstb-dev libpng-dev
  clang libclang-rt-14-dev clang-format-14 valgrind"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
done
if [ -z "$missing" ]; then
  echo "deps: all packages present"
  exit 0
fi
echo "deps: missing:$missing"
if [ "$(id -u)" -ne 0 ]; then
  echo "deps: run as root: apt-get update && apt-get install -y$missing"
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# shellcheck disable=SC2086
apt-get install -y -qq --no-install-recommends $missing
