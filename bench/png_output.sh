#!/bin/sh
# gifdec's PNG output on the horses animation of the corpus (57 frames, 402 x 280): the best of
# ROUNDS runs of `gifdec decode` to PNG, beside the same decode writing raw picture bytes, so the
# cost of the PNG encoding stands next to that of decoding. With BASELINE set to another gifdec
# binary (an older build, say), that one is timed on the same file too.
#
#   sh bench/png_output.sh GIFDEC [FILE]
set -eu
gifdec=$1
corpus=${GIFDEC_CORPUS:-$(dirname "$0")/../../shared/corpus}
file=${2:-$corpus/valid/npm-gifuct-js-horses.gif}
rounds=${ROUNDS:-5}
out=${OUT:-$(dirname "$gifdec")/../png-bench}
if [ ! -f "$file" ]; then
  echo "png output: $file not found, skipped"
  exit 0
fi

# Best wall time of $rounds runs of: gifdec decode FILE -o DIR [args], in seconds.
best_of() {
  bin=$1
  shift
  best=
  i=0
  while [ $i -lt "$rounds" ]; do
    rm -rf "$out"
    start=$(date +%s%N)
    "$bin" decode "$file" -o "$out" "$@" >/dev/null
    end=$(date +%s%N)
    t=$((end - start))
    if [ -z "$best" ] || [ $t -lt "$best" ]; then best=$t; fi
    i=$((i + 1))
  done
  echo "$best"
}

seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }

raw=$(best_of "$gifdec" --raw)
png=$(best_of "$gifdec")
bytes=$(du -sk "$out" | cut -f1)
echo
echo "gifdec decode of every frame, $(basename "$file"), best of $rounds:"
echo "  raw picture bytes  $(seconds "$raw") s"
echo "  PNG                $(seconds "$png") s   ($bytes KiB of PNGs)"
if [ -n "${BASELINE:-}" ]; then
  base=$(best_of "$BASELINE")
  base_bytes=$(du -sk "$out" | cut -f1)
  echo "  PNG, $BASELINE  $(seconds "$base") s   ($base_bytes KiB)  speed-up $(awk -v a="$base" -v b="$png" 'BEGIN { printf "%.2fx", a / b }')"
fi
rm -rf "$out"
