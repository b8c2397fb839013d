#!/bin/sh
# Instructions per input byte, counted by callgrind, for every stream shape of gif_input_shapes
# (make bench-shapes), beside the normal file's figure and as a multiple of it.
#
#   input_shapes.sh GIF_INPUT_SHAPES OUTDIR [SHAPE...]
#
# Each shape runs once under callgrind with instrumentation and collection off at start; the
# program switches both on around one decode alone. Profiles stay in OUTDIR/<shape>.out.
# Environment: JOBS (parallel valgrind runs, default 4).
set -eu

if [ $# -lt 2 ]; then
  echo "usage: $0 GIF_INPUT_SHAPES OUTDIR [SHAPE...]" >&2
  exit 2
fi
prog=$1
out=$2
shift 2
jobs=${JOBS:-4}
command -v valgrind >/dev/null || { echo "input_shapes: valgrind missing (make deps)" >&2; exit 1; }
mkdir -p "$out"
"$prog" --list >"$out/shapes.tsv"
if [ $# -gt 0 ]; then
  for name in normal "$@"; do grep "^$name	" "$out/shapes.tsv"; done | awk '!seen[$0]++' \
    >"$out/chosen.tsv"
else
  cp "$out/shapes.tsv" "$out/chosen.tsv"
fi

cut -f 1 "$out/chosen.tsv" | tr '\n' '\0' |
  xargs -0 -n 1 -P "$jobs" sh -c '
    prog=$0 out=$1 name=$2
    valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no \
      --callgrind-out-file="$out/$name.out" "$prog" --run "$name" \
      >"$out/$name.log" 2>"$out/$name.err" ||
      echo "input_shapes: $name failed (see $out/$name.err)" >&2
  ' "$prog" "$out"

total_ir() { # the totals line of a profile, or nothing
  [ -f "$1" ] && sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$1" | head -n 1
}
per_byte() { # instructions per input byte of a shape, or nothing
  ir=$(total_ir "$out/$1.out")
  bytes=$(sed -n 's/^bytes \([0-9]*\).*/\1/p' "$out/$1.log" 2>/dev/null | head -n 1)
  [ -n "$ir" ] && [ -n "$bytes" ] && awk -v ir="$ir" -v b="$bytes" 'BEGIN { printf "%.1f", ir / b }'
}

normal=$(per_byte normal || true)
echo
echo "instructions per input byte (callgrind Ir of one whole decode through the host layer)"
printf '%-28s %8s %7s %10s %8s  %s\n' shape bytes frames "Ir/byte" "x normal" what
while IFS="$(printf '\t')" read -r name what; do
  log="$out/$name.log"
  bytes=$(sed -n 's/^bytes \([0-9]*\).*/\1/p' "$log" 2>/dev/null | head -n 1)
  frames=$(sed -n 's/.*frames \([0-9]*\).*/\1/p' "$log" 2>/dev/null | head -n 1)
  value=$(per_byte "$name" || true)
  if [ -z "$value" ]; then
    printf '%-28s %8s\n' "$name" "(failed)"
    continue
  fi
  ratio=-
  [ -n "$normal" ] && ratio=$(awk -v v="$value" -v n="$normal" 'BEGIN { printf "%.1f", v / n }')
  printf '%-28s %8s %7s %10s %8s  %s\n' "$name" "$bytes" "$frames" "$value" "$ratio" "$what"
done <"$out/chosen.tsv"
echo
echo "profiles: $out (callgrind_annotate $out/<shape>.out shows where the instructions go)"
