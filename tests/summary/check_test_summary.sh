#!/bin/sh
# The summary make test ends with (scripts/test_summary.py), over a JUnit file of known results
# (results.xml): the counts, one line per skip reason whatever detail a test adds, the skip
# without a reason named as such, and the warning and the report's banner when the corpus the
# build names is absent.
#
#   usage: check_test_summary.sh SOURCE_DIR PYTHON
set -eu
source=$1
python=${2:-python3}
here=$source/tests/summary
tmp=$(mktemp -d "${TMPDIR:-/tmp}/gifdec-summary-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() { echo "check_test_summary: $*" >&2; exit 1; }

mkdir -p "$tmp/build" "$tmp/summary"
echo "GIFDEC_CORPUS:PATH=$tmp/nowhere" >"$tmp/build/CMakeCache.txt"
cp "$here/results.xml" "$tmp/summary/demo.xml"
line=$(env -u GIFDEC_CORPUS "$python" "$source/scripts/test_summary.py" line demo "$tmp/build" "$tmp/summary/demo.xml")
echo "$line"
expect() { printf '%s\n' "$line" | grep -qF -- "$1" || fail "no line with: $1"; }
expect "test summary: demo: 5 tests: 1 passed, 3 skipped, 1 failed (no corpus)"
expect "    2 skipped: no corpus: no MANIFEST.tsv in /nowhere; set GIFDEC_CORPUS=DIR to run this test"
expect "    1 skipped: (skipped without a reason)"
expect "warning: no corpus at $tmp/nowhere"
[ -f "$tmp/summary/demo.json" ] || fail "no figures kept for the report"

report=$("$python" "$source/scripts/test_summary.py" report "$tmp/summary")
echo "$report"
line=$report
expect "test summary: demo: 5 tests: 1 passed, 3 skipped, 1 failed (no corpus)"
expect "test summary: 1 skip(s) gave no reason"
expect "!! NO CORPUS: 1 build(s) ran without the corpus of real GIFs; 2 test(s) skipped"

# With the corpus present (a MANIFEST.tsv where the build looks), no warning and no banner.
mkdir -p "$tmp/corpus" && : >"$tmp/corpus/MANIFEST.tsv"
line=$(GIFDEC_CORPUS=$tmp/corpus "$python" "$source/scripts/test_summary.py" line demo "$tmp/build" "$tmp/summary/demo.xml")
printf '%s\n' "$line" | grep -q "(no corpus)\|warning:" && fail "a corpus warning with the corpus present"
report=$("$python" "$source/scripts/test_summary.py" report "$tmp/summary")
printf '%s\n' "$report" | grep -q "NO CORPUS" && fail "the banner with the corpus present"
echo "check_test_summary: ok"
