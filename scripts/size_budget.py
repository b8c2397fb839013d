#!/usr/bin/env python3
"""The shipped library's code size against its recorded figure.

The .text section of the shared library (the code that ships: every library function, the C
runtime's start files and the libgcc helpers linked in) of one build configuration is read with
the toolchain's readelf and compared with the figure recorded for that configuration. The check
fails, printing the table of figures, when the code grew past the record by more than the
margin, or when the configuration has no record; a build whose code shrank past the margin
passes and says the record can be lowered.

  size_budget.py --record FILE --config NAME --readelf READELF --margin PERCENT LIBRARY
  size_budget.py --record FILE --config NAME --readelf READELF --update LIBRARY

The record holds one line per configuration: its name and its .text bytes, tab-separated.
--update writes this configuration's line (the others are kept). The failure names the one
command that refreshes every configuration's line (UPDATE_COMMAND).
"""
import argparse
import os
import subprocess
import sys

UPDATE_COMMAND = "make size-budget-record"


def text_bytes(readelf, library):
    out = subprocess.run([readelf, "-SW", library], check=True, capture_output=True,
                         text=True).stdout
    for line in out.splitlines():
        # "  [11] .text   PROGBITS   00000b8c 000b8c 012050 00  AX  0   0  4"
        fields = line.replace("[ ", "[").split()
        if len(fields) > 5 and fields[1] == ".text":
            return int(fields[5], 16)
    sys.exit(f"size_budget: no .text section in {library}")


def read_record(path):
    record = {}
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                line = line.strip()
                if line and not line.startswith("#"):
                    name, value = line.split("\t")
                    record[name] = int(value)
    return record


def write_record(path, record):
    with open(path, "w") as f:
        f.write("# ARM11 .text bytes of the shared library per build configuration "
                f"(scripts/size_budget.py; refresh: {UPDATE_COMMAND})\n")
        for name in sorted(record):
            f.write(f"{name}\t{record[name]}\n")


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--record", required=True)
    p.add_argument("--config", required=True)
    p.add_argument("--readelf", required=True)
    p.add_argument("--margin", type=float, default=2.0, help="percent above the record allowed")
    p.add_argument("--update", action="store_true")
    p.add_argument("library")
    args = p.parse_args()

    measured = text_bytes(args.readelf, args.library)
    record = read_record(args.record)
    if args.update:
        record[args.config] = measured
        write_record(args.record, record)
        print(f"size_budget: {args.config} .text {measured} bytes recorded in {args.record}")
        return 0

    recorded = record.get(args.config)
    limit = None if recorded is None else int(recorded * (1 + args.margin / 100))
    print(f"{'configuration':<16} {'recorded':>9} {'limit':>9} {'measured':>9} {'change':>8}")
    for name in sorted(set(record) | {args.config}):
        r = record.get(name)
        if name != args.config:
            print(f"{name:<16} {r:>9} {'':>9} {'-':>9}   (another build)")
            continue
        change = "" if r is None else f"{100.0 * (measured - r) / r:+7.2f}%"
        print(f"{name:<16} {r if r is not None else '-':>9} {limit if limit else '-':>9} "
              f"{measured:>9} {change:>8}")
    if recorded is None:
        print(f"size_budget: FAILED: no record for {args.config}; record it with {UPDATE_COMMAND}")
        return 1
    if measured > limit:
        print(f"size_budget: FAILED: {args.config} .text is {measured} bytes, more than the record "
              f"{recorded} + {args.margin:g}% ({limit}). If the growth pays (make bench-arm), "
              f"refresh the record with {UPDATE_COMMAND}")
        return 1
    if measured < recorded * (1 - args.margin / 100):
        print(f"size_budget: ok; {args.config} is more than {args.margin:g}% below the record: "
              f"{UPDATE_COMMAND} holds the gain")
    else:
        print(f"size_budget: ok ({args.config} within {args.margin:g}% of the record)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
