#!/usr/bin/env python3
"""ARM11 instruction counts of the library per bench file, against the recorded ones.

Each (file, configuration) pair is one run of gif_bench_arm under qemu-arm with the project's
counting plugin, as `make bench-arm` makes it: the configuration's pictures are first checked
against giflib's composition after every frame, then one decode warms up and the next one is
counted. The count is exact and the same on every run, so a change in it is a change of the
code. The configurations are the library's among gif_bench_arm --default-decoders, the files
those of gif_bench_arm --list (the generated samples and the corpus files it picks).

  insn_guard.py --plugin SO --bench GIF_BENCH_ARM --samples DIR --corpus DIR --record FILE
                --out DIR [--jobs N] (--tolerance PERCENT | --update)

Fails, printing the table of changes (file by configuration, percent of the recorded count),
when a file takes more than PERCENT more instructions in a configuration than recorded, when a
run fails or its pictures differ from giflib's, or when a file or configuration has no record
(or a recorded one is no longer measured, the corpus aside: corpus files are checked when the
corpus is there). --update measures and writes the record; the failure names that command
(UPDATE_COMMAND).
"""
import argparse
import concurrent.futures
import math
import os
import re
import subprocess
import sys

UPDATE_COMMAND = "make bench-arm-record"
QEMU = ["qemu-arm", "-cpu", "arm1176", "-L", "/usr/arm-linux-gnueabi"]
WINDOW = re.compile(r"^window \d+ insns (\d+)$", re.M)
PIXELS = re.compile(r"^pixels (\d+) frames (\d+)", re.M)
MISMATCH_STATUS = 3


def bench_lines(bench, *args):
    return subprocess.run(QEMU + [bench] + list(args), check=True, capture_output=True,
                          text=True).stdout.split()


def run_one(plugin, bench, out, label, path, decoder):
    """(insns, pixels) of one counted decode, or an error text."""
    counts = os.path.join(out, f"{label}.{decoder}.counts")
    if os.path.exists(counts):
        os.remove(counts)
    run = subprocess.run(QEMU + ["-plugin", f"{plugin},out={counts}", bench, path, decoder],
                         capture_output=True, text=True)
    if run.returncode == MISMATCH_STATUS:
        return f"pictures differ from giflib's: {run.stdout.strip().splitlines()[-1:]}"
    if run.returncode != 0:
        return f"exit status {run.returncode}: {run.stderr.strip()[-200:]}"
    with open(counts) as f:
        window = WINDOW.search(f.read())
    pixels = PIXELS.search(run.stdout)
    if not window or not pixels:
        return "no count in the plugin's output"
    return int(window.group(1)), int(pixels.group(1))


def read_record(path):
    record = {}
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                if line.strip() and not line.startswith("#"):
                    label, decoder, insns, pixels, kind = line.rstrip("\n").split("\t")
                    record[label, decoder] = (int(insns), int(pixels), kind)
    return record


def write_record(path, measured, samples):
    with open(path, "w") as f:
        f.write("# ARM11 (qemu-arm, arm1176) instructions of one decode and composition per bench\n"
                "# file and library configuration, and the file's frame pixels "
                f"(bench/arm/insn_guard.py; refresh: {UPDATE_COMMAND}).\n"
                "# file\tconfiguration\tinstructions\tframe pixels\tsample or corpus file\n")
        for (label, decoder), (insns, pixels) in sorted(measured.items()):
            kind = "sample" if label in samples else "corpus"
            f.write(f"{label}\t{decoder}\t{insns}\t{pixels}\t{kind}\n")


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for name in ("plugin", "bench", "samples", "corpus", "record", "out"):
        p.add_argument("--" + name, required=True)
    p.add_argument("--jobs", type=int, default=4)
    mode = p.add_mutually_exclusive_group(required=True)
    mode.add_argument("--tolerance", type=float, help="percent more instructions allowed")
    mode.add_argument("--update", action="store_true")
    args = p.parse_args()

    os.makedirs(args.out, exist_ok=True)
    decoders = [d for d in bench_lines(args.bench, "--default-decoders") if d.startswith("lib")]
    listing = subprocess.run(QEMU + [args.bench, "--list", "--samples", args.samples, "--corpus",
                                     args.corpus], check=True, capture_output=True, text=True)
    files = [line.split("\t") for line in listing.stdout.splitlines() if line]
    samples = {label for label, path in files
               if os.path.abspath(path).startswith(os.path.abspath(args.samples) + os.sep)}
    if not files or not decoders:
        sys.exit("insn_guard: no files or no library configurations to measure")

    runs = [(label, path, d) for label, path in files for d in decoders]
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        results = dict(zip([(label, d) for label, _, d in runs],
                           pool.map(lambda r: run_one(args.plugin, args.bench, args.out, *r),
                                    runs)))
    errors = {k: v for k, v in results.items() if isinstance(v, str)}
    measured = {k: v for k, v in results.items() if not isinstance(v, str)}
    for (label, d), why in sorted(errors.items()):
        print(f"insn_guard: {label} {d}: {why}")
    if args.update:
        if errors:
            print("insn_guard: FAILED: nothing recorded while a run fails")
            return 1
        write_record(args.record, measured, samples)
        print(f"insn_guard: {len(measured)} counts of {len(files)} files x {len(decoders)} "
              f"configurations recorded in {args.record}")
        return 0

    record = read_record(args.record)
    labels = [label for label, _ in files]
    corpus_here = any(label not in samples for label in labels)
    # A recorded pair not measured fails, but for corpus files when no corpus is there.
    gone = sorted(k for k, v in record.items()
                  if k not in results and (v[2] == "sample" or corpus_here))
    if not corpus_here and any(v[2] == "corpus" for v in record.values()):
        print(f"insn_guard: no corpus at {args.corpus}: the recorded corpus files are not checked")
    width = max(len(label) for label in labels) + 1
    print(f"ARM11 instructions per decode against {args.record}: change in percent "
          f"(! above +{args.tolerance:g}%, new: no record)")
    print(f"{'file':<{width}}" + "".join(f" {d:>10}" for d in decoders))
    worse, new, logs = [], [], {d: [] for d in decoders}
    for label in labels:
        cells = []
        for d in decoders:
            k = (label, d)
            if k in errors:
                cells.append("failed")
            elif k not in record:
                new.append(k)
                cells.append("new")
            else:
                change = 100.0 * (measured[k][0] - record[k][0]) / record[k][0]
                logs[d].append(math.log(measured[k][0] / record[k][0]))
                flag = "!" if change > args.tolerance else ""
                if flag:
                    worse.append(k)
                cells.append(f"{change:+.2f}%{flag}")
        print(f"{label:<{width}}" + "".join(f" {c:>10}" for c in cells))
    print(f"{'geometric mean':<{width}}" + "".join(
        f" {100.0 * (math.exp(sum(v) / len(v)) - 1):+9.2f}%" if v else f" {'-':>10}"
        for v in logs.values()))
    for k in gone:
        print(f"insn_guard: {k[0]} {k[1]} is recorded but was not measured")
    if errors or worse or new or gone:
        why = []
        if worse:
            why.append(f"{len(worse)} file/configuration pairs more than {args.tolerance:g}% "
                       "slower")
        if errors:
            why.append(f"{len(errors)} runs failed")
        if new or gone:
            why.append("the record is not of these files and configurations")
        print(f"insn_guard: FAILED: {'; '.join(why)}. If the change is meant (make bench-arm "
              f"shows it pays), refresh the record with {UPDATE_COMMAND}")
        return 1
    print(f"insn_guard: ok, {len(measured)} counts within +{args.tolerance:g}% of the record")
    return 0


if __name__ == "__main__":
    sys.exit(main())
