#!/bin/sh
# Builds the fuzzers, writes their seeds and runs them all at once for a given time.
#
#     fuzz/run.sh <seconds per harness> [<workers per harness>]
#
# FUZZ_HARNESSES names the harnesses to run (default: decode api calls).
#
# The working corpora (build/fuzz/corpus/) and the crash artifacts (build/fuzz/artifacts/) are
# kept between runs; the corpora never enter the repository. Exits nonzero when a harness
# reports a crash, a leak, a timeout or a broken check; the input that did it is then in the
# artifacts folder, to be minimised into fuzz/regressions/.
set -eu
seconds=${1:?usage: fuzz/run.sh <seconds per harness> [<workers per harness>]}
workers=${2:-1}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz
# The corpus of real GIFs that seeds the fuzzers: GIFDEC_CORPUS, or ../shared/corpus beside the
# tree, as for the tests.
corpus_dir=${GIFDEC_CORPUS:-$root/../shared/corpus}

cmake -S "$root/fuzz" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j"${JOBS:-$(nproc)}" >/dev/null
if [ -f "$corpus_dir/MANIFEST.tsv" ]; then
  "$build/make_seeds" "$build/seeds/decode" "$build/seeds/api" "$corpus_dir" "$build/seeds/calls"
else
  echo "fuzz: no corpus at $corpus_dir (set GIFDEC_CORPUS); seeding from the project's samples only"
  "$build/make_seeds" "$build/seeds/decode" "$build/seeds/api" "" "$build/seeds/calls"
fi
harnesses=${FUZZ_HARNESSES:-decode api calls}
for name in $harnesses; do mkdir -p "$build/corpus/$name"; done
mkdir -p "$build/artifacts" "$build/logs"

# One harness: `workers` processes fuzzing the same corpus for `seconds`.
run_harness() {
  name=$1 max_len=$2
  shift 2
  set -- -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -max_len="$max_len" \
    -dict="$root/fuzz/gif.dict" -artifact_prefix="$build/artifacts/$name-" \
    -print_final_stats=1 "$build/corpus/$name" "$build/seeds/$name"
  if [ "$workers" -gt 1 ]; then
    (cd "$build/logs" && "$build/fuzz_$name" -fork="$workers" "$@" >"$build/logs/$name.log" 2>&1)
  else
    "$build/fuzz_$name" "$@" >"$build/logs/$name.log" 2>&1
  fi
}

# The longest input each harness takes: a settings prefix and a stream, a series of direct
# calls, a call script and a stream.
max_len_of() {
  case $1 in decode) echo 32777 ;; api) echo 4096 ;; calls) echo 16384 ;; esac
}

status=0
pids=
for name in $harnesses; do
  run_harness "$name" "$(max_len_of "$name")" &
  pids="$pids $name:$!"
done
for entry in $pids; do
  name=${entry%%:*}
  wait "${entry#*:}" || { echo "fuzz: fuzz_$name failed, see $build/logs/$name.log"; status=1; }
done
# The totals: libFuzzer's last status line in fork mode (executions over all workers, and the
# oom/timeout/crash counts), its final statistics otherwise; and any report of a failure.
for name in $harnesses; do
  log=$build/logs/$name.log
  if [ "$workers" -gt 1 ]; then
    grep -E "^#[0-9]+:" "$log" | tail -n 1
  else
    grep -E "^Done" "$log"
  fi | sed "s/^/fuzz_$name: /" || true
  grep -E "ERROR|SUMMARY|^fuzz_$name: " "$log" | sed "s/^/fuzz_$name: /" || true
done
exit $status
