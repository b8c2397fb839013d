#!/usr/bin/env python3
"""What a test run did and did not run, from ctest's JUnit output.

    test_summary.py line NAME BUILD_DIR JUNIT_FILE
        prints one line for the build NAME (tests run, passed, skipped, failed), one line per
        distinct skip reason, and a warning when the build ran without the corpus; keeps the
        figures beside the JUnit file (NAME.json) for the report.
    test_summary.py report SUMMARY_DIR
        prints the line of every build summarised in SUMMARY_DIR, in the order they ran, and,
        when any of them ran without the corpus, says so loudly.

A skipped GoogleTest test prints "FILE:LINE: Skipped" and then the text given to GTEST_SKIP();
that text is the reason. A skip without one is reported as such.
"""
import json
import os
import re
import sys
import xml.etree.ElementTree as ElementTree

NO_REASON = "(skipped without a reason)"


def corpus_in_effect(build_dir):
    """The corpus folder the build's tests read, as tests/support/test_session.cpp finds it."""
    corpus = os.environ.get("GIFDEC_CORPUS", "")
    if not corpus:
        try:
            with open(os.path.join(build_dir, "CMakeCache.txt"), encoding="utf-8") as cache:
                for entry in cache:
                    if entry.startswith("GIFDEC_CORPUS:"):
                        corpus = entry.split("=", 1)[1].strip()
        except OSError:
            pass
    present = bool(corpus) and os.path.isfile(os.path.join(corpus, "MANIFEST.tsv"))
    return corpus, present


def skip_reason(output):
    lines = (output or "").splitlines()
    for i, text in enumerate(lines):
        if text.rstrip().endswith(": Skipped"):
            reason = lines[i + 1].strip() if i + 1 < len(lines) else ""
            if reason and not reason.startswith("["):
                return reason
    return NO_REASON


def summarise(name, build_dir, junit):
    counts = {"tests": 0, "passed": 0, "skipped": 0, "failed": 0}
    reasons = {}
    if os.path.isfile(junit):
        for case in ElementTree.parse(junit).getroot().iter("testcase"):
            counts["tests"] += 1
            status = case.get("status", "")
            if status == "fail" or case.find("failure") is not None:
                counts["failed"] += 1
            elif status == "run":
                counts["passed"] += 1
            else:
                counts["skipped"] += 1
                out = case.find("system-out")
                reason = skip_reason(out.text if out is not None else "")
                # One line per reason, whatever detail a test adds in parentheses at the end.
                reason = re.sub(r" \([^()]*\)$", "", reason)
                reasons[reason] = reasons.get(reason, 0) + 1
    corpus, present = corpus_in_effect(build_dir)
    return {"name": name, "counts": counts, "reasons": reasons, "corpus": corpus,
            "corpus_present": present, "junit_found": os.path.isfile(junit)}


def build_lines(summary):
    c = summary["counts"]
    if not summary["junit_found"]:
        return ["test summary: %s: no test results (the run stopped before ctest wrote them)"
                % summary["name"]]
    lines = ["test summary: %s: %d tests: %d passed, %d skipped, %d failed%s"
             % (summary["name"], c["tests"], c["passed"], c["skipped"], c["failed"],
                "" if summary["corpus_present"] else " (no corpus)")]
    for reason, n in sorted(summary["reasons"].items(), key=lambda item: -item[1]):
        lines.append("    %d skipped: %s" % (n, reason))
    return lines


def banner(summaries):
    absent = [s for s in summaries if not s["corpus_present"]]
    if not absent:
        return []
    skipped = sum(n for s in absent for reason, n in s["reasons"].items()
                  if reason.startswith("no corpus"))
    places = sorted({s["corpus"] or "(none configured)" for s in absent})
    rule = "!" * 78
    return ([rule,
             "!! NO CORPUS: %d build(s) ran without the corpus of real GIFs; %d test(s) skipped"
             % (len(absent), skipped),
             "!! for want of it, and others decoded the project's own samples only."]
            + ["!! looked at: %s" % place for place in places]
            + ["!! Point at one with GIFDEC_CORPUS=DIR make test (docs/building.md: \"The corpus\").",
               rule])


def main(argv):
    if len(argv) == 5 and argv[1] == "line":
        name, build_dir, junit = argv[2:5]
        summary = summarise(name, build_dir, junit)
        with open(os.path.splitext(junit)[0] + ".json", "w", encoding="utf-8") as out:
            json.dump(summary, out)
        lines = build_lines(summary)
        if not summary["corpus_present"]:
            lines.append("    warning: no corpus at %s: the corpus tests did not run"
                         % (summary["corpus"] or "(none configured)"))
        print("\n".join(lines))
        return 0
    if len(argv) == 3 and argv[1] == "report":
        folder = argv[2]
        files = [os.path.join(folder, f) for f in os.listdir(folder) if f.endswith(".json")] \
            if os.path.isdir(folder) else []
        files.sort(key=os.path.getmtime)
        summaries = []
        for path in files:
            with open(path, encoding="utf-8") as f:
                summaries.append(json.load(f))
        print()
        for s in summaries:
            print("\n".join(build_lines(s)))
        unreasoned = sum(s["reasons"].get(NO_REASON, 0) for s in summaries)
        if unreasoned:
            print("test summary: %d skip(s) gave no reason" % unreasoned)
        lines = banner(summaries)
        if lines:
            print("\n".join(lines))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
