#!/bin/sh
# Checks the static archive: the only global names it defines are the exported C names of the
# export map and C++ names inside the library's namespace, so that a host linking it
# statically cannot collide with an internal name.
# usage: check_archive.sh NM ARCHIVE EXPORT_MAP
set -eu
nm=$1 archive=$2 map=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

sed -n 's/^ *\([A-Za-z_][A-Za-z0-9_]*\);$/\1/p' "$map" | sort >"$tmp/wanted"
"$nm" -g --defined-only "$archive" | awk 'NF == 3 { print $3 }' | sort -u >"$tmp/global"
# _ZN7gif_dec: anything declared in namespace gif_dec (functions, tables, templates);
# __odr_asan.: AddressSanitizer's markers of the globals beside them, in a sanitized build.
grep -v -x -F -f "$tmp/wanted" "$tmp/global" | grep -v -e '^_ZN7gif_dec' -e '^__odr_asan\.' \
  >"$tmp/stray" || true
if [ -s "$tmp/stray" ]; then
  echo "FAIL: global names outside the exports and the library's namespace:"
  cat "$tmp/stray"
  exit 1
fi
missing=$(grep -v -x -F -f "$tmp/global" "$tmp/wanted" || true)
if [ -n "$missing" ]; then
  echo "FAIL: exported names missing from the archive: $missing"
  exit 1
fi
echo "archive: $(wc -l <"$tmp/global") global names, every one exported or in gif_dec::"
echo "PASS"
