#!/usr/bin/env python3
"""Derives kcc1c's grammar from kcc1a's.

Usage: derive.py OUT_DIR KCC1A_NONTERMINALS.grm KCC1A_RULES.grm... -- KCC1C_RULES.grm...

kcc1c selects code for chips with several RAM and ROM banks: pointers are two bytes, a file-scope
variable outside RAM bank 0 is reached through [03H]/[02H] with its bank in [04H], and every JMP
and CALL reaches the ROM bank that [04H] selects. Its grammar is kcc1a's with these changes:

- rules over one-byte pointer values are left out (their templates keep a pointer in one byte);
- address operators take the two-byte pointer size; kcc1a's direct global address becomes the
  bank-0 address ADDRZ, and a called function (or a banked variable) is the new nonterminal addr;
- every template that calls or jumps selects its target's ROM bank first: a function call is
  preceded by "MOV A,BANK" of the function and "MOV [04H],A", a run-time routine or ROM table
  call by "CLR [04H]" (ROM bank 0), and a jump by "MOV A,BANK" of a label of the function
  (saving A in T2 where A still holds a value);
- the rules of kcc1c's own files (banked variables, jumps) are added.

The numbers of kept rules are kcc1a's; the nonterminal file written gives stmt the room that
makes the rule numbers run to kcc1c's table size. OUT_DIR gets nonterminals.grm and rules.grm.
"""

import os
import re
import sys

TABLE_SIZE = 2402
RULE_RE = re.compile(r'^(\d+)\s+(op|ins)\s+(\w+):\s+(\S+)\s+(\S+)\s+("(?:[^"\\]|\\.)*")\s*$')
NAME_RE = re.compile(r'[A-Za-z_][A-Za-z0-9_]*')

# Nonterminals whose values are one-byte pointers.
POINTER_NTS = {"ptr", "ppreg", "preg", "apl"}
# Operators over pointer values (the address operators are renamed instead).
POINTER_VALUE = re.compile(r'^(INDIR|ASGN|ARG|RET|CALL|LOAD|CVP|CVU|SUB|ADD|CNST|VREG)P1$')
RUNTIME = {"MULI", "MULL", "DIVI", "DIVUI", "DIVL", "DIVUL"}
SKIPS = re.compile(r'^(SZ|SNZ|SZA|SNZA|SDZ|SIZ|SDZA|SIZA)\s')


# Templates kcc1c has whole rather than derived. The branches taken when a bit variable is clear
# test it with SZ and jump over the branch to a label of their own.
WHOLE = {
    ("stmt", "EQT1(bit,con0)"): "MOV A,BANK %a\nMOV [04H],A\nSZ %0\n=JMP L%B\nJMP %a\nL%B:\n",
    ("stmt", "NET1(bit,con1)"): "MOV A,BANK %a\nMOV [04H],A\nSZ %0\n=JMP L%B\nJMP %a\nL%B:\n",
    # A structure argument copies through [03H]/[02H] with its RAM bank, OR'ed with the loop
    # label's ROM bank once before the loop, as one outside RAM bank 0 does.
    ("stmt", "ARGB(INDIRB(adrl))"): "&1&2&aMOV A,%a\nMOV RH,A\nMOV A,OFFSET %d\nMOV [01H],A\nMOV A,%S0\nMOV [03H],A\n"
                                    "MOV A,BANK %0\n=OR A,BANK ASB%B\nMOV [04H],A\nASB%B:\nMOV A,[02H]\nMOV [00H],A\n"
                                    "INC [01H]\nINC [03H]\nSDZ RH\nJMP ASB%B\n",
    # A structure copied from an array of a ROM table into RAM bank 0 adds the table's offset to the
    # index at every byte, reading the table with ROM bank 0 and selecting the loop label's again.
    ("stmt", "ASGNB(adrl,INDIRB(cp))"): "&1&bMOV A,%a\nMOV RH,A\nMOV A,%S0\nMOV [01H],A\nMOV A,%1\nMOV T2,A\n=ASB%B:\n"
                                        "CLR [04H]\nMOV A,T2\nADD A,OFFSET %D\nCALL %D\nMOV [00H],A\nINC [01H]\nINC T2\n"
                                        "MOV A,BANK ASB%B\nMOV [04H],A\nSDZ RH\nJMP ASB%B\n",
}


class DeriveError(Exception):
    pass


def decode(literal):
    out, i, body = [], 0, literal[1:-1]
    while i < len(body):
        c = body[i]
        if c == "\\" and i + 1 < len(body):
            n = body[i + 1]
            out.append({"n": "\n", "t": "\t", "\\": "\\", '"': '"'}.get(n, n))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def encode(text):
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n").replace("\t", "\\t")


def read(path):
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\r\n")
            if line.strip() and not line.lstrip().startswith("#"):
                yield "%s:%d" % (path, number), line


def names_of(pattern):
    return NAME_RE.findall(pattern)


# ---- the bank protocol over a template's lines ----

def reads_a(line):
    """Whether an instruction line reads the accumulator before (or without) writing it."""
    body = line.split(";")[0].strip()
    if not body or body.endswith(":"):
        return None
    word = body.split()[0]
    rest = body[len(word):].strip()
    if word in ("JMP", "RET", "RETI", "NOP", "HALT"):
        return None if word == "JMP" else True
    if word == "CALL":
        return True
    if word == "MOV":
        dst, _, src = rest.partition(",")
        if dst.strip() == "A":
            return "[05H]" in src
        return src.strip() == "A" or "[05H]" in dst
    if word == "CLR" and rest == "[05H]":
        return False
    if re.match(r'^(ADD|ADC|SUB|SBC|AND|OR|XOR|ADDM|ADCM|SUBM|SBCM|ANDM|ORM|XORM)$', word):
        return True
    if word.endswith("A") and word not in ("MOV",) and "[05H]" not in rest:
        return False  # RLCA m, INCA m, SZA m ...: A from m
    if "[05H]" in rest or rest == "A":
        return True
    return None


def a_dead_from(lines, at, live_at_end):
    """Whether A is written before it is read from line index `at` on."""
    for text in lines[at:]:
        r = reads_a(text)
        if r is None:
            if text.strip().startswith("JMP %a"):
                return True
            continue
        return not r
    return not live_at_end


def protect(template, where, live_at_end, table_call_in_place=False):
    """The template with the ROM-bank selections of the bank protocol put in. With
    table_call_in_place, ROM bank 0 is selected right before the first table call rather than on
    the template's first line."""
    prefix = ""
    while template.startswith("&") and len(template) > 1:
        prefix += template[:2]
        template = template[2:]
    if template.startswith(("#", "@")) or "CALL" not in template and "JMP" not in template:
        return prefix + template
    ends_with_newline = template.endswith("\n")
    raw = template.split("\n")
    if ends_with_newline:
        raw = raw[:-1]
    lines = [[t.startswith("="), t[1:] if t.startswith("=") else t] for t in raw]
    has_branch = any(t.strip() == "JMP %a" for _, t in lines)
    # A shift loop selects the ROM bank of its loop label; a loop by the count 6 or 7 does so just
    # before the count is loaded, and the loop label gives up its label draw.
    loop_label = "sha%B" if any(t.strip() == "sha%B:" for _, t in lines) else None
    count_at = None
    if loop_label:
        k = next(k for k, (_, t) in enumerate(lines) if t.strip() == "sha%B:")
        if lines[k][0]:
            count_at = next((j for j in range(k - 1, -1, -1) if re.match(r'^MOV A,[67]$', lines[j][1].strip())), None)

    def insert(at, new_lines, label=None):
        """Inserts lines before index at; moves a label draw ("=") onto them when they use %B
        ahead of the line that draws it."""
        if label is not None and "%B" in label:
            draw = next((i for i in range(at, len(lines)) if lines[i][0]), None)
            used_before = any("%B" in lines[i][1] for i in range(0, at))
            if draw is not None and not used_before:
                lines[draw][0] = False
                new_lines[0][0] = True
        lines[at:at] = new_lines

    def start_of_skip_run(i):
        while i > 0 and SKIPS.match(lines[i - 1][1]):
            i -= 1
        return i

    def select(i, label, at_start, at=None):
        """Selects label's ROM bank before line i (or line at), or at the template's start when
        nothing before line i changes [04H]; returns how many lines went in."""
        if at is None:
            at = 0 if at_start else start_of_skip_run(i)
        dead = a_dead_from([t for _, t in lines], at, live_at_end)
        if dead:
            new = [[False, "MOV A,BANK " + label], [False, "MOV [04H],A"]]
        else:
            if any("T2" in t for _, t in lines):
                raise DeriveError("%s: A is live where the jump's bank is selected, and T2 is in use" % where)
            new = [[False, "MOV T2,A"], [False, "MOV A,BANK " + label], [False, "MOV [04H],A"], [False, "MOV A,T2"]]
            saves[0] = True
        insert(at, new, label)
        return len(new)

    saves = [False]   # A is kept in T2 around a bank selection
    own_bank = False  # [04H] selects this function's ROM bank
    rom0 = False      # [04H] selects ROM bank 0
    changed = False   # a line so far calls or writes [04H]
    i = 0
    while i < len(lines):
        text = lines[i][1].strip()
        m = re.match(r'^CALL\s+(\S+)$', text)
        j = re.match(r'^JMP\s+(\S+)$', text)
        if m:
            target = m.group(1)
            if re.match(r'^%\d$', target):
                at = start_of_skip_run(i)
                if at != i:
                    raise DeriveError("%s: a call right after a skip" % where)
                new = [[False, "MOV A,BANK " + target], [False, "MOV [04H],A"]]
                lines[i:i] = new
                i += len(new)
                own_bank = rom0 = False
            elif target in RUNTIME or target == "%D":
                # These lie in ROM bank 0 and leave [04H] as they find it. ROM bank 0 is selected
                # on the template's first line (in a copy loop, on the loop body's first line)
                # when nothing before the call selects a bank, calls or jumps.
                if not rom0:
                    def selects(k):
                        t = lines[k][1].strip()
                        return "[04H]" in t or re.match(r'^(JMP|CALL)\s', t) is not None
                    loop = next((k for k in range(i - 1, -1, -1) if lines[k][1].strip() == "ASB%B:"), None)
                    if loop is not None and not any(selects(k) for k in range(loop + 1, i)):
                        at = loop + 1
                    elif loop is None and not table_call_in_place and not any(selects(k) for k in range(i)):
                        at = 0
                    else:
                        at = start_of_skip_run(i)
                    lines[at:at] = [[False, "CLR [04H]"]]
                    i += 1
                own_bank, rom0 = False, True
            else:
                raise DeriveError("%s: a call of %s" % (where, target))
            changed = True
        elif j and j.group(1) != "$":
            target = j.group(1)
            if not own_bank:
                label = "%a" if has_branch else loop_label or target
                if target.startswith("%") and target[1:].isdigit():
                    raise DeriveError("%s: a jump to an operand" % where)
                i += select(i, label, not changed, count_at if not changed and label == loop_label else None)
                own_bank = True
                rom0 = False
        elif "[04H]" in text:
            own_bank = False
            rom0 = text == "CLR [04H]"
            changed = True
        i += 1
    if saves[0]:
        # The template's temporaries ("&a" RH, "&b" RH and T2, ...) take in T2.
        letters = [c for c in prefix[1::2] if c.islower()]
        if not letters:
            prefix += "&b"
        elif max(letters) < "b":
            prefix = prefix.replace("&" + max(letters), "&b")
    out = "\n".join(("=" if eq else "") + t for eq, t in lines)
    if ends_with_newline:
        out += "\n"
    return prefix + out


def derive_rule(where, number, kind, lhs, pattern, cost, template):
    """The kcc1c form of a kcc1a rule as (lhs, pattern, template), or None when it is left out."""
    names = names_of(pattern)
    if lhs in POINTER_NTS or any(n in POINTER_NTS for n in names):
        return None
    if lhs == "reg" and pattern == "adrl":
        return None  # the address of a variable as a one-byte value
    for n in names:
        if POINTER_VALUE.match(n) and not (lhs == "caddr" and n == "ADDP1"):
            return None
    if pattern.startswith("JUMPV"):
        return None  # kcc1c's jumps are its own rules
    if lhs == "adrl" and pattern == "ADDRGP1":
        pattern = "ADDRZP2"
    pattern = re.sub(r'\b(ADDR[GLFSZ]P|ADDRC[PB]|ADDP|SARGP)1\b', r'\g<1>2', pattern)
    # A called function is addr: a function's address is never a bank-0 variable.
    pattern = re.sub(r'\b((?:IO|S|D)?CALL[A-Z]\d?)\(adrl\)', r'\1(addr)', pattern)
    if pattern.startswith("SARGP2(con)"):
        pattern = "SARGP2(con2)"
    if pattern.startswith("SARGP2(") and template.startswith(("@41", "@42")):
        template = "&2" + template  # a banked rotate goes through [03H]
    template = template.replace("[0ah]", "[0AH]") if "JMP %a" in template else template
    if (lhs, pattern) in WHOLE:
        return lhs, pattern, WHOLE[(lhs, pattern)]
    # A holds a value when the template ends only for a table offset and a return value.
    live_at_end = kind == "op" or lhs == "caddr" or pattern.startswith("RET")
    in_place = lhs == "reg2" and pattern in ("INDIRI2(caddr)", "INDIRU2(caddr)")
    return lhs, pattern, protect(template, where, live_at_end, in_place)


def main(argv):
    if "--" not in argv[2:]:
        sys.stderr.write(__doc__)
        return 2
    split = argv.index("--")
    out_dir, nt_path, base_paths, own_paths = argv[1], argv[2], argv[3:split], argv[split + 1:]
    try:
        names, counts = [], []
        for where, line in read(nt_path):
            parts = line.split()
            if len(parts) != 3:
                raise DeriveError("%s: expected: number name rules" % where)
            names.append(parts[1])
            counts.append(int(parts[2]))
        rules = []
        for path in base_paths:
            for where, line in read(path):
                m = RULE_RE.match(line)
                if not m:
                    raise DeriveError("%s: not a rule line" % where)
                d = derive_rule(where, int(m.group(1)), m.group(2), m.group(3), m.group(4), m.group(5), decode(m.group(6)))
                if d is not None:
                    rules.append((int(m.group(1)), m.group(2), d[0], d[1], m.group(5), d[2]))
        own_nts = []
        for path in own_paths:
            for where, line in read(path):
                if line.startswith("nonterminal "):
                    parts = line.split()
                    own_nts.append((parts[1], int(parts[2])))
                    continue
                m = RULE_RE.match(line)
                if not m:
                    raise DeriveError("%s: not a rule line" % where)
                rules.append((int(m.group(1)), m.group(2), m.group(3), m.group(4), m.group(5), decode(m.group(6))))
        for name, count in own_nts:
            names.append(name)
            counts.append(count)
        # A nonterminal's field holds the rules it has here: kcc1a's count, or more with kcc1c's own.
        for i, name in enumerate(names):
            counts[i] = max(counts[i], sum(1 for r in rules if r[2] == name))
        counts[0] += TABLE_SIZE - sum(counts)
        if counts[0] < 1:
            raise DeriveError("the nonterminals' rules exceed %d" % TABLE_SIZE)
    except (DeriveError, OSError) as e:
        sys.stderr.write("derive.py: %s\n" % e)
        return 1
    os.makedirs(out_dir, exist_ok=True)
    nt_text = "# Generated by derive.py from kcc1a's nonterminals and kcc1c's own.\n"
    nt_text += "".join("%d %s %d\n" % (i + 1, n, c) for i, (n, c) in enumerate(zip(names, counts)))
    rule_text = "# Generated by derive.py from kcc1a's rules and kcc1c's own.\n"
    rule_text += "".join("%d %s %s: %s %s %s\n" % (n, k, lhs, p, c, encode(t))
                         for n, k, lhs, p, c, t in sorted(rules))
    for name, text in (("nonterminals.grm", nt_text), ("rules.grm", rule_text)):
        path = os.path.join(out_dir, name)
        old = None
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                old = f.read()
        if old != text:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
