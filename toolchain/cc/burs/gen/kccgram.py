#!/usr/bin/env python3
"""Turns a grammar's files into the selector's tables.

Usage: kccgram.py --namespace NS --include HEADER OUTPUT.cpp FIGURES.h NONTERMINALS.grm RULES.grm...

The nonterminal file lists the nonterminals in their numbered order with the number of rules
each has in the complete grammar (that count sets the width of its field in the labeller's
state, so the state layout does not move while rule files are added); the counts add up to the
rules of the complete grammar, numbered from 1. Each rule line reads

    number  op|ins  lhs: pattern  cost  "template"

where the pattern is an operator with up to two subpatterns in parentheses, or a nonterminal
(a chain rule); the cost is a number, range(lo,hi), test(Name) or test(Name)+N; the template is
a C string literal. '#' starts a comment line.

FIGURES.h gets the grammar's figures as constants of namespace NS (the highest rule number, the
nonterminals, the words of the labeller's state) and the labeller's state record; OUTPUT.cpp
defines, in NS, the tables that HEADER declares. Any fault in the input is reported as
"file:line: message" and no output is written.
"""

import os
import re
import sys

RULE_RE = re.compile(r'^(\d+)\s+(op|ins)\s+(\w+):\s+(\S+)\s+(\S+)\s+("(?:[^"\\]|\\.)*")\s*$')
COST_RE = re.compile(r'^(?:(\d+)|range\((-?\d+),(-?\d+)\)|test\((\w+)\)(?:\+(\d+))?)$')
NAME_RE = re.compile(r'[A-Za-z_][A-Za-z0-9_]*')


class GrammarError(Exception):
    pass


def fail(where, message):
    raise GrammarError("%s: %s" % (where, message))


def read_lines(path):
    with open(path, encoding="utf-8") as f:
        for number, text in enumerate(f, 1):
            text = text.rstrip("\r\n")
            if text.strip() and not text.lstrip().startswith("#"):
                yield "%s:%d" % (path, number), text


def read_nonterminals(path):
    """The names and rule counts, in number order."""
    names, counts = [], []
    for where, text in read_lines(path):
        parts = text.split()
        if len(parts) != 3 or not parts[0].isdigit() or not parts[2].isdigit():
            fail(where, "expected: number name rules")
        if int(parts[0]) != len(names) + 1:
            fail(where, "nonterminal %s is not number %d" % (parts[1], len(names) + 1))
        if parts[1] in names:
            fail(where, "nonterminal %s given twice" % parts[1])
        names.append(parts[1])
        counts.append(int(parts[2]))
    if not names:
        fail(path, "no nonterminals")
    return names, counts


def parse_pattern(text, where):
    """A pattern as nested tuples (name, [kids]); names are checked later."""
    pos = 0

    def node():
        nonlocal pos
        m = NAME_RE.match(text, pos)
        if not m:
            fail(where, "bad pattern %s" % text)
        pos = m.end()
        kids = []
        if pos < len(text) and text[pos] == "(":
            pos += 1
            kids.append(node())
            if pos < len(text) and text[pos] == ",":
                pos += 1
                kids.append(node())
            if pos >= len(text) or text[pos] != ")":
                fail(where, "bad pattern %s" % text)
            pos += 1
        return (m.group(0), kids)

    tree = node()
    if pos != len(text):
        fail(where, "bad pattern %s" % text)
    return tree


def pattern_text(tree):
    name, kids = tree
    return name if not kids else "%s(%s)" % (name, ",".join(pattern_text(k) for k in kids))


def read_rules(paths, nt_index, max_rule):
    rules = {}
    for path in paths:
        for where, text in read_lines(path):
            m = RULE_RE.match(text)
            if not m:
                fail(where, "expected: number op|ins lhs: pattern cost \"template\"")
            number = int(m.group(1))
            if number < 1 or number > max_rule:
                fail(where, "rule number %d outside 1..%d" % (number, max_rule))
            if number in rules:
                fail(where, "rule %d already given at %s" % (number, rules[number]["where"]))
            lhs = m.group(3)
            if lhs not in nt_index:
                fail(where, "unknown nonterminal %s" % lhs)
            tree = parse_pattern(m.group(4), where)
            cm = COST_RE.match(m.group(5))
            if not cm:
                fail(where, "bad cost %s" % m.group(5))
            if cm.group(1) is not None:
                cost = ("kConst", int(cm.group(1)), 0, "")
            elif cm.group(2) is not None:
                cost = ("kRange", int(cm.group(2)), int(cm.group(3)), "")
            else:
                plus = int(cm.group(5)) if cm.group(5) else 0
                cost = ("kTestPlus", plus, 0, cm.group(4)) if plus else ("kTest", 0, 0, cm.group(4))
            chain = not tree[1] and tree[0] in nt_index
            if chain and cost[0] != "kConst":
                fail(where, "a chain rule costs a constant")
            rules[number] = {
                "where": where, "number": number, "inst": m.group(2) == "ins", "lhs": nt_index[lhs],
                "tree": tree, "cost": cost, "template": m.group(6), "chain": chain,
                "string": "%s: %s" % (lhs, pattern_text(tree)),
            }
    return rules


def flatten(tree, nt_index, where, items, op_names, top=True):
    """Pre-order items (operator-name index or -1, nonterminal or 0, arity)."""
    name, kids = tree
    if name in nt_index:
        if kids:
            fail(where, "nonterminal %s with operands" % name)
        if top:
            fail(where, "internal: chain rule flattened")
        items.append((-1, nt_index[name], 0))
        return
    if not re.match(r'^[A-Z][A-Z0-9]*$', name):
        fail(where, "unknown nonterminal %s" % name)
    if name not in op_names:
        op_names[name] = len(op_names)
    items.append((op_names[name], 0, len(kids)))
    for k in kids:
        flatten(k, nt_index, where, items, op_names, False)


def c_string(s):
    return '"%s"' % s.replace("\\", "\\\\").replace('"', '\\"')


def generate(namespace, include, out_path, figures_path, nt_path, rule_paths):
    names, counts = read_nonterminals(nt_path)
    nt_count = len(names)
    max_rule = sum(counts)
    nt_index = {n: i + 1 for i, n in enumerate(names)}
    rules = read_rules(rule_paths, nt_index, max_rule)

    # Local numbers: position among the rules of the same left side, in ascending number.
    per_lhs = {i: [] for i in range(1, nt_count + 1)}
    for number in sorted(rules):
        per_lhs[rules[number]["lhs"]].append(number)
    for nt, numbers in per_lhs.items():
        if len(numbers) > counts[nt - 1]:
            fail(nt_path, "%s has %d rules, more than its %d" % (names[nt - 1], len(numbers), counts[nt - 1]))
        for local, number in enumerate(numbers, 1):
            rules[number]["local"] = local

    # Rule fields packed in nonterminal order into 32-bit words.
    fields, word, shift = [], 0, 0
    for count in counts:
        bits = count.bit_length()
        if shift + bits > 32:
            word, shift = word + 1, 0
        fields.append((word, shift, bits))
        shift += bits
    words = word + 1

    op_names, pool, starts = {}, [], {}
    leaf_lists, leaf_index = [], {}
    templates, template_index = [], {}
    for number in sorted(rules):
        r = rules[number]
        if r["chain"]:
            leaves = (nt_index[r["tree"][0]],)
            starts[number] = -1
        else:
            items = []
            flatten(r["tree"], nt_index, r["where"], items, op_names)
            starts[number] = len(pool)
            pool.extend(items)
            leaves = tuple(nt for op, nt, _ in items if op < 0)
        if leaves not in leaf_index:
            leaf_index[leaves] = len(leaf_lists)
            leaf_lists.append(leaves)
        r["leaves"] = leaf_index[leaves]
        if r["template"] not in template_index:
            template_index[r["template"]] = len(templates)
            templates.append(r["template"])
        r["tindex"] = template_index[r["template"]]

    # Closures: the chain rules of each source, highest number first.
    closures = {i: [] for i in range(1, nt_count + 1)}
    for number in sorted(rules, reverse=True):
        if rules[number]["chain"]:
            closures[nt_index[rules[number]["tree"][0]]].append(number)

    # Base rules by the name of their root operator, ascending.
    by_root = {}
    for number in sorted(rules):
        if not rules[number]["chain"]:
            by_root.setdefault(pool[starts[number]][0], []).append(number)

    tests = sorted({r["cost"][3] for r in rules.values() if r["cost"][3]})

    f = []
    f.append("// Generated by kccgram.py from the grammar files; edit those, not this.")
    f.append("#pragma once")
    f.append("")
    f.append("#include <cstdint>")
    f.append("")
    f.append('#include "kcc/node.h"')
    f.append("")
    f.append("namespace %s {" % namespace)
    f.append("")
    f.append("// The labeller's record of one node: the cheapest cost of each nonterminal (0x7fff: no cover)")
    f.append("// and the nonterminal-local number of the rule that gives it, packed into bit fields.")
    f.append("struct LabelState : ::kcc::CcLabelState {")
    f.append("    int16_t cost[%d];" % (nt_count + 1))
    f.append("    uint32_t rule[%d];" % words)
    f.append("};")
    f.append("")
    f.append("inline constexpr int32_t kMaxRule = %d;" % max_rule)
    f.append("inline constexpr int32_t kNonterminals = %d;" % nt_count)
    f.append("inline constexpr int32_t kStateWords = %d;" % words)
    f.append("")
    f.append("} // namespace %s" % namespace)
    figures = "\n".join(f) + "\n"

    o = []
    w = o.append
    w("// Generated by kccgram.py from the grammar files; edit those, not this.")
    w('#include "%s"' % include)
    w("")
    w("namespace %s {" % namespace)
    w("")
    w("const int32_t kRulesPresent = %d;" % len(rules))
    w("")
    w("const char* const kNonterminalNames[kNonterminals + 2] = {")
    w('    "",')
    for n in names:
        w("    %s," % c_string(n))
    w('    "",')
    w("};")
    w("")
    w("const NonterminalInfo kNonterminalInfo[kNonterminals + 1] = {")
    w("    {0, 0, 0, 0, nullptr, nullptr},")
    for nt in range(1, nt_count + 1):
        wd, sh, bits = fields[nt - 1]
        w("    {%d, %d, %d, %d, kDecode_%d, kClosure_%d}," % (counts[nt - 1], wd, sh, bits, nt, nt))
    w("};")
    # Decode and closure arrays must precede the info table.
    head = []
    for nt in range(1, nt_count + 1):
        dec = [0] + per_lhs[nt]
        head.append("static const int16_t kDecode_%d[] = {%s};" % (nt, ", ".join(str(x) for x in dec)))
        clo = closures[nt] + [0]
        head.append("static const int16_t kClosure_%d[] = {%s};" % (nt, ", ".join(str(x) for x in clo)))
    at = o.index("const NonterminalInfo kNonterminalInfo[kNonterminals + 1] = {")
    o[at:at] = head + [""]

    w("")
    w("const char* const kOperatorNames[] = {")
    for name in sorted(op_names, key=op_names.get):
        w("    %s," % c_string(name))
    w("    nullptr,")
    w("};")
    w("")
    w("const PatternItem kPatternPool[] = {")
    for op, nt, arity in pool:
        w("    {%d, %d, %d}," % (op, nt, arity))
    w("    {-1, 0, 0},")
    w("};")
    w("")
    w("static const int16_t kLeafPool[] = {")
    offsets, at = [], 0
    for leaves in leaf_lists:
        offsets.append(at)
        w("    %s" % "".join("%d, " % x for x in leaves + (0,)))
        at += len(leaves) + 1
    w("};")
    w("")
    w("static const char* const kTemplatePool[] = {")
    for t in templates:
        w("    %s," % t)
    w("};")
    w("")
    w("const char* const kTestNames[] = {%s};" % "".join("%s, " % c_string(t) for t in tests + [""]))
    w("")
    w("const RuleInfo kRules[kMaxRule + 1] = {")
    w("    {nullptr, nullptr, nullptr, 0, 0, 0, -1, CostKind::kNone, 0, 0, -1},")
    for number in range(1, max_rule + 1):
        r = rules.get(number)
        if not r:
            w("    {nullptr, nullptr, nullptr, 0, 0, 0, -1, CostKind::kNone, 0, 0, -1},")
            continue
        kind, a, b, test = r["cost"]
        w("    {%s, kTemplatePool[%d], kLeafPool + %d, %d, %d, %d, %d, CostKind::%s, %d, %d, %d},  // %d" % (
            c_string(r["string"]), r["tindex"], offsets[r["leaves"]], 1 if r["inst"] else 0, r["lhs"],
            r["local"], starts[number], kind, a, b, tests.index(test) if test else -1, number))
    w("};")
    w("")
    w("// Base rules grouped by the operator name at their root, in ascending number.")
    w("static const int16_t kRootRulePool[] = {")
    root_offsets, at = {}, 0
    for op in sorted(by_root):
        root_offsets[op] = at
        w("    %s" % "".join("%d, " % x for x in by_root[op] + [0]))
        at += len(by_root[op]) + 1
    w("};")
    w("const int16_t* const kRulesByRootName[] = {")
    for name in sorted(op_names, key=op_names.get):
        idx = op_names[name]
        w("    %s,  // %s" % ("kRootRulePool + %d" % root_offsets[idx] if idx in root_offsets else "nullptr", name))
    w("    nullptr,")
    w("};")
    w("")
    w("} // namespace %s" % namespace)
    text = "\n".join(o) + "\n"

    write_file(figures_path, figures)
    write_file(out_path, text)


def write_file(path, text):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


USAGE = "usage: kccgram.py --namespace NS --include HEADER OUTPUT.cpp FIGURES.h NONTERMINALS.grm RULES.grm...\n"


def main(argv):
    args, options = [], {}
    i = 1
    while i < len(argv):
        if argv[i] in ("--namespace", "--include") and i + 1 < len(argv):
            options[argv[i]] = argv[i + 1]
            i += 2
        else:
            args.append(argv[i])
            i += 1
    if len(args) < 4 or len(options) != 2:
        sys.stderr.write(USAGE)
        return 2
    try:
        generate(options["--namespace"], options["--include"], args[0], args[1], args[2], args[3:])
    except GrammarError as e:
        sys.stderr.write("kccgram: %s\n" % e)
        return 1
    except OSError as e:
        sys.stderr.write("kccgram: %s\n" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
