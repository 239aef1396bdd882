#!/usr/bin/env python3
"""ROM and RAM use of kcc2 against the kcc1 compilers (kcc1a on QX48C10, kcc1c on QX48R30) over
the example programs in C and the differential's fixed seeds, as two markdown tables (ROM words,
RAM bytes) with a column per compiler and chip; with --before, each cell gives the figure of the
tools in that folder and the figure of --bin's.

    ccsize.py --bin build/bin [--before old/build/bin]

The figures are the binder's: the words and bytes used of the linked program with MATH6.LIB. A
row's sums count only the programs that link in every cell of the row (with both tool folders),
so a row compares like with like (a row where none builds in every cell sums each compiler's own
that build with both folders); a cell where some did not build says how many and why (too big,
refused: the verdicts of ccdiff.py).

Rows: each example program (for its chip, by kcc2 and by the chip's kcc1 compiler), and each
configuration's fixed seeds of the differential: the kcc1 dialect's programs built by both
compilers of their chip (kcc2 reads them with its own type names for the same widths), and kcc2's
programs by kcc2 alone, as the kcc1 compilers have no four-byte integers.
"""
import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
from collections import Counter

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import ccdiff  # noqa: E402

COLUMNS = [("kcc2", "QX48C10"), ("kcc1a", "QX48C10"), ("kcc2", "QX48R30"), ("kcc1c", "QX48R30"), ("kcc2", "QX66X50")]
KCC1 = {"QX48C10": "kcc1a", "QX48R30": "kcc1c"}
# the seed sets: configuration whose seeds and program are taken, and the configurations that build them
SEED_ROWS = [
    ("kcc1a-QX48C10", ["kcc2-QX48C10", "kcc1a-QX48C10"]),
    ("kcc1c-QX48R30", ["kcc2-QX48R30", "kcc1c-QX48R30"]),
    ("kcc2-QX48C10", ["kcc2-QX48C10"]),
    ("kcc2-QX48R30", ["kcc2-QX48R30"]),
    ("kcc2-QX66X50", ["kcc2-QX66X50"]),
]


def fixed_seeds():
    with open(os.path.join(HERE, "CMakeLists.txt")) as f:
        text = f.read()
    return {m.group(1): ccdiff.seeds_of(m.group(2)) for m in re.finditer(r"set\(CCDIFF_SEEDS_(\S+) ([\d,]+)\)", text)}


def used(out):
    """(ROM words, RAM bytes) from the binder's usage statistics."""
    rom = re.search(r"ROM Usage Statistics:.*?Total Used :\s*(\d+)", out, re.S)
    ram = re.search(r"RAM Usage Statistics:.*?Total Used :\s*(\d+)", out, re.S)
    return (int(rom.group(1)), int(ram.group(1))) if rom and ram else None


def build(bindir, compiler, chip, sources):
    """(ROM words, RAM bytes) of the program, or the verdict of the step that stopped it (too big,
    refused, ...); sources: {name: text}, the first one compiled."""
    work = tempfile.mkdtemp(prefix="ccsize.")
    try:
        for name, text in sources.items():
            with open(os.path.join(work, name), "w") as f:
                f.write(text)
        kind, out = ccdiff.build_program(bindir, compiler, chip, False, work, next(iter(sources)))
        return (used(out) or "no usage figures") if kind == "linked" else kind
    finally:
        shutil.rmtree(work, ignore_errors=True)


def rows():
    """(title, {column: [sources of each program]})"""
    for path in sorted(glob.glob(os.path.join(ROOT, "examples", "*", "*", "*.c"))):
        chip = os.path.basename(os.path.dirname(os.path.dirname(path)))
        folder = os.path.dirname(path)
        sources = {os.path.basename(path): open(path).read()}
        for h in glob.glob(os.path.join(folder, "*.h")):
            sources[os.path.basename(h)] = open(h).read()
        cols = [c for c in COLUMNS if c[1] == chip]
        yield os.path.relpath(path, ROOT), {c: [sources] for c in cols}
    seeds = fixed_seeds()
    for of, builders in SEED_ROWS:
        cells = {}
        for config in builders:
            compiler, chip = ccdiff.CONFIGS[config][:2]
            # the seed set's program with the prelude of the configuration that builds it
            cells[(compiler, chip)] = [{"t.c": ccdiff.target_prelude(config, s) + ccdiff.program_of(of, s)}
                                       for s in seeds[of]]
        yield "seeds of %s (%d)" % (of, len(seeds[of])), cells


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0].replace("\n", " "))
    ap.add_argument("--bin", default=os.path.join(ROOT, "build/bin"), help="the tool folder measured")
    ap.add_argument("--before", help="a tool folder of earlier compilers, measured beside it")
    a = ap.parse_args()
    folders = [os.path.abspath(a.before)] if a.before else []
    folders.append(os.path.abspath(a.bin))
    for d in folders:
        if not os.path.exists(os.path.join(d, "binder")):
            print("ccsize: no binder in %s" % d, file=sys.stderr)
            return 2
    table = []  # (title, {column: (sums per folder, failures per folder)}, programs summed, programs)
    totals = {c: [[0, 0] for _ in folders] for c in COLUMNS}
    for title, cells in rows():
        figures = {c: [[build(d, c[0], c[1], p) for p in progs] for d in folders] for c, progs in cells.items()}
        count = len(next(iter(cells.values())))
        common = [i for i in range(count) if all(isinstance(f[i], tuple) for fs in figures.values() for f in fs)]
        row = {}
        for c, fs in figures.items():
            # where no program builds in every cell (an example the kcc1 compiler refuses), each
            # compiler's own that build with both tool folders
            mine = common or [i for i in range(count) if all(isinstance(f[i], tuple) for f in fs)]
            sums = [[sum(f[i][k] for i in mine) for k in (0, 1)] for f in fs]
            for t, s in zip(totals[c], sums):
                t[0] += s[0]
                t[1] += s[1]
            row[c] = (sums, [Counter(x for x in f if not isinstance(x, tuple)) for f in fs])
        table.append((title, row, len(common), count))
    for k, what in ((0, "ROM words"), (1, "RAM bytes")):
        print("%s%s\n" % (what, " (before -> after)" if a.before else ""))
        print("| programs | " + " | ".join("%s %s" % c for c in COLUMNS) + " |")
        print("|---" * (len(COLUMNS) + 1) + "|")
        for title, row, summed, count in table + [("total", {c: (totals[c], []) for c in COLUMNS}, 0, 0)]:
            cells = []
            for c in COLUMNS:
                if c not in row:
                    cells.append("")
                    continue
                sums, failed = row[c]
                text = " -> ".join(str(s[k]) for s in sums)
                notes = [", ".join("%d %s" % (n, v) for v, n in sorted(f.items())) or "-" for f in failed]
                if any(f for f in failed):
                    text += " (%s)" % " -> ".join(notes)
                cells.append(text)
            label = title if summed == count else "%s, %d summed" % (title, summed) if summed else title + ", each its own"
            print("| %s | %s |" % (label, " | ".join(cells)))
        print()
    return 0


if __name__ == "__main__":
    sys.exit(main())
