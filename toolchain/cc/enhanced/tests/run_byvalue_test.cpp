// Structures passed by value from where a pointer points, and arguments that read one pointer
// twice, run on every chip over a table of values and checked against what C gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "run_programs.h"

namespace {

using runprograms::Program;
using runprograms::Runs;

// A test that loops over this list builds its programs anew for each name. The name QX48C10 is
// also compared against below to leave out the case that needs data at 0x170.
constexpr const char* kChips[] = {"QX66X50", "QX48R30", "QX48C10"};

// The mask keeps the literal within 0 to 255, so a negative argument would come out as its low
// byte: -1 gives "255".
std::string Byte(int v) { return std::to_string(v & 0xFF); }

// The body lands directly after the opening brace, so a body that declares locals must start with
// them. done is set only after the last statement of the body, and the endless loop keeps main
// from returning.
std::string Main(const std::string& body) { return "void main(void)\n{\n" + body + "    done = 0xA5;\n    for (;;)\n        ;\n}\n"; }

// f(*sp), f(sp[0]) through a global and a local pointer, and a structure of four bytes: the
// callee gets the bytes the pointer points at, not the pointer's own.
TEST(Kcc2ByValue, StructureArgumentsReadThroughAPointer) {
    // The two members differ in every pair, so a call that fetched the wrong byte of the structure
    // gives a different result.
    const int pairs[][2] = {{3, 4}, {0x80, 0xFF}, {0, 0x7F}};
    for (const char* chip : kChips) {
        SCOPED_TRACE(chip);
        // Decides whether the structure at 0x170 is declared and used; without it the program ends
        // at r[12].
        const bool bigRam = std::string(chip) != "QX48C10";
        // The pointers are set once, before the loop, while the members of s change for every
        // pair, so each call has to read the structure as it is at that moment.
        std::string body = "    struct P *lp;\n    sp = &s;\n    lp = &s;\n    wp = &w;\n";
        std::vector<uint8_t> expected;
        for (const auto& p : pairs) {
            // The result indexes come from the size of expected before this pair's four values are
            // inserted. The second pair therefore writes r[4] to r[7]. Inserting earlier would
            // shift the indexes away from the values they stand for.
            body += "    s.a = " + Byte(p[0]) + ";\n    s.b = " + Byte(p[1]) + ";\n";
            body += "    r[" + std::to_string(expected.size()) + "] = first(*sp);\n";
            body += "    r[" + std::to_string(expected.size() + 1) + "] = second(sp[0]);\n";
            body += "    r[" + std::to_string(expected.size() + 2) + "] = second(*lp);\n";
            body += "    r[" + std::to_string(expected.size() + 3) + "] = first(lp[0]);\n";
            expected.insert(expected.end(), {static_cast<uint8_t>(p[0]), static_cast<uint8_t>(p[1]), static_cast<uint8_t>(p[1]),
                                             static_cast<uint8_t>(p[0])});
        }
        // The index 12 is fixed: three pairs with four results each fill r[0] to r[11]. Adding or
        // removing a pair means changing this index and the 13 and 14 used for far.
        body += "    w.a = 1;\n    w.b = 0x1020;\n    w.c = 0xC5;\n    r[12] = wsum(*wp);\n";
        // b is 0x1020, so its low byte adds 0x20 and its high byte 0x10; the sum is 0xF6 and fits
        // a byte.
        expected.push_back(static_cast<uint8_t>(1 + 0x20 + 0x10 + 0xC5));
        std::string globals = "struct P { unsigned char a; unsigned char b; };\n"
                              "struct W { unsigned char a; int b; unsigned char c; };\n"
                              "struct P s;\nstruct P *sp;\nstruct W w;\nstruct W *wp;\n"
                              "unsigned char first(struct P p) { return p.a; }\n"
                              "unsigned char second(struct P p) { return p.b; }\n"
                              "unsigned char wsum(struct W q) { return q.a + (unsigned char)q.b + (unsigned char)(q.b >> 8) + q.c; }\n";
        if (bigRam) {
            // A structure in data bank 1, reached through a pointer's bank byte.
            globals += "struct P far @ 0x170;\n";
            // lp pointed at s until here and is now redirected, so the same local pointer serves
            // both structures. The calls come in the order second, first, hence 0xA6 before 0x5A
            // in the expected values.
            body += "    lp = &far;\n    far.a = 0x5A;\n    far.b = 0xA6;\n    r[13] = second(*lp);\n    r[14] = first(lp[0]);\n";
            expected.insert(expected.end(), {0xA6, 0x5A});
        }
        runprograms::Check(Runs("structure arguments through pointers", globals + Main(body), expected), chip);
    }
}

// An argument computed from *p beside another that reads *p: the value the call gets for the
// first is computed from the loaded byte without changing it for the second, also when the
// call's value is used.
TEST(Kcc2ByValue, ArgumentsThatReadOnePointer) {
    const int values[] = {0x00, 0x03, 0x7F, 0x80, 0xFF};
    for (const char* chip : kChips) {
        SCOPED_TRACE(chip);
        // The callees copy their parameters into globals, so that each argument can be checked
        // apart from the returned value.
        const std::string globals = "unsigned char g, v, ga, gb, gc;\nunsigned char *p;\nint gi, wa, wb;\nint *q;\n"
                                    "unsigned char f(unsigned char a, unsigned char b) { ga = a; gb = b; return a ^ b; }\n"
                                    "unsigned char f3(unsigned char a, unsigned char b, unsigned char c)\n"
                                    "{ ga = a; gb = b; gc = c; return a + b + c; }\n"
                                    "int h(int a, int b) { wa = a; wb = b; return a - b; }\n";
        std::string complement = "    p = &g;\n", negate = "    p = &g;\n    q = &gi;\n";
        std::vector<uint8_t> byComplement, byNegation;
        // Each value takes three results: the first argument, the second and the returned value.
        // For 3 they are 0xFC, 3 and 0xFF. Had the complement changed the byte used for the second
        // argument too, gb would hold 0xFC and v would be 0.
        for (int x : values) {
            complement += "    g = " + Byte(x) + ";\n    v = f((unsigned char)~*p, *p);\n    r[" + std::to_string(byComplement.size()) +
                          "] = ga;\n    r[" + std::to_string(byComplement.size() + 1) + "] = gb;\n    r[" +
                          std::to_string(byComplement.size() + 2) + "] = v;\n";
            const uint8_t c = static_cast<uint8_t>(~x);
            byComplement.insert(byComplement.end(), {c, static_cast<uint8_t>(x), static_cast<uint8_t>(c ^ x)});
        }
        // Here the negated argument stands between two plain reads, so a read before it and one
        // after it are both covered. For 1 the arguments are 1, 0xFF and 1, and their sum 0x101 is
        // cut to 1. 0x80 is its own negation in a byte.
        for (int x : {0x01, 0x80}) {
            const int n = static_cast<int>(byNegation.size());
            negate += "    g = " + Byte(x) + ";\n    v = f3(*p, (unsigned char)-*p, *p);\n    r[" + std::to_string(n) + "] = gb;\n    r[" +
                      std::to_string(n + 1) + "] = gc;\n    r[" + std::to_string(n + 2) + "] = v;\n";
            const uint8_t m = static_cast<uint8_t>(-x);
            byNegation.insert(byNegation.end(), {m, static_cast<uint8_t>(x), static_cast<uint8_t>(x + m + x)});
        }
        // These results go on in the same vector, from r[6], with four bytes per value. h stores
        // its first argument in wa, but the assignment of the call's result then overwrites it, so
        // wa holds a - b when it is read.
        for (int x : {0x1234, 0x8000}) {
            const int n = static_cast<int>(byNegation.size());
            negate += "    gi = " + std::to_string(static_cast<int16_t>(x)) + ";\n    wa = h(-*q, *q);\n    r[" + std::to_string(n) +
                      "] = wb;\n    r[" + std::to_string(n + 1) + "] = wb >> 8;\n    r[" + std::to_string(n + 2) + "] = wa;\n    r[" +
                      std::to_string(n + 3) + "] = wa >> 8;\n";
            // The subtraction is done in the host's wider int and then cut to 16 bits: 0x1234
            // gives -0x2468, which is 0xDB98, and 0x8000 gives 0.
            const uint16_t d = static_cast<uint16_t>(-x - x);
            byNegation.insert(byNegation.end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(d),
                                                 static_cast<uint8_t>(d >> 8)});
        }
        runprograms::Check(Runs("~*p beside *p", globals + Main(complement), byComplement), chip);
        runprograms::Check(Runs("-*p beside *p", globals + Main(negate), byNegation), chip);
    }
}

// The forms the manual lists as having no rule stop in the compiler, naming the line, and never
// build into a program that runs wrong; the forms beside them that have rules run.
TEST(Kcc2ByValue, FormsWithoutARuleStopInTheCompiler) {
    const std::string structs = "struct P { unsigned char a, b; };\nstruct P sa[3];\nstruct P t;\n"
                                "unsigned char first(struct P p) { return p.a; }\n";
    // The two functions of a table return different numbers, so a result of 10 or 20 tells which
    // entry was called.
    const std::string tables = "unsigned char f0(void) { return 10; }\nunsigned char f1(void) { return 20; }\n"
                               "unsigned char (* const tab[])(void) = {f0, f1};\n"
                               "long g0(void) { return 10; }\nlong g1(void) { return 20; }\nlong (* const ltab[])(void) = {g0, g1};\n";
    // k comes before in, so the inner structure does not start at the address of the outer one.
    const std::string nested = structs + "struct O { unsigned char k; struct P in; };\nstruct O o;\nstruct O *op;\n";
    const std::string noRule = "Statement is not supported yet - no rule";
    // Entries that run stand beside close variants that stop, so small changes of spelling matter:
    // tab[i & 1]() runs, while the index with a cast and 1U stops. In the last entry i + 1 is 1
    // and 3 & 1 is 1, both giving 20, and 2 & 1 is 0, giving 10.
    const std::vector<Program> programs = {
        runprograms::Stops("f(sa[i])", structs + Main("    unsigned char i;\n    i = 1;\n    r[0] = first(sa[i]);\n"), noRule),
        runprograms::Stops("t = q", structs + "unsigned char cp(struct P q) { t = q; return t.b; }\n" +
                                        Main("    struct P s;\n    s.b = 2;\n    r[0] = cp(s);\n"), noRule),
        runprograms::Stops("sa[1] = q", structs + "unsigned char cp(struct P q) { sa[1] = q; return sa[1].b; }\n" +
                                            Main("    struct P s;\n    s.b = 2;\n    r[0] = cp(s);\n"), noRule),
        Runs("a structure parameter copied into a local", structs + "unsigned char cp(struct P q) { struct P u; u = q; return u.b; }\n" +
                                                              Main("    struct P s;\n    s.b = 9;\n    r[0] = cp(s);\n"), {9}),
        runprograms::Stops("tab[i & 1]()", tables + Main("    unsigned char i;\n    i = 3;\n    r[0] = tab[(unsigned char)(i & 1U)]();\n"),
                           noRule),
        runprograms::Stops("tab[0]() + 1", tables + Main("    r[0] = (unsigned char)(tab[0]() + 1);\n"), noRule),
        runprograms::Stops("ltab[i]();", tables + Main("    unsigned char i;\n    i = 1;\n    ltab[i]();\n"), noRule),
        Runs("r = tab[i]()", tables + Main("    unsigned char i;\n    i = 1;\n    r[0] = tab[i]();\n"), {20}),
        runprograms::Stops("f(op->in)", nested + Main("    op = &o;\n    r[0] = first(op->in);\n"), noRule),
        runprograms::Stops("f((*op).in)", nested + Main("    op = &o;\n    r[0] = first((*op).in);\n"), noRule),
        Runs("f(o.in)", nested + Main("    o.in.a = 7;\n    r[0] = first(o.in);\n"), {7}),
        runprograms::Stops("tab[i + x]()", tables + Main("    unsigned char i, x;\n    i = 0;\n    x = 1;\n"
                                                         "    r[0] = tab[(unsigned char)(i + x)]();\n"), noRule),
        runprograms::Stops("tab[(u8)w]()", tables + Main("    unsigned int w;\n    w = 1;\n    r[0] = tab[(unsigned char)w]();\n"), noRule),
        Runs("tab[i + 1]() and tab[i & 1]()", tables + Main("    unsigned char i;\n    i = 0;\n    r[0] = tab[i + 1]();\n    i = 3;\n"
                                                            "    r[1] = tab[i & 1]();\n    i = 2;\n    r[2] = tab[i & 1]();\n"),
             {20, 20, 10}),
    };
    for (const Program& p : programs) runprograms::Check(p);
}

// `&= 0` and a signed `%= 1` fold to a store of 0 into the element whose index holds a comparison,
// `!`, `||` or `?:`: the element the index names gets 0, its neighbours keep their values.
TEST(Kcc2ByValue, FoldedUpdatesOfAnElementWithAComputedIndex) {
    const std::string arrays = "unsigned char a[4];\nsigned char sb[4];\n";
    // Every element that is shown starts nonzero, so a 0 in the results can only come from an
    // update, and an update of the wrong element is visible.
    const std::string fill = "    a[0] = 0x11;\n    a[1] = 0x22;\n    a[2] = 0x33;\n"
                             "    sb[0] = -7;\n    sb[1] = -5;\n    sb[2] = 6;\n";
    const std::string show = "    r[0] = a[0];\n    r[1] = a[1];\n    r[2] = a[2];\n"
                             "    r[3] = (unsigned char)sb[0];\n    r[4] = (unsigned char)sb[1];\n    r[5] = (unsigned char)sb[2];\n";
    struct Case {
        int x, y;
    };
    // The pairs move the indexes. With 3,2 the updates hit a[1], sb[0], a[2] and sb[1]; with 0,2
    // they hit a[0], sb[1], a[2] and sb[2]. The pair 0,0 makes the || false, so a[1] is cleared
    // instead of a[2], and 0xFF,0xFF gives a false comparison with a nonzero x.
    for (const Case c : {Case{3, 2}, Case{0, 2}, Case{0, 0}, Case{0xFF, 0xFF}}) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        const std::string vars = "    unsigned char x, y;\n    x = " + std::to_string(c.x) + ";\n    y = " +
                                 std::to_string(c.y) + ";\n";
        // These four statements are repeated below on host arrays to get the expected values, so a
        // change here needs the same change there.
        const std::string updates = "    a[(unsigned char)(x > y)] &= 0;\n    sb[(unsigned char)!x] %= 1;\n"
                                    "    a[(unsigned char)((x || y) + 1)] &= 0;\n    sb[(unsigned char)(x ? 1 : 2)] %= 1;\n";
        // The same in C.
        uint8_t a[4] = {0x11, 0x22, 0x33, 0};
        int8_t sb[4] = {-7, -5, 6, 0};
        const uint8_t x = static_cast<uint8_t>(c.x), y = static_cast<uint8_t>(c.y);
        a[x > y] &= 0;
        sb[!x] %= 1;
        a[(x || y) + 1] &= 0;
        sb[x ? 1 : 2] %= 1;
        const std::vector<uint8_t> expected = {a[0], a[1], a[2], uint8_t(sb[0]), uint8_t(sb[1]), uint8_t(sb[2])};
        for (const char* chip : kChips) {
            SCOPED_TRACE(chip);
            // vars must come first because it holds the declarations, fill must precede the
            // updates, and show reads the arrays last.
            runprograms::Check(Runs("folded updates", arrays + Main(vars + fill + updates + show), expected), chip);
        }
    }
}

} // namespace
