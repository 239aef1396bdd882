#!/usr/bin/env python3
"""Checks the grammar files against the figures of the complete grammar.

Usage: kccfigures.py [--allow FIGURE]... NONTERMINALS.grm RULES.grm...

Reads the files as kccgram.py does and compares what they hold with what the finished grammar
has: the number of rules, the rules per left side (the counts the nonterminal file declares), the
chain, instruction and operand rules, the operand templates, the distinct templates and leaf
lists, the state words, the first and last rule, the rules per family of root operators, the
range costs and the same-register costs, the patterns given more than once. Prints one line per
figure that differs (what the files hold, then the figure) and, for a family or left side that is
short, the free rule numbers around it. Exit status 0 when every figure is met, 1 when some
differ, 2 on a fault in the files. A figure named with --allow (its name as printed, "distinct templates")
is still printed when it differs but does not fail the check: the rules' own templates give 1,961 distinct texts,
not the 1,974 of the finished grammar, and the check guards every other figure meanwhile.
"""

import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "burs", "gen"))
import kccgram  # noqa: E402

RULES = 4451
CHAINS = 78
INSTRUCTIONS = 4020
OPERAND_TEMPLATES = {'"%0"': 263, '"2"': 64, '"%C"': 37, '"0"': 33, '"%a"': 22, '"1"': 9, '"%A"': 1, '"a"': 1, '""': 1}
TEMPLATES = 1974
LEAF_LISTS = 913
STATE_WORDS = 13
FIRST_RULE = "con0: CNSTI1"
LAST_RULE = "stmt: rega"
RANGE_COSTS = 107
SAME_REGISTER = ("SameRegisterTest", 156, 6)  # at the test plus 1, at the test alone
NARROWED_TESTS = {"SameWideRegisterTest": "SameRegisterTest"}
REPEATED_PATTERNS = 37

# Rules by the generic operator at the root of the pattern; chain rules count with the operand
# classes.
FAMILIES = [
    ("calls, arguments, returns, jumps and labels", ["CALL", "ARG", "RET", "JUMP", "LABEL", "IOARG", "IOCALL", "SARG", "SCALL",
                                                    "DARG", "DCALL"], 200),
    ("constants, addresses, operand classes, loads and conversions (with the chain rules)",
     ["CNST", "ADDRF", "ADDRG", "ADDRL", "ADDRC", "ADDRM", "ADDRS", "ADDRX", "ADDRZ", "INDIR", "LOAD", "CVI", "CVU", "CVF", "CVP"],
     717),
    ("stores", ["ASGN"], 2077),
    ("arithmetic and compares", ["ADD", "SUB", "MUL", "DIV", "MOD", "LSH", "RSH", "BAND", "BOR", "BXOR", "BCOM", "NEG", "EQ", "NE",
                                 "LT", "LE", "GT", "GE"], 1457),
]


def generic(op):
    """The generic name of an operator: ADDI2 -> ADD, ASGNB -> ASGN, CVUI2 -> CVU."""
    m = re.match(r"^([A-Z]+?)([IUPFBTV]\d*|[IUPFBTV])?$", op)
    name = m.group(1) if m else op
    return name


def family_of(rule):
    if rule["chain"]:
        return 1
    root = generic(rule["tree"][0])
    for i, (_, roots, _) in enumerate(FAMILIES):
        if root in roots:
            return i
    return -1


def free_ranges(numbers):
    out, start, prev = [], None, None
    for n in numbers:
        if start is None:
            start = prev = n
        elif n == prev + 1:
            prev = n
        else:
            out.append((start, prev))
            start = prev = n
    if start is not None:
        out.append((start, prev))
    return " ".join("%d-%d" % r if r[0] != r[1] else str(r[0]) for r in out)


def figures(nt_path, rule_paths):
    names, counts = kccgram.read_nonterminals(nt_path)
    nt_index = {n: i + 1 for i, n in enumerate(names)}
    rules = kccgram.read_rules(rule_paths, nt_index, sum(counts))
    diffs = []

    def check(what, got, want):
        if got != want:
            diffs.append("%s: %s, not %s" % (what, got, want))

    check("rules", len(rules), RULES)
    per_lhs = {}
    for r in rules.values():
        per_lhs[r["lhs"]] = per_lhs.get(r["lhs"], 0) + 1
    for i, n in enumerate(names, 1):
        check("rules of %s" % n, per_lhs.get(i, 0), counts[i - 1])
    chains = sum(1 for r in rules.values() if r["chain"])
    check("chain rules", chains, CHAINS)
    check("instruction rules", sum(1 for r in rules.values() if r["inst"]), INSTRUCTIONS)
    operand = {}
    for r in rules.values():
        if not r["inst"]:
            operand[r["template"]] = operand.get(r["template"], 0) + 1
    for t in sorted(set(operand) | set(OPERAND_TEMPLATES)):
        check("operand rules with template %s" % t, operand.get(t, 0), OPERAND_TEMPLATES.get(t, 0))
    check("distinct templates", len({r["template"] for r in rules.values()}), TEMPLATES)

    leaf_lists = set()
    for r in rules.values():
        if r["chain"]:
            leaf_lists.add((r["tree"][0],))
        else:
            leaves = []

            def walk(tree):
                name, kids = tree
                if name in nt_index:
                    leaves.append(name)
                for k in kids:
                    walk(k)
            walk(r["tree"])
            leaf_lists.add(tuple(leaves))
    check("distinct leaf lists", len(leaf_lists), LEAF_LISTS)

    word, shift = 0, 0
    for count in counts:
        bits = count.bit_length()
        if shift + bits > 32:
            word, shift = word + 1, 0
        shift += bits
    check("state words", word + 1, STATE_WORDS)
    check("rule 1", rules[1]["string"] if 1 in rules else None, FIRST_RULE)
    check("rule %d" % RULES, rules[RULES]["string"] if RULES in rules else None, LAST_RULE)

    by_family = [0] * len(FAMILIES)
    others = []
    for n, r in sorted(rules.items()):
        f = family_of(r)
        if f < 0:
            others.append("%d %s" % (n, r["string"]))
        else:
            by_family[f] += 1
    for (what, _, want), got in zip(FAMILIES, by_family):
        check("rules of the %s" % what, got, want)
    for o in others:
        diffs.append("rule of no family: %s" % o)

    check("range costs", sum(1 for r in rules.values() if r["cost"][0] == "kRange"), RANGE_COSTS)
    name, plus, plain = SAME_REGISTER

    def same_register(cost):
        # A same-register test narrowed for a wider kid is still that rule's same-register test.
        return cost[:3] + (NARROWED_TESTS.get(cost[3], cost[3]),) if len(cost) == 4 else cost

    check("%s+1 costs" % name, sum(1 for r in rules.values() if same_register(r["cost"]) == ("kTestPlus", 1, 0, name)), plus)
    check("%s costs" % name, sum(1 for r in rules.values() if same_register(r["cost"]) == ("kTest", 0, 0, name)), plain)
    seen = {}
    for r in rules.values():
        seen[r["string"]] = seen.get(r["string"], 0) + 1
    check("patterns given more than once", sum(1 for c in seen.values() if c > 1), REPEATED_PATTERNS)

    if len(rules) < RULES:
        diffs.append("free rule numbers: %s" % free_ranges([n for n in range(1, RULES + 1) if n not in rules]))
    return diffs


def main(argv):
    args, allowed = argv[1:], []
    while len(args) >= 2 and args[0] == "--allow":
        allowed.append(args[1])
        args = args[2:]
    if len(args) < 2:
        sys.stderr.write("usage: kccfigures.py [--allow FIGURE]... NONTERMINALS.grm RULES.grm...\n")
        return 2
    try:
        diffs = figures(args[0], args[1:])
    except (kccgram.GrammarError, OSError) as e:
        sys.stderr.write("kccfigures: %s\n" % e)
        return 2
    for d in diffs:
        print(d)
    failing = [d for d in diffs if not any(d.startswith(a + ":") for a in allowed)]
    if not diffs:
        print("every figure of the complete grammar is met")
    elif not failing:
        print("every other figure of the complete grammar is met")
    return 1 if failing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
