#!/bin/sh
# `make demo`, the README's first command, as a new user runs it, with this build's gifdec and
# make_sample standing in for the demo's own build (DEMO_CONFIGURE and DEMO_BUILD do nothing,
# DEMO_BIN is this build's bin/), so the test takes seconds: every step of the recipe runs and
# every file it announces is there.
#
#   usage: check_make_demo.sh SOURCE_DIR BIN_DIR OUT_DIR
set -eu
export LC_ALL=C
source=$1 bin=$2 out=$3
fail() { echo "check_make_demo: $*" >&2; exit 1; }
rm -rf "$out"
mkdir -p "$out"
# A make that ctest runs under `make test` must not take the outer make's job server.
env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -C "$source" demo DEMO_OUT="$out" \
  DEMO_CONFIGURE=true DEMO_BUILD=true DEMO_BIN="$bin" >"$out/demo.log" 2>&1 ||
  { cat "$out/demo.log" >&2; fail "make demo failed"; }
for f in sample.gif sample-info.txt sample-info.json frames/frame-000.png frames-browser/frame-000.png \
  frames-alpha/frame-000.png sheet.png sheet-browser.png; do
  [ -s "$out/$f" ] || fail "make demo made no $f"
done
grep -q "demo: the files are in $out" "$out/demo.log" || fail "make demo does not say where the files are"
frames=$(ls "$out/frames" | wc -l)
[ "$frames" = 6 ] || fail "make demo decoded $frames frames of the 6-frame sample"
echo "check_make_demo: ok"
