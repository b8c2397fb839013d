#!/bin/sh
# Checks the built shared library: its dynamic symbol table defines exactly the names of the
# export map, each with one of the map's version nodes as its default version (NAME@@NODE); it
# never needs the C++ runtime, and (in a plain build) it needs nothing but the C library.
# usage: check_exports.sh READELF LIBRARY EXPORT_MAP plain|sanitized
set -eu
readelf=$1 lib=$2 map=$3 kind=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

sed -n 's/^ *\([A-Za-z_][A-Za-z0-9_]*\);$/\1/p' "$map" | sort >"$tmp/wanted"
"$readelf" --dyn-syms -W "$lib" |
  awk '$1 ~ /^[0-9]+:$/ && $5 != "LOCAL" && $7 != "UND" && $7 != "ABS" && $8 != "" { sub(/@.*/, "", $8); print $8 }' |
  sort -u >"$tmp/exported"
if ! diff -u "$tmp/wanted" "$tmp/exported"; then
  echo "FAIL: the exported names differ from $map (- missing, + extra)"
  exit 1
fi
echo "exports: $(wc -l <"$tmp/wanted") names, as listed"

# Versions: every exported name's default version (NAME@@NODE) is a node the map names, and the
# library defines each node.
sed -n 's/^\([A-Za-z_][A-Za-z0-9_.]*\) *{.*/\1/p' "$map" | sort >"$tmp/nodes"
[ -s "$tmp/nodes" ] || { echo "FAIL: $map names no version node"; exit 1; }
"$readelf" --dyn-syms -W "$lib" |
  awk '$1 ~ /^[0-9]+:$/ && $5 != "LOCAL" && $7 != "UND" && $7 != "ABS" && $8 != "" { print $8 }' | sort -u |
  while IFS= read -r symbol; do
    case $symbol in
    *@@*) grep -q -x "${symbol#*@@}" "$tmp/nodes" || echo "$symbol" ;;
    *) echo "$symbol" ;;
    esac
  done >"$tmp/unversioned"
if [ -s "$tmp/unversioned" ]; then
  echo "FAIL: exported names without a default version of $map's nodes: $(tr '\n' ' ' <"$tmp/unversioned")"
  exit 1
fi
"$readelf" -V -W "$lib" >"$tmp/versions"
while IFS= read -r node; do
  grep -q "Name: $node\$" "$tmp/versions" || { echo "FAIL: the library defines no version $node"; exit 1; }
done <"$tmp/nodes"
echo "versions: every name is NAME@@$(tr '\n' ' ' <"$tmp/nodes")"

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
