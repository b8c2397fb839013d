#!/bin/sh
# Instructions per frame pixel on ARM11 (arm1176 under qemu-arm), counted by the project's TCG
# plugin, for every bench file and decoder, with the library's hottest functions.
#
#   arm_bench_table.sh PLUGIN GIF_BENCH_ARM OUTDIR [gif_bench_arm --list options or FILES]
#
# Each (file, decoder) pair is one qemu run of gif_bench_arm: a library configuration is first
# checked against giflib's composition after every frame (a mismatch is reported and gives no
# figure), then one decode warms up and the next one is counted between the plugin's markers.
# The counts stay in OUTDIR (<file>.<decoder>.counts; the run's output in .log and .err).
# Environment: JOBS (parallel qemu runs, default 4), DECODERS (default
# "giflib stb lib lib565 libfit libxrgb libargb libfitxrgb libfitargb"), HOT_LINES (functions in the summary, default 10), QEMU (the
# emulator command, default "qemu-arm -cpu arm1176 -L /usr/arm-linux-gnueabi").
set -eu

if [ $# -lt 3 ]; then
  echo "usage: $0 PLUGIN GIF_BENCH_ARM OUTDIR [gif_bench_arm --list options]" >&2
  exit 2
fi
plugin=$1
bench=$2
out=$3
shift 3
jobs=${JOBS:-4}
decoders=${DECODERS:-"giflib stb lib lib565 libfit libxrgb libargb libfitxrgb libfitargb"}
hot_lines=${HOT_LINES:-10}
qemu=${QEMU:-"qemu-arm -cpu arm1176 -L /usr/arm-linux-gnueabi"}
tab=$(printf '\t')

mkdir -p "$out"
# shellcheck disable=SC2086
$qemu "$bench" --list "$@" >"$out/files.tsv"
[ -s "$out/files.tsv" ] || { echo "arm_bench_table: no files" >&2; exit 1; }

# One NUL-separated triple (label, path, decoder) per run, so any path survives xargs.
while IFS="$tab" read -r label path; do
  for d in $decoders; do printf '%s\0%s\0%s\0' "$label" "$path" "$d"; done
done <"$out/files.tsv" |
  xargs -0 -n 3 -P "$jobs" sh -c '
    plugin=$0 bench=$1 out=$2 qemu=$3 label=$4 path=$5 d=$6
    counts="$out/$label.$d.counts"
    rm -f "$counts" "$out/$label.$d.mismatch"
    $qemu -plugin "$plugin,out=$counts,syms=40" "$bench" "$path" "$d" \
      >"$out/$label.$d.log" 2>"$out/$label.$d.err"
    status=$?
    if [ $status -eq 3 ]; then
      rm -f "$counts"
      sed -n "s/^MISMATCH/!!! MISMATCH/p" "$out/$label.$d.log" | tee "$out/$label.$d.mismatch" >&2
    elif [ $status -ne 0 ]; then
      rm -f "$counts"
      echo "arm_bench_table: $d failed on $label (see $out/$label.$d.err)" >&2
    fi
    exit 0
  ' "$plugin" "$bench" "$out" "$qemu"

# The counted total of a run, or nothing.
total() { [ ! -f "$1" ] || sed -n 's/^window [0-9]* insns \([0-9]*\)$/\1/p' "$1" | head -n 1; }

# One line per file: label, frame pixels, frames, then each decoder's total ("-" when none).
: >"$out/totals.tsv"
while IFS="$tab" read -r label path; do
  pixels="" frames=""
  for d in $decoders; do
    [ -n "$pixels" ] && break
    set -- $(sed -n 's/^pixels \([0-9]*\) frames \([0-9]*\).*/\1 \2/p' "$out/$label.$d.log" 2>/dev/null)
    [ $# -eq 2 ] && pixels=$1 frames=$2
  done
  line="$label$tab${pixels:-0}$tab${frames:-0}"
  for d in $decoders; do
    t=$(total "$out/$label.$d.counts")
    line="$line$tab${t:--}"
  done
  echo "$line" >>"$out/totals.tsv"
done <"$out/files.tsv"

echo
echo "ARM11 (arm1176, qemu-arm TCG): instructions per frame pixel, one whole decode and composition"
echo "after a warm-up decode; % columns: the decoder's count as a share of giflib's."
awk -F "$tab" -v decoders="$decoders" '
  BEGIN {
    nd = split(decoders, name, " ")
    for (i = 1; i <= nd; ++i) if (name[i] == "giflib") ref = i
    printf "%-34s %6s %6s", "file", "frames", "Mpix"
    for (i = 1; i <= nd; ++i) printf " %8s", name[i]
    if (ref) for (i = 1; i <= nd; ++i) if (i != ref) printf " %7s", name[i] "%"
    printf "\n"
    rule = sprintf("%*s", 34 + 14 + 9 * nd + (ref ? 8 * (nd - 1) : 0), "")
    gsub(/ /, "-", rule)
    print rule
  }
  {
    px = $2
    printf "%-34.34s %6d %6.2f", $1, $3, px / 1e6
    for (i = 1; i <= nd; ++i) {
      v = $(3 + i)
      ok[i] = (v != "-" && px > 0)
      ipp[i] = ok[i] ? v / px : 0
      if (ok[i]) printf " %8.1f", ipp[i]; else printf " %8s", "-"
      if (ok[i]) { logsum[i] += log(ipp[i]); ++n[i] }
    }
    if (ref) for (i = 1; i <= nd; ++i) {
      if (i == ref) continue
      if (ok[i] && ok[ref]) {
        r = ipp[i] / ipp[ref]
        printf " %6.0f%%", 100 * r
        rlog[i] += log(r); ++rn[i]
        if (r > worst[i]) { worst[i] = r; worst_file[i] = $1 }
      } else printf " %7s", "-"
    }
    printf "\n"
  }
  END {
    print rule
    printf "%-34s %6s %6s", "geometric mean", "", ""
    for (i = 1; i <= nd; ++i) if (n[i]) printf " %8.1f", exp(logsum[i] / n[i]); else printf " %8s", "-"
    if (ref) for (i = 1; i <= nd; ++i)
      if (i != ref) { if (rn[i]) printf " %6.0f%%", 100 * exp(rlog[i] / rn[i]); else printf " %7s", "-" }
    printf "\n"
    if (ref) for (i = 1; i <= nd; ++i) {
      if (i == ref || !rn[i]) continue
      printf "  %-7s giflib/%s %.2fx over %d files (geometric mean); highest share %.0f%% (%s)\n",
             name[i], name[i], exp(-rlog[i] / rn[i]), rn[i], 100 * worst[i], worst_file[i]
    }
  }' "$out/totals.tsv"

# The last word: whether every library figure comes from pictures equal to giflib's.
finish() {
  mismatches=$(cut -f 1 "$out/totals.tsv" | while read -r label; do
    for d in $decoders; do [ ! -f "$out/$label.$d.mismatch" ] || echo "$label.$d"; done; done)
  if [ -n "$mismatches" ]; then
    echo "!!! library configuration(s) not equal to giflib's pictures, not counted:" $mismatches
    exit 1
  fi
  echo "library pictures equal giflib's composition after every frame, in every configuration counted"
  exit 0
}

# Where the library's instructions go: per function (the symbol where each translation block
# starts; inlined code counts in its caller), as the mean over the files of its instructions per
# frame pixel (each file weighs the same, as in the geometric means), then the top three per file.
demangle() { if command -v c++filt >/dev/null; then c++filt; else cat; fi; }
short_names() { # "count name..." lines: the name without return type, arguments, clone suffix
  sed -e 's/(anonymous namespace):://g' -e 's/ \[clone [^]]*\]$//' \
      -e 's/^\([0-9]* \)\(.*[^(]\)(.*$/\1\2/' -e 's/^\([0-9]* \)[A-Za-z_0-9:]* \([A-Za-z_0-9:]*<\)/\1\2/'
}
# "ipp name" lines of one file's library run: its instructions per frame pixel by function.
per_pixel() { # COUNTS PIXELS
  sed -n 's/^sym \([0-9]*\) \(.*\)/\1 \2/p' "$1" | demangle | short_names |
    awk -v px="$2" '{ c = $1; $1 = ""; sub(/^ /, ""); printf "%.6f %s\n", c / px, $0 }'
}
files=0
: >"$out/lib-functions.txt"
while IFS="$tab" read -r label pixels rest; do
  f="$out/$label.lib.counts"
  if [ -f "$f" ] && [ "$pixels" -gt 0 ]; then
    per_pixel "$f" "$pixels" >>"$out/lib-functions.txt"
    files=$((files + 1))
  fi
done <"$out/totals.tsv"
[ "$files" -gt 0 ] || finish
echo
echo "library (RGB888), hottest functions: instructions per frame pixel (mean over the $files files)"
echo "and share of the library's count"
awk -v files="$files" '
  { v = $1; $1 = ""; sub(/^ /, ""); sum[$0] += v; total += v }
  END { for (s in sum) printf "%.6f %.6f %s\n", sum[s] / files, sum[s] / total, s }' \
  "$out/lib-functions.txt" | sort -rn | head -n "$hot_lines" |
  awk '{ v = $1; share = $2; $1 = $2 = ""; sub(/^ +/, ""); printf "  %7.2f %5.1f%%  %s\n", v, 100 * share, $0 }'
echo
echo "library (RGB888) per file: instructions per frame pixel of its three hottest functions"
while IFS="$tab" read -r label pixels rest; do
  f="$out/$label.lib.counts"
  [ -f "$f" ] && [ "$pixels" -gt 0 ] || continue
  top=$(per_pixel "$f" "$pixels" | head -n 3 |
    awk '{ v = $1; $1 = ""; sub(/^ /, ""); printf "%s%.1f %s", (NR > 1 ? ",  " : ""), v, $0 }')
  printf '  %-34.34s %s\n' "$label" "$top"
done <"$out/totals.tsv"
echo
echo "counts: $out (<file>.<decoder>.counts: the 40 hottest functions of each run)"
finish
