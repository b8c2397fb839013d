#!/bin/sh
# The arm11-static programs (gifplay, decode_file): statically linked, ARMv6 code at most in
# every object linked in (the library's, and the start files, C library and compiler runtime of
# the armel toolchain), soft-float; run as an ARM1176 under qemu-arm with no -L (no system root:
# a static program needs none), each leaves exactly what the native build's program leaves: the
# framebuffer file and the lines gifplay prints, the PPM and the lines decode_file prints.
#
#   usage: check_static_programs.sh SOURCE_DIR NATIVE_BIN [CC]
# SOURCE_DIR is the tree whose build/arm11-static/ holds the preset's build (gifplay and
# decode_file in bin/, the archive), NATIVE_BIN the host build's gifplay, decode_file and
# make_sample (its archive one folder up, for the README's C block); CC is the compiler that
# linked the static programs (arm-linux-gnueabi-gcc), asked where its runtime files are. JOBS:
# the parallel jobs of the CMake build of the example project.
set -eu
export LC_ALL=C
source=$(cd "$1" && pwd -P) native=$(cd "$2" && pwd -P) cc=${3:-arm-linux-gnueabi-gcc}
static=$source/build/arm11-static/bin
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
for geometry in 320x240:16 100x70:16:256 40x30:32; do # as docs/device.md; a wide stride; fitted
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

# A program of one's own linked the same way, as docs/device.md gives it: with plain gcc against
# the preset's archive, and with CMake (this tree added as a subdirectory), the C example
# standing in for the program. Each must run on the emulated ARM1176 as the native one does.
mkdir -p "$tmp/app"
cp "$source/examples/decode_file.c" "$tmp/app/myplayer.c"
cp "$source/tests/static/app/CMakeLists.txt" "$tmp/app/CMakeLists.txt"
ln -s "$source" "$tmp/app/lib_gif_dec_arm11_elinux"
(cd "$tmp/app" && arm-linux-gnueabi-gcc -mcpu=arm1176jzf-s -marm -O2 -std=c99 -static \
  -I lib_gif_dec_arm11_elinux/include myplayer.c \
  lib_gif_dec_arm11_elinux/build/arm11-static/lib_gif_dec_arm11_elinux.a -o myplayer) ||
  fail "the plain gcc line of docs/device.md does not link"
(cd "$tmp/app" && cmake -S . -B build-myplayer \
  --toolchain lib_gif_dec_arm11_elinux/cmake/arm11-toolchain.cmake >"$tmp/app.log" 2>&1 &&
  cmake --build build-myplayer -j"${JOBS:-3}" >>"$tmp/app.log" 2>&1) ||
  { cat "$tmp/app.log" >&2; fail "the CMake project of docs/device.md does not build"; }
for own in "$tmp/app/myplayer" "$tmp/app/build-myplayer/myplayer"; do
  "$readelf" -l -W "$own" | grep -q -E '^ *(INTERP|DYNAMIC) ' && fail "$own is not statically linked"
  armv6_only "$own"
  rm -f "$tmp/own.ppm"
  arm "$own" "$tmp/sample.gif" "$tmp/own.ppm" >"$tmp/lines.own" || fail "$own failed on the ARM1176"
  cmp -s "$tmp/lines.native" "$tmp/lines.own" || fail "$own prints other lines than the native program"
  cmp -s "$tmp/native.ppm" "$tmp/own.ppm" || fail "$own writes another picture than the native program"
done
# The README's C API screen, linked the same way and run on the emulated ARM1176: the picture it
# leaves is the native build's (tests/docs/check_readme_api.sh; the native archive beside
# NATIVE_BIN, as the native preset lays it out).
native_archive=$native/../lib_gif_dec_arm11_elinux.a
[ -f "$native_archive" ] || fail "no native archive at $native_archive"
sh "$source/tests/docs/check_readme_api.sh" "$source" "$native_archive" "$native/make_sample" \
  "$tmp/readme-native" >/dev/null || fail "the README's C block fails natively"
CC=$cc CFLAGS=$flags EMULATOR="qemu-arm -cpu arm1176" sh "$source/tests/docs/check_readme_api.sh" \
  "$source" "$source/build/arm11-static/lib_gif_dec_arm11_elinux.a" "$native/make_sample" \
  "$tmp/readme-static" >/dev/null || fail "the README's C block fails on the ARM1176"
cmp -s "$tmp/readme-native/picture.raw" "$tmp/readme-static/picture.raw" ||
  fail "the README's C block leaves another picture on the ARM1176"
echo "check_static_programs: ok (static, ARMv6 throughout, as the native programs under qemu-arm -cpu arm1176)"
