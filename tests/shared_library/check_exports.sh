#!/bin/sh
# Checks the built shared library: its dynamic symbol table defines exactly the names of the
# export map, it never needs the C++ runtime, and (in a plain build) it needs nothing but the
# C library.
# usage: check_exports.sh READELF LIBRARY EXPORT_MAP plain|sanitized
set -eu
readelf=$1 lib=$2 map=$3 kind=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

sed -n 's/^ *\([A-Za-z_][A-Za-z0-9_]*\);$/\1/p' "$map" | sort >"$tmp/wanted"
"$readelf" --dyn-syms -W "$lib" |
  awk '$1 ~ /^[0-9]+:$/ && $5 != "LOCAL" && $7 != "UND" && $8 != "" { sub(/@.*/, "", $8); print $8 }' |
  sort -u >"$tmp/exported"
if ! diff -u "$tmp/wanted" "$tmp/exported"; then
  echo "FAIL: the exported names differ from $map (- missing, + extra)"
  exit 1
fi
echo "exports: $(wc -l <"$tmp/wanted") names, as listed"

"$readelf" -d -W "$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' >"$tmp/needed"
echo "NEEDED: $(tr '\n' ' ' <"$tmp/needed")"
if grep -q 'libstdc++' "$tmp/needed"; then
  echo "FAIL: the library needs the C++ runtime"
  exit 1
fi
if [ "$kind" = plain ] && grep -v -x 'libc.so.6' "$tmp/needed"; then
  echo "FAIL: the C library must be the only NEEDED entry"
  exit 1
fi
echo "PASS"
