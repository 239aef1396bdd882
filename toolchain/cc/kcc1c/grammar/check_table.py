#!/usr/bin/env python3
"""Checks kcc1c's generated rule table against the patterns it must hold.

Usage: check_table.py EXPECTED_PATTERNS.txt RULES.grm

EXPECTED_PATTERNS.txt lists, per family of bank handling, pattern lines with alternatives in
braces (each combination is a rule) and templates held whole. For every combination the script
finds the table's rule (after mapping the list's nonterminal names onto the table's, as the file's
head says) and checks that its template keeps the bank register as its family requires:

  call         every "CALL %n" of a called operand directly after "MOV A,BANK %n" and "MOV [04H],A"
  routine      every run-time routine or ROM table call after a write of [04H] in the template
  table        the same
  shift        the loop label's bank selected before the loop label
  copy         the loop label's bank selected before the closing "SDZ RH" (a table read in the
               loop after "CLR [04H]" as the body's first line), or OR'ed in before the loop
  branch-or    the last write of [04H] ahead of the first jump OR's in the jump target's bank
  branch-load  the template begins with "MOV A,BANK %a" and "MOV [04H],A"
and that no branch writes the status register "[0ah]". Prints each absent pattern and each
faulty template; exits 1 if there are any.
"""

import itertools
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from derive import decode  # noqa: E402  (the table's own string form)

RULE_RE = re.compile(r'^(\d+)\s+(op|ins)\s+(\w+):\s+(\S+)\s+(\S+)\s+("(?:[^"\\]|\\.)*")\s*$')
ROUTINES = {"MULI", "MULL", "DIVI", "DIVUI", "DIVL", "DIVUL"}


def expand(text):
    """Every combination of a line's brace alternatives."""
    parts = re.split(r'(\{[^}]*\})', text)
    choices = [p[1:-1].split(",") if p.startswith("{") else [p] for p in parts]
    return ["".join(c) for c in itertools.product(*choices)]


def parse(text):
    """A pattern as (name, [kids])."""
    pos = 0

    def node():
        nonlocal pos
        m = re.match(r'[A-Za-z_][A-Za-z0-9_]*', text[pos:])
        if not m:
            raise ValueError("bad pattern: " + text)
        name = m.group(0)
        pos += len(name)
        kids = []
        if pos < len(text) and text[pos] == "(":
            pos += 1
            while True:
                kids.append(node())
                if text[pos] == ",":
                    pos += 1
                    continue
                if text[pos] == ")":
                    pos += 1
                    break
                raise ValueError("bad pattern: " + text)
        return name, kids

    tree = node()
    if pos != len(text):
        raise ValueError("bad pattern: " + text)
    return tree


def value_type(op):
    """The type letter of the byte an operator takes: a conversion's source type, else its own."""
    m = re.match(r'^CV([A-Z])[A-Z]\d$', op)
    if m:
        return m.group(1)
    m = re.match(r'^[A-Z]+?([IUT])\d$', op)
    return m.group(1) if m else "I"


def table_forms(tree, parent=None, index=0):
    """The table's patterns for a pattern in the list's names."""
    name, kids = tree
    if not kids:
        pointer_place = parent is not None and (parent.startswith("INDIR") or (parent == "ASGNB" and index == 0)
                                                or parent.endswith("P2"))
        block = parent is not None and parent in ("ASGNB", "INDIRB", "ARGB")
        if name == "ma":
            return ["INDIR%s1(ma)" % value_type(parent)]
        if name == "ppreg2":
            if pointer_place:
                return ["pv2", "preg2"]
            return ["INDIR%s1(pv2)" % value_type(parent), "INDIR%s1(preg2)" % value_type(parent)]
        if name == "ptr":
            return ["INDIRP2(ma)"]
        if name == "addr" and block:
            return ["ma"]
        return [name]
    options = [table_forms(k, name, i) for i, k in enumerate(kids)]
    return ["%s(%s)" % (name, ",".join(c)) for c in itertools.product(*options)]


def read_expected(path):
    """[(family, lhs, pattern_in_list_names, whole_template_or_None)]."""
    out, family = [], None
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            if line.startswith("[") and line.endswith("]"):
                family = line[1:-1]
                continue
            whole = None
            if " = " in line:
                line, _, literal = line.partition(" = ")
                whole = decode(literal.strip())
            lhs, _, pattern = line.partition(": ")
            for one_lhs in expand(lhs):
                for one in expand(pattern):
                    out.append((family, one_lhs, one, whole, "%s:%d" % (path, number)))
    return out


def read_table(path):
    rules = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = RULE_RE.match(line.rstrip("\n"))
            if m:
                rules.setdefault((m.group(3), m.group(4)), []).append((int(m.group(1)), decode(m.group(6))))
    return rules


def body_lines(template):
    while template.startswith("&") and len(template) > 1:
        template = template[2:]
    return [l[1:] if l.startswith("=") else l for l in template.split("\n") if l != ""]


def fault(family, template):
    """What is wrong with a template's bank handling for its family; empty when nothing."""
    lines = body_lines(template)
    if family.startswith("branch") and "[0ah]" in template:
        return "writes the status register [0ah]"
    if family == "call":
        calls = 0
        for i, l in enumerate(lines):
            m = re.match(r'^CALL (%\d)$', l)
            if m:
                calls += 1
                if i < 2 or lines[i - 2] != "MOV A,BANK " + m.group(1) or lines[i - 1] != "MOV [04H],A":
                    return "calls %s without its bank selected right before" % m.group(1)
        return "" if calls else "calls no operand"
    if family in ("routine", "table"):
        written, calls = False, 0
        for l in lines:
            if l in ("CLR [04H]", "MOV [04H],A"):
                written = True
            m = re.match(r'^CALL (\S+)$', l)
            if m and (m.group(1) in ROUTINES or m.group(1) == "%D"):
                calls += 1
                if not written:
                    return "calls %s before [04H] is written" % m.group(1)
        return "" if calls else "calls no routine or table"
    if family == "shift":
        if "sha%B:" not in lines:
            return "has no shift loop"
        k = lines.index("sha%B:")
        for i in range(k - 1):
            if lines[i] == "MOV A,BANK sha%B" and lines[i + 1] == "MOV [04H],A":
                return ""
        return "selects no bank of its loop label before the loop"
    if family == "copy":
        if "ASB%B:" not in lines or "JMP ASB%B" not in lines:
            return "has no copy loop"
        k, end = lines.index("ASB%B:"), lines.index("JMP ASB%B")
        body = lines[k + 1:end]
        if body[-3:] == ["MOV A,BANK ASB%B", "MOV [04H],A", "SDZ RH"]:
            if "CALL %D" in body and body[0] != "CLR [04H]":
                return "reads a ROM table in the loop without clearing [04H] first"
            return ""
        before = lines[:k]
        if any("[04H]" in l for l in body):
            return "writes [04H] in the loop without selecting the loop label's bank again"
        for i in range(len(before) - 1):
            if before[i] == "OR A,BANK ASB%B" and before[i + 1] == "MOV [04H],A":
                return ""
        return "selects no bank of its loop label"
    if family == "branch-or":
        first = next((i for i, l in enumerate(lines) if re.match(r'^JMP (%a|L%B\S*)$', l)), None)
        if first is None:
            return "has no branch"
        writes = [i for i in range(first) if lines[i] == "MOV [04H],A"]
        if not writes:
            return "writes no [04H] before its first jump"
        w = writes[-1]
        if w == 0 or not re.match(r'^OR A,BANK (%a|L%B)$', lines[w - 1]):
            return "does not OR the jump target's bank into the last write of [04H] before its first jump"
        return ""
    if family == "branch-load":
        if lines[:2] != ["MOV A,BANK %a", "MOV [04H],A"]:
            return "does not begin with the jump target's bank"
        first = next((i for i, l in enumerate(lines) if l.startswith("JMP ")), len(lines))
        if any("[04H]" in l for l in lines[2:first]):
            return "writes [04H] again before its first jump"
        return ""
    return ""


def main(argv):
    if len(argv) == 2 and argv[1] in ("--help", "-h"):
        sys.stdout.write(__doc__)
        return 0
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    try:
        expected = read_expected(argv[1])
        table = read_table(argv[2])
    except OSError as e:
        sys.stderr.write("check_table.py: cannot read %s: %s\n" % (e.filename, e.strerror))
        return 2
    except UnicodeDecodeError:
        sys.stderr.write("check_table.py: %s or %s is not UTF-8 text\n" % (argv[1], argv[2]))
        return 2
    problems, checked = [], 0
    seen = set()
    for family, lhs, pattern, whole, where in expected:
        for form in table_forms(parse(pattern)):
            key = (family, lhs, form, whole is not None)
            if key in seen:
                continue
            seen.add(key)
            checked += 1
            rule = "%s: %s" % (lhs, form)
            found = table.get((lhs, form))
            if not found:
                problems.append(("absent", rule, where))
                continue
            if len(found) > 1:
                problems.append(("twice", rule, where))
            template = found[0][1]
            if whole is not None:
                if template != whole:
                    problems.append(("template", rule, "is %r, not %r" % (template, whole)))
                continue
            why = fault(family, template)
            if why:
                problems.append(("template", rule, "%s: %r" % (why, template)))
    for kind, rule, detail in problems:
        print("%s %s (%s)" % (kind, rule, detail))
    print("%d rules checked, %d problems" % (checked, len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
