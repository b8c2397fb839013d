#!/usr/bin/env python3
"""Worst stack depth of every exported call of the library, from gcc's call-graph files.

Each library object is compiled with -fcallgraph-info=su: beside it gcc writes a .ci file with
one node per function (its frame in bytes, static/dynamic) and one edge per call. The check
joins the files of all objects into one graph and walks it from every exported function; the
depth of a path is the sum of the frames on it. It fails, naming the function, the figure and
the path, when a path is deeper than the budget, when a frame has a size gcc could not bound,
or when the graph has a cycle (recursion has no static bound).

Indirect calls (calls through the function tables) reach a placeholder node in the graph; gcc
does not say which function is called. Each such call site must match a rule of the indirect
call file: a pattern of the calling function and a pattern of the functions it may call (every
library function matching it counts, the deepest decides) or "host" for the host's read
callback, whose stack is the host's own. A call site no rule names fails the check, so a new
table cannot slip past it.

usage: stack_budget.py --budget BYTES --exports src/exports.map --rules RULES.tsv OBJECT.o...
Functions are named "unit:symbol" (unit: the source file name) when matching rules.
"""
import argparse
import os
import re
import sys

NODE = re.compile(r'node: \{ title: "([^"]*)" label: "([^"]*)"')
EDGE = re.compile(r'edge: \{ sourcename: "([^"]*)" targetname: "([^"]*)"')
FRAME = re.compile(r'(\d+) bytes \(([^)]*)\)')
INDIRECT = "__indirect_call"


class Function:
    def __init__(self, key, unit, symbol, label, size, kind):
        self.key, self.unit, self.symbol = key, unit, symbol
        self.label, self.size, self.kind = label, size, kind
        self.calls = set()   # keys of direct callees
        self.indirect = False

    def name(self):
        # gcc's clones (.constprop.0, .isra.0) demangle poorly: name them by their symbol.
        return self.symbol if "." in self.symbol else self.label.split("\\n")[0] or self.symbol


def read_graph(objects):
    functions = {}
    edges = []
    for obj in objects:
        ci = re.sub(r"\.o(bj)?$", "", obj) + ".ci"
        if not os.path.exists(ci):
            sys.exit(f"stack budget: no call-graph file {ci} (built without -fcallgraph-info=su?)")
        unit = os.path.basename(re.sub(r"\.o(bj)?$", "", obj))
        unit = re.sub(r"\.(cpp|cc|c)$", "", unit) + os.path.splitext(unit)[1]
        text = open(ci, encoding="utf-8", errors="replace").read()
        for title, label in NODE.findall(text):
            frame = FRAME.search(label)
            if not frame:
                continue  # a function of another unit, or the indirect-call placeholder
            symbol = title.split(":")[-1]
            key = title if ":" in title else symbol
            size, kind = int(frame.group(1)), frame.group(2)
            old = functions.get(key)
            if old is None or size > old.size:  # inline functions may sit in several units
                functions[key] = Function(key, unit, symbol, label, size, kind)
        edges += EDGE.findall(text)
    for source, target in edges:
        f = functions.get(source)
        if f is None:
            continue
        if target == INDIRECT:
            f.indirect = True
        elif target in functions:
            f.calls.add(target)
        # anything else lies outside the library (the C library: memset, memcpy)
    return functions


def read_rules(path):
    rules = []
    for n, line in enumerate(open(path, encoding="utf-8"), 1):
        line = line.rstrip("\n")
        if not line or line.startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) != 2:
            sys.exit(f"{path}:{n}: expected two tab-separated fields")
        rules.append((re.compile(fields[0]), None if fields[1] == "host" else re.compile(fields[1]), n))
    return rules


def exported_names(path):
    return set(re.findall(r"^\s*([A-Za-z_]\w*);", open(path, encoding="utf-8").read(), re.M))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--budget", type=int, required=True)
    ap.add_argument("--exports", required=True)
    ap.add_argument("--rules", required=True)
    ap.add_argument("objects", nargs="+")
    args = ap.parse_args()

    # CMake hands a list of objects as one argument joined by ";".
    objects = [o for arg in args.objects for o in arg.split(";") if o]
    functions = read_graph(objects)
    rules = read_rules(args.rules)
    problems = []

    # Indirect call sites become edges to every function their rule names.
    for f in functions.values():
        if not f.indirect:
            continue
        who = f"{f.unit}:{f.symbol}"
        matching = [r for r in rules if r[0].search(who)]
        if len(matching) != 1:
            problems.append(f"indirect call in {f.name()} ({who}): {len(matching)} rules match, "
                            f"expected exactly one")
            continue
        _, targets, line = matching[0]
        if targets is None:
            continue  # the host's callback: its stack is the host's
        callees = {g.key for g in functions.values() if targets.search(f"{g.unit}:{g.symbol}")}
        if not callees:
            problems.append(f"rule on line {line} names no library function")
        f.calls |= callees

    for f in functions.values():
        if f.kind not in ("static", "dynamic,bounded"):
            problems.append(f"{f.name()}: frame size not bounded ({f.size} bytes, {f.kind})")

    # Deepest path from each function, memoised; a cycle is reported.
    depth, via, active = {}, {}, set()

    def deepest(key, trail):
        if key in depth:
            return depth[key]
        if key in active:
            cycle = trail[trail.index(key):] + [key]
            problems.append("recursion: " + " -> ".join(functions[k].name() for k in cycle))
            return 0
        active.add(key)
        best, best_callee = 0, None
        for callee in sorted(functions[key].calls):
            d = deepest(callee, trail + [key])
            if d > best:
                best, best_callee = d, callee
        active.discard(key)
        depth[key] = functions[key].size + best
        via[key] = best_callee
        return depth[key]

    exports = [functions[s] for s in sorted(exported_names(args.exports)) if s in functions]
    if not exports:
        problems.append("no exported function found in the call graph")
    over = 0
    width = max((len(f.symbol) for f in exports), default=0)
    print(f"stack budget: {args.budget} bytes per exported call, deepest path each "
          f"({len(functions)} library functions)")
    for f in sorted(exports, key=lambda f: -deepest(f.key, [])):
        total = deepest(f.key, [])
        path, k = [], f.key
        while k is not None:
            path.append(f"{functions[k].name()} [{functions[k].size}]")
            k = via[k]
        mark = "OVER" if total > args.budget else "ok  "
        over += total > args.budget
        print(f"  {mark} {f.symbol:<{width}} {total:>6} bytes")
        if total > args.budget:
            for step in path:
                print(f"         {step}")
    # Large single frames, deepest first: the next candidates once the deepest path is fixed.
    large = sorted((f for f in functions.values() if f.size > args.budget // 2),
                   key=lambda f: -f.size)
    if large:
        print(f"  frames over {args.budget // 2} bytes:")
        for f in large:
            print(f"         {f.name()} [{f.size}]")
    for p in problems:
        print(f"  FAIL {p}")
    if over or problems:
        print(f"stack budget: FAILED ({over} exported calls over {args.budget} bytes, "
              f"{len(problems)} other problems)")
        return 1
    print("stack budget: every exported call within the budget")
    return 0


if __name__ == "__main__":
    sys.exit(main())
