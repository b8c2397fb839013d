#!/bin/sh
# The arm11-static programs (gifplay, decode_file): statically linked, ARMv6 code at most in
# every object linked in (the library's, and the start files, C library and compiler runtime of
# the armel toolchain), soft-float; run as an ARM1176 under qemu-arm with no -L (no system root:
# a static program needs none), each leaves exactly what the native build's program leaves: the
# framebuffer file and the lines gifplay prints, the PPM and the lines decode_file prints.
#
#   usage: check_static_programs.sh STATIC_BIN NATIVE_BIN [CC]
# STATIC_BIN holds the preset's gifplay and decode_file, NATIVE_BIN the host build's gifplay,
# decode_file and make_sample; CC is the compiler that linked the static programs
# (arm-linux-gnueabi-gcc), asked where its runtime files are.
set -eu
export LC_ALL=C
static=$1 native=$2 cc=${3:-arm-linux-gnueabi-gcc}
readelf=${cc%gcc}readelf
flags="-mcpu=arm1176jzf-s -marm -static"
fail() { echo "check_static_programs: $*" >&2; exit 1; }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/gifdec-static-XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# The architecture of every object of FILE (an object or an archive): ARMv6 or older, or fail.
# An object without a Tag_CPU_arch could hold anything, so it fails too.
armv6_only() {
  "$readelf" -A "$1" | awk -v f="$1" '
    /^File: / { if (obj != "" && arch == "") { print obj ": no Tag_CPU_arch"; bad = 1 }
                obj = $2; arch = ""; next }
    /Tag_CPU_arch:/ { arch = $2; n++
                      if (arch !~ /^v(4|4T|5T|5TE|5TEJ|6|6KZ|6K)$/) {
                        print (obj == "" ? f : obj) ": " arch; bad = 1 } }
    END { if (obj != "" && arch == "") { print obj ": no Tag_CPU_arch"; bad = 1 }
          if (n == 0) { print f ": no Tag_CPU_arch"; bad = 1 }
          exit bad }' || fail "objects of $1 are not ARMv6 code"
}

for p in gifplay decode_file; do
  f=$static/$p
  [ -x "$f" ] || fail "$f was not built"
  "$readelf" -l -W "$f" | grep -q -E '^ *(INTERP|DYNAMIC) ' && fail "$p is not statically linked"
  "$readelf" -A "$f" | grep -q 'Tag_ABI_VFP_args: VFP registers' && fail "$p passes floats in VFP registers"
  armv6_only "$f"
done
# What the link took from the toolchain, member by member (a superset of what was linked in).
for piece in crt1.o crti.o crtn.o crtbeginT.o crtend.o libc.a libm.a libgcc.a libgcc_eh.a libstdc++.a; do
  # shellcheck disable=SC2086
  path=$("$cc" $flags -print-file-name=$piece)
  [ -f "$path" ] || fail "$cc has no $piece"
  armv6_only "$path"
done

# The emulated ARM1176 with no system root: an instruction newer than ARMv6 anywhere on the way
# (start-up, the C library, the library) ends the program with SIGILL.
arm() { qemu-arm -cpu arm1176 "$@"; }
"$native/make_sample" "$tmp/sample.gif" >/dev/null
for geometry in 100x70:16:256 40x30:32; do # centred with a wide stride; fitted
  for run in native static; do
    if [ $run = native ]; then player=$native/gifplay; else player="arm $static/gifplay"; fi
    $player --fb "$tmp/fb.$run" --fb-geometry "$geometry" --no-wait --max-frames 6 \
      "$tmp/sample.gif" >"$tmp/out.$run" || fail "$run gifplay failed ($geometry)"
  done
  [ -s "$tmp/out.native" ] || fail "native gifplay printed nothing"
  cmp -s "$tmp/out.native" "$tmp/out.static" || fail "the static gifplay's schedule differs ($geometry)"
  cmp -s "$tmp/fb.native" "$tmp/fb.static" || fail "the static gifplay's framebuffer differs ($geometry)"
done
"$native/decode_file" "$tmp/sample.gif" "$tmp/native.ppm" >"$tmp/lines.native"
arm "$static/decode_file" "$tmp/sample.gif" "$tmp/static.ppm" >"$tmp/lines.static" ||
  fail "the static decode_file failed"
cmp -s "$tmp/lines.native" "$tmp/lines.static" || fail "the static decode_file's lines differ"
cmp -s "$tmp/native.ppm" "$tmp/static.ppm" || fail "the static decode_file's picture differs"
echo "check_static_programs: ok (static, ARMv6 throughout, as the native programs under qemu-arm -cpu arm1176)"
