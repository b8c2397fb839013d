#!/bin/sh
# Installs a configured and built tree into a temporary prefix and checks what a consumer gets:
# the header, the versioned shared library with its SONAME links, gifdec (when built), and
# that a C program (through pkg-config) and a C++ program (through find_package) build against
# the installed tree and decode with it; and the C++ host layer (static library, headers in
# include/gifhost/), used by a C++ program through find_package and through pkg-config.
#
#   usage: check_install.sh BUILD_DIR SOURCE_DIR [C_COMPILER] [CXX_COMPILER]
set -eu
build=$1
source=$2
cc=${3:-cc}
cxx=${4:-c++}
here=$source/tests/install
name=lib_gif_dec_arm11_elinux
version=0.3.0

tmp=$(mktemp -d "${TMPDIR:-/tmp}/gifdec-install-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
fail() { echo "check_install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

pc=$(find "$prefix" -name "$name.pc")
[ -n "$pc" ] || fail "no $name.pc installed"
libdir=$(dirname "$(dirname "$pc")")
[ -f "$prefix/include/gif_dec.h" ] || fail "gif_dec.h not installed"
[ -f "$libdir/$name.so.$version" ] || fail "$name.so.$version not installed"
[ "$(readlink "$libdir/$name.so.0")" = "$name.so.$version" ] || fail "$name.so.0 is no link to $name.so.$version"
[ "$(readlink "$libdir/$name.so")" = "$name.so.0" ] || fail "$name.so is no link to $name.so.0"
readelf -d "$libdir/$name.so.$version" | grep -q "SONAME.*\[$name.so.0\]" || fail "SONAME is not $name.so.0"
[ -f "$libdir/cmake/$name/${name}Config.cmake" ] || fail "no CMake package config"
if [ -x "$build/bin/gifdec" ]; then # built when the host tools are on
  [ -x "$prefix/bin/gifdec" ] || fail "gifdec not installed"
  "$prefix/bin/gifdec" --version | grep -q QUORVEL_GIFD_ARM11 || fail "installed gifdec does not run"
fi

# C consumer through pkg-config.
export PKG_CONFIG_PATH="$libdir/pkgconfig"
pkg-config --exists "$name" || fail "pkg-config does not find $name"
[ "$(pkg-config --modversion "$name")" = "$version" ] || fail "pkg-config reports the wrong version"
# shellcheck disable=SC2046
"$cc" -std=c99 -Wall -Wextra -Werror -pedantic -I"$here" "$here/c_consumer.c" \
  $(pkg-config --cflags --libs "$name") -Wl,-rpath,"$libdir" -o "$tmp/c_consumer"
"$tmp/c_consumer"

# C++ consumer through find_package.
cmake -S "$here/cxx_consumer" -B "$tmp/cxx" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build "$tmp/cxx" >/dev/null
"$tmp/cxx/cxx_consumer"

# The C++ host layer.
for h in gif_host.h gif_source.h status_text.h pixel_expand.h stream_watch.h; do
  [ -f "$prefix/include/gifhost/$h" ] || fail "gifhost/$h not installed"
done
[ -f "$libdir/libgifhost.a" ] || fail "libgifhost.a not installed"
[ ! -f "$prefix/include/gifhost/gif_encoder.h" ] || fail "the test encoder is installed"
cmake -S "$here/cxx_host_consumer" -B "$tmp/cxx_host" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build "$tmp/cxx_host" >/dev/null
"$tmp/cxx_host/cxx_host_consumer"
pkg-config --exists "${name}_host" || fail "pkg-config does not find ${name}_host"
# shellcheck disable=SC2046
"$cxx" -std=c++17 -Wall -Wextra -Werror -I"$here" "$here/cxx_host_consumer/main.cpp" \
  $(pkg-config --cflags --libs "${name}_host") -Wl,-rpath,"$libdir" -o "$tmp/cxx_host_pc"
"$tmp/cxx_host_pc"
echo "check_install: ok"
