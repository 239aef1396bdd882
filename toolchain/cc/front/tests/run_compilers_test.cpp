// Programs that once ran wrong, compiled by every C compiler on the chips it serves (kcc2 on
// QX66X50, QX48C10 and QX48R30, kcc1a on QX48C10, kcc1c on QX48R30), linked with the run-time
// library and run in the simulator; each case's result is checked against what C says over a
// table of operand values. The type names are macros of each compiler's widths (int is one byte
// on kcc1a and kcc1c), so one source means the same everywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "testing/program.h"
#include "testing/simrun.h"

namespace {

struct Compiler {
    bltest::ResultLayout layout;
    bool wide;          // int of two bytes and long of four (kcc2)
    size_t perProgram;  // cases whose code fits the chip's program memory
};

// Results in RAM bank 0, the finished mark in its last byte.
const Compiler kCompilers[] = {
    {{"QX66X50", "kcc2", 0xA0, 31, 0xFF, 8}, true, 31},
    {{"QX48C10", "kcc2", 0x60, 31, 0x7F, 4}, true, 5},
    {{"QX48R30", "kcc2", 0xA0, 31, 0xFF, 8}, true, 31},
    {{"QX48C10", "kcc1a", 0x60, 31, 0x7F, 4}, false, 8},
    {{"QX48R30", "kcc1c", 0xA0, 31, 0xFF, 8}, false, 31},
};

std::string Types(const Compiler& c) {
    return c.wide ? "#define U8 unsigned char\n#define S8 signed char\n#define U16 unsigned int\n#define S16 int\n"
                  : "#define U8 unsigned char\n#define S8 signed char\n#define U16 unsigned long\n#define S16 long\n";
}

std::string Name(const Compiler& c) { return std::string(c.layout.compiler) + " on " + c.layout.chip; }

// Runs the cases on the compilers `on` takes in as many programs as their results need; with
// `perFunction`, that many cases to a function, each function's head declaring `locals`.
void RunOn(const std::function<bool(const Compiler&)>& on, const std::string& globals, const std::vector<bltest::ResultCase>& cases,
           const std::string& locals = "", size_t perFunction = 0) {
    for (const Compiler& c : kCompilers) {
        if (!on(c)) continue;
        SCOPED_TRACE(Name(c));
        bltest::ResultLayout layout = c.layout;
        if (perFunction != 0) layout.casesPerFunction = perFunction;
        for (size_t from = 0; from < cases.size();) {
            size_t to = from;
            uint32_t bytes = 0;
            while (to < cases.size() && to - from < c.perProgram &&
                   bytes + static_cast<uint32_t>(cases[to].size) <= c.layout.resultBytes)
                bytes += static_cast<uint32_t>(cases[to++].size);
            bltest::RunResultCases(layout, Types(c) + globals, locals,
                                   std::vector<bltest::ResultCase>(cases.begin() + static_cast<std::ptrdiff_t>(from),
                                                                   cases.begin() + static_cast<std::ptrdiff_t>(to)));
            from = to;
        }
    }
}

// Runs the cases on every compiler, or on those of the wide dialect.
void RunEverywhere(const std::string& globals, const std::vector<bltest::ResultCase>& cases, bool wideOnly = false) {
    RunOn([&](const Compiler& c) { return c.wide || !wideOnly; }, globals, cases);
}

std::string Num(int64_t v) { return std::to_string(v); }

// The ordered relational operators and what C says of them.
struct Relation {
    const char* op;
    bool (*c)(int64_t, int64_t);
};
const Relation kOrderedRelations[] = {{"<", [](int64_t a, int64_t b) { return a < b; }},
                                      {"<=", [](int64_t a, int64_t b) { return a <= b; }},
                                      {">", [](int64_t a, int64_t b) { return a > b; }},
                                      {">=", [](int64_t a, int64_t b) { return a >= b; }}};

// A file-scope const scalar is folded into each use with its initial value.
TEST(CompilersRun, ConstScalarsReadTheirValues) {
    const std::string globals = "const U8 k = 5;\nconst S16 kw = -300;\nconst S8 kn = -7;\nconst U16 ku = 0xBEEF;\n";
    RunEverywhere(globals, {
                               {"    r = k;\n", 5, "k"},
                               {"    r = k + 1;\n", 6, "k + 1"},
                               {"    r = (U8)kw;\n", 0xD4, "low byte of kw"},
                               {"    r = (U8)(kw >> 8);\n", 0xFE, "high byte of kw"},
                               {"    r = kn;\n", 0xF9, "kn"},
                               {"    r = kw < kn;\n", 1, "kw < kn"},
                               {"    r = ku;\n", 0xBEEF, "ku", "U16", 2},
                           });
}

// Signed compares with negative constants, of both widths, over values around the constant.
TEST(CompilersRun, SignedComparesWithNegativeConstants) {
    std::vector<bltest::ResultCase> cases;
    for (const Relation& rel : kOrderedRelations)
        for (int x : {-6, -5, -4, 5}) {
            for (int k : {-5, -100}) {
                cases.push_back({"    x = " + Num(x) + ";\n    r = x " + rel.op + " " + Num(k) + ";\n", rel.c(x, k),
                                 "S16 " + Num(x) + " " + rel.op + " " + Num(k)});
                cases.push_back({"    c = " + Num(x) + ";\n    r = c " + rel.op + " (S8)" + Num(k) + ";\n", rel.c(x, k),
                                 "S8 " + Num(x) + " " + rel.op + " " + Num(k)});
            }
            cases.push_back({"    x = " + Num(x * 100) + ";\n    r = x " + rel.op + " -300;\n", rel.c(x * 100, -300),
                             "S16 " + Num(x * 100) + " " + rel.op + " -300"});
        }
    RunEverywhere("S16 x;\nS8 c;\n", cases);
}

// Elements of a two-dimensional array of two-byte elements read by two variable indexes.
TEST(CompilersRun, TwoDimensionalArraysByVariableIndexes) {
    const std::string globals = "S16 a[2][3];\nU8 i, j;\n";
    const std::string fill = "    a[0][0] = 0x1111;\n    a[0][1] = 0x2222;\n    a[0][2] = 0x3333;\n"
                             "    a[1][0] = 0x1234;\n    a[1][1] = 0x5678;\n    a[1][2] = 0x7ABC;\n";
    const int values[2][3] = {{0x1111, 0x2222, 0x3333}, {0x1234, 0x5678, 0x7ABC}};
    std::vector<bltest::ResultCase> cases;
    for (int ii = 0; ii < 2; ++ii)
        for (int jj = 0; jj < 3; ++jj) {
            const std::string set = fill + "    i = " + Num(ii) + ";\n    j = " + Num(jj) + ";\n";
            const std::string at = "a[" + Num(ii) + "][" + Num(jj) + "]";
            cases.push_back({set + "    r = a[i][j];\n", values[ii][jj], at, "U16", 2});
            cases.push_back({set + "    a[i][j] = a[i][j] + 1;\n    r = " + at + ";\n", values[ii][jj] + 1, at + " + 1", "U16", 2});
        }
    RunEverywhere(globals, cases);
}

// Call arguments whose parts read the same variable, and two arguments read through one pointer.
TEST(CompilersRun, ArgumentsThatReadOneVariableTwice) {
    const std::string globals = "U8 c, g;\nS16 w;\nU8 *p;\nS16 *q;\n"
                                "U8 f(U8 v) { return v; }\n"
                                "U8 f2(U8 a, U8 b) { return a - b + a; }\n"
                                "S16 w2(S16 a, S16 b) { return a - b + a; }\n";
    std::vector<bltest::ResultCase> cases;
    for (int v : {0, 1, 0x7F, 0xFD}) {
        const std::string set = "    c = " + Num(v) + ";\n";
        const int n = (v + 6) & 0xFF;
        cases.push_back({set + "    r = f(c << (U8)(c + 6));\n", n < 8 ? (v << n) & 0xFF : -1, "c << (c + 6), c " + Num(v)});
        cases.push_back({set + "    r = f(c >> (U8)(c + 6));\n", n < 8 ? v >> n : -1, "c >> (c + 6), c " + Num(v)});
        cases.push_back({set + "    r = f(c + (U8)(c + 6));\n", (v + n) & 0xFF, "c + (c + 6), c " + Num(v)});
        cases.push_back({"    g = " + Num(v) + ";\n    p = &g;\n    r = f2(*p, *p);\n", v, "f2(*p, *p), g " + Num(v)});
        cases.push_back({"    w = " + Num(v * 129) + ";\n    q = &w;\n    r = w2(*q, *q);\n", v * 129, "w2(*q, *q)", "U16", 2});
    }
    // A count of 8 or more shifts a byte to nothing in no defined way: those cases are left out.
    std::vector<bltest::ResultCase> defined;
    for (const bltest::ResultCase& c : cases)
        if (c.expected >= 0) defined.push_back(c);
    RunEverywhere(globals, defined);
}

// Expressions whose assembly the compilers' assembler once refused: a constant operand on both
// sides of an operator (kcc1c named an undefined table label, kcc1a refused it), a multiply in an
// argument after the first (kcc1c), a shift of a negated byte by its own negation (kcc2).
TEST(CompilersRun, ExpressionsTheAssemblerOnceRefused) {
    const std::string globals = "const U8 k = 3;\nconst U8 t[2] = {7, 2};\nU8 c, g18, g20;\n"
                                "U8 f(U8 v) { return v; }\n"
                                "U8 f2(U8 a, U8 b) { return a - b + a; }\n";
    std::vector<bltest::ResultCase> cases = {
        {"    r = k - k;\n", 0, "k - k"},
        {"    r = (U8)(k + k);\n", 6, "k + k"},
        {"    r = t[0] - t[0];\n", 0, "t[0] - t[0]"},
        {"    r = (U8)(t[1] + t[1]);\n", 4, "t[1] + t[1]"},
    };
    for (int v : {0, 0xF9, 0xFD}) {
        const int n = (0 - v) & 0xFF;
        cases.push_back({"    c = " + Num(v) + ";\n    r = f((U8)(-c) >> (U8)(0 - c));\n", (((0 - v) & 0xFF) >> n) & 0xFF,
                         "(-c) >> (0 - c), c " + Num(v)});
    }
    for (int a : {0, 3, 0x81})
        for (int b : {1, 0x10}) {
            const int want = (2 * a - ((a * b) & 0xFF) + 0x300) & 0xFF;  // f2(a, a * b cut to a byte)
            cases.push_back({"    g18 = " + Num(a) + ";\n    g20 = " + Num(b) + ";\n    r = f2(g18, (U8)(g20 * g18));\n", want,
                             "f2(g18, g20 * g18), " + Num(a) + " " + Num(b)});
        }
    RunEverywhere(globals, cases);
}

// Updates in place through pointers held in file-scope variables (kcc1c once wrote the result to
// the address the value's register had overwritten).
TEST(CompilersRun, UpdatesThroughGlobalPointers) {
    const std::string globals = "U8 g, h, k;\nS16 w;\nU8 *gp, *gq, *gs;\nS16 *gw;\n";
    const std::string set = "    g = 5;\n    h = 9;\n    k = 20;\n    w = 0x1FF;\n    gp = &g;\n    gq = &h;\n    gs = &k;\n    gw = &w;\n";
    RunEverywhere(globals, {
                               {set + "    *gp += 2;\n    r = g;\n", 7, "*gp += 2"},
                               {set + "    --*gq;\n    r = h;\n", 8, "--*gq"},
                               {set + "    (*gs)++;\n    r = k;\n", 21, "(*gs)++"},
                               {set + "    *gs |= 0x41;\n    r = k;\n", 0x55, "*gs |= 0x41"},
                               {set + "    (*gw)++;\n    r = w;\n", 0x200, "(*gw)++", "U16", 2},
                               {set + "    *gw -= 3;\n    r = w;\n", 0x1FC, "*gw -= 3", "U16", 2},
                           });
}

// A pointer into a data array whose index is read from a constant table points into the array:
// kcc2 took it for a table pointer and refused the store through it.
TEST(CompilersRun, PointersIndexedFromATable) {
    const std::string globals = "const U8 t[3] = {2, 1, 0};\nU8 a[3];\nU8 *p;\n";
    std::vector<bltest::ResultCase> cases;
    for (int k = 0; k < 3; ++k) {
        const std::string set = "    a[0] = 10;\n    a[1] = 11;\n    a[2] = 12;\n    p = &a[t[" + Num(k) + "]];\n";
        cases.push_back({set + "    r = *p;\n", 10 + (2 - k), "*p, t[" + Num(k) + "]"});
        cases.push_back({set + "    *p = 0x5A;\n    r = a[" + Num(2 - k) + "];\n", 0x5A, "*p = 0x5A, t[" + Num(k) + "]"});
    }
    RunEverywhere(globals, cases);
}

// Array sizes above the one-byte int of kcc1a and kcc1c, computed wide.
TEST(CompilersRun, ArraySizesAboveOneByteInt) {
    RunEverywhere("typedef U8 T150[150];\ntypedef U8 T255[255];\nstruct B { U8 a[200]; U8 z; };\n",
                  {
                      {"    r = sizeof(T150);\n", 150, "sizeof T150"},
                      {"    r = sizeof(T255);\n", 255, "sizeof T255"},
                      {"    r = sizeof(struct B);\n", 201, "sizeof struct B"},
                  });
}

// A size in arithmetic: kcc1a's and kcc1c's sizeof is a two-byte unsigned long, so a product or
// a difference with it is computed in two bytes (they once cut sizeof(buf) * 100 of a 20-byte
// buf to 208). kcc2's is an unsigned char, computed in a byte without a cast.
TEST(CompilersRun, SizesInTwoByteArithmetic) {
    const std::string globals = "U8 buf[20];\nstruct P { U8 a[3]; U16 w; };\nU8 k;\n";
    std::vector<bltest::ResultCase> cases;
    for (int m : {1, 13, 100, 255}) {
        cases.push_back({"    r = sizeof(buf) * " + Num(m) + ";\n", (20 * m) & 0xFFFF, "sizeof(buf) * " + Num(m), "U16", 2});
        cases.push_back({"    k = " + Num(m) + ";\n    r = sizeof(struct P) * k;\n", (5 * m) & 0xFFFF, "sizeof(struct P) * k, k " + Num(m),
                         "U16", 2});
    }
    cases.push_back({"    r = sizeof buf - 21;\n", 0xFFFF, "sizeof buf - 21", "U16", 2});
    cases.push_back({"    r = sizeof(buf) << 5;\n", 640, "sizeof(buf) << 5", "U16", 2});
    RunOn([](const Compiler& c) { return !c.wide; }, globals, cases);
}

// Const initial values whose sum, difference or product leaves the one-byte int of kcc1a and
// kcc1c: warned of (W4042) and folded all the same, so the low byte is the one C computes.
TEST(CompilersRun, ConstantsThatOverflowTheirIntFoldToTheLowByte) {
    RunEverywhere("const int c1 = 100 + 100;\nconst int c2 = 20 * 20;\nconst int c3 = -100 - 100;\nconst int c4 = 100 + 27;\n",
                  {
                      {"    r = (U8)c1;\n", 200, "100 + 100"},
                      {"    r = (U8)c2;\n", 400 & 0xFF, "20 * 20"},
                      {"    r = (U8)c3;\n", -200 & 0xFF, "-100 - 100"},
                      {"    r = (U8)c4;\n", 127, "100 + 27"},
                  });
}

// A cast of a const scalar, or of a constant, to a byte is that byte's value wherever it is widened
// again: kcc1a and kcc1c once kept the constant's high byte, or took a byte of 80H up cast to a
// signed byte as positive.
TEST(CompilersRun, ConstantsCastToAByte) {
    const int values[] = {0x710F, 0x71F0, 0x0080, 0x7F7F};
    std::string globals = "S16 w[2];\nU8 i;\nconst S8 ks = -5;\n";
    for (size_t n = 0; n < 4; ++n) globals += "const S16 k" + Num(static_cast<int64_t>(n)) + " = " + Num(values[n]) + ";\n";
    std::vector<bltest::ResultCase> cases;
    for (size_t n = 0; n < 4; ++n) {
        const std::string k = "k" + Num(static_cast<int64_t>(n));
        const int low = values[n] & 0xFF;
        cases.push_back({"    i = 1;\n    w[i] = (S8)" + k + ";\n    r = w[1];\n", low < 0x80 ? low : low | 0xFF00,
                         "(S8)" + k, "U16", 2});
        cases.push_back({"    i = 1;\n    w[i] = (U8)" + k + ";\n    r = w[1];\n", low, "(U8)" + k, "U16", 2});
    }
    cases.push_back({"    w[0] = (U8)ks;\n    r = w[0];\n", 0xFB, "(U8)ks", "U16", 2});
    for (int b : {0x7F, 0x80, 0xFF}) {
        const int want = b < 0x80 ? b : b | 0xFF00;
        cases.push_back({"    w[0] = 0;\n    w[0] = (S16)(w[0] ^ (S16)(S8)" + Num(b) + "U);\n    r = w[0];\n", want,
                         "0 ^ (S8)" + Num(b) + "U", "U16", 2});
    }
    RunEverywhere(globals, cases);
}

// A constant cast to a byte is a byte operand: kcc1a and kcc1c once loaded an unsigned constant
// of 80H-FFH cast to a signed byte (or a byte constant cast to a byte) as two bytes into a
// one-byte temporary, the high byte clearing the cell beside it, here the function's first local.
// One case to a function, so that no other case widens the temporary's cell.
TEST(CompilersRun, ConstantsCastToByteOperands) {
    struct Op {
        const char* text;
        std::function<int(int, int)> c;
        bool compare;  // run with a value on each side of the constant
    };
    const Op ops[] = {{"<=", [](int a, int b) { return a <= b; }, true}, {">", [](int a, int b) { return a > b; }, true},
                      {"==", [](int a, int b) { return a == b; }, true}, {"+", [](int a, int b) { return a + b; }, false},
                      {"-", [](int a, int b) { return a - b; }, false},  {"&", [](int a, int b) { return a & b; }, false}};
    struct Cast {
        const char* type;
        const char* operand;  // a variable of the cast's signedness
        std::function<int(int64_t)> c;
        bool wideOnly;
    };
    const Cast casts[] = {{"S8", "c", [](int64_t k) { return static_cast<int>(static_cast<int8_t>(k)); }, false},
                          {"U8", "u", [](int64_t k) { return static_cast<int>(static_cast<uint8_t>(k)); }, false},
                          {"S16", "c", [](int64_t k) { return static_cast<int>(static_cast<int16_t>(k)); }, true}};
    const struct {
        const char* text;
        int64_t value;
    } constants[] = {{"0x81U", 0x81}, {"0xFF", 0xFF}, {"0x80", 0x80}, {"0x7F", 0x7F}, {"0x8081", 0x8081}, {"0x12348081UL", 0x12348081}};
    const int signedValues[] = {-2, -127};
    const int unsignedValues[] = {0x90, 0x81};
    for (bool wide : {true, false}) {
        std::vector<bltest::ResultCase> cases;
        for (const Cast& cast : casts) {
            if (cast.wideOnly && !wide) continue;
            const bool isSigned = cast.operand[0] == 'c';
            for (const auto& k : constants) {
                // a long constant has two bytes on kcc1a and kcc1c; a cast to a word takes wide ones
                if ((!wide && k.value > 0xFFFF) || (cast.wideOnly && k.value < 0x100)) continue;
                for (const Op& op : ops)
                    for (size_t at = 0; at < (op.compare ? 2u : 1u); ++at) {
                        const int x = isSigned ? signedValues[at] : unsignedValues[at];
                        const std::string set = std::string("    ") + cast.operand + " = " + Num(x) + ";\n";
                        const std::string e = std::string(cast.operand) + " " + op.text + " (" + cast.type + ")" + k.text;
                        cases.push_back({set + "    n = 7;\n    v = (U8)(" + e + ");\n    r = v ^ (U8)(n << 4);\n",
                                         (op.c(x, cast.c(k.value)) & 0xFF) ^ 0x70, e + " with " + Num(x)});
                    }
            }
        }
        RunOn([&](const Compiler& c) { return c.wide == wide; }, "S8 c;\nU8 u;\nU8 v;\n", cases, "    U8 n;\n", 1);
    }
}

// Functions in every program bank of QX66X50, which takes the bank of JMP and CALL from its PBP
// register: calls from one bank into another and back, loops (one over a variable in RAM bank 1,
// whose jump selects both banks), run-time routines, a constant table and a call through a
// function pointer inside them. kcc2 once chose the bank through
// [04H] alone, so the first call into bank 1 went to bank 0 and the program never finished.
TEST(CompilersRun, CallsIntoOtherProgramBanks) {
    const std::string globals = "const U8 tab[4] = {3, 30, 100, 250};\nU16 g;\nvoid (*fp)(void);\n"
                                "U8 hb @ 0x160;\n#pragma rombank 1 pick, t0, t3\n#pragma rombank 2 twice, bump, t1, t4\n#pragma rombank 3 scale, t2\n"
                                "U8 pick(U8 i)\n{\n    return tab[i & 3];\n}\n"
                                "void bump(void)\n{\n    g = g + 5;\n}\n"
                                "U16 scale(U16 v, U8 m)\n{\n    return (U16)(v * m) / 3 + pick((U8)v);\n}\n"
                                "U16 twice(U16 v)\n{\n    U8 k;\n    U16 s;\n    s = 0;\n    for (k = 0; k < 2; k++)\n"
                                "        s = s + scale(v, k + 1);\n    while (hb) {\n        hb--;\n        s = s + 1;\n    }\n    fp = bump;\n    fp();\n"
                                "    return s + g;\n}\n";
    const auto pick = [](int v) { return std::vector<int>{3, 30, 100, 250}[static_cast<size_t>(v & 3)]; };
    const auto scale = [&](int v, int m) { return ((v * m) & 0xFFFF) / 3 + pick(v); };
    std::vector<bltest::ResultCase> cases;
    for (int x : {0, 1, 7, 200, 1000, 40000}) {
        // g starts at 0 and each call of twice adds 5 before it is read; hb (in RAM bank 1) counts
        // down to 0, adding one each time
        const int h = x % 3;
        const int want = (scale(x, 1) + scale(x, 2) + h + 5) & 0xFFFF;
        cases.push_back({"    g = 0;\n    hb = " + Num(h) + ";\n    r = twice(" + Num(x) + ");\n", want, "twice(" + Num(x) + ")", "U16", 2});
    }
    RunOn([](const Compiler& c) { return std::string(c.layout.chip) == "QX66X50"; }, globals, cases, "", 1);
}

// A timer interrupt that lands anywhere in code of program banks 1 to 3 (between a bank
// selection and its call, or before a jump of a loop there) leaves the program bank as it found
// it: the handler's entry once chose its own bank and left it for the interrupted code's next jump.
TEST(CompilersRun, InterruptsInCodeOfOtherProgramBanks) {
    const std::string handler = "U8 intc0 @ 0x0F;\nU8 tcount @ 0x10;\nU8 tcontrol @ 0x11;\nU8 ticks;\n"
                                "#pragma vector tick @ 0x08\nvoid tick(void)\n{\n    ticks++;\n}\n"
                                "#pragma rombank 1 step\n#pragma rombank 2 walk\n"
                                "U16 step(U16 v, U8 k)\n{\n    return v * 3 + k;\n}\n"
                                "U16 walk(U8 n)\n{\n    U8 i;\n    U16 s;\n    s = 0;\n    for (i = 0; i < n; i++)\n"
                                "        s = step(s, i);\n    return s;\n}\n";
    for (const char* nest : {"", "#pragma NOVECTORNEST\n"}) {
        SCOPED_TRACE(*nest ? "one save area" : "a save area per vector");
        std::vector<bltest::ResultCase> cases;
        // Timer periods of 63 to 112 cycles put the interrupts at every place of the loops.
        for (int preload : {0x90, 0xA7, 0xB3, 0xC1})
            for (int n : {37, 60}) {
                int want = 0;
                for (int i = 0; i < n; ++i) want = (want * 3 + i) & 0xFFFF;
                cases.push_back({"    ticks = 0;\n    tcount = " + Num(preload) + ";\n    tcontrol = 0x10;\n    intc0 = 0x05;\n    r = walk(" +
                                     Num(n) + ");\n    intc0 = 0;\n    tcontrol = 0;\n    if (ticks < 3)\n        r = 0;\n",
                                 want, "walk(" + Num(n) + "), timer from " + Num(preload), "U16", 2});
            }
        RunOn([](const Compiler& c) { return std::string(c.layout.chip) == "QX66X50"; }, nest + handler, cases, "", 1);
    }
}

// Code of program bank 2 that reads a constant table (a run-time call into bank 0) and then runs
// an instruction rule with a jump of its own (the sign of the element widened to a long, JMP $+3),
// in a loop with a shift by a computed count. kcc2 once left the program bank at 0 after the call,
// so the rule's jump went to bank 0 and the program never finished.
TEST(CompilersRun, RuleJumpsAfterCallsFromOtherProgramBanks) {
    const int table[3] = {0x7E6D, 0x2AAC, -8074};
    const std::string globals = "const int ct[3] = {0x7E6D, 0x2AAC, -8074};\nlong m2;\n#pragma rombank 2 f1\n"
                                "int f1(signed char x0, unsigned char x1, unsigned char g)\n{\n    unsigned char i1;\n    long la[1];\n"
                                "    la[0] = 0;\n    i1 = 0;\n    switch (x1) {\n    default:\n        do {\n            i1++;\n"
                                "            la[0] = (signed char)((long)((unsigned long)((unsigned long)ct[0] + (unsigned long)ct[0]) *"
                                " (unsigned long)((unsigned long)x0 - 0xBF0BB604UL)) << (unsigned char)((unsigned char)((unsigned long)g <<"
                                " (unsigned char)((unsigned char)(m2 - (long)ct[0]) & 31)) & 31));\n"
                                "            la[0] = la[0] + ct[i1 - 1];\n        } while (i1 < 3);\n    }\n    return (int)la[0];\n}\n";
    std::vector<bltest::ResultCase> cases;
    for (int x0 : {1, -128, 77})
        for (int g : {0, 3, 0xFF})
            for (uint32_t m2 : {0x9D2A6DFu, 0x80000000u}) {
                const uint32_t wide = static_cast<uint32_t>(table[0]), product = (wide + wide) * (static_cast<uint32_t>(x0) - 0xBF0BB604u);
                const unsigned count = static_cast<uint8_t>(static_cast<uint32_t>(g) << (static_cast<uint8_t>(m2 - wide) & 31)) & 31;
                const int want = static_cast<int8_t>(product << count) + table[2];
                const std::string call = "f1(" + Num(x0) + ", 3, " + Num(g) + ")";
                cases.push_back({"    m2 = " + Num(static_cast<int64_t>(m2)) + "UL;\n    r = " + call + ";\n", want & 0xFFFF,
                                 call + " with m2 " + Num(static_cast<int64_t>(m2)), "U16", 2});
            }
    RunOn([](const Compiler& c) { return std::string(c.layout.chip) == "QX66X50"; }, globals, cases, "", 1);
}

// A negative const int widened to an unsigned long keeps its sign in the high bytes: kcc2 once
// widened its value with zero bytes.
TEST(CompilersRun, ConstIntsWidenedToLong) {
    const int values[] = {-19657, -300, 300, 0x7FFF, -1};
    std::string globals = "unsigned long x;\n";
    std::vector<bltest::ResultCase> cases;
    for (size_t n = 0; n < 5; ++n) {
        const std::string k = "k" + Num(static_cast<int64_t>(n));
        globals += "const S16 " + k + " = " + Num(values[n]) + ";\n";
        const uint32_t wide = static_cast<uint32_t>(values[n]);
        cases.push_back({"    x = (unsigned long)" + k + ";\n    r = (U16)(x >> 16);\n", (wide >> 16) & 0xFFFF, "(unsigned long)" + k,
                         "U16", 2});
        cases.push_back({"    x = (unsigned long)" + k + " + 27;\n    r = (U16)(x >> 16);\n", ((wide + 27) >> 16) & 0xFFFF,
                         "(unsigned long)" + k + " + 27", "U16", 2});
    }
    RunEverywhere(globals, cases, true);
}

// A row index read from a `constant` word table leaves the column's offset scaled by the element
// size (kcc2 once added the column index as bytes). Small enough for QX48C10's free RAM.
TEST(CompilersRun, RowsIndexedFromAWordTable) {
    const int table[] = {2, 1, 0x3514};
    const std::string globals = "S16 b[3][2];\nconstant S16 c[] = {2, 1, 0x3514};\nU8 i;\n";
    const std::string fill = "    for (i = 0; i < 6; i++)\n        b[i / 2][i % 2] = 0x101 * i + 0x20;\n";
    auto value = [](int row, int column) { return 0x101 * (row * 2 + column) + 0x20; };
    std::vector<bltest::ResultCase> cases;
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 2; ++j) {
            const std::string index = "[c[" + Num(k) + "] % 3][" + Num(j) + "]";
            cases.push_back({fill + "    r = b" + index + ";\n", value(table[k] % 3, j), "b" + index, "U16", 2});
        }
    cases.push_back({fill + "    r = b[(U8)c[2] % 3][1];\n", value(0x14 % 3, 1), "b[(U8)c[2] % 3][1]", "U16", 2});
    RunEverywhere(globals, cases, true);
}

// Reads through a data pointer in the statement after a table pointer's step: kcc2 once took such
// a read for a read through the stepped table pointer (the step's tree was gone and its memory
// reused), and wrote a name the assembler refused or read the pointer instead of its target.
TEST(CompilersRun, ReadsAfterATablePointerStep) {
    const std::string globals = "const S8 c6[] = {1, 2, 3};\nconst S8 *tp;\nunsigned long w, *pw;\nS8 g, *pg;\n";
    std::vector<bltest::ResultCase> cases;
    for (int v : {5, -3, 0x7F})
        for (long long start : {0x80LL, 0xFFFFFFF0LL}) {
            const unsigned long long want = (static_cast<unsigned long long>(start) + static_cast<unsigned long long>(v) - 11) & 0xFFFF;
            cases.push_back({"    tp = c6;\n    tp = c6 + 2;\n    tp++;\n    pg = &g;\n    pw = &w;\n    g = " + Num(v) +
                                 ";\n    w = " + Num(start) + "UL;\n"
                                 "    *pw += (long)((unsigned long)*pg & (unsigned long)*pg) - 11;\n    r = (U16)w;\n",
                             static_cast<int64_t>(want), "*pw += *pg & *pg, g " + Num(v), "U16", 2});
        }
    RunEverywhere(globals, cases, true);
}

// A value both sides of a comparison read, one of them only in the right operand of && or ||:
// the compilers once computed it there alone and read it on the other side even when that operand
// did not run.
TEST(CompilersRun, ValuesReadInTheRightOperandOfALogicalOperator) {
    const std::string globals = "S8 g1;\nU16 g3;\n";
    std::vector<bltest::ResultCase> cases;
    for (int a : {0, 0x7F, -1})
        for (int b : {0, 1, 0x7E}) {
            const unsigned x = (static_cast<unsigned>(b) | ((static_cast<unsigned>(a) & 0xFFFF) ^ static_cast<unsigned>(b))) & 0xFFFF;
            const std::string set = "    g1 = " + Num(a) + ";\n    g3 = " + Num(b) + ";\n";
            const std::string left = "(U16)(g3 | (U16)((S16)g1 ^ (S16)g3))";
            cases.push_back({set + "    r = " + left + " <= (U16)((S8)(g1 | (S16)g1) || (S16)g3);\n", x <= ((a != 0 || b != 0) ? 1u : 0u),
                             "||, g1 " + Num(a) + " g3 " + Num(b)});
            cases.push_back({set + "    r = " + left + " <= (U16)((S8)(g1 | (S16)g1) && (S16)g3);\n", x <= ((a != 0 && b != 0) ? 1u : 0u),
                             "&&, g1 " + Num(a) + " g3 " + Num(b)});
        }
    RunEverywhere(globals, cases);
}

} // namespace

namespace {

// kcc2 reads a table pointer with a direct operand: a file-scope one is placed in RAM bank 0
// even when the variables declared after it fill what bank 0 has left (the linker once put it in
// bank 1, where the read found another byte).
TEST(CompilersRun, TablePointersLiveInRamBankZero) {
    for (const char* chip : {"QX48R30"}) {
        SCOPED_TRACE(chip);
        std::string src = "unsigned char r[2] @ 0xA0;\nunsigned char done @ 0xFF;\n#pragma rambank0\n"
                          "unsigned char pad[90];\nunsigned char pad2[80];\n#pragma norambank\n"
                          "const char msg[] = \"Hi\";\nconst char *rs;\n";
        for (int i = 0; i < 24; ++i) src += "unsigned char v" + std::to_string(i) + ";\n";
        src += "void main(void)\n{\n    pad[0] = 1;\n    pad2[0] = 1;\n";
        for (int i = 0; i < 24; ++i) src += "    v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
        src += "    rs = msg;\n    rs++;\n    r[0] = *rs;\n    r[1] = v23;\n    done = 0xA5;\n    for (;;)\n        ;\n}\n";
        bltest::TestProgram prog(chip);
        prog.Add("t.c", src);
        ASSERT_TRUE(prog.Build()) << prog.log();
        const std::string map = prog.dir().Read("prog.map");
        const long at = bltest::MapSymbolAddress(map, "_rs");
        EXPECT_GE(at, 0x40) << map;
        EXPECT_LT(at, 0x100) << map;
        bltest::SimRun run(chip, prog.task());
        ASSERT_TRUE(run.ok()) << run.error();
        ASSERT_TRUE(bltest::RunUntilByte(run, 0xFF, 0xA5));
        EXPECT_EQ(run.Ram(0xA0), 0x69);
        EXPECT_EQ(run.Ram(0xA1), 23);
    }
}

} // namespace

namespace {

// Values held at once across calls, each in a register of its own, of one and of two bytes; past
// the 32 registers the one read farthest ahead waits in a cell and comes back for its read.
TEST(CompilersRun, ManyValuesLiveAtOnce) {
    const std::string globals = "U8 f(U8 v) { return v; }\nU16 g(U16 v) { return v; }\n";
    // A sum of n calls, every third operator an exclusive or, each call's value held for the rest.
    auto chain = [](const char* fn, int n, int first, int step, int mask, int64_t* value) {
        std::string e = std::string(fn) + "(" + Num(first) + ")";
        *value = first;
        for (int i = 1; i < n; ++i) {
            const int v = (first + step * i) & mask;
            const bool x = i % 3 == 0;
            e = std::string(fn) + "(" + Num(v) + (x ? ") ^ (" : ") + (") + e + ")";
            *value = (x ? v ^ *value : v + *value) & mask;
        }
        return "    r = " + e + ";\n";
    };
    std::vector<bltest::ResultCase> cases;
    int64_t v = 0;
    for (int start : {1, 0x7F}) {
        for (int n : {3, 20}) {
            const std::string code = chain("f", n, start, 37, 0xFF, &v);
            cases.push_back({code, v, "bytes, " + Num(n) + " from " + Num(start)});
        }
        for (int n : {3, 10}) {
            const std::string code = chain("g", n, start * 257, 4099, 0xFFFF, &v);
            cases.push_back({code, v, "words, " + Num(n) + " from " + Num(start * 257), "U16", 2});
        }
    }
    RunEverywhere(globals, cases);
    // QX48C10's bank 0 has no room for 34 cells: the spills run on the other two chips (kcc1c once
    // refused every spill, its cells addressed with one byte where its pointers have two).
    std::vector<bltest::ResultCase> spills;
    for (int start : {1, 0xC8}) {
        const std::string code = chain("f", 34, start, 37, 0xFF, &v);
        spills.push_back({code, v, "34 bytes from " + Num(start)});
    }
    for (const Compiler& c : kCompilers) {
        if (std::string(c.layout.chip) == "QX48C10") continue;
        SCOPED_TRACE(Name(c));
        bltest::RunResultCases(c.layout, Types(c) + globals, "", spills);
    }
}

} // namespace

// A local array with a brace list gets its elements each time its block starts: listed values
// (constants or expressions), zeros past the list, and a size taken from the list.
TEST(CompilersRun, LocalArraysWithInitialiserLists) {
    const std::string globals = "U8 v8;\nS16 v16;\n";
    struct Case {
        const char* decl;   // declaration of `la`, with v8 = 0x5A and v16 = -300 set before it
        const char* read;   // what r gets
        int64_t expected;
        bool wide;
    };
    const Case table[] = {
        {"U8 la[2] = {0xFF, 0x11};", "la[0]", 0xFF, false},
        {"U8 la[2] = {0xFF, 0x11};", "la[1]", 0x11, false},
        {"U8 la[4] = {1, 2};", "la[2] + la[3] + la[1]", 2, false},
        {"U8 la[] = {7, 8, 9,};", "sizeof la + la[2]", 12, false},
        {"U8 la[3] = {v8, v8 + 1, (U8)(v8 << 1)};", "la[0] ^ la[1] ^ la[2]", 0x5A ^ 0x5B ^ 0xB4, false},
        {"S16 la[3] = {-2, 300};", "la[0]", 0xFFFE, true},
        {"S16 la[3] = {-2, 300};", "la[1] + la[2]", 300, true},
        {"S16 la[2] = {v16, v16 * 2};", "la[1] - la[0]", 0xFED4, true},
    };
    std::vector<bltest::ResultCase> cases;
    for (const Case& c : table) {
        const std::string code = "    v8 = 0x5A;\n    v16 = -300;\n    {\n        " + std::string(c.decl) + "\n        r = " +
                                 c.read + ";\n    }\n";
        if (c.wide) cases.push_back({code, c.expected, std::string(c.decl) + " " + c.read, "U16", 2});
        else cases.push_back({code, c.expected, std::string(c.decl) + " " + c.read});
    }
    // Each start of the block sets the elements again, over what the last pass left.
    cases.push_back({"    for (v8 = 0; v8 < 3; v8++) {\n        U8 la[2] = {4, 5};\n        la[1] += la[0];\n"
                     "        r = la[1];\n    }\n",
                     9, "set again on each pass"});
    RunEverywhere(globals, cases);
}

// A bit widened to two and four bytes, stored and as an operand, for both of its values.
TEST(CompilersRun, BitsWidenedToWordsAndLongs) {
    const std::string globals = "#pragma rambank0\nbit b;\n#pragma norambank\nU16 g;\nS16 s;\n";
    std::vector<bltest::ResultCase> cases, wide;
    for (int v : {0, 1}) {
        const std::string set = "    b = " + Num(v) + ";\n";
        cases.push_back({set + "    g = 0xFFFF;\n    g = b;\n    r = g;\n", v, "g = " + Num(v), "U16", 2});
        cases.push_back({set + "    s = -1;\n    s = b;\n    r = s;\n", v, "s = " + Num(v), "U16", 2});
        cases.push_back({set + "    r = (U16)b + 0x1FF;\n", 0x1FF + v, "(U16)" + Num(v) + " + 0x1FF", "U16", 2});
        cases.push_back({set + "    r = (U16)b << 9;\n", v << 9, "(U16)" + Num(v) + " << 9", "U16", 2});
        wide.push_back({set + "    r = (long)b;\n", v, "(long)" + Num(v), "unsigned long", 4});
        wide.push_back({set + "    r = (unsigned long)b + 0xFFFFFFUL;\n", 0xFFFFFF + v, "(unsigned long)" + Num(v) + " + 0xFFFFFF",
                        "unsigned long", 4});
    }
    RunEverywhere(globals, cases);
    RunEverywhere(globals, wide, true);
}

// LL, ULL and LLU constants are long ones (four bytes on kcc2, two on kcc1a and kcc1c).
TEST(CompilersRun, LongLongConstantsAreLong) {
    const std::string globals = "long a;\nunsigned long b;\n";
    std::vector<bltest::ResultCase> cases = {
        {"    r = sizeof 1LL == sizeof 1L && sizeof 1ull == sizeof 1UL && sizeof 2LLU == sizeof 2LU;\n", 1,
         "constant sizes"},
        {"    a = -300;\n    r = (U16)(a * 7LL);\n", static_cast<uint16_t>(-2100), "-300 * 7", "U16", 2},
        {"    b = 0xFFFEULL;\n    b++;\n    r = (U16)b;\n", 0xFFFF, "0xFFFE + 1", "U16", 2},
    };
    RunEverywhere(globals, cases);
    RunEverywhere(globals, {{"    b = 0x12345678ULL;\n    a = -1LL;\n    r = b + (unsigned long)a;\n", 0x12345677,
                             "four bytes", "unsigned long", 4}},
                  true);
}

// A compound assignment or a step on an element whose index is read from a constant table or a
// const scalar (kcc2 once held the element's address as a table pointer and had no rule for the
// store); an index with a side effect is computed once.
TEST(CompilersRun, UpdatesOfElementsIndexedByConstants) {
    const std::string globals = "const U8 t[4] = {2, 0, 3, 1};\nconst U8 kk = 3;\nU8 a[4];\nS16 w[4];\nU8 v, i, n;\n"
                                "U8 f(void) { n++; return n; }\n";
    const int table[4] = {2, 0, 3, 1};
    const int start[4] = {0x11, 0x82, 0x33, 0xF4};
    const std::string fill = "    a[0] = 0x11;\n    a[1] = 0x82;\n    a[2] = 0x33;\n    a[3] = 0xF4;\n    n = 0;\n";
    struct Op {
        const char* code;  // the update of the element E by v
        int (*c)(int e, int v);
    };
    const Op ops[] = {
        {"E += v;", [](int e, int x) { return e + x; }},       {"E -= v;", [](int e, int x) { return e - x; }},
        {"E ^= v;", [](int e, int x) { return e ^ x; }},       {"E |= v;", [](int e, int x) { return e | x; }},
        {"E &= v;", [](int e, int x) { return e & x; }},       {"E <<= 1;", [](int e, int) { return e << 1; }},
        {"E >>= 2;", [](int e, int) { return e >> 2; }},       {"E *= v;", [](int e, int x) { return e * x; }},
        {"E++;", [](int e, int) { return e + 1; }},            {"--E;", [](int e, int) { return e - 1; }},
        {"E = E + v;", [](int e, int x) { return e + x; }},
    };
    struct Target {
        const char* element;  // an element of a[], with i = 1
        int index;
    };
    const Target targets[] = {{"a[t[0] & 3]", table[0] & 3}, {"a[t[1]]", table[1]}, {"a[kk]", 3}, {"a[t[i]]", table[1]},
                              {"a[t[2] ^ 1]", table[2] ^ 1}};
    std::vector<bltest::ResultCase> cases;
    size_t n = 0;
    for (const Target& tg : targets)
        for (const Op& op : ops) {
            const int x = n++ % 2 == 0 ? 0x0F : 0xC3;
            std::string code = op.code;
            code.replace(code.find('E'), 1, tg.element);
            if (code.find('E') != std::string::npos) code.replace(code.find('E'), 1, tg.element);
            cases.push_back({fill + "    v = " + Num(x) + ";\n    i = 1;\n    " + code + "\n    r = a[" + Num(tg.index) + "];\n",
                             op.c(start[tg.index], x) & 0xFF, code + " v " + Num(x)});
        }
    // Two-byte elements, and indexes with side effects: each runs once.
    const std::string words = "    w[0] = 0x1100;\n    w[1] = -2;\n    w[2] = 0x7FF0;\n    w[3] = 5;\n    i = 1;\n    n = 0;\n";
    cases.push_back({words + "    w[t[0]] += 0x1234;\n    r = w[2];\n", (0x7FF0 + 0x1234) & 0xFFFF, "w[t[0]] += 0x1234", "U16", 2});
    cases.push_back({words + "    w[t[3]]++;\n    r = w[1];\n", 0xFFFF, "w[t[3]]++", "U16", 2});
    cases.push_back({words + "    w[kk] -= 7;\n    r = w[3];\n", 0xFFFE, "w[kk] -= 7", "U16", 2});
    cases.push_back({fill + "    i = 0;\n    a[t[i++]] += 5;\n    r = a[2] + i;\n", 0x33 + 5 + 1, "a[t[i++]] += 5"});
    cases.push_back({fill + "    a[t[f()]] ^= 0x40;\n    r = a[0] + n;\n", (0x11 ^ 0x40) + 1, "a[t[f()]] ^= 0x40"});
    cases.push_back({fill + "    a[t[f() & 3]]++;\n    r = a[0] + n;\n", 0x12 + 1, "a[t[f() & 3]]++"});
    RunEverywhere(globals, cases);
}

// An index that subtracts a constant, read, written and updated (kcc1a had no rule for the
// array's address less the constant).
TEST(CompilersRun, IndexesThatSubtractAConstant) {
    const std::string globals = "U8 a[4];\nS16 w[3];\nU8 i;\nconst U8 t[3] = {3, 1, 2};\n";
    const std::string fill = "    a[0] = 0x11;\n    a[1] = 0x82;\n    a[2] = 0x33;\n    a[3] = 0xF4;\n"
                             "    w[0] = 7;\n    w[1] = -300;\n    w[2] = 0x1234;\n";
    const int bytes[4] = {0x11, 0x82, 0x33, 0xF4};
    const int words[3] = {7, -300 & 0xFFFF, 0x1234};
    std::vector<bltest::ResultCase> cases;
    for (int k = 1; k < 4; ++k) {
        const std::string set = fill + "    i = " + Num(k) + ";\n";
        const std::string at = ", i " + Num(k);
        cases.push_back({set + "    r = a[i - 1];\n", bytes[k - 1], "a[i - 1]" + at});
        cases.push_back({set + "    a[i - 1] = 0x5A;\n    r = a[" + Num(k - 1) + "];\n", 0x5A, "a[i - 1] = 0x5A" + at});
        cases.push_back({set + "    a[i - 1]++;\n    r = a[" + Num(k - 1) + "];\n", (bytes[k - 1] + 1) & 0xFF, "a[i - 1]++" + at});
        if (k < 3) cases.push_back({set + "    r = w[i - 1];\n", words[k - 1], "w[i - 1]" + at, "U16", 2});
    }
    cases.push_back({fill + "    a[t[0] - 2] += 3;\n    r = a[1];\n", 0x85, "a[t[0] - 2] += 3"});
    cases.push_back({fill + "    i = 3;\n    w[i - 1] -= 4;\n    r = w[2];\n", 0x1230, "w[i - 1] -= 4", "U16", 2});
    RunEverywhere(globals, cases);
}

// Bit-field members read, written and stepped, the members beside them kept: kcc2 had no rule
// for a field read above bit 0 or a one-bit field stored from a variable, kcc1a and kcc1c refused
// them (their shift counts were two-byte constants).
TEST(CompilersRun, BitFieldsReadAndWritten) {
    const std::string globals = "struct S { unsigned a:3, e:1, b:4; } c, arr[3], *p;\nstruct K { U8 x; char s:3; U8 t:5; } k;\n"
                                "U8 v, i;\n";
    struct S {
        unsigned a : 3, e : 1, b : 4;
    };
    struct Op {
        const char* code;
        void (*c)(S& s, unsigned v);
    };
    const Op ops[] = {
        {"c.e = 1;", [](S& s, unsigned) { s.e = 1; }},
        {"c.e = 0;", [](S& s, unsigned) { s.e = 0; }},
        {"c.e = v;", [](S& s, unsigned x) { s.e = x & 1; }},
        {"c.a = v;", [](S& s, unsigned x) { s.a = x & 7; }},
        {"c.b = v;", [](S& s, unsigned x) { s.b = x & 15; }},
        {"c.a++;", [](S& s, unsigned) { s.a = (s.a + 1) & 7; }},
        {"--c.b;", [](S& s, unsigned) { s.b = (s.b - 1) & 15; }},
        {"c.b += v;", [](S& s, unsigned x) { s.b = (s.b + x) & 15; }},
        {"c.a ^= v;", [](S& s, unsigned x) { s.a = (s.a ^ x) & 7; }},
        {"c.e = !c.e;", [](S& s, unsigned) { s.e = !s.e; }},
        {"c.b = c.a + c.e;", [](S& s, unsigned) { s.b = (s.a + s.e) & 15; }},
        {"if (c.e)\n        c.b = 1;\n    else\n        c.b = 2;", [](S& s, unsigned) { s.b = s.e ? 1 : 2; }},
        {"v = c.b >> 1;\n    c.a = v;", [](S& s, unsigned) { s.a = (s.b >> 1) & 7; }},
    };
    const S starts[] = {{5, 0, 9}, {7, 1, 15}};
    const std::string all = "    r = (U8)(c.a | (U8)(c.e << 3) | (U8)(c.b << 4));\n";
    std::vector<bltest::ResultCase> cases;
    for (const S& st : starts)
        for (const Op& op : ops)
            for (unsigned x : {1u, 0xFEu}) {
                S s = st;
                op.c(s, x);
                const std::string set = "    c.a = " + Num(st.a) + ";\n    c.e = " + Num(st.e) + ";\n    c.b = " + Num(st.b) + ";\n";
                cases.push_back({set + "    v = " + Num(x) + ";\n    " + op.code + "\n" + all, s.a | s.e << 3 | s.b << 4,
                                 std::string(op.code) + " from " + Num(st.a) + " " + Num(st.e) + " " + Num(st.b) + ", v " + Num(x)});
            }
    // Through a pointer, in an element chosen by a variable, in a local, and a signed field.
    cases.push_back({"    c.e = 0;\n    c.b = 3;\n    p = &c;\n    p->e = 1;\n    p->b += 6;\n    r = (U8)(c.e + c.b);\n", 10, "p->e, p->b"});
    cases.push_back({"    i = 2;\n    arr[i].a = 6;\n    arr[i].e = 1;\n    arr[i].b = 11;\n    r = (U8)(arr[2].a + arr[i].e + arr[i].b);\n", 18,
                     "arr[i]"});
    cases.push_back({"    {\n        struct S l;\n        l.a = 2;\n        l.e = 1;\n        l.b = 12;\n        l.a--;\n"
                     "        r = (U8)(l.a | (U8)(l.e << 3) | (U8)(l.b << 4));\n    }\n",
                     1 | 1 << 3 | 12 << 4, "local"});
    cases.push_back({"    k.x = 0x5A;\n    k.s = -3;\n    k.t = 31;\n    r = (U8)k.s;\n", 0xFD, "char field -3"});
    cases.push_back({"    k.x = 0x5A;\n    k.s = 3;\n    k.s++;\n    k.t = 30;\n    k.t++;\n    r = (U8)(k.s < 0) + k.t + k.x;\n",
                     1 + 31 + 0x5A, "char field 3 + 1 wraps, neighbours kept"});
    RunEverywhere(globals, cases);
}

// A table pointer into a table of two- or four-byte elements set to any element, stepped and
// moved by constants (kcc2 had no rule for the offset once scaled to an int). kcc1a and kcc1c
// have no table pointers.
TEST(CompilersRun, TablePointersIntoWideElements) {
    const int words[] = {0x1111, 0x2282, 0x3333, 0x4494, 0x55A5, 0x6666};
    const int32_t longs[] = {-5, 0x12345678, 7, -100000};
    const std::string globals = "const U16 t7[] = {0x1111, 0x2282, 0x3333, 0x4494, 0x55A5, 0x6666};\n"
                                "const long t4[] = {-5, 0x12345678, 7, -100000};\nconst U16 *cp;\nconst long *lp;\n";
    std::vector<bltest::ResultCase> cases;
    for (int k = 0; k < 6; ++k) {
        const std::string e = "t7[" + Num(k) + "]";
        cases.push_back({"    cp = &" + e + ";\n    r = *cp;\n", words[k], "&" + e, "U16", 2});
        if (k < 5) cases.push_back({"    cp = &" + e + ";\n    cp++;\n    r = *cp;\n", words[k + 1], "&" + e + ", ++", "U16", 2});
        if (k > 0) cases.push_back({"    cp = t7 + " + Num(k) + ";\n    cp--;\n    r = *cp;\n", words[k - 1], "t7 + " + Num(k) + ", --", "U16", 2});
    }
    cases.push_back({"    cp = &t7[1];\n    cp += 3;\n    r = *cp;\n", words[4], "&t7[1] += 3", "U16", 2});
    cases.push_back({"    cp = &t7[5];\n    cp -= 4;\n    r = (U8)*cp;\n", words[1] & 0xFF, "&t7[5] -= 4, low byte"});
    cases.push_back({"    cp = &t7[2];\n    cp = &t7[4];\n    r = *cp + 1;\n", words[4] + 1, "&t7[2] then &t7[4]", "U16", 2});
    for (int k = 0; k < 4; ++k)
        cases.push_back({"    lp = &t4[" + Num(k) + "];\n    r = *lp;\n", static_cast<uint32_t>(longs[k]), "&t4[" + Num(k) + "]",
                         "unsigned long", 4});
    cases.push_back({"    lp = t4;\n    lp += 2;\n    lp++;\n    r = *lp;\n", static_cast<uint32_t>(longs[3]), "t4 + 3 by steps",
                     "unsigned long", 4});
    RunEverywhere(globals, cases, true);
}

// Element 0 of an array member after a structure's first member, in the element of a structure
// array a variable picks: read, written and updated (kcc2 and kcc1c typed its address as the
// array and had no rule for it).
TEST(CompilersRun, FirstElementsOfArrayMembers) {
    const std::string globals = "struct S { U8 m0; U8 m1[3]; S16 w[2]; };\nstruct S sa[3];\nU8 i;\n"
                                "void fill(void)\n{\n    for (i = 0; i < 3; i++) {\n        sa[i].m0 = i;\n"
                                "        sa[i].m1[0] = (U8)(0x40 + i);\n        sa[i].m1[1] = (U8)(0x50 + i);\n"
                                "        sa[i].w[0] = (S16)(0x1201 * i) - 300;\n        sa[i].w[1] = 7;\n    }\n}\n";
    std::vector<bltest::ResultCase> cases;
    for (int k = 0; k < 3; ++k) {
        const std::string set = "    fill();\n    i = " + Num(k) + ";\n";
        const std::string at = ", i " + Num(k);
        cases.push_back({set + "    r = sa[i].m1[0];\n", 0x40 + k, "sa[i].m1[0]" + at});
        cases.push_back({set + "    r = sa[i].m1[0] + sa[i].m1[1];\n", (0x90 + 2 * k) & 0xFF, "m1[0] + m1[1]" + at});
        cases.push_back({set + "    sa[i].m1[0] = 0x3C;\n    r = sa[" + Num(k) + "].m1[0] + sa[i].m0;\n", 0x3C + k,
                         "sa[i].m1[0] = 0x3C" + at});
        cases.push_back({set + "    sa[i].m1[0] += 3;\n    r = sa[i].m1[0];\n", 0x43 + k, "sa[i].m1[0] += 3" + at});
        cases.push_back({set + "    r = sa[i].w[0];\n", (0x1201 * k - 300) & 0xFFFF, "sa[i].w[0]" + at, "U16", 2});
        cases.push_back({set + "    r = *sa[i].m1;\n", 0x40 + k, "*sa[i].m1" + at});
    }
    RunEverywhere(globals, cases);
}

// An element of an array of pointers indexed again reads through the pointer the element holds
// (the compilers once read the array's own bytes as the target). kcc1c has no rule for a read
// through a pointer read from an array.
TEST(CompilersRun, PointersReadFromArraysOfPointers) {
    const std::string globals = "U8 a[3], b[3];\nS16 wa[2], wb[2];\nU8 *ps[2];\nS16 *pw[2];\nU8 i, j;\n"
                                "void fill(void)\n{\n    a[0] = 4;\n    a[1] = 5;\n    a[2] = 6;\n    b[0] = 7;\n    b[1] = 8;\n"
                                "    b[2] = 9;\n    wa[1] = -300;\n    wb[1] = 0x1234;\n    ps[0] = a;\n    ps[1] = b;\n"
                                "    pw[0] = wa;\n    pw[1] = wb;\n}\n";
    const int bytes[2][3] = {{4, 5, 6}, {7, 8, 9}};
    const int words[2] = {-300 & 0xFFFF, 0x1234};
    std::vector<bltest::ResultCase> cases;
    for (int ii = 0; ii < 2; ++ii) {
        for (int jj = 0; jj < 3; ++jj) {
            const std::string set = "    fill();\n    i = " + Num(ii) + ";\n    j = " + Num(jj) + ";\n";
            cases.push_back({set + "    r = ps[i][j];\n", bytes[ii][jj], "ps[" + Num(ii) + "][" + Num(jj) + "]"});
        }
        cases.push_back({"    fill();\n    r = ps[" + Num(ii) + "][2];\n", bytes[ii][2], "ps[" + Num(ii) + "][2], constants"});
        cases.push_back({"    fill();\n    i = " + Num(ii) + ";\n    r = pw[i][1];\n", words[ii], "pw[" + Num(ii) + "][1]", "U16", 2});
        cases.push_back({"    fill();\n    i = " + Num(ii) + ";\n    ps[i][1] = 0x77;\n    r = " + (ii ? "b" : "a") + std::string("[1];\n"),
                         0x77, "ps[" + Num(ii) + "][1] = 0x77"});
    }
    RunOn([](const Compiler& c) { return std::string(c.layout.compiler) != "kcc1c"; }, globals, cases);
}

// Calls through function pointers held in data memory (kcc2): a pointer in any bank, in bank 0,
// local, a parameter, an array element, a structure member and one returned by a call, each given
// its function at run time and called with and without `*', and a choice between two functions;
// results of one and two bytes; and the pointers compared. kcc2 once had no rule for the call, or called the function assigned last in
// the source whatever ran; a function's value kept only its address's low byte and bank.
TEST(CompilersRun, CallsThroughFunctionPointersInDataMemory) {
    const std::string globals =
        "U8 v, x;\nvoid one(void) { v = 1; }\nvoid two(void) { v = 2; }\nvoid three(void) { v = v + 3; }\n"
        "U8 add3(void) { return v + 3; }\nU8 add5(void) { return v + 5; }\nU16 wide(void) { return 0x1234 + v; }\n"
        "void (*cb)(void);\nU8 (*cu)(void);\nU16 (*cw)(void);\nvoid (*tab[3])(void);\nstruct { U8 k; void (*h)(void); } s;\n"
        "#pragma rambank0\nvoid (*cz)(void);\n#pragma norambank\n"
        "void run(void (*g)(void)) { g(); }\nvoid (*pick(U8 i))(void) { return i ? two : one; }\n";
    std::vector<bltest::ResultCase> cases;
    for (int k : {0, 1, 2}) {
        const std::string set = "    x = " + Num(k) + ";\n    v = 10;\n";
        const std::string at = ", x " + Num(k);
        const int firstTwo = k ? 2 : 1;
        cases.push_back({set + "    cb = x ? two : one;\n    cb();\n    r = v;\n", firstTwo, "cb()" + at});
        cases.push_back({set + "    if (x == 1)\n        cz = one;\n    else\n        cz = three;\n    (*cz)();\n    cz();\n    r = v;\n",
                         k == 1 ? 1 : 16, "bank 0 (*cz)()" + at});
        cases.push_back({set + "    {\n        void (*l)(void);\n        l = x ? three : two;\n        l();\n        r = v;\n    }\n",
                         k ? 13 : 2, "local" + at});
        cases.push_back({set + "    run(x == 2 ? one : three);\n    r = v;\n", k == 2 ? 1 : 13, "parameter" + at});
        cases.push_back({set + "    tab[0] = one;\n    tab[1] = two;\n    tab[2] = three;\n    tab[x]();\n    r = v;\n",
                         k == 0 ? 1 : k == 1 ? 2 : 13, "tab[x]()" + at});
        cases.push_back({set + "    s.h = x ? two : three;\n    s.h();\n    r = v;\n", k ? 2 : 13, "s.h()" + at});
        cases.push_back({set + "    pick(x)();\n    r = v;\n", firstTwo, "pick(x)()" + at});
        cases.push_back({set + "    (x ? two : one)();\n    r = v;\n", firstTwo, "(x ? two : one)()" + at});
        cases.push_back({set + "    cu = x ? add5 : add3;\n    r = cu() + (*cu)();\n", k ? 30 : 26, "cu()" + at});
        cases.push_back({set + "    cw = wide;\n    v = x;\n    r = cw();\n", 0x1234 + k, "cw()" + at, "U16", 2});
        cases.push_back({set + "    cb = x ? two : one;\n    r = (U8)((cb == one) + 2 * (cb == two) + 4 * (cb != 0));\n",
                         k ? 6 : 5, "cb compared" + at});
    }
    cases.push_back({"    cb = 0;\n    r = (U8)(!cb + 2 * (cb == 0));\n", 3, "null pointer"});
    RunEverywhere(globals, cases, true);
}

// A function's value taken in one source file and called through a pointer in another: the
// dispatch sections of the two files form one section in one page.
TEST(CompilersRun, FunctionPointersAcrossSourceFiles) {
    for (const Compiler& c : kCompilers) {
        if (!c.wide) continue;
        SCOPED_TRACE(Name(c));
        const uint32_t at = c.layout.results, done = c.layout.done;
        bltest::TestProgram prog(c.layout.chip);
        prog.Add("a.c", "unsigned char r[3] @ " + Num(at) + ";\nunsigned char done @ " + Num(done) + ";\nextern unsigned char v;\n"
                        "extern void (*hook)(void);\nvoid one(void) { v = 1; }\nvoid set_two(void);\n"
                        "void main(void)\n{\n    hook = one;\n    hook();\n    r[0] = v;\n    set_two();\n    hook();\n    r[1] = v;\n"
                        "    r[2] = hook != one;\n    done = 0xA5;\n    for (;;)\n        ;\n}\n");
        prog.Add("b.c", "unsigned char v;\nvoid (*hook)(void);\nvoid two(void) { v = 2; }\nvoid set_two(void) { hook = two; }\n");
        ASSERT_TRUE(prog.Build()) << prog.log();
        bltest::SimRun run(c.layout.chip, prog.task());
        ASSERT_TRUE(run.ok()) << run.error();
        ASSERT_TRUE(bltest::RunUntilByte(run, done, 0xA5));
        EXPECT_EQ(run.Ram(at), 1);
        EXPECT_EQ(run.Ram(at + 1), 2);
        EXPECT_EQ(run.Ram(at + 2), 1);
    }
}

// kcc1a and kcc1c leave a call through a function pointer to their back ends, which refuse it.
TEST(CompilersRun, VersionOneCompilersRefuseCallsThroughFunctionPointers) {
    for (const Compiler& c : kCompilers) {
        if (c.wide) continue;
        SCOPED_TRACE(Name(c));
        bltest::TestProgram prog(c.layout.chip, c.layout.compiler);
        prog.Add("t.c", "unsigned char v;\nvoid one(void) { v = 1; }\nvoid (*cb)(void);\n"
                        "void main(void)\n{\n    cb = one;\n    cb();\n    for (;;)\n        ;\n}\n");
        EXPECT_FALSE(prog.Build());
        EXPECT_NE(prog.log().find("function not supported yet"), std::string::npos) << prog.log();
    }
}

// kcc1a and kcc1c have no place for a returned structure: each call of a function that returns
// one is refused where it stands, and the rest of the source is still checked. The function
// itself compiles.
TEST(CompilersRun, VersionOneCompilersRefuseCallsReturningStructures) {
    const std::string globals = "struct rec { U8 a; U16 b; };\nstruct rec gt;\nconst U8 k = 1;\n"
                                "struct rec make(U8 v)\n{\n    struct rec q;\n    q.a = v;\n    q.b = v;\n    return q;\n}\n";
    for (const Compiler& c : kCompilers) {
        if (c.wide) continue;
        for (const char* form : {"gt = make(5);", "make(5);", "gt.a = make(5).a;", "", "gt = gt;"}) {
            SCOPED_TRACE(Name(c) + ": " + form);
            const std::string head = Types(c) + globals + "void main(void)\n{\n";
            const int line = 1 + static_cast<int>(std::count(head.begin(), head.end(), '\n'));
            bltest::TestProgram prog(c.layout.chip, c.layout.compiler);
            prog.Add("t.c", head + "    " + form + "\n    for (;;)\n        ;\n}\nvoid later(void)\n{\n    k = 2;\n}\n");
            EXPECT_FALSE(prog.Build());
            const bool call = std::string(form).find("make") != std::string::npos;
            EXPECT_EQ(prog.log().find("Error(C6001) t.c " + Num(line) + " : function not supported yet") != std::string::npos, call)
                << prog.log();
            EXPECT_NE(prog.log().find("Error(C2044) t.c " + Num(line + 6) + " : assignment to const identifier `k'"), std::string::npos)
                << prog.log();
        }
    }
}

// A constant table of structures read at an index known only at run time and at a constant one,
// and its first element copied whole. kcc2 reads every member; kcc1a and kcc1c read a table with
// one index and one byte, so they take the first member at a variable index and any member at a
// constant one, and refuse the rest with the message the manual lists (kcc1c every whole copy).
TEST(CompilersRun, ConstantTablesOfStructures) {
    const int m[] = {1, 5, 9}, n[] = {2, 6, 10}, o1[] = {4, 8, 12};
    const std::string globals = "struct S { U8 m; U8 n; U8 o[2]; };\n"
                                "const struct S ct[3] = {{1, 2, {3, 4}}, {5, 6, {7, 8}}, {9, 10, {11, 12}}};\nU8 i;\nstruct S v;\n";
    std::vector<bltest::ResultCase> every, wide;
    for (int k = 0; k < 3; ++k) {
        const std::string set = "    i = " + Num(k) + ";\n";
        every.push_back({set + "    r = ct[i].m;\n", m[k], "ct[i].m, i " + Num(k)});
        every.push_back({"    r = ct[" + Num(k) + "].n;\n", n[k], "ct[" + Num(k) + "].n"});
        every.push_back({"    r = ct[" + Num(k) + "].o[1] + ct[i].m;\n", o1[k] + m[1], "ct[" + Num(k) + "].o[1] + ct[i].m, i 1"});
        every.back().code = "    i = 1;\n" + every.back().code;
        wide.push_back({set + "    r = ct[i].n;\n", n[k], "ct[i].n, i " + Num(k)});
        wide.push_back({set + "    r = ct[i].o[1];\n", o1[k], "ct[i].o[1], i " + Num(k)});
    }
    RunEverywhere(globals, every);
    RunEverywhere(globals, wide, true);
    RunOn([](const Compiler& c) { return std::string(c.layout.compiler) != "kcc1c"; }, globals,
          {{"    v = ct[0];\n    r = v.m + v.n + v.o[1];\n", 1 + 2 + 4, "v = ct[0]"}});
    for (const Compiler& c : kCompilers) {
        if (c.wide) continue;
        std::vector<std::string> refused = {"r = ct[i].n;", "r = ct[i].o[1];", "v = ct[2];", "v = ct[i];"};
        if (std::string(c.layout.compiler) == "kcc1c") refused.push_back("v = ct[0];");
        for (const std::string& form : refused) {
            SCOPED_TRACE(Name(c) + ": " + form);
            bltest::TestProgram prog(c.layout.chip, c.layout.compiler);
            prog.Add("t.c", Types(c) + globals + "U8 r;\nvoid main(void)\n{\n    i = 1;\n    " + form + "\n    for (;;)\n        ;\n}\n");
            EXPECT_FALSE(prog.Build());
            EXPECT_NE(prog.log().find("t.c 13 : function not supported yet"), std::string::npos) << prog.log();
        }
    }
}

// kcc1a converts no integer variable to a pointer, of any RAM bank (its back end refuses it); a
// constant address it compiles. kcc1c's two-byte pointers take any integer (run against C in its
// own tests).
TEST(CompilersRun, VersionOneCompilersRefuseIntegerVariablesAsPointers) {
    for (const Compiler& c : kCompilers) {
        if (c.wide) continue;
        const bool twoBytePointers = std::string(c.layout.compiler) == "kcc1c";
        for (const char* form : {"p = (U8 *)w;", "p = (U8 *)lw;", "p = (U8 *)bw;", "p = (U8 *)0x40;"}) {
            SCOPED_TRACE(Name(c) + ": " + form);
            const bool constant = twoBytePointers || std::string(form).find("0x") != std::string::npos;
            bltest::TestProgram prog(c.layout.chip, c.layout.compiler);
            prog.Add("t.c", Types(c) + "U8 bw;\n#pragma rambank0\nU8 *p;\nU8 w;\nU16 lw;\n#pragma norambank\nvoid main(void)\n{\n    " +
                                form + "\n    for (;;)\n        ;\n}\n");
            EXPECT_EQ(prog.Build(), constant) << prog.log();
            if (!constant) {
                EXPECT_NE(prog.log().find("t.c 13 : function not supported yet"), std::string::npos) << prog.log();
            }
        }
    }
}

// An element of a `constant' word table at an index known only at run time, inside an expression:
// an operand, a compare, a converted value, an argument, twice in one expression, as an index
// (kcc2 had a rule only for storing such an element to a variable). kcc1a and kcc1c have no word
// tables.
TEST(CompilersRun, WordTableElementsInExpressions) {
    const int cal[] = {100, 0xFF38, 0x1234};
    const std::string globals = "constant U16 cal[] = {100, 0xFF38, 0x1234};\nconstant S16 cs[] = {100, -200, 0x1234};\n"
                                "U8 i, b;\nU16 w;\nU16 f(U16 v) { return v ^ 0x0F0F; }\n";
    std::vector<bltest::ResultCase> cases;
    for (int k = 0; k < 3; ++k) {
        const std::string set = "    i = " + Num(k) + ";\n";
        const std::string at = ", i " + Num(k);
        const int v = cal[k];
        const int s = static_cast<int16_t>(v);
        cases.push_back({set + "    r = cal[i] + 1;\n", (v + 1) & 0xFFFF, "cal[i] + 1" + at, "U16", 2});
        cases.push_back({set + "    r = cal[i] >> 4;\n", v >> 4, "cal[i] >> 4" + at, "U16", 2});
        cases.push_back({set + "    r = (U8)cal[i];\n", v & 0xFF, "(U8)cal[i]" + at});
        cases.push_back({set + "    r = cal[i] == 0x1234;\n", v == 0x1234, "cal[i] == 0x1234" + at});
        cases.push_back({set + "    r = cs[i] < 0;\n", s < 0, "cs[i] < 0" + at});
        cases.push_back({set + "    r = -cs[i];\n", -s & 0xFFFF, "-cs[i]" + at, "U16", 2});
        cases.push_back({set + "    r = f(cal[i]);\n", v ^ 0x0F0F, "f(cal[i])" + at, "U16", 2});
        cases.push_back({set + "    r = cal[i] + cal[i];\n", (2 * v) & 0xFFFF, "cal[i] + cal[i]" + at, "U16", 2});
        cases.push_back({set + "    r = cal[i] - cal[1];\n", (v - cal[1]) & 0xFFFF, "cal[i] - cal[1]" + at, "U16", 2});
        cases.push_back({set + "    w = 3;\n    w += cal[i];\n    r = w;\n", (v + 3) & 0xFFFF, "w += cal[i]" + at, "U16", 2});
        cases.push_back({set + "    b = 0;\n    if (i && cal[i] > 200)\n        b = 1;\n    r = b;\n", k != 0 && v > 200,
                         "i && cal[i] > 200" + at});
        cases.push_back({set + "    r = cal[(U8)(cal[i] & 1) + 1];\n", cal[(v & 1) + 1], "cal[cal[i] & 1 + 1]" + at, "U16", 2});
    }
    RunEverywhere(globals, cases, true);
}

// A constant table of pointers to the constant arrays declared with it, read through: an element
// indexed again, read through with `*', with an offset, and pointers to two-byte elements (kcc2
// read the table's own bytes as the target). kcc1a and kcc1c have no pointers into tables.
TEST(CompilersRun, PointersHeldInConstantTables) {
    const std::string globals = "const U8 pad[] = {1, 2, 3, 4, 5};\nconst char m1[] = \"ON\";\nconst char m2[] = \"OFF\";\n"
                                "const char m3[] = \"AUTO\";\nconst char *const names[] = {m1, m2, m3, m1};\n"
                                "const S16 w1[] = {-5, 300};\nconst S16 w2[] = {7, 0x1234};\nconst S16 *const wp[] = {w1, w2};\n"
                                "U8 i, j;\n";
    const char* texts[] = {"ON", "OFF", "AUTO", "ON"};
    const int words[2][2] = {{-5 & 0xFFFF, 300}, {7, 0x1234}};
    std::vector<bltest::ResultCase> cases;
    for (int n = 0; n < 4; ++n) {
        const std::string at = "names[" + Num(n) + "]";
        const int len = static_cast<int>(std::string(texts[n]).size());
        for (int k : {0, len - 1})
            cases.push_back({"    i = " + Num(n) + ";\n    j = " + Num(k) + ";\n    r = names[i][j];\n", texts[n][k],
                             at + "[" + Num(k) + "]"});
        cases.push_back({"    i = " + Num(n) + ";\n    r = *names[i];\n", texts[n][0], "*" + at});
        cases.push_back({"    r = *(names[" + Num(n) + "] + 1);\n", texts[n][1], "*(" + at + " + 1)"});
    }
    for (int n = 0; n < 2; ++n)
        for (int k = 0; k < 2; ++k)
            cases.push_back({"    i = " + Num(n) + ";\n    r = wp[i][" + Num(k) + "];\n", words[n][k],
                             "wp[" + Num(n) + "][" + Num(k) + "]", "U16", 2});
    // A local table pointer into the same table is read as the pointer it is, not as an element.
    cases.push_back({"    {\n        const S16 *lp;\n        lp = &w2[1];\n        r = *lp;\n    }\n", 0x1234, "local *lp", "U16", 2});
    cases.push_back({"    {\n        const char *lc;\n        lc = &m3[1];\n        lc++;\n        r = *lc;\n    }\n", 'T', "local *lc", "U8", 1});
    RunEverywhere(globals, cases, true);
}

// Two reads through one row of a constant table of pointers, row 0 among them (kcc2 shared the
// row's pointer between the reads and then had no rule for it), and rows mixed, over tables of
// one, two and four bytes: each row points at another table, so a read of the wrong one shows.
TEST(CompilersRun, TwoReadsThroughOneRowOfAConstantPointerTable) {
    struct Width {
        const char* elem;
        const char* result;
        int size;
        int64_t rows[3][3];
    };
    const Width widths[] = {
        {"U8", "U8", 1, {{0x11, 0x82, 0xF3}, {0x24, 0x35, 0x46}, {0x57, 0x68, 0x79}}},
        {"S16", "U16", 2, {{-300, 0x1234, 0x7FFF}, {0x2345, -2, 0x0456}, {0x3456, 0x0567, -0x7000}}},
        {"long", "unsigned long", 4,
         {{0x12345678, -2, 0x7FFFFFFF}, {0x23456789, 0x0BCDEF01, -0x10000}, {0x3456789A, 0x01020304, -0x7FFFFFFF}}},
    };
    std::string globals = "U8 i;\n";
    std::vector<bltest::ResultCase> cases;
    for (size_t w = 0; w < std::size(widths); ++w) {
        const Width& t = widths[w];
        const std::string p = "p" + Num(static_cast<int64_t>(w)), tab = "t" + Num(static_cast<int64_t>(w));
        for (int row = 0; row < 3; ++row) {
            std::string list;
            for (int64_t v : t.rows[row]) list += (list.empty() ? "" : ", ") + Num(v) + (t.size == 4 ? "L" : "");
            globals += "const " + std::string(t.elem) + " " + tab + Num(row) + "[] = {" + list + "};\n";
        }
        globals += "const " + std::string(t.elem) + " *const " + p + "[] = {" + tab + "0, " + tab + "1, " + tab + "2};\n";
        const uint64_t mask = t.size == 4 ? 0xFFFFFFFFu : (uint64_t{1} << (8 * t.size)) - 1;
        auto add = [&](const std::string& code, int64_t value) {
            cases.push_back({code, static_cast<int64_t>(static_cast<uint64_t>(value) & mask), code, t.result, t.size});
        };
        auto at = [&](int row, int k) { return p + "[" + Num(row) + "][" + Num(k) + "]"; };
        const auto& v = t.rows;
        add("    r = " + at(0, 2) + " + " + at(0, 0) + ";\n", v[0][2] + v[0][0]);
        add("    r = " + at(0, 1) + " - " + at(0, 2) + ";\n", v[0][1] - v[0][2]);
        add("    r = " + at(0, 0) + " + " + at(0, 0) + ";\n", v[0][0] + v[0][0]);
        add("    r = *" + p + "[0] + " + at(0, 1) + ";\n", v[0][0] + v[0][1]);
        add("    i = 2;\n    r = " + p + "[0][i] + " + at(0, 1) + ";\n", v[0][2] + v[0][1]);
        add("    r = " + at(0, 2) + " + " + at(1, 0) + ";\n", v[0][2] + v[1][0]);
        add("    r = " + at(2, 1) + " + " + at(0, 1) + ";\n", v[2][1] + v[0][1]);
        add("    r = " + at(2, 2) + " + " + at(2, 0) + ";\n", v[2][2] + v[2][0]);
    }
    RunEverywhere(globals, cases, true);
}

// An element of a `constant' word table at a run-time index stored into an element at a computed
// index or through a pointer (kcc2 had no rule and refused the statement), beside the stores into
// a variable it compiled: the element stored is the one the index names, and nothing else changes.
TEST(CompilersRun, ConstantWordTableElementsStoredAtComputedAddresses) {
    const std::string globals = "constant int cw[] = {0x13F5, -0x4251, 0x106C, 0x7FFF};\n"
                                "constant unsigned int cu[] = {0xBDAF, 0x0102, 0x8000};\n"
                                "S16 a[4];\nU16 u[3];\nS16 *p;\nU8 i, j;\n";
    const int64_t cw[] = {0x13F5, -0x4251 & 0xFFFF, 0x106C, 0x7FFF}, cu[] = {0xBDAF, 0x0102, 0x8000};
    std::vector<bltest::ResultCase> cases;
    auto add = [&](const std::string& code, int64_t value, const std::string& name) {
        cases.push_back({"    a[0] = a[1] = a[2] = a[3] = 0x5A5A;\n    u[0] = u[1] = u[2] = 0xA5A5;\n" + code, value, name, "U16", 2});
    };
    for (int ii : {0, 3})
        for (int jj : {1, 3}) {
            const std::string set = "    i = " + Num(ii) + ";\n    j = " + Num(jj) + ";\n", at = "a[" + Num(ii) + "]";
            add(set + "    a[i] = cw[j];\n    r = " + at + ";\n", cw[jj], "a[i] = cw[j] at " + Num(ii) + ", " + Num(jj));
            add(set + "    a[i] = cw[j];\n    r = a[" + Num(3 - ii) + "];\n", 0x5A5A, "a[i] = cw[j] leaves a[" + Num(3 - ii) + "]");
            add(set + "    p = &a[i];\n    *p = cw[j];\n    r = " + at + ";\n", cw[jj], "*p = cw[j] at " + Num(ii) + ", " + Num(jj));
            add(set + "    u[(U8)(i % 3)] = cu[(U8)(j % 3)];\n    r = u[" + Num(ii % 3) + "];\n", cu[jj % 3],
                "u[i % 3] = cu[j % 3] at " + Num(ii) + ", " + Num(jj));
        }
    add("    j = 2;\n    a[1] = cw[j];\n    r = a[1];\n", cw[2], "a[1] = cw[j]");
    RunEverywhere(globals, cases, true);
}

// An element plus or minus a constant stored into another element of its array, or of another
// array, with variable and computed indexes, of one, two and four bytes (kcc2 added the constant
// into the element it read, and a four-byte sum went into the variable operand): both elements
// are checked, and the array that is only read keeps its values.
TEST(CompilersRun, ElementPlusConstantStoredIntoAnotherElement) {
    const std::string globals = "U8 c[3];\nU8 d[3];\nS8 e[3];\nS16 h[3];\nU16 u[3];\nstruct ST { U8 k; U8 m[3]; } st;\n"
                                "U8 i, j, v;\n";
    struct Array {
        const char* name;
        int values[3];
        int mask;
    };
    const Array arrays[] = {{"c", {3, 0xD, 0x80}, 0xFF},         {"e", {-2, 0x7F, -128}, 0xFF},
                            {"st.m", {0x22, 0x80, 0xFE}, 0xFF},  {"h", {-300, 0x7FFF, 1}, 0xFFFF},
                            {"u", {0xFFFF, 0x1234, 0x80}, 0xFFFF}};
    const auto fill = [](const Array& a) {
        std::string s = "    v = 7;\n";
        for (int k = 0; k < 3; ++k) s += "    " + std::string(a.name) + "[" + Num(k) + "] = " + Num(a.values[k]) + ";\n";
        return s;
    };
    std::vector<bltest::ResultCase> cases;
    for (const Array& a : arrays) {
        const std::string A = a.name;
        const bool word = a.mask == 0xFFFF;
        // the stored element after the statement, and the element read
        for (const auto& [from, to] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{1, 1}, std::pair{0, 2}})
            for (const char* op : {"+", "-"})
                for (const char* k : {"1", "0x7F", "v"}) {
                    const int kv = std::string(k) == "v" ? 7 : static_cast<int>(std::stoi(k, nullptr, 0));
                    const int sum = (a.values[from] + (op[0] == '+' ? kv : -kv)) & a.mask;
                    const std::string set = fill(a) + "    i = " + Num(from) + ";\n    j = " + Num(to) + ";\n";
                    std::string stmt = A + "[j] = " + A + "[i] " + op + " " + k + ";";
                    // the index of the stored element computed from the read one's
                    if (to == from + 1 && std::string(k) == "1") stmt = A + "[i + 1] = " + A + "[i] " + op + " 1;";
                    for (int at : from == to ? std::vector<int>{to} : std::vector<int>{to, from})
                        cases.push_back({set + "    " + stmt + "\n    r = " + A + "[" + Num(at) + "];\n",
                                         at == to ? sum : a.values[at] & a.mask,
                                         stmt + " i " + Num(from) + " j " + Num(to) + ": " + A + "[" + Num(at) + "]",
                                         word ? "U16" : "U8", word ? 2 : 1});
                }
    }
    // From one array into another: the one read keeps its value.
    const std::string two = "    c[0] = 3;\n    c[1] = 0xD;\n    c[2] = 0x80;\n    d[0] = 0x41;\n    d[1] = 0xFF;\n    d[2] = 9;\n";
    for (const char* op : {"+", "-"}) {
        const int sign = op[0] == '+' ? 1 : -1;
        for (int at = 0; at < 3; ++at) {
            const std::string stmt = std::string("d[i] = c[i] ") + op + " 1;";
            cases.push_back({two + "    i = 1;\n    " + stmt + "\n    r = c[" + Num(at) + "];\n", (at == 1 ? 0xD : at == 0 ? 3 : 0x80),
                             stmt + ": c[" + Num(at) + "]"});
            cases.push_back({two + "    i = 1;\n    " + stmt + "\n    r = d[" + Num(at) + "];\n",
                             at == 1 ? (0xD + sign) & 0xFF : at == 0 ? 0x41 : 9, stmt + ": d[" + Num(at) + "]"});
        }
    }
    RunEverywhere(globals, cases);
    // Four-byte elements, with a byte variable and constants: the variable keeps its value.
    const std::string longs = "unsigned long w[2];\nlong s[2];\nU8 i, j, v, pad[3];\n";
    const std::string lfill = "    w[0] = 0x11223344UL;\n    w[1] = 0x55667788UL;\n    s[0] = -2;\n    s[1] = 0x7FFFFFFFL;\n"
                              "    v = 7;\n    pad[0] = 1;\n    pad[1] = 2;\n    pad[2] = 3;\n";
    std::vector<bltest::ResultCase> wide;
    for (const char* k : {"v", "1", "0x7F", "300"})
        for (const char* op : {"+", "-"})
            for (int from = 0; from < 2; ++from) {
                const int to = 1 - from;
                const uint32_t wv[2] = {0x11223344u, 0x55667788u};
                const uint32_t sv[2] = {0xFFFFFFFEu, 0x7FFFFFFFu};
                const uint32_t kv = std::string(k) == "v" ? 7u : static_cast<uint32_t>(std::stoul(k, nullptr, 0));
                const std::string set = lfill + "    i = " + Num(from) + ";\n    j = " + Num(to) + ";\n";
                for (const char* arr : {"w", "s"}) {
                    const uint32_t* vals = arr[0] == 'w' ? wv : sv;
                    const uint32_t want = op[0] == '+' ? vals[from] + kv : vals[from] - kv;
                    const std::string stmt = std::string(arr) + "[j] = " + arr + "[i] " + op + " " + k + ";";
                    wide.push_back({set + "    " + stmt + "\n    r = " + arr + "[" + Num(to) + "];\n", want,
                                    stmt + " i " + Num(from), "unsigned long", 4});
                    wide.push_back({set + "    " + stmt + "\n    r = " + arr + "[" + Num(from) + "];\n", vals[from],
                                    stmt + " i " + Num(from) + ": the element read", "unsigned long", 4});
                }
                const std::string stmt = std::string("w[j] = w[i] ") + op + " " + k + ";";
                wide.push_back({set + "    " + stmt + "\n    r = v + pad[0] + pad[1] + pad[2];\n", 13, stmt + ": v and the bytes after it"});
            }
    RunEverywhere(longs, wide, true);
}

// A switch on an unsigned long whose case labels have the high bit set, on a signed long with
// negative labels, and on the widest type of the version-1 compilers with labels of 8000H and
// more: the case taken for values on both sides of each label.
TEST(CompilersRun, SwitchesOnLongsWithHighLabels) {
    const auto body = [](const std::string& type, const std::vector<std::string>& labels) {
        std::string s = "    switch ((" + type + ")x) {\n";
        for (size_t k = 0; k < labels.size(); ++k) s += "    case " + labels[k] + ": r = " + Num(static_cast<int64_t>(k) + 1) + "; break;\n";
        return s + "    default: r = 0x77;\n    }\n";
    };
    struct Table {
        const char* type;
        std::vector<std::string> labels;
        std::vector<int64_t> values;  // of the labels, in the switch's type
        std::vector<int64_t> tried;
        bool wideOnly;
    };
    const Table tables[] = {
        {"unsigned long",
         {"0xFFFFFFFFUL", "0x80000000UL", "0x80000001UL", "0x7FFFFFFFUL", "5", "0xFFFF0000UL"},
         {0xFFFFFFFF, 0x80000000, 0x80000001, 0x7FFFFFFF, 5, 0xFFFF0000},
         {0xFFFFFFFF, 0xFFFFFFFE, 0x80000000, 0x80000001, 0x7FFFFFFF, 5, 0xFFFF0000, 0, 0x80},
         true},
        {"long",
         {"-1", "-2147483647L - 1", "0x7FFFFFFFL", "-32768", "5"},
         {-1, -2147483648LL, 0x7FFFFFFF, -32768, 5},
         {-1, -2147483648LL, 0x7FFFFFFF, -32768, 5, 0xFFFF, 0x8000, 0},
         true},
        {"U16",
         {"0xFFFFU", "0x8000U", "0x8001U", "0x7FFF", "5"},
         {0xFFFF, 0x8000, 0x8001, 0x7FFF, 5},
         {0xFFFF, 0xFFFE, 0x8000, 0x8001, 0x7FFF, 5, 0},
         false},
    };
    for (const Table& t : tables) {
        std::vector<bltest::ResultCase> cases;
        for (int64_t x : t.tried) {
            int want = 0x77;
            for (size_t k = 0; k < t.values.size(); ++k)
                if (t.values[k] == x) want = static_cast<int>(k) + 1;
            const std::string set = std::string("    x = ") + (x < 0 ? "-" : "") + Num(x < 0 ? -x : x) + "UL;\n";
            cases.push_back({set + body(t.type, t.labels), want, std::string(t.type) + " switch on " + Num(x)});
        }
        const std::string globals = std::string(t.wideOnly ? "unsigned long" : "U16") + " x;\n";
        RunEverywhere(globals, cases, t.wideOnly);
    }
}

// An element combined in place with a global (read through the memory pointer that holds the
// element's address) or with a constant table's element (read by a call that clears the bank):
// kcc2 once read the global through the pointer and stored the result into the global.
TEST(CompilersRun, ElementsCombinedInPlaceWithGlobals) {
    const std::string globals = "unsigned long w[3];\nU16 h[3];\nU8 c[3];\nS8 g;\nconst U8 kt[2] = {0x11, 0xF0};\nU8 i;\n";
    struct Op {
        const char* c;
        uint32_t (*f)(uint32_t, uint32_t);
    };
    const Op ops[] = {{"-", [](uint32_t a, uint32_t b) { return a - b; }},
                      {"+", [](uint32_t a, uint32_t b) { return a + b; }},
                      {"^", [](uint32_t a, uint32_t b) { return a ^ b; }}};
    std::vector<bltest::ResultCase> cases;
    for (const Op& op : ops)
        for (int gv : {63, -1}) {
            const uint32_t wv = 0x80000000u, gw = static_cast<uint32_t>(gv), k = 0xF0;
            const std::string set = "    w[1] = 0x80000000UL;\n    h[2] = 0x1234;\n    c[1] = 0x5A;\n    g = " + Num(gv) + ";\n    i = 1;\n";
            const std::string tag = std::string(" ") + op.c + " g of " + Num(gv);
            cases.push_back({set + "    w[i] = w[i] " + op.c + " (unsigned long)g;\n    r = (U16)(w[1] >> 16) ^ g;\n",
                             static_cast<int64_t>(((op.f(wv, gw) >> 16) ^ gw) & 0xFFFF), "w[i]" + tag, "U16", 2});
            cases.push_back({set + "    h[2] = h[2] " + op.c + " (U16)g;\n    r = h[2] ^ g;\n",
                             static_cast<int64_t>((op.f(0x1234, gw) ^ gw) & 0xFFFF), "h[2]" + tag, "U16", 2});
            cases.push_back({set + "    c[i] = c[i] " + op.c + " kt[i];\n    r = c[1] ^ g;\n",
                             static_cast<int64_t>((op.f(0x5A, k) ^ gw) & 0xFF), "c[i] with kt[i]" + tag, "U16", 2});
        }
    RunEverywhere(globals, cases, true);
}

// A signed or unsigned byte shifted right in place, as a structure member, an array element at
// a constant or variable index and a plain variable (kcc1a cleared the byte before it tested the
// sign of a member or an element, and by 8 or more of any of them), by every count and by more
// than its bits.
TEST(CompilersRun, BytesShiftedRightInPlace) {
    const std::string globals = "S8 a[3];\nU8 b[3];\nstruct SH { U8 k; S8 m; U8 n; } s;\nS8 g;\nU8 i;\n";
    std::vector<bltest::ResultCase> cases;
    for (int v : {-3, -128, 0x41}) {
        for (int n : {1, 3, 6, 7, 8, 9}) {
            const int want = (v >> n) & 0xFF;
            const int uwant = ((v & 0xFF) >> n) & 0xFF;
            const std::string k = Num(n), set = "    a[1] = " + Num(v) + ";\n    b[2] = " + Num(v & 0xFF) + ";\n    s.m = " + Num(v) +
                                                ";\n    s.n = " + Num(v & 0xFF) + ";\n    g = " + Num(v) + ";\n    i = 1;\n";
            const std::string tag = " of " + Num(v) + " by " + k;
            cases.push_back({set + "    a[1] = a[1] >> " + k + ";\n    r = a[1];\n", want, "a[1]" + tag});
            cases.push_back({set + "    a[i] >>= " + k + ";\n    r = a[1];\n", want, "a[i] >>=" + tag});
            cases.push_back({set + "    s.m = s.m >> " + k + ";\n    r = s.m;\n", want, "s.m" + tag});
            cases.push_back({set + "    g = g >> " + k + ";\n    r = g;\n", want, "g" + tag});
            cases.push_back({set + "    b[2] = b[2] >> " + k + ";\n    r = b[2];\n", uwant, "b[2]" + tag});
            cases.push_back({set + "    s.n >>= " + k + ";\n    r = s.n;\n", uwant, "s.n >>=" + tag});
        }
    }
    RunEverywhere(globals, cases);
}

// A bit as the left operand of each relational operator, against constants and a byte, read as
// 0 or 1 by kcc2, also cast to unsigned char. kcc1a and kcc1c order no bit, cast or not: their
// back ends refuse the compare with the message the manual lists; a copy in a byte compares.
TEST(CompilersRun, BitsAsLeftOperandsOfRelationalOperators) {
    const std::string globals = "#pragma rambank0\nbit b;\n#pragma norambank\nU8 u;\n";
    std::vector<bltest::ResultCase> bare, cast;
    for (const Relation& rel : kOrderedRelations)
        for (int bv : {0, 1}) {
            const std::string set = "    b = " + Num(bv) + ";\n";
            const std::string o = rel.op;
            for (int k : {0, 1, 2})
                bare.push_back({set + "    r = b " + o + " " + Num(k) + ";\n", rel.c(bv, k), Num(bv) + " " + o + " " + Num(k)});
            for (int uv : {0, 1, 0xFF}) {
                const std::string su = set + "    u = " + Num(uv) + ";\n";
                bare.push_back({su + "    r = b " + o + " u;\n", rel.c(bv, uv), Num(bv) + " " + o + " u " + Num(uv)});
                cast.push_back({su + "    r = (unsigned char)b " + o + " u;\n", rel.c(bv, uv),
                                "(unsigned char)" + Num(bv) + " " + o + " u " + Num(uv)});
                bare.push_back({su + "    if (b " + o + " u) r = 1; else r = 2;\n", rel.c(bv, uv) ? 1 : 2,
                                "if " + Num(bv) + " " + o + " u " + Num(uv)});
            }
        }
    RunEverywhere(globals, bare, true);
    RunEverywhere(globals, cast, true);
    std::vector<bltest::ResultCase> copied;
    for (const Relation& rel : kOrderedRelations)
        for (int bv : {0, 1})
            for (int k : {0, 1, 2})
                copied.push_back({"    b = " + Num(bv) + ";\n    u = b;\n    r = u " + std::string(rel.op) + " " + Num(k) + ";\n",
                                  rel.c(bv, k), "copy of " + Num(bv) + " " + rel.op + " " + Num(k)});
    RunEverywhere(globals, copied);
    for (const Compiler& c : kCompilers) {
        if (c.wide) continue;
        for (const char* form : {"r = b < 1;", "r = b <= 2;", "r = b > u;", "if (b >= u) r = 1;", "r = (unsigned char)b < u;"}) {
            SCOPED_TRACE(Name(c) + ": " + form);
            bltest::TestProgram prog(c.layout.chip, c.layout.compiler);
            prog.Add("t.c", Types(c) + globals + "U8 r;\nvoid main(void)\n{\n    " + form + "\n    for (;;)\n        ;\n}\n");
            EXPECT_FALSE(prog.Build());
            EXPECT_NE(prog.log().find("Error(C6001) t.c 12 : function not supported yet"), std::string::npos) << prog.log();
        }
    }
}

// ?: values in successive statements (kcc2 gives them one cell), two at once in one statement, in
// a loop's condition, in a call's arguments and inside the called function, of one and two bytes.
TEST(CompilersRun, ConditionalValuesOfSuccessiveStatements) {
    const std::string globals = "U8 a, b, c, n;\nU16 w;\n"
                                "U8 pick(U8 x, U8 y) { U8 t; t = x ? y : 7; return (U8)(t + (y ? x : 9)); }\n";
    std::vector<bltest::ResultCase> cases;
    for (int av : {0, 1})
        for (int bv : {0, 3}) {
            const std::string set = "    a = " + Num(av) + ";\n    b = " + Num(bv) + ";\n    c = 5;\n    w = 0x1234;\n";
            const std::string tag = " a " + Num(av) + " b " + Num(bv);
            const int first = av ? bv : 5, second = bv ? 5 : av;
            cases.push_back({set + "    n = a ? b : c;\n    c = b ? c : a;\n    r = n * 16 + c;\n", first * 16 + second, "two statements" + tag});
            cases.push_back({set + "    n = (a ? b : c) + (b ? a : c) * 16;\n    r = n;\n", ((av ? bv : 5) + (bv ? av : 5) * 16) & 0xFF,
                             "two in one statement" + tag});
            cases.push_back({set + "    w = a ? w : 5;\n    n = b ? a : c;\n    r = w + n;\n", ((av ? 0x1234 : 5) + (bv ? av : 5)) & 0xFFFF,
                             "word then byte" + tag, "U16", 2});
            const int x = av ? bv : 5, y = bv ? av : 2;
            cases.push_back({set + "    r = pick(a ? b : c, b ? a : 2);\n", ((x ? y : 7) + (y ? x : 9)) & 0xFF, "call" + tag});
            cases.push_back({set + "    n = 0;\n    while ((a ? n < b : n < 2) && n < 9)\n        n = n + (b ? 1 : 2);\n    r = n;\n",
                             [&] {
                                 int k = 0;
                                 while ((av ? k < bv : k < 2) && k < 9) k += bv ? 1 : 2;
                                 return k;
                             }(),
                             "loop" + tag});
        }
    RunEverywhere(globals, cases);
}

// Branches on a bit variable, taken when it is clear and when it is set, in an if, a while and
// a do loop, in main and in a function of program bank 1 (on QX48R30; kcc1c tests a clear bit
// with SZ and jumps over its branch to a label of its own).
TEST(CompilersRun, BranchesOnABitVariable) {
    const auto tests = [](int b) {
        int n = 0;
        if (!b) n += 1;
        if (b == 0) n += 2;
        if (b != 1) n += 4;
        if (b) n += 8;
        if (b != 0) n += 16;
        if (b == 1) n += 32;
        return n;
    };
    const std::string body = "    n = 0;\n    if (!b)\n        n += 1;\n    if (b == 0)\n        n += 2;\n    if (b != 1)\n        n += 4;\n"
                             "    if (b)\n        n += 8;\n    if (b != 0)\n        n += 16;\n    if (b == 1)\n        n += 32;\n";
    const std::string loops = "    k = 0;\n    while (b == 0) {\n        k++;\n        if (k == 3)\n            b = 1;\n    }\n"
                              "    do {\n        k += 10;\n        b = 0;\n    } while (b != 0);\n";
    for (const Compiler& c : kCompilers) {
        const bool banked = std::string(c.layout.chip) == "QX48R30";
        const std::string globals = std::string(banked ? "#pragma rombank 1 tb, lb\n" : "") +
                                    "#pragma rambank0\nbit b;\n#pragma norambank\nU8 n, k;\n"
                                    "U8 tb(U8 v)\n{\n    b = v;\n" + body + "    return n;\n}\n"
                                    "U8 lb(U8 v)\n{\n    b = v;\n" + loops + "    return k;\n}\n";
        std::vector<bltest::ResultCase> cases;
        for (int v : {0, 1}) {
            cases.push_back({"    b = " + Num(v) + ";\n" + body + "    r = n;\n", tests(v), "in main, b " + Num(v)});
            cases.push_back({"    r = tb(" + Num(v) + ");\n", tests(v), "in tb, b " + Num(v)});
            cases.push_back({"    r = lb(" + Num(v) + ");\n", v ? 10 : 13, "loops, b " + Num(v)});
        }
        RunOn([&](const Compiler& x) { return &x == &c; }, globals, cases);
    }
}

// A call's value returned from inside an if, a case of a switch and a loop of functions above
// program bank 0, callees that return a run-time division's value at once (one caller in the
// same bank), and a bank-0 function that returns the values of banked ones, on the chips of
// several program banks. On QX66X50, whose PBP register gives JMP and CALL their bank, kcc2 once
// went on after such a call in the callee's bank (bank 0 after a run-time routine): the return's
// jump landed in bank 0, and the switch never finished.
TEST(CompilersRun, CallValuesReturnedInOtherProgramBanks) {
    const auto inc = [](int x) { return (x + 1) & 0xFF; };
    const auto q = [](int a, int b) { return (a / b) & 0xFFFF; };
    const auto f = [&](int k) { return k == 5 ? inc(k) : 10; };
    const auto cq = [&](int a) { return (q(a, 7) + 1) & 0xFFFF; };
    const auto sw = [&](int k) { return k == 1 ? inc(k) : k == 2 ? q(k * 50, 7) & 0xFF : k == 3 ? f(k + 2) : 3; };
    const auto lp = [&](int n) {
        int s = 0;
        for (int i = 0; i < n; ++i) {
            s = (s + (q(i + 100, 3) & 0xFF)) & 0xFF;
            if (s > 90) return inc(s);
        }
        return s;
    };
    const auto top = [&](int k) { return (k & 1) ? sw(k) : lp(k); };
    for (const Compiler& c : kCompilers) {
        if (std::string(c.layout.chip) == "QX48C10") continue;
        // QX48R30 has two program banks, QX66X50 four.
        const std::string second = std::string(c.layout.chip) == "QX66X50" ? "2" : "1";
        const std::string globals = "#pragma rombank 1 f, q, cq\n#pragma rombank " + second + " sw, lp\n"
                                    "U8 inc(U8 x)\n{\n    return x + 1;\n}\n"
                                    "U8 f(U8 k)\n{\n    if (k == 5)\n        return inc(k);\n    return 10;\n}\n"
                                    "U16 q(U16 a, U16 b)\n{\n    return a / b;\n}\n"
                                    "U16 cq(U16 a)\n{\n    return q(a, 7) + 1;\n}\n"
                                    "U8 sw(U8 k)\n{\n    switch (k) {\n    case 1:\n        return inc(k);\n    case 2:\n"
                                    "        return (U8)q((U16)k * 50, 7);\n    case 3:\n        return f(k + 2);\n    }\n    return 3;\n}\n"
                                    "U8 lp(U8 n)\n{\n    U8 i;\n    U8 s;\n    s = 0;\n    for (i = 0; i < n; i++) {\n"
                                    "        s = s + (U8)q((U16)i + 100, 3);\n        if (s > 90)\n            return inc(s);\n    }\n    return s;\n}\n"
                                    "U8 top(U8 k)\n{\n    if (k & 1)\n        return sw(k);\n    return lp(k);\n}\n";
        std::vector<bltest::ResultCase> cases;
        for (int k : {4, 5, 6}) cases.push_back({"    r = f(" + Num(k) + ");\n", f(k), "f(" + Num(k) + ")"});
        for (int a : {0, 700, 4000}) cases.push_back({"    r = cq(" + Num(a) + ");\n", cq(a), "cq(" + Num(a) + ")", "U16", 2});
        for (int k : {0, 1, 2, 3, 9}) cases.push_back({"    r = sw(" + Num(k) + ");\n", sw(k), "sw(" + Num(k) + ")"});
        for (int n : {0, 1, 2, 3}) cases.push_back({"    r = lp(" + Num(n) + ");\n", lp(n), "lp(" + Num(n) + ")"});
        for (int k : {2, 3, 5}) cases.push_back({"    r = top(" + Num(k) + ");\n", top(k), "top(" + Num(k) + ")"});
        RunOn([&](const Compiler& x) { return &x == &c; }, globals, cases, "", 1);
    }
}

// Constants converted to a two-byte argument, of a signed byte (-1 and -2, whose sign fills the
// high byte) and of an unsigned one (255, whose high byte stays 0): kcc2 once passed (U16)-1 as
// 00FFH.
TEST(CompilersRun, ConstantByteArgumentsWidenedToTwoBytes) {
    const std::string globals = "U16 one(U16 x)\n{\n    return x;\n}\nS16 sig(S16 x)\n{\n    return x;\n}\n";
    RunEverywhere(globals, {
                               {"    r = one((U16)((S8)-1));\n", 0xFFFF, "one((U16)((S8)-1))", "U16", 2},
                               {"    r = one((U16)-1);\n", 0xFFFF, "one((U16)-1)", "U16", 2},
                               {"    r = one((U16)((S8)-2));\n", 0xFFFE, "one((U16)((S8)-2))", "U16", 2},
                               {"    r = one((U16)((U8)0xFF));\n", 0x00FF, "one((U16)((U8)0xFF))", "U16", 2},
                               {"    r = one(255);\n", 0x00FF, "one(255)", "U16", 2},
                               {"    r = (U16)sig((S16)((S8)-1));\n", 0xFFFF, "sig((S16)((S8)-1))", "U16", 2},
                               {"    r = (U16)sig(-1);\n", 0xFFFF, "sig(-1)", "U16", 2},
                           });
}

// kcc1a sets an initialised RAM variable of any source file before main runs, in either order of
// the files in the link: the start-up stores of a file without main once lay outside STARTUP.
TEST(CompilersRun, InitialisedRamVariablesOfEveryFileAreSetBeforeMain) {
    const std::string withMain = "extern char gb;\nextern unsigned char gw[3];\nunsigned char ga = 4;\nunsigned char r[4] @ 0x60;\n"
                                 "unsigned char done @ 0x7F;\nvoid main(void)\n{\n    r[0] = gb;\n    r[1] = gw[0];\n    r[2] = gw[2];\n"
                                 "    r[3] = ga;\n    done = 0xA5;\n    for (;;)\n        ;\n}\n";
    const std::string without = "char gb = -9;\nunsigned char gw[3] = {1, 2, 3};\n";
    for (bool mainFirst : {true, false}) {
        SCOPED_TRACE(mainFirst ? "main's file first" : "main's file last");
        bltest::TestProgram prog("QX48C10", "kcc1a");
        if (mainFirst) prog.Add("a.c", withMain);
        prog.Add("b.c", without);
        if (!mainFirst) prog.Add("a.c", withMain);
        ASSERT_TRUE(prog.Build()) << prog.log();
        bltest::SimRun run("QX48C10", prog.task());
        ASSERT_TRUE(run.ok()) << run.error();
        ASSERT_TRUE(bltest::RunUntilByte(run, 0x7F, 0xA5));
        EXPECT_EQ(run.Ram(0x60), 0xF7);
        EXPECT_EQ(run.Ram(0x61), 1);
        EXPECT_EQ(run.Ram(0x62), 3);
        EXPECT_EQ(run.Ram(0x63), 4);
    }
}
