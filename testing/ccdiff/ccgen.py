"""Random programs of the C dialect of kcc2 (wide: int of two bytes, long of four) or of kcc1a and
kcc1c (narrow: int of one byte, long of two), written from toolchain/cc/README.md.

A program has one meaning for the compiler and for the host's gcc: the type names are macros
(U8 ... S32) that the runner defines for each side, every operation whose result depends on the
width it is done in is cast to a type of that width on both sides (the dialect does not widen char
operands to int), and nothing is undefined: divisors are never zero or minus one, shift counts are
below the width, indexes are masked into their arrays, every variable is written before it is
read, and a function is never called while it runs (its parameters and locals have fixed cells).
Signed arithmetic wraps, as the dialect cuts results to their width.

The program records what it computes in a hash (`ck`, updated by `H(v)`) and ends by storing the
hash and the final values of the globals in `r[]`; the runner compares those bytes.
"""

import contextlib
import random
import re
import zlib

CAST = re.compile(r"^\((U|S)(8|16|32)\)")
BARE = re.compile(r"^\(?-?\d+\)?$")

# name, bytes, signed
WIDE_TYPES = [("U8", 1, False), ("S8", 1, True), ("U16", 2, False), ("S16", 2, True), ("U32", 4, False), ("S32", 4, True)]
NARROW_TYPES = WIDE_TYPES[:4]


def mask(t):
    return (1 << (8 * t[1])) - 1


class Dialect:
    def __init__(self, wide, tables_by_pointer, results, rom_banks=1, timer=False):
        self.wide = wide
        self.rom_banks = rom_banks  # program banks every chip of the dialect has
        self.timer = timer  # the chip's timer and its interrupt at INTC0 0FH, TMR 10H, TMRC 11H, vector 08H
        self.types = WIDE_TYPES if wide else NARROW_TYPES
        self.int_type = "S16" if wide else "S8"  # what a bare constant is
        self.tables_by_pointer = tables_by_pointer
        self.results = results  # bytes of r[]


DIALECTS = {
    "kcc2": Dialect(True, True, 16, rom_banks=4, timer=True),
    "kcc2-small": Dialect(True, True, 8),
    "kcc1": Dialect(False, False, 8),
}


class Var:
    def __init__(self, name, t, kind, size=0, dims=(), members=None, target=None, table=None):
        self.name = name
        self.t = t            # element type for arrays, pointee type for pointers
        self.kind = kind      # scalar, array, struct, ptr, table, ctab, constk, bit, tptr, sptr, fields, sarr, ptab
        self.size = size
        self.dims = dims
        self.members = members
        self.target = target
        self.table = table


class Gen:
    def __init__(self, seed, dialect, size=1.0, shapes=(), rom_banks=None):
        self.r = random.Random(seed)
        # The later constructs draw from a stream of their own, so a seed keeps its older program.
        self.r2 = random.Random(seed * 7919 + 97)
        self.r3 = random.Random(seed * 104729 + 7)
        self.r4 = random.Random(seed * 15485863 + 11)
        self.r5 = random.Random(seed * 32452843 + 13)
        self.r6 = random.Random(seed * 49979687 + 17)
        self.r7 = random.Random(seed * 67867967 + 19)
        # The shapes asked for by name (SHAPES) draw from a stream of their own: without them a
        # seed's program is the one it always was.
        self.rs = {n: random.Random(seed * 86028121 + zlib.crc32(n.encode())) for n in SHAPES}
        # and the streams of the older constructs the shape's expressions draw on, of its own too
        self.rs_more = {n: [random.Random(seed * 86028121 + zlib.crc32(("%s%d" % (n, k)).encode())) for k in range(6)]
                        for n in SHAPES}
        self.shapes = set(shapes) & self.usable_shapes(dialect)
        self.rom_banks = rom_banks or dialect.rom_banks  # the chip's program banks
        self.xn = 0           # the local constant arrays named
        self.xstruct = None   # the structure type of the shapes' structure variables
        self.xptrs = []       # (pointer to pointer, the pointer it points to)
        self.xfuncs = set()   # the structure functions defined (xfr, xfs)
        self.xcopyfuncs = set()  # those of them the structure copies call
        self.xcallees = []    # the callees of the shared-pointer calls defined
        self.xbig = 0         # the elements of the array that fills a RAM bank (banked)
        self.xbfuncs = []     # the banked functions defined
        if not (dialect.wide and dialect.results > 8) and len(self.shapes) > 2:
            # a chip of little RAM: each program holds about half the shapes, which fit beside the rest
            self.shapes = set(x for x in sorted(self.shapes) if self.rs[x].random() < 0.5)
        self.d = dialect
        self.size = size
        self.out = []
        self.globals = []
        self.structs = []
        self.funcs = []       # (name, ret type or None, params, pure, callees)
        self.n = 0
        self.ram = 0
        self.ram_budget = 40 if dialect.wide and dialect.results > 8 else 18
        self.fnptrs = None
        self.fntargets = 0

    # ---- helpers ----
    def name(self, p):
        self.n += 1
        return "%s%d" % (p, self.n)

    def pick(self, xs):
        return xs[self.r.randrange(len(xs))]

    def chance(self, p):
        return self.r.random() < p

    def ty(self):
        return self.pick(self.d.types)

    def const(self, t, bare_ok=True):
        r = self.r.random()
        m = mask(t)
        if r < 0.3:
            v = self.pick([0, 1, 2, 3, 5, 7, 0x10, 0x55])
        elif r < 0.6:
            v = self.pick([m, m >> 1, (m >> 1) + 1, m - 1, 0x80 & m, 0xFF & m, 0x100 & m])
        else:
            v = self.r.randrange(m + 1)
        sv = v - (m + 1) if t[2] and v > (m >> 1) else v
        if bare_ok and t[0] == self.d.int_type and -100 < sv < 100 and self.chance(0.5):
            return str(sv) if sv >= 0 else "(%s)" % sv if self.chance(0.3) else str(sv)
        if t[2] and -100 < sv < 0:
            return "(%s)%d" % (t[0], sv)
        suffix = "UL" if v > 0xFF else "U"
        return "(%s)0x%X%s" % (t[0], v, suffix)

    # ---- declarations ----
    def declare_globals(self):
        lines = []
        count = max(3, int(self.r.randrange(5, 10) * self.size))
        for _ in range(3 if self.d.wide else 2):
            members = []
            for k in range(self.r.randrange(2, 4)):
                t = self.ty()
                n = 1 if self.chance(0.7) else self.pick([2, 3])
                members.append(("m%d" % k, t, n))
            self.structs.append(("T%d" % len(self.structs), members))
        for _ in range(count):
            r = self.r.random()
            t = self.ty()
            if self.ram >= self.ram_budget:
                r = 0.9 if r < 0.8 else r
            if r < 0.35:
                v = Var(self.name("g"), t, "scalar")
                self.ram += t[1]
            elif r < 0.55:
                n = self.pick([2, 3, 4, 5, 8])
                if self.chance(0.3) and self.d.wide:
                    v = Var(self.name("a"), t, "array", dims=(self.pick([2, 3]), self.pick([2, 3])))
                    self.ram += t[1] * v.dims[0] * v.dims[1]
                else:
                    v = Var(self.name("a"), t, "array", dims=(n,))
                    self.ram += t[1] * n
            elif r < 0.65:
                s = self.pick(self.structs)
                v = Var(self.name("s"), None, "struct", members=s)
                self.ram += sum(m[1][1] * m[2] for m in s[1])
            elif r < 0.8:
                targets = [g for g in self.globals if g.kind in ("scalar", "array")]
                if not targets:
                    continue
                tg = self.pick(targets)
                v = Var(self.name("p"), tg.t, "ptr", target=tg)
                self.ram += 2
            else:
                n = self.pick([2, 3, 4, 6, 8])
                vals = [self.r.randrange(mask(t) + 1) for _ in range(n)]
                kind = "ctab"
                if self.d.wide and t[0] in ("U16", "S16") and self.chance(0.3):
                    kind = "constant"
                v = Var(self.name("c"), t, kind, dims=(n,))
                v.vals = vals
                if self.chance(0.3):
                    k = Var(self.name("k"), t, "constk")
                    k.vals = [self.r.randrange(mask(t) + 1)]
                    self.globals.append(k)
            self.globals.append(v)
        if self.d.wide and self.chance(0.5):
            self.globals.append(Var(self.name("b"), ("U8", 1, False), "bit"))
        elif not self.d.wide and self.r7.random() < 0.5:
            self.globals.append(Var("bn", ("U8", 1, False), "bit"))
        if self.r3.random() < 0.4:
            # bit-fields: unsigned ones read as U8, int ones (signed) as S8
            fields = []
            for k in range(self.r3.randrange(2, 5)):
                signed = self.r3.random() < 0.25
                fields.append(("f%d" % k, ("S8", 1, True) if signed else ("U8", 1, False), self.r3.randrange(1, 6)))
            self.globals.append(Var(self.name("bf"), None, "fields", members=fields))
            self.ram += 2
        # an array of structures whose array member is not the first, read and written by element
        shaped = [st for st in self.structs if any(n > 1 for m, t, n in st[1][1:])]
        if shaped and self.r4.random() < 0.35 and self.ram < self.ram_budget:
            st = shaped[self.r4.randrange(len(shaped))]
            v = Var(self.name("sa"), None, "sarr", members=st, dims=(self.r4.randrange(2, 4),))
            self.ram += v.dims[0] * sum(m[1][1] * m[2] for m in st[1])
            self.globals.append(v)
        # a constant table of pointers to constant tables of one type, read through
        if self.d.tables_by_pointer and self.r4.random() < 0.35:
            tabs = [g for g in self.globals if g.kind == "ctab"]
            if tabs:
                t = tabs[self.r4.randrange(len(tabs))].t
                same = [g for g in tabs if g.t == t]
                targets = [same[self.r4.randrange(len(same))] for _ in range(self.r4.randrange(2, 4))]
                v = Var(self.name("pt"), t, "ptab", dims=(len(targets),), target=targets)
                v.inner = min(g.dims[0] for g in targets)
                self.globals.append(v)
        if self.d.wide and self.chance(0.3):
            # a pointer to a structure
            sv = [g for g in self.globals if g.kind == "struct"]
            if sv:
                self.globals.append(Var(self.name("q"), None, "sptr", target=self.pick(sv)))

        for name, members in self.structs:
            lines.append("struct %s {" % name)
            for m, t, n in members:
                lines.append("    %s %s%s;" % (t[0], m, "" if n == 1 else "[%d]" % n))
            lines.append("};")
        bank0 = []
        for g in self.globals:
            text = self.decl_text(g)
            if g.kind == "bit" or (g.kind in ("scalar", "ptr") and self.chance(0.2) and self.d.wide):
                bank0.append(text)
            else:
                lines.append(text)
        if bank0:
            lines.append("#pragma rambank0")
            lines += bank0
            lines.append("#pragma norambank")
        lines.append("U16 ck;")
        lines.append("#define H(v) ck = (U16)((U16)(ck << 1) ^ (U16)(ck >> 15) ^ (U16)(v))")
        if self.d.wide and self.r3.random() < 0.35:
            # function pointers in data memory, over functions without parameters (named apart
            # from the generated variables)
            n = self.r3.randrange(2, 4)
            for k in range(n):
                lines.append("void hv%d(void) { H(0x%X); }" % (k, self.r3.randrange(1, 0x10000)))
                lines.append("U8 hr%d(void) { return (U8)(ck + %d); }" % (k, self.r3.randrange(256)))
            self.fnptrs = [self.name("fp"), self.name("fq")]
            self.fntargets = n
            lines.append("void (*%s)(void);" % self.fnptrs[0])
            lines.append("U8 (*%s)(void);" % self.fnptrs[1])
        return lines

    def init_list(self, t, vals):
        return "{" + ", ".join(self.lit(t, v) for v in vals) + "}"

    def lit(self, t, v):
        m = mask(t)
        wide = "ULL" if self.r2.random() < 0.25 else "UL"
        if t[2] and v > (m >> 1):
            return "(%s)0x%X%s" % (t[0], v, wide if v > 0xFF else "U")
        return "0x%X%s" % (v, wide if v > 0xFF else "U") if v > 9 else str(v)

    def decl_text(self, g):
        if g.kind == "scalar":
            return "%s %s;" % (g.t[0], g.name)
        if g.kind == "array":
            return "%s %s%s;" % (g.t[0], g.name, "".join("[%d]" % d for d in g.dims))
        if g.kind == "struct":
            return "struct %s %s;" % (g.members[0], g.name)
        if g.kind == "ptr":
            return "%s *%s;" % (g.t[0], g.name)
        if g.kind == "sptr":
            return "struct %s *%s;" % (g.target.members[0], g.name)
        if g.kind == "ctab":
            sized = self.chance(0.5)
            return "const %s %s[%s] = %s;" % (g.t[0], g.name, g.dims[0] if sized else "", self.init_list(g.t, g.vals))
        if g.kind == "constant":
            return "constant %s %s[] = %s;" % ("int" if g.t[2] else "unsigned int", g.name, self.init_list(g.t, g.vals))
        if g.kind == "constk":
            return "const %s %s = %s;" % (g.t[0], g.name, self.lit(g.t, g.vals[0]))
        if g.kind == "bit":
            return "bit %s;" % g.name
        if g.kind == "sarr":
            return "struct %s %s[%d];" % (g.members[0], g.name, g.dims[0])
        if g.kind == "ptab":
            return "const %s *const %s[] = {%s};" % (g.t[0], g.name, ", ".join(x.name for x in g.target))
        if g.kind == "fields":
            return "struct { %s } %s;" % (" ".join("%s %s:%d;" % ("int" if t[2] else "unsigned", m, w) for m, t, w in g.members),
                                          g.name)
        raise ValueError(g.kind)

    # ---- lvalues and reads ----
    def index(self, n, scope, depth=1):
        """An index expression in [0, n)."""
        tables = [g for g in self.globals if g.kind in ("ctab", "constk")]
        if tables and n > 1 and self.r3.random() < 0.15:
            # an index read from a constant table or a const scalar
            g = tables[self.r3.randrange(len(tables))]
            e = g.name if g.kind == "constk" else "%s[%d]" % (g.name, self.r3.randrange(g.dims[0]))
            if n & (n - 1) == 0:
                return "(U8)(%s & %d)" % (e, n - 1)
            return "(U8)((U8)%s %% %d)" % (e, n)
        r = self.r.random()
        loop = scope.get("loop")
        if r < 0.6 and loop and loop[1] <= n:
            return loop[0]
        if r < 0.4 or n == 1 or depth <= 0:
            return str(self.r.randrange(n))
        e = self.expr(("U8", 1, False), scope, depth - 1)
        if n & (n - 1) == 0:
            return "(U8)(%s & %d)" % (e, n - 1)
        return "(U8)((U8)(%s) %% %d)" % (e, n)

    def lvalues(self, scope, depth=1):
        """Writable places: (text, type)."""
        out = []
        for v in scope["vars"]:
            out.append((v[0], v[1]))
        for g in self.globals:
            if g.kind == "scalar":
                out.append((g.name, g.t))
            elif g.kind == "array":
                out.append(("%s%s" % (g.name, "".join("[%s]" % self.index(d, scope, depth) for d in g.dims)), g.t))
            elif g.kind == "struct":
                m, t, n = self.pick(g.members[1])
                out.append(("%s.%s%s" % (g.name, m, "" if n == 1 else "[%s]" % self.index(n, scope, depth)), t))
            elif g.kind == "fields":
                m, t, w = g.members[self.r3.randrange(len(g.members))]
                out.append(("%s.%s" % (g.name, m), t))
            elif g.kind == "sarr":
                m, t, n = g.members[1][self.r4.randrange(len(g.members[1]))]
                at = "[0]" if n > 1 and self.r4.random() < 0.5 else "" if n == 1 else "[%s]" % self.index(n, scope, depth)
                out.append(("%s[%s].%s%s" % (g.name, self.index(g.dims[0], scope, depth), m, at), t))
            elif g.kind == "ptr" and g.name in scope["ptrs_set"]:
                out.append(("*%s" % g.name, g.t))
                if g.target.kind == "array" and len(g.target.dims) == 1 and g.name in scope.get("ptr0", ()):
                    out.append(("%s[0]" % g.name, g.t))
            elif g.kind == "sptr" and g.name in scope["ptrs_set"]:
                m, t, n = self.pick(g.target.members[1])
                out.append(("%s->%s%s" % (g.name, m, "" if n == 1 else "[%s]" % self.index(n, scope, depth)), t))
        return out

    def reads(self, scope, depth=1):
        out = self.lvalues(scope, depth)
        for v in scope["params"]:
            out.append(v)
        for g in self.globals:
            if g.kind in ("ctab", "constant"):
                out.append(("%s[%s]" % (g.name, self.index(g.dims[0], scope, depth)), g.t))
            elif g.kind == "constk":
                out.append((g.name, g.t))
            elif g.kind == "ptab":
                out.append(("%s[%s][%s]" % (g.name, self.index(g.dims[0], scope, depth), self.index(g.inner, scope, depth)), g.t))
            elif g.kind == "bit":
                # Read as a byte, or widened to a larger type straight from the bit.
                t = self.r2.choice(self.d.types)
                out.append(("(%s)%s" % (t[0], g.name), t) if t[1] > 1 else ("(U8)%s" % g.name, ("U8", 1, False)))
        return out

    # ---- expressions ----
    def may_be_char(self, e):
        """e may have the type char in the wide dialect (an integer constant up to 127 without a
        suffix is a char there, an int on the host): a bare constant or a choice between two."""
        return self.d.wide and not CAST.match(e) and (BARE.match(e) is not None or e.startswith("("))

    def expr(self, t, scope, depth):
        """An expression whose value, cast to t, is the same on both sides."""
        r = self.r.random()
        if depth <= 0 or r < 0.2:
            reads = self.reads(scope, depth)
            if self.chance(0.3) or not reads:
                return self.const(t)
            src, st = self.pick(reads)
            return src if st == t else "(%s)%s" % (t[0], src)
        d = depth - 1
        w = t[1]
        if r < 0.45:
            op = self.pick(["+", "-", "*", "&", "|", "^", "+", "-"])
            # operands of any widths at least the result's: the low bits agree on both sides
            ta = self.wider(t)
            tb = self.wider(t) if self.chance(0.3) else ta
            a, b = self.expr(ta, scope, d), self.expr(tb, scope, d)
            if op in "+-*" and self.may_be_char(a) and self.may_be_char(b):
                b = "(%s)%s" % (tb[0], b)  # not done in char on one side and in int on the other
            return "(%s)(%s %s %s)" % (t[0], a, op, b)
        if r < 0.53:
            s = self.ty()
            a, b = self.expr(s, scope, d), self.expr(s, scope, d)
            if self.chance(0.3):
                b = self.const(s)
            return "(%s)(%s %s %s)" % (t[0], a, self.pick(["<", "<=", ">", ">=", "==", "!="]), b)
        if r < 0.6:
            op = self.pick(["/", "%"])
            a = self.expr(t, scope, d)
            e = self.expr(t, scope, d)
            if t[2] and self.chance(0.5):
                div = "(%s)(-2 - (%s)(%s & 0x1F))" % (t[0], t[0], e)
            elif self.chance(0.3):
                div = self.pick(["1", "2", "3", "7", "10", "16"])
                div = "(%s)%s" % (t[0], div)
            else:
                div = "(%s)((%s)(%s & 0x3F) + 1)" % (t[0], t[0], e)
            return "(%s)(%s %s %s)" % (t[0], a, op, div)
        if r < 0.7:
            op = self.pick(["<<", ">>"])
            s = self.wider(t) if op == "<<" else t
            bits = 8 * s[1]
            if self.chance(0.5):
                cnt = str(self.r.randrange(bits))
            else:
                cnt = "(U8)(%s & %d)" % (self.expr(("U8", 1, False), scope, d), bits - 1)
            a = self.expr(s, scope, d)
            if op == "<<" and self.may_be_char(a):
                a = "(%s)%s" % (s[0], a)  # shifted in its own width on both sides
            return "(%s)(%s %s %s)" % (t[0], a, op, cnt)
        if r < 0.76:
            op = self.pick(["-", "~", "!"])
            s = self.wider(t) if op != "!" else self.ty()
            e = self.expr(s, scope, d)
            # "- -2", never "--2" (a decrement)
            return "(%s)(%s%s%s)" % (t[0], op, " " if e.startswith("-") else "", e)
        if r < 0.82:
            op = self.pick(["&&", "||"])
            return "(%s)(%s %s %s)" % (t[0], self.expr(self.ty(), scope, d), op, self.expr(self.ty(), scope, d))
        if r < 0.87:
            return "(%s ? %s : %s)" % (self.expr(self.ty(), scope, d), self.expr(t, scope, d), self.expr(t, scope, d))
        if r < 0.93:
            calls = [f for f in self.funcs if f[1] is not None and f[3] and self.callable(f, scope)]
            if calls:
                f = self.pick(calls)
                return "(%s)%s(%s)" % (t[0], f[0], self.args(f, scope, d))
        return "(%s)(%s)" % (t[0], self.expr(self.ty(), scope, d))

    def wider(self, t):
        return self.pick([x for x in self.d.types if x[1] >= t[1]])

    def callable(self, f, scope):
        """f may run now: neither it nor a function it calls is setting up its parameters."""
        return not (({f[0]} | f[4]) & scope["busy"])

    def args(self, f, scope, depth):
        inner = dict(scope)
        inner["busy"] = scope["busy"] | {f[0]}
        return ", ".join(self.expr(p[1], inner, depth) for p in f[2])

    # ---- statements ----
    def stmts(self, scope, n, depth):
        out = []
        for _ in range(n):
            out += self.stmt(scope, depth)
        return out

    def stmt(self, scope, depth):
        # a named shape's statements come before the statement the older streams draw, which they
        # leave as it was
        extra = self.shape_statements(scope, "    " * (depth + 1)) if self.shapes and not scope.get("pure") else []
        return extra + self.base_stmt(scope, depth)

    def base_stmt(self, scope, depth):
        ind = "    " * (depth + 1)
        if self.fnptrs and not scope.get("pure") and self.r3.random() < 0.08:
            fp, fq = self.fnptrs
            k = self.r3.randrange(self.fntargets)
            form = self.r3.randrange(5)
            if form == 0:
                return [ind + "%s = hv%d;" % (fp, k), ind + "%s = hr%d;" % (fq, k)]
            if form == 1:
                return [ind + ("(*%s)();" if self.r3.random() < 0.3 else "%s();") % fp]
            if form == 2:
                return [ind + "H(%s());" % fq]
            if form == 3:
                return [ind + "H((%s == hv%d) + 2 * (%s != hr%d));" % (fp, k, fq, k)]
            return [ind + "%s = %s ? hv%d : hv%d;" % (fp, self.expr(self.ty(), scope, 1), k, (k + 1) % self.fntargets)]
        if not scope.get("pure") and self.r7.random() < 0.12:
            # the later shapes draw from a stream of their own, the older statements keep theirs
            main_stream, self.r = self.r, self.r7
            try:
                out = self.later_shape(scope, ind, depth)
            finally:
                self.r = main_stream
            if out:
                return out
        r = self.r.random()
        if scope.get("pure"):
            # writes its locals only: an expression may call it
            if not scope["vars"]:
                return []
            if depth >= 2 or r < 0.5:
                lv, t = self.pick(scope["vars"])
                return [ind + "%s = %s;" % (lv, self.expr(self.ty(), scope, 3))]
            r = self.pick([0.45, 0.55, 0.65])
        places = self.lvalues(scope)
        if not places:
            return [ind + "H(%s);" % self.expr(self.ty(), scope, 3)]
        if r < 0.3 or depth >= 3:
            lv, t = self.pick(places)
            if self.chance(0.25):
                op = self.pick(["+=", "-=", "&=", "|=", "^=", "*="])
                e = self.expr(self.wider(t) if op != "*=" else t, scope, 2)
                if op in ("*=",):
                    e = "(%s)(%s)" % (t[0], e)
                return [ind + "%s %s %s;" % (lv, op, e), ind + "H(%s);" % lv]
            if self.chance(0.1):
                op = self.pick(["++", "--"])
                pre = self.chance(0.5)
                post = "(%s)" % lv if lv.startswith("*") else lv
                return [ind + ("%s%s;" % (op, lv) if pre else "%s%s;" % (post, op)), ind + "H(%s);" % lv]
            return [ind + "%s = %s;" % (lv, self.expr(self.ty(), scope, 3)), ind + "H(%s);" % lv]
        if r < 0.4:
            return [ind + "H(%s);" % self.expr(self.ty(), scope, 3)]
        if r < 0.52:
            out = [ind + "if (%s) {" % self.expr(self.ty(), scope, 2)]
            out += self.stmts(scope, self.r.randrange(1, 3), depth + 1)
            if self.chance(0.5):
                out.append(ind + "} else {")
                out += self.stmts(scope, self.r.randrange(1, 3), depth + 1)
            out.append(ind + "}")
            return out
        if r < 0.62 and scope["counters"]:
            c = scope["counters"].pop()
            n = self.r.randrange(1, 5)
            form = self.r.randrange(3)
            inner = dict(scope)
            # the counter indexes arrays in a for loop, where it stays below n
            inner["loop"] = (c, n) if form == 0 else None
            body = self.stmts(inner, self.r.randrange(1, 3), depth + 1)
            if self.chance(0.3):
                # at the head or the end of the body: a place inside it may lie in an inner loop
                # before that loop's step
                body.insert(self.pick([0, len(body)]),
                            ind + "    if (%s) %s;" % (self.expr(self.ty(), inner, 1), self.pick(["break", "continue"])))
            if form == 0:
                out = [ind + "for (%s = 0; %s < %d; %s++) {" % (c, c, n, c)] + body + [ind + "}"]
            elif form == 1:
                out = [ind + "%s = 0;" % c, ind + "while (%s < %d) {" % (c, n), ind + "    %s++;" % c] + body + [ind + "}"]
            else:
                out = [ind + "%s = 0;" % c, ind + "do {", ind + "    %s++;" % c] + body + [ind + "} while (%s < %d);" % (c, n)]
            scope["counters"].append(c)
            return out
        if r < 0.68:
            t = self.pick([x for x in self.d.types if x[1] <= 2])
            e = self.expr(t, scope, 2)
            out = [ind + "switch (%s) {" % e]
            vals = sorted(set(self.r.randrange(-2 if t[2] else 0, 6) for _ in range(self.r.randrange(1, 4))))
            for v in vals:
                out.append(ind + "case %d:" % v)
                out += self.stmts(scope, 1, depth + 1)
                if self.chance(0.7):
                    out.append(ind + "    break;")
            if self.chance(0.6):
                out.append(ind + "default:")
                out += self.stmts(scope, 1, depth + 1)
            out.append(ind + "}")
            return out
        if r < 0.78:
            calls = [f for f in self.funcs if self.callable(f, scope) and (f[3] or not scope.get("pure"))]
            if calls:
                f = self.pick(calls)
                if not f[3]:
                    scope["impure"] = True
                call = "%s(%s)" % (f[0], self.args(f, scope, 2))
                # A function that writes variables is called on its own or into a local: an
                # expression that also read what it writes would depend on the order of its
                # operands, which C leaves open.
                if f[1] is not None and f[3] and self.chance(0.7):
                    return [ind + "H(%s);" % call]
                if f[1] is not None and scope["vars"] and self.chance(0.6):
                    lv, t = self.pick(scope["vars"])
                    return [ind + "%s = %s;" % (lv, call), ind + "H(%s);" % lv]
                return [ind + "%s;" % call]
        if r < 0.86:
            ptrs = [g for g in self.globals if g.kind in ("ptr", "sptr")]
            if ptrs:
                p = self.pick(ptrs)
                return [ind + self.point(p, scope)]
        if r < 0.92 and self.d.tables_by_pointer:
            tabs = [g for g in self.globals if g.kind == "ctab"]
            if tabs:
                return self.table_walk(self.pick(tabs), scope, ind)
        if r < 0.96:
            bits = [g for g in self.globals if g.kind == "bit"]
            if bits:
                b = self.pick(bits)
                return [ind + "%s = %s;" % (b.name, self.pick(["!%s" % b.name, "(%s) != 0" % self.expr(self.ty(), scope, 1),
                                                               "%s == 0" % self.expr(self.ty(), scope, 1)])),
                        ind + "if (%s) H(1); else H(2);" % b.name]
        structs = [g for g in self.globals if g.kind == "struct"]
        pairs = [(a, b) for a in structs for b in structs if a is not b and a.members is b.members]
        if pairs:
            a, b = self.pick(pairs)
            return [ind + "%s = %s;" % (a.name, b.name)]
        return [ind + "H(%s);" % self.expr(self.ty(), scope, 3)]

    def later_shape(self, scope, ind, depth):
        """An element plus or minus a constant stored into an element, a switch on a long with
        labels of the high bit set, a member or element shifted in place, or a bit compared."""
        form = self.r.randrange(4)
        if form == 0:
            return self.element_step(scope, ind)
        if form == 1:
            return self.high_switch(scope, ind, depth)
        if form == 2:
            return self.shift_in_place(scope, ind)
        return self.bit_compare(scope, ind)

    def element_places(self, scope):
        """Arrays and array members of one element type: (text with %s for the index, type, count)."""
        out = []
        for g in self.globals:
            if g.kind == "array" and len(g.dims) == 1:
                out.append((g.name + "[%s]", g.t, g.dims[0]))
            elif g.kind == "struct":
                out += [("%s.%s[%%s]" % (g.name, m), t, n) for m, t, n in g.members[1] if n > 1]
            elif g.kind == "sarr":
                k = self.r.randrange(g.dims[0])
                out += [("%s[%d].%s[%%s]" % (g.name, k, m), t, n) for m, t, n in g.members[1] if n > 1]
        return out

    def element_step(self, scope, ind):
        places = self.element_places(scope)
        if not places:
            return []
        to, t, n = self.pick(places)
        same = [p for p in places if p[1] == t]
        frm, _, m = self.pick(same)
        op = self.pick(["+", "-"])
        if self.chance(0.6):
            k = self.pick(["1", "2", "5", "0x7F", "1U", "(%s)3" % t[0]])
        else:
            # a byte variable or any other read, cast to the element's type
            k = "(%s)%s" % (t[0], self.expr(self.pick(self.d.types), scope, 0))
        i, j = self.index(m, scope, 0), self.index(n, scope, 0)
        if frm == to and n > 1 and self.chance(0.3):
            # the stored element's index computed from the read one's
            i = str(self.r.randrange(n - 1))
            j = "%s + 1" % i
        lv = to % j
        return [ind + "%s = (%s)(%s %s %s);" % (lv, t[0], frm % i, op, k), ind + "H(%s);" % lv]

    def high_switch(self, scope, ind, depth):
        t = self.pick([x for x in self.d.types if x[1] == max(y[1] for y in self.d.types)])
        m = mask(t)
        top = (m >> 1) + 1
        vals = sorted(set(self.pick([m, m - 1, top, top + 1, top - 1, m ^ 0xFF, 0, 1, 5]) for _ in range(self.r.randrange(2, 5))))

        def label(v):
            if t[2] and v >= top:
                v -= m + 1
                # the lowest value is written as a difference: its magnitude is no constant of the type
                return "-%d - 1" % (-v - 1) if v == -top else "%d" % v
            return "0x%XUL" % v
        reads = [x for x in self.lvalues(scope, 0) if x[1] == t]
        if reads and self.chance(0.7):
            e = self.pick(reads)[0]
        elif self.chance(0.5):
            e = "(%s)0x%XUL" % (t[0], self.pick(vals))
        else:
            e = self.expr(t, scope, 1)
        out = [ind + "switch ((%s)(%s)) {" % (t[0], e)]
        for v in vals:
            out.append(ind + "case %s:" % label(v))
            out.append(ind + "    H(0x%X);" % self.r.randrange(1, 0x10000))
            if self.chance(0.8):
                out.append(ind + "    break;")
        if self.chance(0.6):
            out.append(ind + "default:")
            out.append(ind + "    H(0x%X);" % self.r.randrange(1, 0x10000))
        out.append(ind + "}")
        return out

    def shift_in_place(self, scope, ind):
        # members and elements (bit-fields are read in a type of their own)
        fields = tuple(g.name + "." for g in self.globals if g.kind == "fields")
        places = [p for p in self.lvalues(scope, 0)
                  if ("[" in p[0] or "." in p[0] or "->" in p[0]) and not p[0].startswith(("*",) + fields)]
        if not places:
            return []
        lv, t = self.pick(places)
        bits = 8 * t[1]
        cnt = self.pick([1, 2, 3, 4, bits - 1, bits // 2, self.r.randrange(bits)])
        op = self.pick([">>", ">>", "<<"])
        if self.chance(0.5):
            return [ind + "%s = (%s)(%s %s %d);" % (lv, t[0], lv, op, cnt), ind + "H(%s);" % lv]
        return [ind + "%s %s= %d;" % (lv, op, cnt), ind + "H(%s);" % lv]

    def bit_compare(self, scope, ind):
        bits = [g for g in self.globals if g.kind == "bit"]
        if not bits:
            return []
        b = self.pick(bits).name
        op = self.pick(["<", "<=", ">", ">="])
        form = self.r.randrange(4)
        if form == 0:
            right = self.pick(["0", "1", "2"])
        elif form == 1:
            right = "(U8)(%s)" % self.expr(("U8", 1, False), scope, 1)
        elif form == 2:
            b = "(U8)" + b
            right = "(U8)(%s)" % self.expr(("U8", 1, False), scope, 1)
        else:
            # two bits are not ordered (the dialect refuses it): one is read as a byte
            right = "(U8)" + self.pick([g.name for g in bits])
        if not self.d.wide:
            # kcc1a and kcc1c order no bit, cast or not (a documented refusal): there it is read
            # into a byte first
            b = "(U8)(%s + 0)" % b.replace("(U8)", "")
        if self.chance(0.5):
            return [ind + "H((U8)(%s %s %s));" % (b, op, right)]
        return [ind + "if (%s %s %s) H(1); else H(2);" % (b, op, right)]

    def point(self, p, scope, depth=1):
        text = self.point_text(p, scope, depth)
        scope["ptrs_set"].add(p.name)
        return text

    def point_text(self, p, scope, depth):
        scope.setdefault("ptr0", set()).discard(p.name)
        if p.kind == "sptr":
            return "%s = &%s;" % (p.name, p.target.name)
        tg = p.target
        if tg.kind == "scalar":
            return "%s = &%s;" % (p.name, tg.name)
        if len(tg.dims) == 1:
            if self.chance(0.5):
                scope["ptr0"].add(p.name)
                return "%s = %s;" % (p.name, tg.name)
            return "%s = &%s[%s];" % (p.name, tg.name, self.index(tg.dims[0], scope, depth))
        return "%s = &%s[%s][%s];" % (p.name, tg.name, self.index(tg.dims[0], scope, depth), self.index(tg.dims[1], scope, depth))

    def table_walk(self, tab, scope, ind):
        """A table pointer stepped along its table within the block that set it."""
        n = tab.dims[0]
        p = self.name("tp")
        start = self.r.randrange(n)
        out = [ind + "{", ind + "    const %s *%s;" % (tab.t[0], p)]
        if start and self.r4.random() < 0.4:
            # set straight to the element
            out.append(ind + "    %s = &%s[%d];" % (p, tab.name, start))
        else:
            out.append(ind + "    %s = %s;" % (p, tab.name))
            if start:
                out.append(ind + "    %s += %d;" % (p, start) if self.chance(0.5) else ind + "    %s = %s + %d;" % (p, tab.name, start))
        at = start
        for _ in range(self.r.randrange(1, 4)):
            out.append(ind + "    H(*%s);" % p)
            if at + 1 < n:
                out.append(ind + "    %s++;" % p)
                at += 1
        if at >= 1 and self.chance(0.5):
            out.append(ind + "    H(%s[-1]);" % p if self.chance(0.5) else ind + "    H(*(%s - 1));" % p)
        out.append(ind + "}")
        return out

    # ---- functions and the program ----
    def function(self, idx):
        name = "f%d" % idx
        pure = self.chance(0.4)
        ret = self.ty() if pure or self.chance(0.6) else None
        params = [("x%d" % k, self.ty()) for k in range(self.r.randrange(0, 3))]
        locals_ = [("l%d" % k, self.ty()) for k in range(self.r.randrange(0, 3))]
        counters = ["i%d" % k for k in range(2)]
        callable_ = [f for f in self.funcs if f[3] or not pure]
        scope = {"vars": list(locals_), "params": list(params), "counters": list(counters), "busy": {name},
                 "ptrs_set": set(self.ptrs_main), "loop": None, "pure": pure}
        head = "%s %s(%s)" % (ret[0] if ret else "void", name,
                               ", ".join("%s %s" % (t[0], n) for n, t in params) or "void")
        body = ["{"]
        for n, t in locals_:
            body.append("    %s %s;" % (t[0], n))
        for c in counters:
            body.append("    U8 %s;" % c)
        # A local array with a brace list, shorter than the array at times (the rest is zero).
        if self.r2.random() < 0.3:
            t = self.r2.choice(self.d.types)
            n = self.r2.randrange(1, 4)
            given = self.r2.randrange(1, n + 1)
            main_stream, self.r = self.r, self.r2
            vals = [self.expr(t, {**scope, "vars": []}, 1) for _ in range(given)]
            self.r = main_stream
            body.append("    %s la[%d] = {%s};" % (t[0], n, ", ".join(vals)))
            scope["vars"] += [("la[%d]" % k, t) for k in range(n)]
        for n, t in locals_:
            body.append("    %s = %s;" % (n, self.expr(t, {**scope, "vars": []}, 1)))
        body += self.stmts(scope, max(1, int(self.r.randrange(2, 6) * self.size)), 0)
        if ret:
            body.append("    return %s;" % self.expr(ret, scope, 2))
        body.append("}")
        text = "\n".join([head] + body)
        callees = set()
        for f in self.funcs:
            if f[0] + "(" in text:
                callees |= {f[0]} | f[4]
        self.funcs.append((name, ret, params, pure, callees))
        return text

    def init_globals(self):
        out = []
        for g in self.globals:
            if g.kind == "scalar":
                out.append("    %s = %s;" % (g.name, self.const(g.t)))
            elif g.kind == "array":
                if len(g.dims) == 1:
                    for k in range(g.dims[0]):
                        out.append("    %s[%d] = %s;" % (g.name, k, self.const(g.t)))
                else:
                    for a in range(g.dims[0]):
                        for b in range(g.dims[1]):
                            out.append("    %s[%d][%d] = %s;" % (g.name, a, b, self.const(g.t)))
            elif g.kind == "struct":
                for m, t, n in g.members[1]:
                    for k in range(n):
                        out.append("    %s.%s%s = %s;" % (g.name, m, "" if n == 1 else "[%d]" % k, self.const(t)))
            elif g.kind == "bit":
                out.append("    %s = %d;" % (g.name, self.r.randrange(2)))
            elif g.kind == "sarr":
                for e in range(g.dims[0]):
                    for m, t, n in g.members[1]:
                        for k in range(n):
                            out.append("    %s[%d].%s%s = %s;" % (g.name, e, m, "" if n == 1 else "[%d]" % k, self.const(t)))
            elif g.kind == "fields":
                for m, t, w in g.members:
                    out.append("    %s.%s = %d;" % (g.name, m, self.r3.randrange(-(1 << (w - 1)) if t[2] else 0, 1 << w)))
        for g in self.globals:
            if g.kind in ("ptr", "sptr"):
                out.append("    " + self.point(g, {"ptrs_set": set(), "vars": [], "params": [], "counters": [],
                                                   "busy": set(), "loop": None}))
        if self.fnptrs:
            out.append("    %s = hv0;" % self.fnptrs[0])
            out.append("    %s = hr0;" % self.fnptrs[1])
        return out

    def program(self):
        lines = self.declare_globals()
        self.ptrs_main = set(g.name for g in self.globals if g.kind in ("ptr", "sptr"))
        init = self.init_globals()
        if self.shapes:
            lines += self.shape_globals()
            init += self.shape_init()
        # The pointers are set before any function runs; an index into an array of the target may
        # have moved them, so the functions read them as set once.
        nf = max(1, int(self.r.randrange(2, 5) * self.size))
        timer = self.d.timer and self.r6.random() < 0.5
        if timer:
            lines += self.timer_handler()
        for k in range(nf):
            # some functions in another program bank, called from bank 0 and from each other
            if self.d.rom_banks > 1 and self.r5.random() < 0.4:
                lines.append("#pragma rombank %d f%d" % (self.r5.randrange(1, self.d.rom_banks), k))
            elif "banked" in self.shapes and self.rom_banks > 1 and self.rs["banked"].random() < 0.4:
                lines.append("#pragma rombank %d f%d" % (self.rs["banked"].randrange(1, self.rom_banks), k))
            lines.append(self.function(k))
        scope = {"vars": [], "params": [], "counters": ["i0", "i1"], "busy": set(),
                 "ptrs_set": set(self.ptrs_main), "loop": None}
        lines.append("void main(void)\n{\n    U8 i0;\n    U8 i1;\n    ck = 0;")
        lines += init
        if timer:
            # every 512 to 2048 cycles from here on (the timer counts every eighth), the results
            # included; the handler takes about 200
            lines.append("    tcount = 0x%X;\n    tcontrol = 0x13;\n    intc0 = 0x05;" % self.r6.randrange(0, 0xC1))
        body = self.stmts(scope, max(2, int(self.r.randrange(4, 9) * self.size)), 0)
        lines += body
        lines.append(self.report())
        lines.append("    FINISH();\n}")
        return "\n".join(lines) + "\n"

    def timer_handler(self):
        """A timer interrupt handler that works in variables of its own, with a run-time routine
        and a pointer, so that what it leaves of the interrupted code's registers and work cells
        shows in the results (on the host it never runs)."""
        return ["U8 intc0 AT(0x0F);", "U8 tcount AT(0x10);", "U8 tcontrol AT(0x11);", "#pragma rambank0", "U8 hn;",
                "#pragma norambank", "U8 hk;", "U16 hs;", "U8 ha[3];", "#pragma vector tick @ 0x08", "void tick(void)\n{",
                "    hn = (U8)(hn + 1);", "    hk = (U8)(hn % 3);", "    ha[hk] = (U8)(ha[hk] ^ hn);",
                "    hs = (U16)(hs * %d + hn);" % self.r6.choice([3, 5, 6]), "}"]

    # ---- shapes named by SHAPES ----
    @staticmethod
    def usable_shapes(d):
        """The shapes a dialect's compilers take: kcc1a and kcc1c pass a structure argument from a
        named structure only and call through no function pointer (both documented refusals); their
        structure copies call no function that returns a structure."""
        return set(SHAPES) if d.wide else set(SHAPES) - {"structarg", "fntab"}

    def member_places(self, var, st):
        """Every byte place of a structure variable: (text, type)."""
        return [("%s.%s%s" % (var, m, "" if n == 1 else "[%d]" % k), t) for m, t, n in st[1] for k in range(n)]

    @contextlib.contextmanager
    def on(self, shape):
        """Draws from the shape's own stream: a shape's text does not depend on which others a run
        asks for."""
        names = ("r", "r2", "r3", "r4", "r5", "r6", "r7")
        saved = [getattr(self, n) for n in names]
        for n, stream in zip(names, [self.rs[shape]] + self.rs_more[shape]):
            setattr(self, n, stream)
        try:
            yield
        finally:
            for n, stream in zip(names, saved):
                setattr(self, n, stream)

    def shape_globals(self):
        out = []
        structs = sorted(self.structs, key=lambda st: sum(t[1] * n for m, t, n in st[1]))
        size = sum(t[1] * n for m, t, n in structs[0][1])
        if self.shapes & {"structcopy", "structarg"} and self.ram + 3 * size + 2 <= self.ram_budget + 12:
            self.xstruct = st = structs[0]
            self.ram += 3 * size + 2
            name = st[0]
            out += ["struct %s xs1;" % name, "struct %s xsa[2];" % name, "struct %s *xsp;" % name]
            # a structure returned, and a structure parameter copied whole into a local and an element
            # (each function's cells are RAM of their own: a program has one or both)
            with self.on("structcopy"):
                self.xcopyfuncs = set(self.pick([["xfr"], ["xfs"], ["xfr", "xfs"]]))
            if not self.d.wide:
                # kcc1a and kcc1c call no function that returns a structure (a documented refusal)
                self.xcopyfuncs.discard("xfr")
            self.xfuncs = self.xcopyfuncs | ({"xfs"} if "structarg" in self.shapes else set())
            if "xfr" in self.xfuncs:
                out += ["struct %s xfr(U8 v)" % name, "{", "    struct %s q;" % name]
                for k, (place, t) in enumerate(self.member_places("q", st)):
                    out.append("    %s = (%s)((%s)v + %d);" % (place, t[0], t[0], 3 * k + 1))
                out += ["    return q;", "}"]
            if "xfs" in self.xfuncs:
                out += ["U8 xfs(struct %s p)" % name, "{", "    struct %s t;" % name, "    t = p;", "    xsa[1] = p;"]
                out.append("    return (U8)(%s);" % " + ".join("(U8)%s" % pl for pl, t in self.member_places("t", st)))
                out.append("}")
        if "ptrptr" in self.shapes:
            ptrs = [g for g in self.globals if g.kind == "ptr"]
            for k, g in enumerate(ptrs[:2]):
                pp = "xpp%d" % k
                self.xptrs.append((pp, g))
                self.ram += 2
                out.append("%s **%s;" % (g.t[0], pp))
        if "sharedptr" in self.shapes:
            # one or two of the callees (their parameter cells are RAM of their own)
            texts = {"xf2": "U8 xf2(U8 a, U8 b) { return (U8)(a ^ (U8)(b << 1)); }",
                     "xf3": "U8 xf3(U8 a, U8 b, U8 c) { return (U8)(a + (U8)(b << 2) + (U8)(c << 4)); }",
                     "xw2": "U16 xw2(U16 a, U16 b) { return (U16)(a ^ (U16)(b << 3)); }"}
            with self.on("sharedptr"):
                self.xcallees = sorted(set(self.pick(sorted(texts)) for _ in range(2)))
            out += ["U8 xw;"] + [texts[n] for n in self.xcallees]
        if "fntab" in self.shapes:
            out += ["U8 xv;", "U8 xt0(void) { return (U8)(ck + 3); }", "U8 xt1(void) { return (U8)(ck ^ 0x5A); }",
                    "U32 xl0(void) { xv = (U8)(xv + 1); return (U32)ck * 3UL; }",
                    "U32 xl1(void) { xv = (U8)(xv ^ 0x21); return 0x12345UL; }",
                    "U8 (* const xtab[])(void) = {xt0, xt1};", "U32 (* const xltab[])(void) = {xl0, xl1};"]
        if "bankret" in self.shapes and self.rom_banks > 1:
            with self.on("bankret"):
                out += self.bank_returns()
        if "banked" in self.shapes and self.rom_banks > 1:
            with self.on("banked"):
                if not (self.d.wide and self.d.results > 8):
                    # an array that fills most of a small chip's RAM bank: the banked functions' cells
                    # and temporaries go to the other bank, which their code reaches through [04H]
                    self.xbig = self.r.randrange(96, 151)
                    out.append("U8 xbig[%d];" % self.xbig)
                out += self.banked_function()
        return out

    def banked_function(self):
        """A function of the highest program bank (when the chip has more than one) that copies a
        local structure, calls the run-time routines and takes a jump of every kind: compares of
        one and two bytes, && and ||, ?:, loops, shifts by a variable count and a switch."""
        # small ones too, whose one jump or call stands next to the return: a ?: divided, a local
        # structure copied, a compare's value, a shift by a count
        small = {
            "xb2": ["    return (U8)(((a > b) ? a : b) / (U8)7);"],
            "xb3": ["    struct XB4 t;", "    struct XB4 u;", "    t.p = a;", "    t.q = b;", "    t.s = (U8)(a + 1);", "    t.t = 5;",
                    "    u = t;", "    return (U8)(u.t + u.q);"],
            "xb4": ["    return (U8)(a % (U8)((U8)(b & 7) + 1)) + (U8)(a * b);"],
            "xb5": ["    return (U8)(a < b || a == (U8)(b + 3));"],
            "xb6": ["    return (U8)(a >> (U8)(b & 7));"],
            "xb7": ["    return (U8)(a ? b : (U8)(b / (U8)3));"],
        }
        self.xbfuncs = ["xb1"] + [n for n in sorted(small) if self.r.random() < 0.6]
        out = ["struct XB4 { U8 p; U8 q; U8 s; U8 t; };", "#pragma rombank %d %s" % (self.rom_banks - 1, ", ".join(self.xbfuncs))]
        for n in self.xbfuncs[1:]:
            out += ["U8 %s(U8 a, U8 b)" % n, "{"] + small[n] + ["}"]
        body = ["U8 xb1(U8 a, U8 b)", "{", "    struct XB4 t;", "    struct XB4 u;", "    U8 k;", "    U8 n;", "    U16 w;",
                "    t.p = a;", "    t.q = b;", "    t.s = (U8)(a ^ b);", "    t.t = 5;", "    u = t;",
                "    n = (U8)(((a > b) ? a : b) / (U8)7);"]
        parts = [
            ["    n = (U8)(n + (U8)(a % (U8)((U8)(b & 7) + 1)));"],
            ["    n = (U8)(n + (U8)(a * b));"],
            ["    w = (U16)((U16)((U16)a * 300U) / (U16)((U16)b + 1));", "    n = (U8)(n ^ (U8)w);"],
            ["    if (a < b) n++; else n--;"],
            ["    if ((U16)((U16)a * 3U) >= (U16)((U16)b << 1)) n = (U8)(n + 9);"],
            ["    if (a == 3 || b != 5) n = (U8)(n ^ 1);"],
            ["    if (a >= b && b) n = (U8)(n + 2);"],
            ["    n = (U8)(n + (U8)(a ? u.q : u.s));"],
            ["    for (k = 0; k < (U8)(b & 3); k++) n = (U8)(n + u.q);"],
            ["    k = 0;", "    while (k != (U8)(a & 3)) { k++; n = (U8)(n ^ k); }"],
            ["    n = (U8)(n << (U8)(a & 7));", "    n = (U8)(n >> (U8)(b & 3));"],
            ["    w = (U16)((U16)n << (U8)(b & 15));", "    n = (U8)(n + (U8)(w >> 8));"],
            ["    switch ((U8)(a & 3)) {", "    case 0: n++; break;", "    case 1: n = (U8)(n + 3); break;",
             "    case 2: n = (U8)(n ^ 0x11);", "    default: n = (U8)(n - 1);", "    }"],
            ["    if (!(a & 0x10)) n = (U8)(n | 0x40);"],
        ]
        for p in parts:
            if self.r.random() < 0.75:
                body += p
        body += ["    return (U8)(n + u.p + u.t);", "}"]
        return out + body

    def bank_returns(self):
        """Functions in program banks 1 and 2 (bank 1 alone on a chip of two) and bank 0 that return a
        call's value inside an if, a case of a switch and a loop, callees that call the run-time
        routines (a division of one and of two bytes) and return straight after, and a bank-0
        function that returns the value of banked ones."""
        top = min(2, self.rom_banks - 1)
        bank = {n: self.r.randrange(1, top + 1) for n in ("xr1", "xr2", "xr3", "xr4")}
        out = []
        for b in sorted(set(bank.values())):
            out.append("#pragma rombank %d %s" % (b, ", ".join(n for n in sorted(bank) if bank[n] == b)))
        k1, k2, k3 = self.r.randrange(2, 9), self.r.randrange(1, 200), self.r.randrange(256)
        out += [
            "U8 xr0(U8 x) { return (U8)(x + %d); }" % self.r.randrange(1, 40),
            # a run-time division, its value returned at once
            "U8 xr1(U8 a, U8 b) { return (U8)(a / (U8)((U8)(b & 7) + 1)); }",
            "U8 xr2(U8 a, U8 b)", "{",
            "    if (a == %d) return xr0(a);" % k1,
            "    if (a > %d) return xr1(a, b);" % k2,
            "    return (U8)((U16)((U16)a * %dU + b) / (U16)((U16)b + 3));" % self.r.randrange(2, 300),
            "}",
            "U8 xr3(U8 k)", "{",
            "    switch ((U8)(k & 3)) {",
            "    case 0: return xr1(k, (U8)(k >> 3));",
            "    case 1: return xr2(k, %d);" % self.r.randrange(256),
            "    case 2: return xr0(k);",
            "    default: break;",
            "    }",
            "    return (U8)(k ^ 0x%X);" % k3,
            "}",
            "U8 xr4(U8 k)", "{",
            "    U8 i;", "    U8 n;", "    n = 0;",
            "    for (i = 0; i < (U8)(k & 3); i++) {",
            "        n = (U8)(n + xr1(k, i));",
            "        if (n > %d) return xr0(n);" % self.r.randrange(20, 120),
            "    }",
            "    while (n < 3) n = (U8)(n + xr2(n, k) + 1);",
            "    return n;",
            "}",
            "U8 xr5(U8 k) { if (k & 1) return xr3(k); return xr4(k); }",
        ]
        return out

    def shape_init(self):
        out = []
        if self.xstruct:
            with self.on("structcopy"):
                for var in ("xs1", "xsa[0]", "xsa[1]"):
                    for place, t in self.member_places(var, self.xstruct):
                        out.append("    %s = %s;" % (place, self.const(t)))
            out.append("    xsp = &xs1;")
        for pp, g in self.xptrs:
            out.append("    %s = &%s;" % (pp, g.name))
        if "fntab" in self.shapes:
            out.append("    xv = 0;")
        if self.xbig:
            out.append("    for (i0 = 0; i0 < %d; i0++)\n        xbig[i0] = (U8)(i0 * 3);" % self.xbig)
        return out

    def shape_statements(self, scope, ind):
        out = []
        # a small chip's programs have few statements: each shape comes oftener there
        often = 0.1 if self.d.wide and self.d.results > 8 else 0.3
        for name in sorted(self.shapes):
            with self.on(name):
                if self.r.random() < often:
                    out += self.shape_stmt(name, scope, ind)
        return out

    def shape_stmt(self, name, scope, ind):
        if name == "localconst":
            return self.local_const(scope, ind)
        if name == "foldidx":
            return self.folded_update(scope, ind) if self.element_places(scope) else []
        if name == "ptrptr":
            return self.through_pointer_pointer(scope, ind) if self.xptrs else []
        if name == "sharedptr":
            usable = any(g.kind == "ptr" and g.name in scope["ptrs_set"] for g in self.globals)
            return self.shared_pointer_args(scope, ind) if usable else []
        if name == "structcopy":
            return self.struct_copy(scope, ind) if self.xstruct else []
        if name == "structarg":
            return self.struct_argument(scope, ind) if self.xstruct else []
        if name == "bankret":
            if self.rom_banks < 2:
                return []
            u8 = ("U8", 1, False)
            f = self.pick(["xr2", "xr3", "xr4", "xr5", "xr5"])
            args = "%s, %s" % (self.expr(u8, scope, 1), self.expr(u8, scope, 1)) if f == "xr2" else self.expr(u8, scope, 1)
            return [ind + "H(%s(%s));" % (f, args)]
        if name == "banked":
            if not self.xbfuncs:
                return []
            if self.xbig and self.r.random() < 0.3:
                return [ind + "xbig[%d] = %s;" % (self.r.randrange(self.xbig), self.expr(("U8", 1, False), scope, 1)),
                        ind + "H(xbig[%d]);" % self.r.randrange(self.xbig)]
            u8 = ("U8", 1, False)
            return [ind + "H(%s(%s, %s));" % (self.pick(self.xbfuncs), self.expr(u8, scope, 1), self.expr(u8, scope, 1))]
        if name == "fntab":
            return self.table_call(scope, ind)
        return []

    def local_const(self, scope, ind):
        t = self.ty()
        n = self.pick([2, 3, 4, 5])
        self.xn += 1
        c = "xlc%d" % self.xn
        vals = ", ".join(self.lit(t, self.r.randrange(mask(t) + 1)) for _ in range(n))
        return [ind + "{", ind + "    const %s %s[%d] = {%s};" % (t[0], c, n, vals),
                ind + "    H(%s[%s]);" % (c, self.index(n, scope, 1)), ind + "}"]

    def folded_update(self, scope, ind):
        place, t, n = self.pick(self.element_places(scope))
        s = self.ty()  # both sides of a compare in one type: the dialect does not promote
        a, b = self.expr(s, scope, 1), self.expr(s, scope, 1)
        form = self.r.randrange(5)
        if form == 0:
            i = "(U8)(%s %s %s)" % (a, self.pick(["<", "<=", ">", ">=", "==", "!="]), b)
        elif form == 1:
            i = "(U8)!%s" % a
        elif form == 2:
            i = "(U8)(%s || %s)" % (a, b)
        elif form == 3:
            i = "(U8)(%s && %s)" % (a, b)
        else:
            i = "(%s ? %d : %d)" % (a, self.r.randrange(n), self.r.randrange(n))
        op = self.pick(["&= 0", "%= 1"]) if t[2] else "&= 0"
        return [ind + "%s %s;" % (place % i, op), ind + "H(%s);" % (place % self.index(n, scope, 0))]

    def through_pointer_pointer(self, scope, ind):
        pp, g = self.pick(self.xptrs)
        form = self.r.randrange(3)
        if form == 0:
            return [ind + "H(**%s);" % pp]
        if form == 1:
            return [ind + "**%s = %s;" % (pp, self.expr(g.t, scope, 2)), ind + "H(**%s);" % pp]
        # the pointer it points to set through it, to another place of its type
        same = [x for x in self.globals if x.kind == "scalar" and x.t == g.t]
        same += [x for x in self.globals if x.kind == "array" and len(x.dims) == 1 and x.t == g.t]
        if not same:
            return [ind + "H(**%s);" % pp]
        x = self.pick(same)
        target = "&%s" % x.name if x.kind == "scalar" else "&%s[%d]" % (x.name, self.r.randrange(x.dims[0]))
        scope.setdefault("ptr0", set()).discard(g.name)
        return [ind + "*%s = %s;" % (pp, target), ind + "H(*%s);" % g.name]

    def shared_pointer_args(self, scope, ind):
        g = self.pick([g for g in self.globals if g.kind == "ptr" and g.name in scope["ptrs_set"]])
        p = g.name
        plain = "*%s" % p if g.t[0] == "U8" else "(U8)*%s" % p
        f = self.pick(self.xcallees)
        if f == "xf3":
            return [ind + "xw = xf3(%s, (U8)~*%s, %s);" % (plain, p, plain), ind + "H(xw);"]
        if f == "xw2":
            # widened before the complement: the dialect does not promote a byte
            return [ind + "ck = xw2((U16)%s(U16)*%s, (U16)*%s);" % (self.pick(["~", "-"]), p, p)]
        form = self.r.randrange(4)
        if form == 0:
            return [ind + "H(xf2((U8)~*%s, %s));" % (p, plain)]
        if form == 1:
            # the call's value stored
            return [ind + "xw = xf2((U8)%s*%s, %s);" % (self.pick(["~", "-"]), p, plain), ind + "H(xw);"]
        if form == 2:
            return [ind + "ck = (U16)(ck + xf2((U8)-*%s, %s));" % (p, plain)]
        return [ind + "xw = xf2(%s, (U8)(*%s + 1));" % (plain, p), ind + "H(xw);"]

    def struct_member_read(self, var):
        place, t = self.pick(self.member_places(var, self.xstruct))
        return "H(%s);" % place

    def struct_copy(self, scope, ind):
        form = self.r.randrange(7)
        i = self.index(2, scope, 1)
        if form == 0:
            return [ind + "xs1 = *xsp;", ind + self.struct_member_read("xs1")]
        if form == 1:
            return [ind + "*xsp = xsa[%s];" % i, ind + self.struct_member_read("(*xsp)")]
        if form == 2:
            return [ind + "xsa[%s] = xs1;" % i, ind + self.struct_member_read("xsa[%d]" % self.r.randrange(2))]
        if form == 3:
            return [ind + "xs1 = xsa[%s];" % i, ind + self.struct_member_read("xs1")]
        if form == 4 or (form == 5 and "xfr" not in self.xcopyfuncs) or (form == 6 and "xfs" not in self.xcopyfuncs):
            return [ind + self.pick(["xsp = &xsa[%s];" % i, "xsp = &xs1;"])]
        if form == 5:
            return [ind + "xs1 = xfr(%s);" % self.expr(("U8", 1, False), scope, 1), ind + self.struct_member_read("xs1")]
        return [ind + "H(xfs(%s));" % self.pick(["xs1", "xsa[1]", "xsa[0]"])]

    def struct_argument(self, scope, ind):
        return [ind + "H(xfs(%s));" % self.pick(["*xsp", "xsp[0]", "xsa[%s]" % self.index(2, scope, 1)])]

    def table_call(self, scope, ind):
        form = self.r.randrange(4)
        if form == 0:
            return [ind + "H(xtab[(U8)(%s & 1U)]());" % self.expr(("U8", 1, False), scope, 1)]
        if form == 1:
            return [ind + "H((U8)(xtab[%d]() + 1));" % self.r.randrange(2)]
        if form == 2:
            return [ind + "xltab[%s]();" % self.index(2, scope, 1), ind + "H(xv);"]
        return [ind + "xv = xtab[%s]();" % self.index(2, scope, 1), ind + "H(xv);"]

    def report(self):
        out = ["    r[0] = (U8)ck;", "    r[1] = (U8)(ck >> 8);"]
        at = 2
        for g in self.globals:
            if g.kind == "scalar" or g.kind == "bit":
                t = g.t
                for b in range(t[1]):
                    if at < self.d.results:
                        out.append("    r[%d] = (U8)(%s >> %d);" % (at, g.name, 8 * b) if b else "    r[%d] = (U8)%s;" % (at, g.name))
                        at += 1
        while at < self.d.results:
            reads = [x for x in self.lvalues({"vars": [], "params": [], "loop": None, "ptrs_set": set()})]
            if not reads:
                break
            src, t = self.pick(reads)
            out.append("    r[%d] = (U8)%s;" % (at, src))
            at += 1
        return "\n".join(out)


# The shapes a run may add by name (ccdiff.py --shapes), each a family of statements, declarations
# and functions drawn from a stream of its own.
SHAPES = {
    "localconst": "a const array declared in a block, read by index",
    "foldidx": "&= 0 or %= 1 into an element whose index holds a comparison, !, ||, && or ?:",
    "ptrptr": "a pointer read and written through a pointer to it (**pp, *pp = &x)",
    "sharedptr": "a call whose arguments read one pointer (f((U8)~*p, *p), three of them, a 16-bit one)",
    "structcopy": "structures copied through a pointer, to and from an element of a variable index, returned by a "
                  "function (kcc2), and a structure parameter copied whole",
    "structarg": "a structure argument read through a pointer or from an element of a variable index (kcc2)",
    "banked": "functions in the chip's other program banks, one with a local structure copy, run-time calls and a "
              "jump of every kind",
    "bankret": "functions in program banks 1 and 2 that return a call's value inside an if, a case and a loop, and "
               "callees that return a run-time routine's value",
    "fntab": "calls through constant tables of value-returning functions, 1- and 4-byte results (kcc2)",
}


def generate(seed, dialect="kcc2", size=1.0, shapes=(), rom_banks=None):
    return Gen(seed, DIALECTS[dialect], size, shapes, rom_banks).program()


def shapes_of(text):
    """The shape names of a comma list ("all" for every one); ValueError names an unknown one."""
    names = set(x.strip() for x in (text or "").split(",") if x.strip())
    if "all" in names:
        names = (names - {"all"}) | set(SHAPES)
    unknown = sorted(names - set(SHAPES))
    if unknown:
        raise ValueError("no shape %s (shapes: %s)" % (", ".join(unknown), ", ".join(sorted(SHAPES))))
    return names


if __name__ == "__main__":
    import argparse
    ap = argparse.ArgumentParser(description="Writes the random program of a seed (without the runner's prelude).")
    ap.add_argument("seed", type=int)
    ap.add_argument("dialect", nargs="?", default="kcc2", choices=sorted(DIALECTS))
    ap.add_argument("--size", type=float, default=1.0, help="scales the counts of globals, functions and statements (the runner uses 0.4 to 1)")
    ap.add_argument("--shapes", default="", help="comma list of the shapes to add (all, or of: %s)" % ", ".join(sorted(SHAPES)))
    ap.add_argument("--rom-banks", type=int, help="the chip's program banks, for the banked shape (the dialect's by default)")
    a = ap.parse_args()
    try:
        shapes = shapes_of(a.shapes)
    except ValueError as e:
        ap.error(str(e))
    print(generate(a.seed, a.dialect, a.size, shapes, a.rom_banks))
