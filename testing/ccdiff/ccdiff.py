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
configuration, seed and verdict, and --verdicts FILE gets every program's verdict.
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading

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
    "S16": ["int", "short", "signed int"], "U32": ["unsigned long", "unsigned long int", "unsigned long long"],
    "S32": ["long", "signed long", "long long int"],
}
NARROW_SPELLINGS = {
    "U8": ["unsigned char", "unsigned int", "unsigned"], "S8": ["signed char", "char", "int"],
    "U16": ["unsigned long", "unsigned long long"], "S16": ["long", "signed long", "signed long long"],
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


def host_result(config, program, work):
    src = os.path.join(work, "host.c")
    with open(src, "w") as f:
        f.write(host_prelude(config) + program)
    exe = os.path.join(work, "host")
    rc, out = run(["gcc", "-std=gnu99", "-O1", "-fwrapv", "-w", "-fsanitize=undefined,address",
                   "-fno-sanitize=shift-base", "-fno-sanitize-recover=all", "-o", exe, src], work)
    if rc != 0:
        return None, "the host cannot build the program: " + out
    rc, out = run([exe], work, timeout=20)
    if rc != 0:
        return None, "the host run fails: " + out
    return out.strip(), None


# Verdicts that are no fault: the program ran right, met a statement the compiler documents it has
# no rule for, or does not fit the chip's memory.
PASSING = ("ok", "no rule", "too big")

SANITIZER = re.compile(r"Sanitizer|runtime error")


def target_result(config, program, work, bindir, seed):
    compiler, chip, debug, dialect, results, count, done, _ = CONFIGS[config]
    with open(os.path.join(work, "t.c"), "w") as f:
        f.write(target_prelude(config, seed) + program)
    env = dict(os.environ, QXCFG=os.path.join(bindir, "chips"), LC_ALL="C", LANG="C")
    argv = [os.path.join(bindir, compiler), "/NOLOGO"] + (["/Z"] if debug else []) + ["/CHIP=" + chip, "t.c", "t.obj", "t.lst"]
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
    rc, out = run([os.path.join(bindir, "ccdiffsim"), chip, "t.tsk", str(results), str(count), str(done)], work)
    if rc == 2:
        return "hang", out
    if rc != 0:
        return "crashed", out
    return "ran", out.strip()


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
        kind, out = target_result(config, program, work, bindir, seed)
        if kind == "ran":
            if out == expected:
                return "ok", ""
            return "wrong", "expected %s\n     got %s" % (expected, out)
        return kind, out
    finally:
        if os.environ.get("CCDIFF_KEEP_WORK"):
            print("work folder:", work, file=sys.stderr)
        else:
            shutil.rmtree(work, ignore_errors=True)


def seeds_of(text):
    out = []
    for part in text.split(","):
        if "-" in part:
            a, b = part.split("-")
            out += range(int(a), int(b) + 1)
        elif part:
            out.append(int(part))
    return out


def program_of(config, seed):
    dialect, size = CONFIGS[config][3], CONFIGS[config][7]
    return ccgen.generate(seed, dialect, size)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--bin", default=os.path.join(HERE, "../../build/bin"))
    ap.add_argument("--config", action="append", default=[])
    ap.add_argument("--seeds", default="1-20")
    ap.add_argument("--file")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--keep")
    ap.add_argument("--verdicts", help="a file that gets each program's verdict: configuration, seed, verdict")
    ap.add_argument("--list", action="store_true")
    a = ap.parse_args()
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
                verdicts.write("%s %d %s\n" % (c, s, kind))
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
