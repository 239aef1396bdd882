#!/usr/bin/env python3
"""Reduces a program of the differential that gets a failing verdict to a small one that still
gets it: lines and runs of lines are taken out while the verdict stays the same (and the host
still builds and runs the program), then each remaining line's parenthesised parts are tried in
place of the whole expression.

    ccreduce.py --bin build/bin --config kcc2-QX66X50 prog.c > small.c
    ccreduce.py --bin build/bin --config kcc2-QX66X50 --seed 417 > small.c

The verdict kept is the one the program gets first (wrong, crashed, asm, refused, link, hang);
--kind names another.
"""
import argparse
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import ccdiff  # noqa: E402
import ccgen  # noqa: E402


SPELLING = 0  # the seed whose type spellings the program is built with


def holds(config, lines, bindir, kind):
    got, _ = ccdiff.verdict(config, "\n".join(lines) + "\n", bindir, SPELLING)
    return got == kind


# Lines that keep the program defined: loop counters, returns and the first values of variables (the
# host cannot tell a read of an unwritten variable, so they are never taken out); and the mark of
# the end, without which every program hangs.
KEEP = re.compile(r"\bi[01]\b|^    (ck|l\d+|[gasbpq]\d+[^=]*) = |^#|\breturn\b|\bFINISH\(")


def removable(lines):
    return not any(KEEP.search(l) for l in lines)


def reduce_lines(config, lines, bindir, kind):
    n = max(1, len(lines) // 2)
    while n >= 1:
        i = 0
        changed = False
        while i < len(lines):
            trial = lines[:i] + lines[i + n:]
            if trial and removable(lines[i:i + n]) and holds(config, trial, bindir, kind):
                lines = trial
                changed = True
            else:
                i += n
        if not changed:
            n //= 2
    return lines


def simpler_forms(line):
    """The line with one parenthesised group replaced by one of its operands."""
    for m in re.finditer(r"\(([^()]*)\)", line):
        inner = m.group(1)
        # masks of indexes and shift counts and the divisors stay: they keep the program defined
        if re.search(r"[&%/]|<<|>>", inner) or KEEP.search(line):
            continue
        for part in re.split(r"\s[-+*/%&|^<>=!]{1,2}\s", inner):
            part = part.strip()
            if part and part != inner:
                yield line[:m.start()] + "(" + part + ")" + line[m.end():]


def reduce_expressions(config, lines, bindir, kind):
    for i in range(len(lines)):
        progress = True
        while progress:
            progress = False
            for form in simpler_forms(lines[i]):
                trial = lines[:i] + [form] + lines[i + 1:]
                if holds(config, trial, bindir, kind):
                    lines = trial
                    progress = True
                    break
    return lines


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--bin", default=os.path.join(HERE, "../../build/bin"))
    ap.add_argument("--config", required=True)
    ap.add_argument("--seed", type=int)
    ap.add_argument("--kind")
    ap.add_argument("--shapes", default="", help="the generator's later shapes the seed's program holds (as ccdiff.py --shapes)")
    ap.add_argument("file", nargs="?")
    a = ap.parse_args()
    try:
        ccdiff.SHAPES = ccgen.shapes_of(a.shapes)
    except ValueError as e:
        ap.error(str(e))
    bindir = os.path.abspath(a.bin)
    global SPELLING
    SPELLING = a.seed or 0
    if a.seed is not None:
        program = ccdiff.program_of(a.config, a.seed)
    elif a.file:
        program = open(a.file).read()
    else:
        ap.error("a file or --seed")
    kind = a.kind or ccdiff.verdict(a.config, program, bindir, SPELLING)[0]
    if kind in ccdiff.PASSING:
        print("ccreduce: the program's verdict is %s: nothing to reduce" % kind, file=sys.stderr)
        return 1
    lines = program.rstrip("\n").split("\n")
    if not holds(a.config, lines, bindir, kind):
        print("ccreduce: the verdict %s does not repeat" % kind, file=sys.stderr)
        return 1
    lines = reduce_lines(a.config, lines, bindir, kind)
    lines = reduce_expressions(a.config, lines, bindir, kind)
    lines = reduce_lines(a.config, lines, bindir, kind)
    sys.stdout.write("\n".join(lines) + "\n")
    _, why = ccdiff.verdict(a.config, "\n".join(lines) + "\n", bindir, SPELLING)
    print("ccreduce: %s, %d lines\n%s" % (kind, len(lines), why), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
