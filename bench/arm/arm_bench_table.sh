#!/bin/sh
# Instructions and memory traffic per frame pixel on ARM11 (arm1176 under qemu-arm), counted by
# the project's TCG plugin with its model of the ARM1176's L1 data cache, for every bench file
# and decoder, with the library's hottest functions by instructions and by misses and where in
# memory its misses fall.
#
#   arm_bench_table.sh PLUGIN GIF_BENCH_ARM OUTDIR [gif_bench_arm --list options or FILES]
#
# Each (file, decoder) pair is one qemu run of gif_bench_arm: a library configuration is first
# checked against giflib's composition after every frame (a mismatch is reported and gives no
# figure), then one decode warms up and the next one is counted between the plugin's markers.
# The counts stay in OUTDIR (<file>.<decoder>.counts; the run's output in .log and .err).
# Environment: JOBS (parallel qemu runs, default 4), DECODERS (default: gif_bench_arm
# --default-decoders, the peers and the library configurations marked for the ARM bench),
# HOT_LINES (functions in the summaries, default 10), MISS_PENALTY (instructions a miss costs
# in the cycle estimates, default 60), QEMU (the emulator command, default
# "qemu-arm -cpu arm1176 -L /usr/arm-linux-gnueabi").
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
hot_lines=${HOT_LINES:-10}
penalty=${MISS_PENALTY:-60}
qemu=${QEMU:-"qemu-arm -cpu arm1176 -L /usr/arm-linux-gnueabi"}
tab=$(printf '\t')
# shellcheck disable=SC2086
decoders=${DECODERS:-$($qemu "$bench" --default-decoders)}
# shellcheck disable=SC2086
region_names=$($qemu "$bench" --region-names)

mkdir -p "$out"
# shellcheck disable=SC2086
$qemu "$bench" --list "$@" >"$out/files.tsv"
[ -s "$out/files.tsv" ] || { echo "arm_bench_table: no files" >&2; exit 1; }

# One NUL-separated triple (label, path, decoder) per run, so any path survives xargs.
while IFS="$tab" read -r label path; do
  for d in $decoders; do printf '%s\0%s\0%s\0' "$label" "$path" "$d"; done
done <"$out/files.tsv" |
  xargs -0 -n 3 -P "$jobs" sh -c '
    plugin=$0 bench=$1 out=$2 qemu=$3 names=$4 label=$5 path=$6 d=$7
    counts="$out/$label.$d.counts"
    rm -f "$counts" "$out/$label.$d.mismatch"
    $qemu -plugin "$plugin,out=$counts,syms=40,msyms=20,names=$names" "$bench" "$path" "$d" \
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
  ' "$plugin" "$bench" "$out" "$qemu" "$region_names"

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

# Memory traffic: one line per (file, decoder) run that counted: label, decoder, frame pixels,
# whether the first frame covers the screen opaquely, instructions, stores, bytes stored, load
# and store misses without write-allocate (wa0) and with it (wa1), and the store misses of the
# picture before the first frame is drawn (the initial fill: the canvas's for giflib; the host
# layer makes none before the frames, see named_decode.h; stb_image's picture is not named), and the store misses (wa0) that a
# one-line merging write buffer would send (each run of store misses to one line once).
: >"$out/traffic.tsv"
while IFS="$tab" read -r label pixels frames rest; do
  for d in $decoders; do
    f="$out/$label.$d.counts"
    [ -f "$f" ] && [ "$pixels" -gt 0 ] || continue
    covers=$(sed -n 's/^pixels .* covers \([01]\)$/\1/p' "$out/$label.$d.log")
    awk -v label="$label" -v d="$d" -v px="$pixels" -v covers="${covers:-0}" -v tab="$tab" '
      $1 == "window" { insns = $4 }
      $1 == "access" { stores = $5; bytes = $7 }
      $1 == "cache" && $2 == "wa0" { lm0 = $4; sm0 = $6; wb0 = $8 }
      $1 == "cache" && $2 == "wa1" { lm1 = $4; sm1 = $6 }
      $1 == "region" && $2 < 2 && $3 == "picture" { fill0 += $7; fill1 += $9 }
      $1 == "icache" { im = $5 }
      END {
        print label tab d tab px tab covers tab insns tab stores tab bytes tab lm0 tab sm0 tab \
              lm1 tab sm1 tab fill0 + 0 tab fill1 + 0 tab wb0 + 0 tab im + 0
      }' "$f" >>"$out/traffic.tsv"
  done
done <"$out/totals.tsv"

echo
echo "Memory traffic per frame pixel, the same runs: stores (accesses) and misses of the ARM1176's"
echo "L1 data cache as the plugin models it (16 KiB, 4 ways, 32-byte lines, LRU, empty at the start;"
echo "wa0: lines allocated on load misses only, the ARM1176's policy; wa1: on store misses too)."
echo "st.wb: the wa0 store misses left when each run of store misses to one line counts once, as"
echo "a one-line merging write buffer would send them (st.m0 counts every one). i.m: misses of the"
echo "L1 instruction cache (the same shape, LRU, empty at the start). est and est+ are estimates on"
echo "paper, not measurements: instructions + $penalty x (I-cache misses + load misses), and"
echo "instructions + $penalty x (I-cache misses + all data misses (wa0)) as an upper bound."
# Columns per file and their geometric mean; a zero counts as 0.0001 per pixel in a mean.
traffic_table() { # DECODER
  awk -F "$tab" -v d="$1" -v pen="$penalty" '
    function g(k) { return n ? exp(sum[k] / n) : 0 }
    function row(name, v) {
      printf "  %-34.34s %7.1f %6.2f %6.2f %6.3f %6.3f %6.3f %6.3f %6.3f %6.4f %7.1f %7.1f\n", name,
             v[1], v[2], v[3], v[4], v[5], v[10], v[6], v[7], v[11], v[8], v[9]
    }
    BEGIN {
      printf "%s\n  %-34s %7s %6s %6s %6s %6s %6s %6s %6s %6s %7s %7s\n", d, "file", "insns",
             "stores", "st.B", "ld.m0", "st.m0", "st.wb", "ld.m1", "st.m1", "i.m", "est", "est+"
    }
    $2 == d {
      px = $3
      v[1] = $5 / px; v[2] = $6 / px; v[3] = $7 / px; v[4] = $8 / px; v[5] = $9 / px
      v[6] = $10 / px; v[7] = $11 / px; v[10] = $14 / px; v[11] = $15 / px
      v[8] = v[1] + pen * (v[11] + v[4]); v[9] = v[1] + pen * (v[11] + v[4] + v[5])
      row($1, v)
      for (k = 1; k <= 11; ++k) sum[k] += log(v[k] > 0.0001 ? v[k] : 0.0001)
      ++n
    }
    END {
      if (!n) exit
      for (k = 1; k <= 11; ++k) m[k] = g(k)
      row("geometric mean", m)
    }' "$out/traffic.tsv"
}
for d in $decoders; do traffic_table "$d"; done

echo
echo "Summary, geometric means over the files per frame pixel; est/giflib: the decoder's est as a"
echo "share of giflib's (geometric mean of the per-file shares). 'no fill' rows: the figures"
echo "without the initial fill of the picture (the canvas's for giflib) on the files whose first"
echo "frame is opaque and full-screen, that fill's store misses taken out (exact for wa0, where those"
echo "stores allocate nothing), against giflib's 'no fill' row. The library has none: the host layer"
echo "fills only what the first frame leaves visible, within the frames."
awk -F "$tab" -v decoders="$decoders" -v pen="$penalty" '
  function lg(x) { return log(x > 0.0001 ? x : 0.0001) }
  function add(key, ref_key, px, insns, stores, lm0, sm0, lm1, sm1, wb0, im) {
    v[1] = insns / px; v[2] = stores / px; v[3] = lm0 / px; v[4] = sm0 / px; v[5] = lm1 / px
    v[6] = sm1 / px; v[10] = im / px; v[7] = v[1] + pen * (v[10] + v[3])
    v[8] = v[1] + pen * (v[10] + v[3] + v[4]); v[9] = wb0 / px
    for (k = 1; k <= 10; ++k) s[key, k] += lg(v[k])
    ++cnt[key]
    if ((ref_key, $1) in ref_est) {
      r[key, 1] += lg(v[7] / ref_est[ref_key, $1]); r[key, 2] += lg(v[8] / ref_up[ref_key, $1])
      ++rc[key]
    }
  }
  FNR == NR {
    if ($2 == "giflib") {
      f0 = $4 == 1 ? $12 : 0
      ref_est["", $1] = ref_est[" no fill", $1] = ($5 + pen * ($15 + $8)) / $3
      ref_up["", $1] = ($5 + pen * ($15 + $8 + $9)) / $3
      ref_up[" no fill", $1] = ($5 + pen * ($15 + $8 + $9 - f0)) / $3
    }
    next
  }
  {
    add($2, "", $3, $5, $6, $8, $9, $10, $11, $14, $15)
    if ($12 + $13 > 0) {
      f0 = $4 == 1 ? $12 : 0; f1 = $4 == 1 ? $13 : 0
      # The fill stores whole lines one after the other: a line a run, 32 bytes.
      add($2 " no fill", " no fill", $3, $5, $6, $8, $9 - f0, $10, $11 - f1, $14 - f1, $15)
    }
  }
  END {
    printf "  %-16s %7s %6s %6s %6s %6s %6s %6s %6s %7s %7s %8s %8s\n", "decoder", "insns", "stores",
           "ld.m0", "st.m0", "st.wb", "ld.m1", "st.m1", "i.m", "est", "est+", "est/gif", "est+/gif"
    nd = split(decoders, name, " ")
    for (i = 1; i <= nd; ++i) for (j = 0; j < 2; ++j) {
      key = name[i] (j ? " no fill" : "")
      if (!cnt[key]) continue
      printf "  %-16s", key
      for (c = 1; c <= 10; ++c) {
        # st.wb after st.m0, i.m after st.m1
        k = c <= 4 ? c : c == 5 ? 9 : c <= 7 ? c - 1 : c == 8 ? 10 : c - 2
        printf(k == 1 || k == 7 || k == 8 ? " %7.1f" : (k == 2 ? " %6.2f" : (k == 10 ? " %6.4f" : " %6.3f")), exp(s[key, k] / cnt[key]))
      }
      if (rc[key]) printf " %7.0f%% %7.0f%%", 100 * exp(r[key, 1] / rc[key]), 100 * exp(r[key, 2] / rc[key])
      printf "\n"
    }
  }' "$out/traffic.tsv" "$out/traffic.tsv"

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
# Where the library's misses go, for every library configuration counted: the functions with the
# most misses (wa0), then the address ranges the misses fall in ("setup": before the first
# frame is drawn, the stream's setup; "other": the heap and
# everything not named), as the mean
# over the files of misses per frame pixel (each file weighs the same).
miss_functions() { # DECODER
  while IFS="$tab" read -r label pixels rest; do
    f="$out/$label.$1.counts"
    [ -f "$f" ] && [ "$pixels" -gt 0 ] || continue
    sed -n 's/^msym \([0-9]* [0-9]* [0-9]* [0-9]*\) \(.*\)/\2\t\1/p' "$f" | demangle |
      sed -e 's/(anonymous namespace):://g' -e 's/ \[clone [^]]*\]//' -e 's/^\([^(\t]*[^(\t]\)(.*\t/\1\t/' |
      awk -F "$tab" -v px="$pixels" '{ split($2, m, " "); printf "%s\t%.6f\t%.6f\t%.6f\t%.6f\n", $1, m[1] / px, m[2] / px, m[3] / px, m[4] / px }'
  done <"$out/totals.tsv"
}
miss_regions() { # DECODER
  while IFS="$tab" read -r label pixels rest; do
    f="$out/$label.$1.counts"
    [ -f "$f" ] && [ "$pixels" -gt 0 ] || continue
    awk -v px="$pixels" -v tab="$tab" '$1 == "region" {
        name = ($2 < 2 ? "setup: " : "") $3
        printf "%s%s%.6f%s%.6f%s%.6f%s%.6f%s%.6f\n", name, tab, $5 / px, tab, $6 / px, tab, $7 / px, tab, $8 / px, tab, $9 / px
      }' "$f"
  done <"$out/totals.tsv"
}
for d in $decoders; do
  case $d in lib*) ;; *) continue ;; esac
  nfiles=$(cut -f 2 "$out/traffic.tsv" | grep -cx "$d" || true)
  [ "$nfiles" -gt 0 ] || continue
  echo
  echo "$d: functions by misses per frame pixel without write-allocate (mean over the $nfiles files):"
  echo "  load and store misses (wa0), then with write-allocate (wa1)"
  miss_functions "$d" | awk -F "$tab" -v files="$nfiles" '
    { a[$1] += $2; b[$1] += $3; c[$1] += $4; e[$1] += $5 }
    END { for (k in a) printf "%.6f\t%s\t%.3f\t%.3f\t%.3f\t%.3f\n", (a[k] + b[k]) / files, k,
                              a[k] / files, b[k] / files, c[k] / files, e[k] / files }' |
    sort -rn | head -n "$hot_lines" |
    awk -F "$tab" '{ printf "  %6.3f %6.3f   %6.3f %6.3f  %s\n", $3, $4, $5, $6, $2 }'
  echo "$d: address ranges by misses per frame pixel (mean over the $nfiles files):"
  printf '  %-16s %6s %6s %6s %6s %6s\n' range stores ld.m0 st.m0 ld.m1 st.m1
  miss_regions "$d" | awk -F "$tab" -v files="$nfiles" '
    { st[$1] += $2; a[$1] += $3; b[$1] += $4; c[$1] += $5; e[$1] += $6 }
    END { for (k in st) printf "%.6f\t%s\t%.3f\t%.3f\t%.3f\t%.3f\t%.3f\n", (a[k] + b[k]) / files, k,
                              st[k] / files, a[k] / files, b[k] / files, c[k] / files, e[k] / files }' |
    sort -rn | awk -F "$tab" '$3 + $4 + $5 + $6 + $7 >= 0.0005 {
      printf "  %-16s %6.2f %6.3f %6.3f %6.3f %6.3f\n", $2, $3, $4, $5, $6, $7 }'
done

echo
echo "counts: $out (<file>.<decoder>.counts: totals, ranges, the 20 functions with most misses and the"
echo "40 hottest of each run; traffic.tsv: the traffic figures of every run)"
finish
