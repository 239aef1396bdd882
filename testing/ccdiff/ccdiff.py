#!/usr/bin/env python3
"""The C compilers' differential: random programs (ccgen.py) compiled by a compiler of the tool
folder, linked by binder with MATH6.LIB, run in the simulator core (ccdiffsim) and compared with
the same program built by the host's gcc with the dialect's type sizes.

    ccdiff.py --bin build/bin --config kcc2-QX66X50 --seeds 1-200 [--jobs 4]
    ccdiff.py --bin build/bin --config kcc1c-QX48R30 --file prog.c      # one program, its verdict
    ccdiff.py --list                                                    # the configurations

A program's verdict is one of: ok; wrong (the bytes differ); refused (the compiler stopped with a
message); crashed (a signal or a sanitizer's report); asm (the embedded assembler refused what the
compiler wrote); link (binder failed); hang (the program did not finish); generator (the host
cannot build or run it: a fault of the generator); and two that are no fault: no rule (a
statement the compiler documents it has no rule for) and too big (the program does not fit the
chip's memory). Exits 0 when no program gets a fault, 1 otherwise, printing each fault with its
seed and the tool's words; with --keep DIR the sources of those programs are left there, named by
configuration, seed and verdict, and --verdicts FILE gets every program's verdict (with what was
too big or the compiler's words for a refusal). --shapes LIST adds later shapes of the generator
(ccgen.SHAPES, or all) to every program; a shape that a dialect's compilers refuse by a documented
limit is left out of that dialect's programs. --cache DIR keeps the host's result of each
program text and the simulation's result of each linked image that ran right, so a later run of
new compilers builds on the host and simulates only what changed; --tally FILE... counts the
verdicts files' last verdict of each program per configuration.
"""
import hashlib
import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
from collections import Counter

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import ccgen  # noqa: E402

# name: compiler, chip, /Z, dialect, results address, result bytes, finished mark's address, size
CONFIGS = {
    "kcc2-QX66X50": ("kcc2", "QX66X50", False, "kcc2", 0xA0, 16, 0xFF, 1.0),
    "kcc2-QX66X50-Z": ("kcc2", "QX66X50", True, "kcc2", 0xA0, 16, 0xFF, 1.0),
    "kcc2-QX48C10": ("kcc2", "QX48C10", False, "kcc2-small", 0x70, 8, 0x7F, 0.4),
    "kcc2-QX48C10-Z": ("kcc2", "QX48C10", True, "kcc2-small", 0x70, 8, 0x7F, 0.4),
    "kcc1a-QX48C10": ("kcc1a", "QX48C10", False, "kcc1", 0x70, 8, 0x7F, 0.6),
    "kcc1c-QX48R30": ("kcc1c", "QX48R30", False, "kcc1", 0xA0, 8, 0xFF, 0.6),
    "kcc2-QX48R30": ("kcc2", "QX48R30", False, "kcc2-small", 0xA0, 8, 0xFF, 0.4),
}

WIDE_SPELLINGS = {
    "U8": ["unsigned char"], "S8": ["signed char", "char"], "U16": ["unsigned int", "unsigned short", "unsigned"],
    "S16": ["int", "short", "signed int"], "U32": ["unsigned long", "unsigned long int"], "S32": ["long", "signed long"],
}
NARROW_SPELLINGS = {
    "U8": ["unsigned char", "unsigned int", "unsigned"], "S8": ["signed char", "char", "int"],
    "U16": ["unsigned long"], "S16": ["long", "signed long"],
}
HOST_TYPES = {"U8": "uint8_t", "S8": "int8_t", "U16": "uint16_t", "S16": "int16_t", "U32": "uint32_t", "S32": "int32_t"}


def target_prelude(config, seed):
    compiler, chip, _, dialect, results, count, done, _ = CONFIGS[config]
    spell = WIDE_SPELLINGS if dialect.startswith("kcc2") else NARROW_SPELLINGS
    lines = []
    for k, names in sorted(spell.items()):
        lines.append("#define %s %s" % (k, names[seed % len(names)]))
        seed //= 3
    lines.append("unsigned char r[%d] @ 0x%X;" % (count, results))
    lines.append("unsigned char done @ 0x%X;" % done)
    lines.append("#define FINISH() done = 0xA5; for (;;) ;")
    lines.append("#define AT(a) @ a")
    return "\n".join(lines) + "\n"


def host_prelude(config):
    count = CONFIGS[config][5]
    lines = ["#include <stdint.h>", "#include <stdio.h>", "#include <stdlib.h>"]
    for k, v in HOST_TYPES.items():
        lines.append("#define %s %s" % (k, v))
    lines += ["#define bit _Bool", "#define constant const", "unsigned char r[%d];" % count,
              "static void finish(void) { int i; for (i = 0; i < %d; i++) printf(\"%%s%%02X\", i ? \" \" : \"\", r[i]);"
              " printf(\"\\n\"); exit(0); }" % count,
              "#define FINISH() finish()", "#define AT(a)"]
    return "\n".join(lines) + "\n"


def run(argv, cwd, env=None, timeout=60):
    try:
        p = subprocess.run(argv, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
        return p.returncode, p.stdout.decode("latin-1")
    except subprocess.TimeoutExpired:
        return -999, "timed out"


HOST_CC = ["gcc", "-std=gnu99", "-O1", "-fwrapv", "-w", "-fsanitize=undefined,address",
           "-fno-sanitize=shift-base", "-fno-sanitize-recover=all"]

# The folder of --cache: results already known, by a digest of everything they depend on.
CACHE = None


def digest(*parts):
    h = hashlib.sha256()
    for part in parts:
        data = part if isinstance(part, bytes) else str(part).encode()
        h.update(b"%d:" % len(data) + data)
    return h.hexdigest()


def file_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def cached(kind, key):
    if CACHE is None:
        return None
    try:
        with open(os.path.join(CACHE, kind, key[:2], key)) as f:
            return f.read()
    except OSError:
        return None


def remember(kind, key, text):
    if CACHE is None:
        return
    folder = os.path.join(CACHE, kind, key[:2])
    os.makedirs(folder, exist_ok=True)
    # written whole under another name first: a run stopped midway leaves no half result
    tmp = os.path.join(folder, "%s.%d.%d" % (key, os.getpid(), threading.get_ident()))
    with open(tmp, "w") as f:
        f.write(text)
    os.replace(tmp, os.path.join(folder, key))


_GCC_VERSION = []


def host_result(config, program, work):
    source = host_prelude(config) + program
    if not _GCC_VERSION:
        _GCC_VERSION.append(run(["gcc", "--version"], work)[1])
    key = digest(_GCC_VERSION[0], HOST_CC, source)
    known = cached("host", key)
    if known is not None:
        return known, None
    src = os.path.join(work, "host.c")
    with open(src, "w") as f:
        f.write(source)
    exe = os.path.join(work, "host")
    rc, out = run(HOST_CC + ["-o", exe, src], work)
    if rc != 0:
        return None, "the host cannot build the program: " + out
    rc, out = run([exe], work, timeout=20)
    if rc != 0:
        return None, "the host run fails: " + out
    remember("host", key, out.strip())
    return out.strip(), None


# Verdicts that are no fault: the program ran right, met a statement the compiler documents it has
# no rule for, or does not fit the chip's memory.
PASSING = ("ok", "no rule", "too big")

SANITIZER = re.compile(r"Sanitizer|runtime error")


def build_program(bindir, compiler, chip, debug, work, source="t.c"):
    """Compiles SOURCE in WORK into t.obj and links t.tsk with MATH6.LIB: ("linked", the binder's
    words) or the verdict of the step that stopped and the tool's words."""
    env = dict(os.environ, QXCFG=os.path.join(bindir, "chips"), LC_ALL="C", LANG="C")
    argv = [os.path.join(bindir, compiler), "/NOLOGO"] + (["/Z"] if debug else []) + ["/CHIP=" + chip, source, "t.obj", "t.lst"]
    rc, out = run(argv, work, env)
    if rc < 0 or rc >= 128 or SANITIZER.search(out):
        return "crashed", out
    if rc != 0:
        if re.search(r"Error\(A00(35|36)\)", out):
            return "too big", out
        # the embedded assembler refused what the compiler wrote
        if re.search(r"Error\(A\d{4}\)", out):
            return "asm", out
        # a statement the instruction grammar has no rule for: a known limit of the compiler
        if re.search(r"Statement is not supported yet - no rule", out) and not re.search(r"Error\(C(?!6003)\d{4}\)", out):
            return "no rule", out
        return "refused", out
    argv = [os.path.join(bindir, "binder"), "/MCU=" + chip, "/MAP", "t.obj,", "t.tsk,", "t.map,", "t.dbg,",
            os.path.join(bindir, "MATH6.LIB")]
    rc, out = run(argv, work, env)
    if rc != 0 or not os.path.exists(os.path.join(work, "t.tsk")):
        if rc < 0 or rc >= 128:
            return "crashed", out
        if re.search(r"Error\(L1038\)", out) and not re.search(r"Error\(L(?!1038)\d{4}\)", out):
            return "too big", out
        return "link", out
    return "linked", out


def target_result(config, program, work, bindir, seed):
    compiler, chip, debug, dialect, results, count, done, _ = CONFIGS[config]
    with open(os.path.join(work, "t.c"), "w") as f:
        f.write(target_prelude(config, seed) + program)
    kind, out = build_program(bindir, compiler, chip, debug, work)
    if kind != "linked":
        return kind, out
    argv = [os.path.join(bindir, "ccdiffsim"), chip, "t.tsk", str(results), str(count), str(done)]
    key = simulation_key(bindir, chip, argv, file_bytes(os.path.join(work, "t.tsk")))
    known = cached("sim", key)
    if known is not None:
        return "ran", known, key
    rc, out = run(argv, work)
    if rc == 2:
        return "hang", out
    if rc != 0:
        return "crashed", out
    return "ran", out.strip(), key


_SIMULATOR = {}
_SIMULATOR_LOCK = threading.Lock()


def simulation_key(bindir, chip, argv, image):
    """What a simulation's result depends on: the simulator, the chip's files, the image, the
    arguments."""
    with _SIMULATOR_LOCK:
        if chip not in _SIMULATOR:
            chips = os.path.join(bindir, "chips")
            files = sorted(f for f in os.listdir(chips) if f.startswith(chip + "."))
            _SIMULATOR[chip] = digest(file_bytes(argv[0]), *[file_bytes(os.path.join(chips, f)) for f in files])
    return digest(_SIMULATOR[chip], argv[1:], image)


# The host's result of a program, by its text: configurations of one dialect share their programs.
_HOST = {}
_HOST_LOCK = threading.Lock()


def cached_host_result(config, program, work):
    key = (CONFIGS[config][5], program)
    with _HOST_LOCK:
        event = _HOST.get(key)
        mine = event is None
        if mine:
            event = _HOST[key] = [threading.Event(), None]
    if mine:
        event[1] = host_result(config, program, work)
        event[0].set()
    else:
        event[0].wait()
    return event[1]


def verdict(config, program, bindir, seed, keep=None):
    work = tempfile.mkdtemp(prefix="ccdiff.")
    try:
        expected, why = cached_host_result(config, program, work)
        if expected is None:
            return "generator", why
        kind, out, *key = target_result(config, program, work, bindir, seed)
        if kind == "ran":
            if out == expected:
                remember("sim", key[0], out)
                return "ok", ""
            return "wrong", "expected %s\n     got %s" % (expected, out)
        return kind, out
    finally:
        if os.environ.get("CCDIFF_KEEP_WORK"):
            print("work folder:", work, file=sys.stderr)
        else:
            shutil.rmtree(work, ignore_errors=True)


def detail(kind, out):
    """What a too big program overflowed, or the first message of a refusal without its names and
    line numbers: the verdicts file's last field, what a tally counts apart."""
    errors = [x for x in out.splitlines() if re.search(r"Error\(|error", x)] or out.splitlines()[:1]
    if kind == "too big":
        first = errors[0] if errors else ""
        if "ROM" in first:
            return "ROM"
        return "RAM bank 0" if re.search(r"bank0|bank 0", first) else "other RAM"
    if kind not in ("refused", "no rule", "asm", "link") or not errors:
        return ""
    text = re.sub(r"'[^']*'", "'...'", errors[0].strip())
    text = re.sub(r"^\S*\.(c|h|asm|obj)\b\s*\(?\d*\)?\s*:?\s*", "", text)
    return re.sub(r"\b(t\.c|line)\s*\d+", "", text).strip()


def tally(paths):
    """Counts of the last verdict of each configuration's seeds in verdicts files."""
    last = {}
    for path in paths:
        with open(path) as f:
            for line in f:
                fields = line.rstrip("\n").split(" ", 2)
                if len(fields) == 3:
                    last[(fields[0], int(fields[1]))] = fields[2]
    counts = {}
    for (config, _), v in last.items():
        counts.setdefault(config, Counter())[v] += 1
    for config in sorted(counts):
        c = counts[config]
        total = sum(c.values())
        print("%s: %d programs" % (config, total))
        for v, n in sorted(c.items(), key=lambda kv: (-kv[1], kv[0])):
            print("    %6d %5.1f%%  %s" % (n, 100.0 * n / total, v))


def seeds_of(text):
    out = []
    for part in text.split(","):
        if "-" in part:
            a, b = part.split("-")
            out += range(int(a), int(b) + 1)
        elif part:
            out.append(int(part))
    return out


# The shapes of ccgen.SHAPES the programs hold (--shapes), and the program banks of the chips whose
# dialect does not give them (for the banked shape).
SHAPES = set()
ROM_BANKS = {"kcc2-QX48R30": 2, "kcc1c-QX48R30": 2}


def program_of(config, seed):
    dialect, size = CONFIGS[config][3], CONFIGS[config][7]
    return ccgen.generate(seed, dialect, size, SHAPES, ROM_BANKS.get(config))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--bin", default=os.path.join(HERE, "../../build/bin"))
    ap.add_argument("--config", action="append", default=[])
    ap.add_argument("--seeds", default="1-20")
    ap.add_argument("--file")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--keep")
    ap.add_argument("--verdicts", help="a file that gets each program's verdict: configuration, seed, verdict")
    ap.add_argument("--cache", help="a folder of known host and simulation results, kept across runs")
    ap.add_argument("--tally", nargs="+", metavar="FILE", help="count the verdicts in these verdicts files")
    ap.add_argument("--shapes", default="", help="comma list of the generator's later shapes the programs hold (all, or of: %s)" %
                    ", ".join(sorted(ccgen.SHAPES)))
    ap.add_argument("--list", action="store_true")
    a = ap.parse_args()
    global SHAPES
    try:
        SHAPES = ccgen.shapes_of(a.shapes)
    except ValueError as e:
        ap.error(str(e))
    if a.tally:
        tally(a.tally)
        return 0
    global CACHE
    CACHE = os.path.abspath(a.cache) if a.cache else None
    if a.list:
        for name, c in CONFIGS.items():
            print("%-16s %s /CHIP=%s%s" % (name, c[0], c[1], " /Z" if c[2] else ""))
        return 0
    configs = a.config or list(CONFIGS)
    for c in configs:
        if c not in CONFIGS:
            print("ccdiff: no configuration %s (--list names them)" % c, file=sys.stderr)
            return 2
    bindir = os.path.abspath(a.bin)
    if a.file:
        program = open(a.file).read()
        failed = 0
        for c in configs:
            kind, out = verdict(c, program, bindir, 0)
            print("%s: %s%s" % (c, kind, ("\n" + out) if out else ""))
            failed += kind not in PASSING
        return 1 if failed else 0
    jobs = [(c, s) for s in seeds_of(a.seeds) for c in configs]
    figures = {c: {} for c in configs}
    verdicts = open(a.verdicts, "a") if a.verdicts else None
    bad = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
        futures = {pool.submit(lambda cs: verdict(cs[0], program_of(*cs), bindir, cs[1]), j): j for j in jobs}
        for fut in concurrent.futures.as_completed(futures):
            c, s = futures[fut]
            kind, out = fut.result()
            figures[c][kind] = figures[c].get(kind, 0) + 1
            if verdicts:
                why = detail(kind, out)
                verdicts.write("%s %d %s%s\n" % (c, s, kind, (": " + why) if why else ""))
                verdicts.flush()
            if kind not in PASSING:
                bad += 1
                lines = out.strip().splitlines()
                errors = [x for x in lines if re.search(r"Error|error|expected|got|Sanitizer|runtime", x)]
                first = "\n".join((errors or lines)[:4])
                print("%s seed %d: %s\n    %s" % (c, s, kind, first.replace("\n", "\n    ")), flush=True)
                if a.keep:
                    os.makedirs(a.keep, exist_ok=True)
                    with open(os.path.join(a.keep, "%s-%d-%s.c" % (c, s, kind)), "w") as f:
                        f.write(program_of(c, s))
    for c in configs:
        print("%-16s %s" % (c, ", ".join("%s %d" % kv for kv in sorted(figures[c].items()))))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
