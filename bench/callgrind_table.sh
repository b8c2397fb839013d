#!/bin/sh
# Instructions per decoded pixel, counted by callgrind, for every bench file and decoder.
#
#   callgrind_table.sh GIF_BENCH OUTDIR [gif_bench file options, e.g. --corpus-files 6 or FILES]
#
# Each (file, decoder) pair runs once under callgrind with instrumentation and collection off
# at start; gif_bench --callgrind switches both on around one decode alone. The profiles stay
# in OUTDIR (<file>.<decoder>.out, with per-instruction data) for callgrind_annotate.
# Environment: JOBS (parallel valgrind runs, default 4), DECODERS (default all six),
# HOT_FILES (files whose hottest library functions are listed; default the first four),
# HOT_LINES (functions listed per file, default 8).
set -eu

if [ $# -lt 2 ]; then
  echo "usage: $0 GIF_BENCH OUTDIR [gif_bench file options]" >&2
  exit 2
fi
bench=$1
out=$2
shift 2
jobs=${JOBS:-4}
decoders=${DECODERS:-"giflib stb lib lib565 lib666 libfit"}
hot_lines=${HOT_LINES:-8}

command -v valgrind >/dev/null || { echo "callgrind_table: valgrind missing (make deps)" >&2; exit 1; }
mkdir -p "$out"
"$bench" --list "$@" >"$out/files.tsv"
[ -s "$out/files.tsv" ] || { echo "callgrind_table: no files" >&2; exit 1; }

# One NUL-separated triple (label, path, decoder) per run, so any path survives xargs.
while IFS="$(printf '\t')" read -r label path; do
  for d in $decoders; do printf '%s\0%s\0%s\0' "$label" "$path" "$d"; done
done <"$out/files.tsv" |
  xargs -0 -n 3 -P "$jobs" sh -c '
    bench=$0 out=$1 label=$2 path=$3 d=$4
    valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no --dump-instr=yes \
      --callgrind-out-file="$out/$label.$d.out" "$bench" --callgrind "$path" "$d" \
      >"$out/$label.$d.log" 2>"$out/$label.$d.err" ||
      echo "callgrind_table: $d failed on $label (see $out/$label.$d.err)" >&2
  ' "$bench" "$out"

total_ir() { # the totals line of a profile, or nothing
  [ -f "$1" ] && sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$1" | head -n 1
}

echo
echo "instructions per frame pixel (callgrind Ir of one whole decode and composition / Mpix)"
printf '%-26s %6s' file Mpix
for d in $decoders; do printf ' %8s' "$d"; done
printf ' %12s\n' "giflib/lib"
while IFS="$(printf '\t')" read -r label path; do
  pixels=$(sed -n 's/^pixels \([0-9]*\).*/\1/p' "$out/$label.giflib.log" "$out/$label.lib.log" \
    2>/dev/null | head -n 1)
  [ -n "$pixels" ] && [ "$pixels" -gt 0 ] || { printf '%-26.26s   (no pixel count)\n' "$label"; continue; }
  line=$(printf '%-26.26s %6.2f' "$label" "$(echo "$pixels" | awk '{ print $1 / 1e6 }')")
  giflib_ir="" lib_ir=""
  for d in $decoders; do
    ir=$(total_ir "$out/$label.$d.out")
    if [ -n "$ir" ]; then
      line="$line $(awk -v ir="$ir" -v px="$pixels" 'BEGIN { printf "%8.1f", ir / px }')"
    else
      line="$line $(printf '%8s' -)"
    fi
    [ "$d" = giflib ] && giflib_ir=$ir
    [ "$d" = lib ] && lib_ir=$ir
  done
  if [ -n "$giflib_ir" ] && [ -n "$lib_ir" ]; then
    line="$line $(awk -v g="$giflib_ir" -v l="$lib_ir" 'BEGIN { printf "%11.2fx", g / l }')"
  fi
  echo "$line"
done <"$out/files.tsv"

# Where the library's instructions go, per file: the hottest functions (self cost, inlined
# code counted where its source lives) in instructions per frame pixel.
hot=${HOT_FILES:-$(head -n 4 "$out/files.tsv" | cut -f 1 | tr '\n' ' ')}
for label in $hot; do
  f="$out/$label.lib.out"
  pixels=$(sed -n 's/^pixels \([0-9]*\).*/\1/p' "$out/$label.lib.log" 2>/dev/null | head -n 1)
  [ -f "$f" ] && [ -n "$pixels" ] || continue
  echo
  echo "library (RGB888) on $label: instructions per frame pixel by function (self)"
  callgrind_annotate --inclusive=no "$f" 2>/dev/null |
    awk '/file:function/ { on = 1; getline; next } on && NF { print } on && !NF { exit }' |
    head -n "$hot_lines" |
    awk -v px="$pixels" '{
      line = $0
      match(line, /^ *[0-9,]+/); ir = substr(line, RSTART, RLENGTH); gsub(/[ ,]/, "", ir)
      line = substr(line, RSTART + RLENGTH)
      match(line, /\( *[0-9.]+%\)/); share = substr(line, RSTART, RLENGTH); gsub(/ /, "", share)
      line = substr(line, RSTART + RLENGTH); sub(/^ +/, "", line); sub(/ \[[^]]*\]$/, "", line)
      c = index(line, ":"); n = split(substr(line, 1, c - 1), part, "/")
      printf "  %7.1f %9s  %s:%s\n", ir / px, share, part[n], substr(line, c + 1)
    }'
  # The C library's copies and fills are listed by their own name: say who calls them.
  callgrind_annotate --tree=caller --inclusive=no "$f" 2>/dev/null |
    awk -v px="$pixels" '
      function short(s) { sub(/ \[[^]]*\]$/, "", s); sub(/ \([0-9,]+x\)$/, "", s);
                          c = index(s, ":"); n = split(substr(s, 1, c - 1), p, "/");
                          return p[n] ":" substr(s, c + 1) }
      !NF { best = 0; caller = ""; next }
      $0 ~ /^ *[0-9,]+ .*  < / { ir = $1; gsub(",", "", ir); if (ir + 0 > best) {
                                   best = ir + 0; caller = $0; sub(/^.*  < /, "", caller) } }
      $0 ~ /^ *[0-9,]+ .*  \* .*(memcpy|memmove|memset)/ && caller != "" {
        me = $0; sub(/^.*  \* /, "", me)
        printf "           %s: %.1f of it from %s\n", short(me), best / px, short(caller) }'
done
echo
echo "profiles: $out (callgrind_annotate --auto=yes $out/<file>.lib.out shows the source lines)"
