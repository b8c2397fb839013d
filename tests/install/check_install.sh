#!/bin/sh
# Installs a configured and built tree into a temporary prefix and checks what a consumer gets:
# the header in the package's own include folder (and the forwarding gif_dec.h, the one file at
# the top of include/), the versioned shared library with its SONAME links, the static library
# beside it, every file in lib/ named after the package, the licence, gifdec and its manual page
# (when built), and that a C program (through pkg-config, against the shared and against the
# static library, and with nothing but the prefix's include/ on its path) and a C++ program
# (through find_package) build against the installed tree and decode with it; and the C++ host
# layer (lib_gif_dec_arm11_elinux_host.a, headers in include/lib_gif_dec_arm11_elinux/gifhost/),
# used by a C++ program through find_package and through pkg-config; gifplay and the C API's
# manual page, which renders without a warning. A second install with --strip must leave the
# shared library and the programs without symbol tables and the archives without debug sections.
# Natively, `make install PREFIX=... DESTDIR=...` (and install-strip) is run as a packager would:
# a Release build that compiles no test, staged under DESTDIR.
#
#   usage: check_install.sh BUILD_DIR SOURCE_DIR [C_COMPILER] [CXX_COMPILER]
# For a cross build: READELF names the toolchain's readelf, EMULATOR the command that runs its
# programs (qemu-arm ...), TOOLCHAIN_FILE the project's CMake toolchain file and FLOAT_ABI the
# build's (hard or soft): the C++ consumers are cross-built with that file and with the installed
# consumer toolchain file, each finding the package through CMAKE_PREFIX_PATH alone (and once
# through CMAKE_FIND_ROOT_PATH alone).
set -eu
export LC_ALL=C
build=$1
source=$2
cc=${3:-cc}
cxx=${4:-c++}
readelf=${READELF:-readelf}
emulator=${EMULATOR:-}
here=$source/tests/install
name=lib_gif_dec_arm11_elinux
version=0.3.0

tmp=$(mktemp -d "${TMPDIR:-/tmp}/gifdec-install-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
fail() { echo "check_install: $*" >&2; exit 1; }
run() { $emulator "$@"; }

cmake --install "$build" --prefix "$prefix" >/dev/null

pc=$(find "$prefix" -name "$name.pc")
[ -n "$pc" ] || fail "no $name.pc installed"
libdir=$(dirname "$(dirname "$pc")")
include=$prefix/include
[ -f "$include/$name/gif_dec.h" ] || fail "$name/gif_dec.h not installed"
grep -q "#include \"$name/gif_dec.h\"" "$include/gif_dec.h" ||
  fail "include/gif_dec.h is no forwarding header to $name/gif_dec.h"
[ "$(ls "$include" | tr '\n' ' ')" = "gif_dec.h $name " ] ||
  fail "include/ holds more than gif_dec.h and $name/: $(ls "$include" | tr '\n' ' ')"
# Every file in lib/ is named after the package (pkgconfig/ and cmake/ hold its own files).
for f in "$libdir"/*; do
  case ${f##*/} in
  "$name".* | "${name}_host".a | pkgconfig | cmake) ;;
  *) fail "lib/${f##*/} is not named after the package" ;;
  esac
done
[ "$(ls "$libdir/pkgconfig" | tr '\n' ' ')" = "$name.pc ${name}_host.pc " ] ||
  fail "lib/pkgconfig holds other files than the package's two .pc files"
[ -f "$prefix/share/$name/arm11-device-toolchain.cmake" ] || fail "the device toolchain file is not installed"
[ -f "$libdir/$name.so.$version" ] || fail "$name.so.$version not installed"
[ "$(readlink "$libdir/$name.so.0")" = "$name.so.$version" ] || fail "$name.so.0 is no link to $name.so.$version"
[ "$(readlink "$libdir/$name.so")" = "$name.so.0" ] || fail "$name.so is no link to $name.so.0"
"$readelf" -d "$libdir/$name.so.$version" | grep -q "SONAME.*\[$name.so.0\]" || fail "SONAME is not $name.so.0"
[ -f "$libdir/cmake/$name/${name}Config.cmake" ] || fail "no CMake package config"

# The static library, the licence, the tool and its manual page.
[ -f "$libdir/$name.a" ] || fail "$name.a not installed beside the shared library"
"$readelf" -s "$libdir/$name.a" | grep -q ' GIF_decode$' || fail "$name.a does not define GIF_decode"
licence=$prefix/share/doc/$name/LICENSE
[ -f "$licence" ] || fail "LICENSE not installed in share/doc/$name"
grep -q '^MIT License' "$licence" || fail "the installed LICENSE is not the MIT licence"
cmp -s "$licence" "$source/LICENSE" || fail "the installed LICENSE differs from the repository's"
if [ -x "$build/bin/gifdec" ]; then # built when the host tools are on
  [ -x "$prefix/bin/gifdec" ] || fail "gifdec not installed"
  "$prefix/bin/gifdec" --version | grep -q QUORVEL_GIFD_ARM11 || fail "installed gifdec does not run"
  page=$prefix/share/man/man1/gifdec.1
  [ -f "$page" ] || fail "gifdec(1) not installed in share/man/man1"
  grep -q '^\.TH GIFDEC 1' "$page" || fail "share/man/man1/gifdec.1 is no section 1 page of gifdec"
  # Every command and option of the tool's own usage text is in the page.
  for word in $("$prefix/bin/gifdec" --help | grep -o -- '--[a-z]*' | sort -u) info decode sheet; do
    sed 's/\\-/-/g' "$page" | grep -q -- "$word" || fail "gifdec(1) does not mention $word"
  done
fi
[ -x "$prefix/bin/gifplay" ] || fail "gifplay not installed"
# The C API's page: installed, every exported function named in it, rendered without a warning.
page3=$prefix/share/man/man3/gif_dec.3
[ -f "$page3" ] || fail "gif_dec(3) not installed in share/man/man3"
for fn in $(sed -n 's/^ *\([A-Za-z_][A-Za-z0-9_]*\);$/\1/p' "$source/src/exports.map" | grep '^GIF_[a-z]'); do
  grep -q -- "$fn" "$page3" || fail "gif_dec(3) does not describe $fn"
done
if command -v man >/dev/null; then
  warnings=$(MANWIDTH=80 man --warnings -l "$page3" 2>&1 >/dev/null) || fail "man -l gif_dec.3 failed: $warnings"
  [ -z "$warnings" ] || fail "man -l gif_dec.3 warns: $warnings"
  MANWIDTH=80 man -l "$page3" 2>/dev/null | grep -q GIF_decoder_init || fail "man -l gif_dec.3 renders nothing"
else
  fail "man is not installed (scripts/deps.sh test installs man-db)"
fi

# C consumer through pkg-config, against the shared library and against the static one.
export PKG_CONFIG_PATH="$libdir/pkgconfig"
pkg-config --exists "$name" || fail "pkg-config does not find $name"
[ "$(pkg-config --modversion "$name")" = "$version" ] || fail "pkg-config reports the wrong version"
cflags=$(pkg-config --cflags "$name" | sed "s/ *$//")
case $cflags in
-I*) [ "$(cd "${cflags#-I}" && pwd -P)" = "$(cd "$include/$name" && pwd -P)" ] ;;
*) false ;;
esac || fail "pkg-config --cflags is not the package's include folder alone: $cflags"
# shellcheck disable=SC2046
"$cc" -std=c99 -Wall -Wextra -Werror -pedantic -I"$here" "$here/c_consumer.c" \
  $(pkg-config --cflags --libs "$name") -Wl,-rpath,"$libdir" -o "$tmp/c_consumer"
run "$tmp/c_consumer"
# shellcheck disable=SC2046
"$cc" -std=c99 -Wall -Wextra -Werror -pedantic -I"$here" "$here/c_consumer.c" \
  $(pkg-config --cflags "$name") "$libdir/$name.a" -o "$tmp/c_consumer_static"
"$readelf" -d "$tmp/c_consumer_static" | grep -q "NEEDED.*$name" && fail "the static consumer needs the shared library"
run "$tmp/c_consumer_static"
# The compatible path: with only the prefix's include/ on the path (as in a sysroot), both
# spellings of the header compile.
for spelling in gif_dec.h "$name/gif_dec.h"; do
  printf '#include <%s>\nint main(void) { return GIF_OUT_RGB888; }\n' "$spelling" >"$tmp/spelling.c"
  "$cc" -std=c99 -Wall -Wextra -Werror -pedantic -I"$include" -c "$tmp/spelling.c" -o "$tmp/spelling.o" ||
    fail "#include <$spelling> does not compile with -I include"
done

# C++ consumers through find_package, found through CMAKE_PREFIX_PATH alone. A cross build uses
# the project's toolchain file, then the installed consumer toolchain file (which, without a
# sysroot, takes the compiler's own target libraries), and finds the package through
# CMAKE_FIND_ROOT_PATH too.
for h in gif_host.h gif_source.h status_text.h pixel_expand.h stream_watch.h; do
  [ -f "$include/$name/gifhost/$h" ] || fail "$name/gifhost/$h not installed"
done
[ -f "$libdir/${name}_host.a" ] || fail "${name}_host.a not installed"
[ ! -f "$include/$name/gifhost/gif_encoder.h" ] || fail "the test encoder is installed"
consumer() { # consumer NAME BUILD_SUBDIR CMAKE_ARGS...
  program=$1 dir=$tmp/$2
  shift 2
  cmake -S "$here/$program" -B "$dir" "$@" >"$tmp/configure.log" 2>&1 ||
    { cat "$tmp/configure.log" >&2; fail "$program does not configure ($*)"; }
  cmake --build "$dir" >/dev/null || fail "$program does not build ($*)"
  run "$dir/$program"
}
if [ -n "${TOOLCHAIN_FILE:-}" ]; then
  device_toolchain=$prefix/share/$name/arm11-device-toolchain.cmake
  for p in cxx_consumer cxx_host_consumer; do
    consumer $p $p -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN_FILE"
    # The device toolchain file is the ARM11 one: an ARM build only (FLOAT_ABI set).
    if [ -n "${FLOAT_ABI:-}" ]; then
      consumer $p $p-device -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_TOOLCHAIN_FILE="$device_toolchain" \
        -DARM11_FLOAT_ABI="$FLOAT_ABI"
    fi
  done
  # The prefix as one more root of the target, the other way to name it.
  consumer cxx_consumer cxx-root -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN_FILE"
else
  consumer cxx_consumer cxx_consumer -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx"
  consumer cxx_host_consumer cxx_host_consumer -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_COMPILER="$cxx"
fi
pkg-config --exists "${name}_host" || fail "pkg-config does not find ${name}_host"
# shellcheck disable=SC2046
"$cxx" -std=c++17 -Wall -Wextra -Werror -I"$here" "$here/cxx_host_consumer/main.cpp" \
  $(pkg-config --cflags --libs "${name}_host") -Wl,-rpath,"$libdir" -o "$tmp/cxx_host_pc"
run "$tmp/cxx_host_pc"

# cmake --install --strip: the same tree without symbol tables in the libraries and gifdec.
cmake --install "$build" --prefix "$tmp/stripped" --strip >/dev/null
slib=$(find "$tmp/stripped" -name "$name.so.$version")
for f in "$slib" $(find "$tmp/stripped" -path '*/bin/gifdec'); do
  [ -f "$f" ] || fail "--strip installed no $f"
  "$readelf" -S -W "$f" | grep -q -E ' \.(symtab|debug_info) ' && fail "--strip left a symbol table or debug information in $f"
done
"$readelf" --dyn-syms -W "$slib" | grep -q ' GIF_decode' || fail "--strip removed the exported names"
# The archives lose their debug sections, not the symbol tables a link needs.
for a in "$name.a" "${name}_host.a"; do
  f=$(find "$tmp/stripped" -name "$a")
  [ -f "$f" ] || fail "--strip installed no $a"
  n=$("$readelf" -S -W "$f" | grep -c ' \.debug_') || true
  [ "$n" -eq 0 ] || fail "--strip left $n debug sections in $a"
  "$readelf" -s "$f" | grep -q ' GIF_decode$\| gifhost' || fail "--strip emptied the symbol table of $a"
done

# make install, natively, as a packager runs it: built for PREFIX, staged under DESTDIR, a
# Release build of what is installed and no test. The build folder is the test's own.
if [ -z "$emulator" ] && [ -z "${TOOLCHAIN_FILE:-}" ]; then
  (unset MAKEFLAGS MFLAGS MAKELEVEL
    make -C "$source" install PREFIX="$tmp/usr" DESTDIR="$tmp/stage" JOBS=2 INSTALL_BUILD="$tmp/make-build" \
      >"$tmp/make-install.log" 2>&1) || { cat "$tmp/make-install.log" >&2; fail "make install failed"; }
  [ ! -e "$tmp/usr" ] || fail "make install wrote outside DESTDIR"
  staged=$tmp/stage$tmp/usr
  for f in bin/gifdec bin/gifplay lib/$name.so.$version lib/$name.a lib/${name}_host.a \
    include/$name/gif_dec.h share/man/man1/gifdec.1 share/man/man3/gif_dec.3; do
    [ -f "$staged/$f" ] || fail "make install staged no $f"
  done
  grep -q '^BUILD_TESTING:BOOL=OFF$' "$tmp/make-build/CMakeCache.txt" || fail "make install built the tests"
  grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$tmp/make-build/CMakeCache.txt" || fail "make install is no Release build"
  compiled=$(find "$tmp/make-build" \( -path '*/tests/*' -o -path '*googletest*' -o -name 'test_*' \
    -o -path '*/bench/*' \) \( -name '*.o' -o -type f -perm -u+x \) | head -3)
  [ -z "$compiled" ] || fail "make install compiled what is not installed: $compiled"
  # The staged tree, as the package will hold it, serves a consumer through pkg-config.
  # The commands docs/packaging.md gives, on the staged tree.
  PKG_CONFIG_PATH=$staged/lib/pkgconfig pkg-config --cflags --libs "$name" | grep -q -- "-l_gif_dec_arm11_elinux" ||
    fail "pkg-config on the staged tree does not give the library"
  "$readelf" --dyn-syms -W "$staged/lib/$name.so.0" | grep -q 'GIF_decode@@LIB_GIF_DEC_1\.0' ||
    fail "the staged library's GIF_decode has no version LIB_GIF_DEC_1.0"
  MANWIDTH=80 man -l "$staged/share/man/man3/gif_dec.3" 2>/dev/null | grep -q GIF_decode ||
    fail "man -l does not render the staged gif_dec.3"
  "$staged/bin/gifdec" --version | grep -q QUORVEL_GIFD_ARM11 || fail "the staged gifdec does not run"
  (unset MAKEFLAGS MFLAGS MAKELEVEL
    make -C "$source" install-strip PREFIX="$tmp/usr" DESTDIR="$tmp/stage-strip" JOBS=2 \
      INSTALL_BUILD="$tmp/make-build" >"$tmp/make-install.log" 2>&1) ||
    { cat "$tmp/make-install.log" >&2; fail "make install-strip failed"; }
  "$readelf" -S -W "$tmp/stage-strip$tmp/usr/lib/$name.so.$version" | grep -q ' \.symtab ' &&
    fail "make install-strip left the symbol table"
fi
echo "check_install: ok"
