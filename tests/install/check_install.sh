#!/bin/sh
# Installs a configured and built tree into a temporary prefix and checks what a consumer gets:
# the header, the versioned shared library with its SONAME links, the static library beside
# it, the licence, gifdec and its manual page (when built), and that a C program (through
# pkg-config, against the shared and against the static library) and a C++ program (through
# find_package) build against the installed tree and decode with it; and the C++ host layer
# (static library, headers in include/gifhost/), used by a C++ program through find_package and
# through pkg-config. A second install with --strip must leave the libraries without symbol
# tables.
#
#   usage: check_install.sh BUILD_DIR SOURCE_DIR [C_COMPILER] [CXX_COMPILER]
# For a cross build: READELF names the toolchain's readelf, EMULATOR the command that runs its
# programs (qemu-arm ...) and TOOLCHAIN_FILE the CMake toolchain file of the C++ consumer.
set -eu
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
[ -f "$prefix/include/gif_dec.h" ] || fail "gif_dec.h not installed"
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

# C consumer through pkg-config, against the shared library and against the static one.
export PKG_CONFIG_PATH="$libdir/pkgconfig"
pkg-config --exists "$name" || fail "pkg-config does not find $name"
[ "$(pkg-config --modversion "$name")" = "$version" ] || fail "pkg-config reports the wrong version"
# shellcheck disable=SC2046
"$cc" -std=c99 -Wall -Wextra -Werror -pedantic -I"$here" "$here/c_consumer.c" \
  $(pkg-config --cflags --libs "$name") -Wl,-rpath,"$libdir" -o "$tmp/c_consumer"
run "$tmp/c_consumer"
# shellcheck disable=SC2046
"$cc" -std=c99 -Wall -Wextra -Werror -pedantic -I"$here" "$here/c_consumer.c" \
  $(pkg-config --cflags "$name") "$libdir/$name.a" -o "$tmp/c_consumer_static"
"$readelf" -d "$tmp/c_consumer_static" | grep -q "NEEDED.*$name" && fail "the static consumer needs the shared library"
run "$tmp/c_consumer_static"

# C++ consumer through find_package.
# A cross toolchain file confines searches to its own root: name the package's folder instead.
toolchain=""
[ -n "${TOOLCHAIN_FILE:-}" ] &&
  toolchain="-DCMAKE_TOOLCHAIN_FILE=$TOOLCHAIN_FILE -D${name}_DIR=$libdir/cmake/$name"
# shellcheck disable=SC2086
cmake -S "$here/cxx_consumer" -B "$tmp/cxx" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" $toolchain >/dev/null
cmake --build "$tmp/cxx" >/dev/null
run "$tmp/cxx/cxx_consumer"

# The C++ host layer.
for h in gif_host.h gif_source.h status_text.h pixel_expand.h stream_watch.h; do
  [ -f "$prefix/include/gifhost/$h" ] || fail "gifhost/$h not installed"
done
[ -f "$libdir/libgifhost.a" ] || fail "libgifhost.a not installed"
[ ! -f "$prefix/include/gifhost/gif_encoder.h" ] || fail "the test encoder is installed"
# shellcheck disable=SC2086
cmake -S "$here/cxx_host_consumer" -B "$tmp/cxx_host" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" $toolchain >/dev/null
cmake --build "$tmp/cxx_host" >/dev/null
run "$tmp/cxx_host/cxx_host_consumer"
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
echo "check_install: ok"
