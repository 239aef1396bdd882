// Programs compiled by kcc1a for the one-bank chip QX48C10 (built with KCC1_RUN_MULTI_ROM: by kcc1c
// for QX48R30, with two RAM and two ROM banks), linked with the run-time library and run in the
// simulator: each case leaves its result at a fixed address at the top of the RAM, and what is
// there is checked against what C says, over tables of operand values. On these chips int is one
// byte and long two.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "testing/program.h"

#ifndef KCC1_RUN_MULTI_ROM
#define KCC1_RUN_MULTI_ROM 0
#endif

namespace {

#if KCC1_RUN_MULTI_ROM
constexpr const char* kChip = "QX48R30";
constexpr const char* kCompiler = "kcc1c";
// RAM bank 0 is 40H to FFH: results from A0H up, the finished mark in the last byte. The programs'
// variables are declared in RAM bank 0, where they are read and written directly as in kcc1a
// (kcc1c's own tests run the banked accesses).
constexpr uint32_t kResults = 0xA0;
constexpr uint32_t kDone = 0xFF;
constexpr const char* kGlobalsHead = "#pragma rambank0\n";
#else
constexpr const char* kChip = "QX48C10";
constexpr const char* kCompiler = "kcc1a";
// The RAM is 40H to 7FH: results from 60H up, the finished mark in the last byte, and the rest
// for the program's own variables, registers and parameters.
constexpr uint32_t kResults = 0x60;
constexpr uint32_t kDone = 0x7F;
constexpr const char* kGlobalsHead = "";
#endif
constexpr uint32_t kResultBytes = 31;
constexpr uint8_t kDoneMark = 0xA5;

struct Type {
    const char* name;
    int size;
    bool isSigned;
};
constexpr Type kUChar{"unsigned char", 1, false}, kSChar{"signed char", 1, true}, kInt{"int", 1, true},
    kLong{"long", 2, true}, kULong{"unsigned long", 2, false};

struct Case {
    std::string code;  // statements that leave the result in r
    int64_t expected;  // what r holds, in its low bytes
    std::string name;
    Type type;
};

// v as C converts it to the type.
int64_t Converted(const Type& t, int64_t v) {
    const int bits = 8 * t.size;
    const uint64_t u = static_cast<uint64_t>(v) & ((1ull << bits) - 1);
    if (t.isSigned && (u >> (bits - 1))) return static_cast<int64_t>(u) - static_cast<int64_t>(1ull << bits);
    return static_cast<int64_t>(u);
}

std::string Const(const Type& t, uint64_t v) { return "(" + std::string(t.name) + ")" + std::to_string(v) + "U"; }

// The operand table of a width: zero, one and the edges of both readings.
std::vector<uint64_t> Values(int size) {
    if (size == 1) return {0x00, 0x01, 0x7F, 0x80, 0xFF};
    return {0x0000, 0x0001, 0x00FF, 0x0100, 0x7FFF, 0x8000, 0xFFFF};
}

// One program of the cases, in functions of a few cases each that main calls.
void RunProgram(const std::string& globals, const std::vector<Case>& cases, const std::string& locals) {
    std::vector<bltest::ResultCase> results;
    for (const Case& c : cases) results.push_back({c.code, c.expected, c.name, c.type.name, c.type.size});
    bltest::RunResultCases({kChip, kCompiler, kResults, kResultBytes, kDone, 8, kDoneMark}, kGlobalsHead + globals, locals, results);
}

// Runs the cases in as many programs as their results need (at most `most` cases in one, for
// cases whose code fills the one-bank chip's ROM sooner), with `locals` declared in each function.
void RunAll(const std::string& globals, const std::vector<Case>& cases, size_t most = kResultBytes, const std::string& locals = "") {
    for (size_t from = 0; from < cases.size();) {
        size_t to = from;
        uint32_t bytes = 0;
        while (to < cases.size() && to - from < most && bytes + static_cast<uint32_t>(cases[to].type.size) <= kResultBytes)
            bytes += static_cast<uint32_t>(cases[to++].type.size);
        RunProgram(globals, std::vector<Case>(cases.begin() + static_cast<std::ptrdiff_t>(from),
                                              cases.begin() + static_cast<std::ptrdiff_t>(to)),
                   locals);
        from = to;
    }
}

using Fn = std::function<int64_t(int64_t, int64_t)>;

struct Binary {
    const char* text;  // over A and B
    Fn c;
    bool divides = false;  // no zero right operand, nor the one overflowing signed quotient
};

std::string Substitute(std::string e, const std::string& a, const std::string& b) {
    for (size_t at; (at = e.find('A')) != std::string::npos;) e.replace(at, 1, a);
    for (size_t at; (at = e.find('B')) != std::string::npos;) e.replace(at, 1, b);
    return e;
}

// r = a op b with the operands in globals, every value of the table with every other.
void RunBinary(const Type& t, const Binary& op, const std::vector<uint64_t>& rights) {
    SCOPED_TRACE(std::string(t.name) + ": " + op.text);
    const std::string T = t.name;
    std::vector<Case> cases;
    const int64_t minimum = -(int64_t{1} << (8 * t.size - 1));
    for (uint64_t av : Values(t.size))
        for (uint64_t bv : rights) {
            const int64_t a = Converted(t, static_cast<int64_t>(av)), b = Converted(t, static_cast<int64_t>(bv));
            if (op.divides && (b == 0 || (t.isSigned && a == minimum && b == -1))) continue;
            cases.push_back({"    ga = " + Const(t, av) + ";\n    gb = " + Const(t, bv) + ";\n    r = " + Substitute(op.text, "ga", "gb") +
                                 ";\n",
                             Converted(t, op.c(a, b)), std::to_string(a) + ", " + std::to_string(b), t});
        }
    RunAll(T + " ga;\n" + T + " gb;\n", cases);
}

int64_t Wrap(uint64_t v) { return static_cast<int64_t>(v); }

const std::vector<Binary>& AddSubLogic() {
    static const std::vector<Binary> ops = {
        {"A + B", [](int64_t x, int64_t y) { return Wrap(static_cast<uint64_t>(x) + static_cast<uint64_t>(y)); }},
        {"A - B", [](int64_t x, int64_t y) { return Wrap(static_cast<uint64_t>(x) - static_cast<uint64_t>(y)); }},
        {"A & B", [](int64_t x, int64_t y) { return x & y; }},
        {"A | B", [](int64_t x, int64_t y) { return x | y; }},
        {"A ^ B", [](int64_t x, int64_t y) { return x ^ y; }},
    };
    return ops;
}

const std::vector<Binary>& MulDivMod() {
    static const std::vector<Binary> ops = {
        {"A * B", [](int64_t x, int64_t y) { return Wrap(static_cast<uint64_t>(x) * static_cast<uint64_t>(y)); }},
        {"A / B", [](int64_t x, int64_t y) { return x / y; }, true},
        {"A % B", [](int64_t x, int64_t y) { return x % y; }, true},
    };
    return ops;
}

// Unary operators and operations with a constant right operand, over the value table.
struct Unary {
    const char* text;  // over A
    std::function<int64_t(int64_t)> c;
};

void RunUnary(const Type& t, const std::vector<Unary>& ops) {
    SCOPED_TRACE(t.name);
    const std::string T = t.name;
    std::vector<Case> cases;
    for (const Unary& op : ops)
        for (uint64_t av : Values(t.size)) {
            const int64_t a = Converted(t, static_cast<int64_t>(av));
            cases.push_back({"    ga = " + Const(t, av) + ";\n    r = " + Substitute(op.text, "ga", "") + ";\n", Converted(t, op.c(a)),
                             std::string(op.text) + " of " + std::to_string(a), t});
        }
    RunAll(T + " ga;\n", cases);
}

class Kcc1aRunTest : public ::testing::TestWithParam<Type> {};

TEST_P(Kcc1aRunTest, AddSubtractAndLogic) {
    for (const Binary& op : AddSubLogic()) RunBinary(GetParam(), op, Values(GetParam().size));
}

TEST_P(Kcc1aRunTest, MultiplyDivideModulo) {
    for (const Binary& op : MulDivMod()) RunBinary(GetParam(), op, Values(GetParam().size));
}

TEST_P(Kcc1aRunTest, NegateComplementAndConstants) {
    RunUnary(GetParam(), {
                             {"-A", [](int64_t x) { return Wrap(0 - static_cast<uint64_t>(x)); }},
                             {"~A", [](int64_t x) { return ~x; }},
                             {"A + 1", [](int64_t x) { return x + 1; }},
                             {"A - 1", [](int64_t x) { return x - 1; }},
                             {"A & 0x0F", [](int64_t x) { return x & 0x0F; }},
                             {"A | 0x80", [](int64_t x) { return x | 0x80; }},
                             {"A ^ 0xFF", [](int64_t x) { return x ^ 0xFF; }},
                         });
}

// Signed constants converted to an unsigned type keep their low bytes, folded or not.
TEST(Kcc1aRunConstants, SignedConstantsConvertedToUnsigned) {
    const std::vector<Case> cases = {
        {"    r = (unsigned char)-1 == 255;\n", 1, "(unsigned char)-1 == 255", kUChar},
        {"    gu = 255;\n    r = gu == (unsigned char)-1;\n", 1, "a variable against (unsigned char)-1", kUChar},
        {"    r = (unsigned char)-1 > 200;\n", 1, "(unsigned char)-1 > 200", kUChar},
        {"    r = (unsigned char)-2 >> 1;\n", 0x7F, "(unsigned char)-2 >> 1", kUChar},
        {"    r = (unsigned char)300;\n", 44, "(unsigned char)300", kUChar},
        {"    r = (unsigned long)-1 / 5;\n", 0x3333, "(unsigned long)-1 / 5", kULong},
        {"    r = ku + 1;\n", 0, "a constant initialised with -1", kUChar},
    };
    RunAll("unsigned char gu;\nconst unsigned char ku = -1;\n", cases);
}

// Arithmetic on one-byte int constants is cut to the byte whether the compiler folds it or the
// program computes it, and a long takes the byte's value.
TEST(Kcc1aRunConstants, IntConstantsFoldedIntoTheirByte) {
    const std::vector<Case> cases = {
        {"    r = 100 + 100;\n", -56, "100 + 100", kLong},
        {"    r = -100 - 100;\n", 56, "-100 - 100", kLong},
        {"    r = 20 * 20;\n", -112, "20 * 20", kLong},
        {"    r = 127 + 1;\n", -128, "127 + 1", kLong},
        {"    r = 1 << 7;\n", -128, "1 << 7", kLong},
        {"    r = -(-128);\n", -128, "-(-128)", kLong},
        {"    r = k;\n", -56, "a constant of 100 + 100", kLong},
        {"    a = 100;\n    r = a + a;\n", -56, "a variable's sum", kLong},
    };
    RunAll("int a;\nconst int k = 100 + 100;\n", cases);
}

// Shifts by constants (within the width) and by a count in a variable.
TEST_P(Kcc1aRunTest, Shifts) {
    const Type t = GetParam();
    const std::vector<int> counts = t.size == 1 ? std::vector<int>{0, 1, 3, 7} : std::vector<int>{0, 1, 4, 8, 9, 15};
    std::vector<std::string> texts;
    for (int n : counts) {
        texts.push_back("A << " + std::to_string(n));
        texts.push_back("A >> " + std::to_string(n));
    }
    std::vector<Unary> ops;
    for (size_t i = 0; i < texts.size(); ++i) {
        const int n = counts[i / 2];
        if (i % 2 == 0) ops.push_back({texts[i].c_str(), [n](int64_t x) { return Wrap(static_cast<uint64_t>(x) << n); }});
        else ops.push_back({texts[i].c_str(), [n](int64_t x) { return x >> n; }});
    }
    RunUnary(t, ops);
    std::vector<uint64_t> rights;
    for (int n : counts) rights.push_back(static_cast<uint64_t>(n));
    RunBinary(t, {"A << B", [](int64_t x, int64_t y) { return Wrap(static_cast<uint64_t>(x) << y); }}, rights);
    RunBinary(t, {"A >> B", [](int64_t x, int64_t y) { return x >> y; }}, rights);
}

// Shift assignments by every constant count of the width: in place, from another variable, and
// (one byte) through a pointer.
TEST_P(Kcc1aRunTest, ShiftAssignments) {
    const Type t = GetParam();
    const std::string T = t.name;
    const int bits = 8 * t.size;  // C leaves counts of the width and more undefined
    std::vector<Case> cases;
    for (int n = 0; n < bits; ++n)
        for (uint64_t xv : {uint64_t{0x81}, uint64_t{0x7E}, t.size == 2 ? uint64_t{0x8421} : uint64_t{0xFF}})
            for (int form = 0; form < (t.size == 1 ? 3 : 2); ++form)
                for (bool left : {true, false}) {
                    const int64_t x = Converted(t, static_cast<int64_t>(xv));
                    const std::string op = left ? " << " : " >> ";
                    const std::string count = std::to_string(n);
                    std::string code = "    gx = " + Const(t, xv) + ";\n";
                    if (form == 0) code += "    gx = gx" + op + count + ";\n    r = gx;\n";
                    else if (form == 1) code += "    gy = gx" + op + count + ";\n    r = gy;\n";
                    else code += "    gp = &gx;\n    *gp = *gp" + op + count + ";\n    r = gx;\n";
                    const int64_t c = left ? Wrap(static_cast<uint64_t>(x) << n) : x >> n;
                    cases.push_back({code, Converted(t, c), std::to_string(x) + op + count + " form " + std::to_string(form), t});
                }
    RunAll(T + " gx;\n" + T + " gy;\n" + T + " *gp;\n", cases);
}

// The comparisons, as the condition of an if against a variable and against a constant, and as
// a value: every pair of the value table, signed and unsigned, one result byte each.
struct Relation {
    const char* text;
    std::function<bool(int64_t, int64_t)> c;
};

const std::vector<Relation>& Relations() {
    static const std::vector<Relation> all = {
        {"==", [](int64_t x, int64_t y) { return x == y; }}, {"!=", [](int64_t x, int64_t y) { return x != y; }},
        {"<", [](int64_t x, int64_t y) { return x < y; }},   {"<=", [](int64_t x, int64_t y) { return x <= y; }},
        {">", [](int64_t x, int64_t y) { return x > y; }},   {">=", [](int64_t x, int64_t y) { return x >= y; }},
    };
    return all;
}

void RunCompares(const Type& t, const Relation& rel) {
    SCOPED_TRACE(std::string(t.name) + " " + rel.text);
    const std::string T = t.name;
    std::vector<Case> cases;
    for (uint64_t av : Values(t.size))
        for (uint64_t bv : Values(t.size)) {
            const int64_t a = Converted(t, static_cast<int64_t>(av)), b = Converted(t, static_cast<int64_t>(bv));
            const bool holds = rel.c(a, b);
            const std::string pair = std::to_string(a) + " " + rel.text + " " + std::to_string(b);
            cases.push_back({"    ga = " + Const(t, av) + ";\n    gb = " + Const(t, bv) + ";\n    r = 0x11;\n    if (ga " + rel.text +
                                 " gb)\n        r = 0x22;\n",
                             holds ? 0x22 : 0x11, "if " + pair, kUChar});
            cases.push_back({"    ga = " + Const(t, av) + ";\n    r = 0x11;\n    if (ga " + rel.text + " " + Const(t, bv) +
                                 ")\n        r = 0x22;\n    else\n        r = 0x33;\n",
                             holds ? 0x22 : 0x33, "if against a constant " + pair, kUChar});
            cases.push_back({"    ga = " + Const(t, av) + ";\n    gb = " + Const(t, bv) + ";\n    r = ga " + rel.text + " gb;\n",
                             holds ? 1 : 0, "value " + pair, kUChar});
        }
    RunAll(T + " ga;\n" + T + " gb;\n", cases);
}

TEST_P(Kcc1aRunTest, Comparisons) {
    for (const Relation& rel : Relations()) RunCompares(GetParam(), rel);
}

// Loops on a condition: a count up to a bound, a count down to zero, a loop that never runs.
TEST(Kcc1aRunLoops, WhileAndForConditions) {
    const std::vector<Case> cases = {
        {"    gi = 0;\n    while (gi < 10)\n        gi = gi + 1;\n    r = gi;\n", 10, "count up", kUChar},
        {"    gi = 200;\n    r = 0;\n    while (gi != 0) {\n        gi = gi - 1;\n        gn = gn + 1;\n    }\n    r = gn;\n", 200,
         "count down", kUChar},
        {"    gs = -5;\n    gn = 0;\n    while (gs < 0) {\n        gs = gs + 1;\n        gn = gn + 2;\n    }\n    r = gn;\n", 10,
         "signed bound", kUChar},
        {"    gl = 0x7FF0;\n    gn = 0;\n    while (gl > 0x7FE0)\n        gl = gl - 4;\n    r = gl;\n", 0x7FE0, "a word bound", kLong},
        {"    gn = 7;\n    for (gi = 0; gi > 3; gi = gi + 1)\n        gn = 0;\n    r = gn;\n", 7, "never runs", kUChar},
        {"    gn = 0;\n    for (gi = 0; gi < 4; gi = gi + 1)\n        if (gi & 1)\n            gn = gn + 10;\n    r = gn;\n", 20,
         "a bit test inside a loop", kUChar},
    };
    RunAll("unsigned char gi;\nunsigned char gn;\nsigned char gs;\nlong gl;\n", cases);
}

// Stores and in-place updates of a variable, through a pointer and of bit variables, over the
// value table: what the variable holds afterwards against C.
struct Update {
    const char* text;  // over X (the updated object) and y
    Fn c;
};

void RunUpdates(const Type& t, bool throughPointer) {
    SCOPED_TRACE(std::string(t.name) + (throughPointer ? " through a pointer" : ""));
    const std::string T = t.name;
    const std::vector<Update> updates = {
        {"X = y", [](int64_t, int64_t y) { return y; }},
        {"X += y", [](int64_t x, int64_t y) { return Wrap(static_cast<uint64_t>(x) + static_cast<uint64_t>(y)); }},
        {"X -= y", [](int64_t x, int64_t y) { return Wrap(static_cast<uint64_t>(x) - static_cast<uint64_t>(y)); }},
        {"X++", [](int64_t x, int64_t) { return x + 1; }},
        {"X--", [](int64_t x, int64_t) { return x - 1; }},
        {"X &= y", [](int64_t x, int64_t y) { return x & y; }},
        {"X |= y", [](int64_t x, int64_t y) { return x | y; }},
        {"X ^= y", [](int64_t x, int64_t y) { return x ^ y; }},
        {"X |= 0x20", [](int64_t x, int64_t) { return x | 0x20; }},
        {"X &= 0xDF", [](int64_t x, int64_t) { return x & 0xDF; }},
        {"X = ~X", [](int64_t x, int64_t) { return ~x; }},
        {"X = -X", [](int64_t x, int64_t) { return Wrap(0 - static_cast<uint64_t>(x)); }},
    };
    const std::vector<uint64_t> ys = t.size == 1 ? std::vector<uint64_t>{0x01, 0x80} : std::vector<uint64_t>{0x0001, 0x00FF, 0x8000};
    std::vector<Case> cases;
    for (const Update& u : updates)
        for (uint64_t xv : Values(t.size))
            for (uint64_t yv : ys) {
                std::string stmt = u.text;
                const std::string target = throughPointer ? "(*gp)" : "gx";
                for (size_t at; (at = stmt.find('X')) != std::string::npos;) stmt.replace(at, 1, target);
                for (size_t at = 0; (at = stmt.find('y', at)) != std::string::npos; at += 2) stmt.replace(at, 1, "gy");
                const int64_t x = Converted(t, static_cast<int64_t>(xv)), y = Converted(t, static_cast<int64_t>(yv));
                cases.push_back({"    gx = " + Const(t, xv) + ";\n    gy = " + Const(t, yv) + ";\n" +
                                     (throughPointer ? "    gp = &gx;\n" : "") + "    " + stmt + ";\n    r = gx;\n",
                                 Converted(t, u.c(x, y)), std::string(u.text) + ": x " + std::to_string(x) + ", y " + std::to_string(y), t});
            }
    RunAll(T + " gx;\n" + T + " gy;\n" + T + " *gp;\n", cases);
}

TEST_P(Kcc1aRunTest, StoresAndUpdates) { RunUpdates(GetParam(), false); }
TEST_P(Kcc1aRunTest, StoresAndUpdatesThroughAPointer) { RunUpdates(GetParam(), true); }

// Bit variables: set, cleared, copied, toggled and tested.
TEST(Kcc1aRunBits, BitVariables) {
    const std::vector<Case> cases = {
        {"    b = 1;\n    r = 0;\n    if (b)\n        r = 1;\n", 1, "set and tested", kUChar},
        {"    b = 0;\n    r = 0;\n    if (b)\n        r = 1;\n", 0, "cleared and tested", kUChar},
        {"    b = 1;\n    c = b;\n    r = 0;\n    if (c)\n        r = 1;\n", 1, "copied", kUChar},
        {"    b = 1;\n    b = !b;\n    r = 0;\n    if (b)\n        r = 1;\n", 0, "negated", kUChar},
        {"    b = 0;\n    b = b ^ 1;\n    r = 0;\n    if (b)\n        r = 1;\n", 1, "toggled", kUChar},
        {"    b = 1;\n    c = 0;\n    r = 0;\n    if (b != c)\n        r = 1;\n", 1, "compared", kUChar},
    };
    RunAll("bit b;\nbit c;\n", cases);
}

// Integers stored into bits: a bit is 1 when the value is not zero, whichever of its bytes is not
// (2, 80H, 100H, 8000H), into a local and a global bit, from a constant, a local, a global and a
// call's result of every integer type.
TEST(Kcc1aRunBits, IntegersStoredIntoBits) {
    const Type types[] = {kUChar, kSChar, kInt, kLong, kULong};
    const std::vector<uint64_t> values = {0, 1, 2, 0x80, 0x100, 0x8000, 0xFFFF};
    std::string globals = "bit gb;\n", locals = "    bit d;\n";
    std::vector<Case> cases;
    for (size_t i = 0; i < std::size(types); ++i) {
        const Type& t = types[i];
        const std::string I = std::to_string(i), L = "l" + I, G = "g" + I, F = "f" + I + "()";
        globals += std::string(t.name) + " " + G + ";\n" + t.name + " f" + I + "(void) { return " + G + "; }\n";
        locals += std::string("    ") + t.name + " " + L + ";\n";
        for (uint64_t u : bltest::DistinctValuesCutTo(values, t.size)) {
            const int nz = u != 0;
            const std::string set = "    " + L + " = " + Const(t, u) + ";\n    " + G + " = " + L + ";\n";
            const std::string what = std::string(t.name) + " " + std::to_string(u);
            for (const std::string& src : {Const(t, u), L, G, F}) {
                cases.push_back({set + "    d = !" + std::to_string(nz) + ";\n    d = " + src + ";\n    r = d;\n", nz, what + ": d = " + src, kUChar});
                cases.push_back({set + "    gb = !" + std::to_string(nz) + ";\n    gb = " + src + ";\n    r = gb;\n", nz, what + ": gb = " + src, kUChar});
            }
        }
    }
    RunAll(globals, cases, 16, locals);
}

// Calls: arguments written to the callee's parameter areas (constants, variables, the results of
// other calls), one- and two-byte results stored directly, copied into a register for use in an
// expression, or dropped.
TEST(Kcc1aRunCalls, ArgumentsAndResults) {
    const std::string functions =
        "unsigned char seen;\n"
        "unsigned char add(unsigned char a, unsigned char b) { return a + b; }\n"
        "signed char neg(signed char a) { return -a; }\n"
        "long widen(unsigned char a, long b) { return b - a; }\n"
        "unsigned long pass(unsigned long w) { return w; }\n"
        "void note(unsigned char v) { seen = v; }\n"
        "unsigned char gx;\n"
        "long gl;\n";
    const std::vector<Case> cases = {
        {"    r = add(0x12, 0x34);\n", 0x46, "constants stored straight from A", kUChar},
        {"    gx = 0xF0;\n    r = add(gx, 0x20);\n", 0x10, "a variable argument, wrapping", kUChar},
        {"    r = add(add(1, 2), add(3, 4));\n", 10, "the results of calls as arguments", kUChar},
        {"    r = add(5, 6) + 7;\n", 18, "a result in an expression", kUChar},
        {"    r = neg(-128);\n", -128, "signed result", kSChar},
        {"    r = neg(0x7F);\n", -127, "signed result", kSChar},
        {"    r = widen(1, 0x0100);\n", 0x00FF, "two-byte argument and result, low byte first", kLong},
        {"    gl = 0x7FFF;\n    r = widen(0xFF, gl);\n", 0x7F00, "a two-byte variable argument", kLong},
        {"    r = pass(255);\n", 0x00FF, "255 as a two-byte argument", kULong},
        {"    r = pass(0xFFFF);\n", 0xFFFF, "FFFFH as a two-byte argument", kULong},
        {"    r = pass(0);\n", 0, "zero as a two-byte argument", kULong},
        {"    r = pass(0x8001) + 0x7FFF;\n", 0x0000, "a two-byte result in an expression", kULong},
        {"    note(0x5A);\n    r = seen;\n", 0x5A, "a void function's argument", kUChar},
        {"    add(9, 9);\n    r = 3;\n", 3, "a result not used", kUChar},
    };
    RunAll(functions, cases);
}

// Locals that address memory: a pointer walked over a data array, and the members of a local
// and of a global structure (the structure's name plus the member's offset).
TEST(Kcc1aRunPointers, LocalPointersAndStructureMembers) {
    const std::string functions =
        "unsigned char buf[4];\n"
        "struct rec { unsigned char a; long b; unsigned char c[2]; };\n"
        "struct rec grec;\n"
        "unsigned char walk(unsigned char a)\n{\n    unsigned char *p;\n    unsigned char i;\n"
        "    p = buf;\n    i = 0;\n    while (i != 4) {\n        *p = a + i;\n        p++;\n        i++;\n    }\n"
        "    p = buf + 2;\n    return *p;\n}\n"
        "long members(unsigned char x)\n{\n    struct rec s;\n    s.a = x;\n    s.b = 300;\n    s.c[1] = 7;\n"
        "    s.b = s.b + s.a + s.c[1];\n    grec.b = s.b - 1;\n    grec.c[0] = s.a;\n    return s.b;\n}\n";
    const std::vector<Case> cases = {
        {"    r = walk(10);\n", 12, "read through a local pointer", kUChar},
        {"    walk(0x20);\n    r = buf[3];\n", 0x23, "stored through a local pointer", kUChar},
        {"    r = members(5);\n", 312, "a local structure's members", kLong},
        {"    members(9);\n    r = grec.b;\n", 315, "a global structure's member", kLong},
        {"    members(9);\n    r = grec.c[0];\n", 9, "a global structure's array member", kUChar},
    };
    RunAll(functions, cases);
}

// Pointers read and written through a pointer to them, and whole structures copied through a
// pointer both ways and to and from an element of a variable index, member by member as C says,
// over a table of values.
TEST(Kcc1aRunPointers, PointersToPointersAndStructureCopies) {
    const std::string globals =
        "struct rec { unsigned char a; long b; unsigned char c[2]; };\n"
        "struct rec gs;\nstruct rec gt;\nstruct rec *gp;\nstruct rec garr[3];\n"
        "unsigned char gh;\nunsigned char gk;\nunsigned char *gq;\nunsigned char **gpp;\nunsigned char gi;\n"
        "void fill(unsigned char v)\n{\n    gs.a = v;\n    gs.b = v;\n    gs.b = gs.b - 2;\n    gs.c[0] = 1;\n"
        "    gs.c[1] = v + 7;\n}\n";
    std::vector<Case> cases;
    for (unsigned v : {0x00u, 0x5Au, 0xFFu}) {
        const std::string x = std::to_string(v), at = " at " + x;
        const int64_t b = static_cast<int64_t>(v) - 2, c1 = (v + 7) & 0xFF;
        cases.push_back({"    gh = " + x + ";\n    gq = &gh;\n    gpp = &gq;\n    r = **gpp;\n", v, "**pp" + at, kUChar});
        cases.push_back({"    gk = 0;\n    gq = &gh;\n    gpp = &gq;\n    *gpp = &gk;\n    **gpp = " + x + ";\n    r = gk;\n", v,
                         "*pp = &k, then **pp stored" + at, kUChar});
        cases.push_back({"    gk = " + x + ";\n    gq = &gh;\n    gpp = &gq;\n    *gpp = &gk;\n    r = *gq;\n", v,
                         "*pp = &k, read through the pointer" + at, kUChar});
        cases.push_back({"    fill(" + x + ");\n    gp = &gs;\n    gt = *gp;\n    r = gt.b;\n", b, "copied from *p" + at, kLong});
        cases.push_back({"    fill(" + x + ");\n    gt = gs;\n    gs.a = 0;\n    gp = &gs;\n    *gp = gt;\n    r = gs.a;\n", v,
                         "copied to *p" + at, kUChar});
        for (unsigned k = 0; k < 3; ++k) {
            const std::string i = std::to_string(k), where = " at " + x + ", element " + i;
            cases.push_back({"    fill(" + x + ");\n    gi = " + i + ";\n    garr[gi] = gs;\n    gs.c[1] = 0;\n    r = garr[" + i + "].c[1];\n",
                             c1, "copied to a[i]" + where, kUChar});
            cases.push_back({"    fill(" + x + ");\n    garr[" + i + "] = gs;\n    gi = " + i + ";\n    gt = garr[gi];\n    r = gt.b;\n", b,
                             "copied from a[i]" + where, kLong});
            cases.push_back({"    fill(" + x + ");\n    gi = " + i + ";\n    gp = &garr[gi];\n    *gp = gs;\n    gt = garr[gi];\n"
                             "    r = gt.a;\n",
                             v, "copied to *p, p = &a[i]" + where, kUChar});
        }
    }
    RunAll(globals, cases, 10);
}

// String literals: each is a RAM copy that STARTUP fills from its ROM table before main runs, up
// to and with its terminating zero.
TEST(Kcc1aRunStrings, LiteralsAreCopiedIntoRamAtStartUp) {
    const std::string functions =
        "unsigned char *s;\n"
        "unsigned char *t;\n"
        "unsigned char length(unsigned char *p)\n{\n    unsigned char n;\n    n = 0;\n"
        "    while (*p != 0) {\n        p++;\n        n++;\n    }\n    return n;\n}\n"
        "void pick(void)\n{\n    s = \"QX48\";\n    t = \"\\x81z\";\n}\n";
    const std::vector<Case> cases = {
        {"    pick();\n    r = s[0];\n", 'Q', "the first character", kUChar},
        {"    pick();\n    r = s[3];\n", '8', "the last character", kUChar},
        {"    pick();\n    r = s[4];\n", 0, "the terminating zero", kUChar},
        {"    pick();\n    r = length(s);\n", 4, "walked to its end", kUChar},
        {"    pick();\n    r = t[0];\n", 0x81, "a byte of 128 and above", kUChar},
        {"    pick();\n    r = length(t);\n", 2, "the second literal", kUChar},
    };
    RunAll(functions, cases);
}

#if !KCC1_RUN_MULTI_ROM
// Globals initialised without a plain const live in RAM and are set by STARTUP before main runs
// (a const volatile one too, read from its RAM each time); a scalar constant is read as its value
// and has its table.
TEST(Kcc1aRunStartUp, InitialisedRamVariablesAreSetBeforeMain) {
    const std::string globals =
        "unsigned char v = 0xC3;\n"
        "signed char sc = -5;\n"
        "long lw = 0x1234;\n"
        "unsigned long ul = 0xFE01;\n"
        "unsigned char arr[3] = {5, 0x80, 0xFF};\n"
        "unsigned char open[] = {9, 8};\n"
        "struct pair { unsigned char a; long b; } st = {1, -2};\n"
        "const volatile unsigned char cv = 7;\n"
        "const unsigned char cc = 0x9A;\n"
        "const long cl = -300;\n"
        "unsigned char *s;\n"
        "void pick(void)\n{\n    s = \"ok\";\n}\n"
        "unsigned char count(void)\n{\n    static unsigned char n = 5;\n    n++;\n    return n;\n}\n";
    const std::vector<Case> cases = {
        {"    r = v;\n", 0xC3, "an unsigned char", kUChar},
        {"    r = sc;\n", -5, "a signed char", kSChar},
        {"    r = lw;\n", 0x1234, "a long", kLong},
        {"    r = ul;\n", 0xFE01, "an unsigned long", kULong},
        {"    r = arr[0] + arr[1];\n", 0x85, "array elements", kUChar},
        {"    r = arr[2];\n", 0xFF, "the last initialised element", kUChar},
        {"    r = open[1] + sizeof open;\n", 10, "an array sized by its initialiser", kUChar},
        {"    r = st.a;\n", 1, "a structure's first member", kUChar},
        {"    r = st.b;\n", -2, "a structure's long member", kLong},
        {"    r = cv;\n", 7, "a const volatile variable", kUChar},
        {"    v = v + 1;\n    r = v;\n", 0xC4, "an initialised variable written", kUChar},
        {"    r = cc + 1;\n", 0x9B, "a scalar constant", kUChar},
        {"    r = cl;\n", -300, "a long constant", kLong},
        {"    pick();\n    r = s[1];\n", 'k', "a string literal beside them", kUChar},
        {"    count();\n    r = count();\n", 7, "a static local set once", kUChar},
    };
    RunAll(globals, cases);
}
#endif

// Constant arrays declared in a function are tables of their own, read by index in place: in a
// called function (two of them with arrays of one name), in a block, in main, of one- and
// two-byte elements; every index of each table against what C reads.
TEST(Kcc1aRunTables, ConstArraysDeclaredInFunctions) {
    const uint8_t bytes[5] = {1, 0x7F, 0x80, 0xFF, 0x23};
    const int16_t words[3] = {0x1234, -2, 0x7F00};
    const std::string functions =
        "unsigned char pick(unsigned char i)\n{\n    const unsigned char t[5] = {1, 0x7F, 0x80, 0xFF, 0x23};\n    return t[i];\n}\n"
        "long word(unsigned char i)\n{\n    const long t[] = {0x1234, -2, 0x7F00};\n    return t[i];\n}\n"
        "unsigned char spick(unsigned char i)\n{\n    static const unsigned char t[5] = {1, 0x7F, 0x80, 0xFF, 0x23};\n"
        "    return t[i];\n}\n"
        "unsigned char gi;\n";
    std::vector<Case> cases;
    for (unsigned i = 0; i < 5; ++i) {
        cases.push_back({"    r = pick(" + std::to_string(i) + ");\n", bytes[i], "pick(" + std::to_string(i) + ")", kUChar});
        cases.push_back({"    r = spick(" + std::to_string(i) + ");\n", bytes[i], "a static table at " + std::to_string(i), kUChar});
        cases.push_back({"    gi = " + std::to_string(i) + ";\n    {\n        const signed char b[5] = {1, 0x7F, -128, -1, 0x23};\n"
                             "        r = b[gi] + 1;\n    }\n",
                         static_cast<int8_t>(bytes[i]) + 1, "a block's table at " + std::to_string(i), kInt});
    }
    for (unsigned i = 0; i < 3; ++i)
        cases.push_back({"    r = word(" + std::to_string(i) + ");\n", words[i], "word(" + std::to_string(i) + ")", kLong});
    RunAll(functions, cases);

    // main's own table, walked by a loop into the results
    std::string src = std::string(kGlobalsHead) + "unsigned char res[5] @ " + std::to_string(kResults) + ";\nunsigned char done @ " +
                      std::to_string(kDone) +
                      ";\nvoid main(void)\n{\n    const unsigned char t[5] = {1, 0x7F, 0x80, 0xFF, 0x23};\n    unsigned char i;\n"
                      "    for (i = 0; i < 5; i++)\n        res[i] = t[4 - i];\n    done = 0xA5;\n    for (;;)\n        ;\n}\n";
    bltest::TestProgram prog(kChip, kCompiler);
    prog.Add("t.c", src);
    ASSERT_TRUE(prog.Build()) << prog.log() << "\n" << src;
    bltest::SimRun run(kChip, prog.task());
    ASSERT_TRUE(run.ok()) << run.error();
    ASSERT_TRUE(bltest::RunUntilByte(run, kDone, kDoneMark)) << src;
    for (unsigned i = 0; i < 5; ++i) EXPECT_EQ(run.Ram(kResults + i), bytes[4 - i]) << "main's table at " << 4 - i;
}

// A compound assignment that C folds to a constant (&= 0, %= 1) into an element whose index holds
// a comparison, !, ||, && or ?:: the element the index picks becomes 0 and the others keep their
// values, over a table of the index's operands.
TEST(Kcc1aRunUpdates, FoldedUpdatesOfAnElementWithAComputedIndex) {
    struct Index {
        const char* text;  // over x and y
        std::function<int(int, int)> c;
    };
    const std::vector<Index> indexes = {
        {"(unsigned char)(gx > gy)", [](int x, int y) { return x > y; }},
        {"(unsigned char)(gx <= gy)", [](int x, int y) { return x <= y; }},
        {"(unsigned char)!gx", [](int x, int) { return !x; }},
        {"(unsigned char)(gx || gy)", [](int x, int y) { return x || y; }},
        {"(unsigned char)(gx && gy)", [](int x, int y) { return x && y; }},
        {"(gx > gy ? 2 : 0)", [](int x, int y) { return x > y ? 2 : 0; }},
        {"(gx ? gy & 1 : 2)", [](int x, int y) { return x ? (y & 1) : 2; }},
    };
    const std::vector<std::pair<const char*, const char*>> updates = {
        {"ga", "&= 0"}, {"gs", "%= 1"}, {"ga", "%= 1"}};
    std::vector<Case> cases;
    for (const Index& ix : indexes)
        for (const auto& [array, op] : updates)
            for (int x : {0, 1, 0xFF})
                for (int y : {0, 1, 0xFF}) {
                    const int k = ix.c(x, y);
                    const int parts[3] = {0x11, 0x22, 0x33};
                    int sum = 0;
                    for (int e = 0; e < 3; ++e) sum += e == k ? 0 : parts[e];
                    const std::string a = array;
                    cases.push_back({"    gx = " + std::to_string(x) + ";\n    gy = " + std::to_string(y) + ";\n    " + a + "[0] = 0x11;\n    " +
                                         a + "[1] = 0x22;\n    " + a + "[2] = 0x33;\n    " + a + "[" + ix.text + "] " + op +
                                         ";\n    r = " + a + "[0] + " + a + "[1] + " + a + "[2];\n",
                                     sum, a + "[" + ix.text + "] " + op + " at x " + std::to_string(x) + ", y " + std::to_string(y),
                                     kUChar});
                }
    RunAll("unsigned char ga[3];\nsigned char gs[3];\nunsigned char gx;\nunsigned char gy;\n", cases, 10);
}

// Switch statements over the operand types: the case values as one dense run (a chain of
// equality tests, middle bucket first), spread out and mixed, with and without default; every case
// value and the values next to it run through the dispatch. A case value the operand cannot hold
// makes no test and never matches.
struct SwitchForm {
    const char* name;
    std::vector<int64_t> cases;  // case k sets the result to k + 1
    bool withDefault;            // default sets 0x7F, else the result stays 0
    const char* operand;         // over x: the parameter itself, or a value held for the dispatch
};

// A case label of the value: a negative one as a difference, since the constant of a negation
// takes the smallest type that holds it, which may be unsigned (128 is an unsigned int here).
std::string CaseValue(int64_t v) { return v < 0 ? "(" + std::to_string(v + 1) + " - 1)" : std::to_string(v); }

void RunSwitches(const Type& t) {
    SCOPED_TRACE(t.name);
    const std::vector<SwitchForm> forms = {
        {"dense", {0, 1, 2, 3, 4, 5, 6, 7}, true, "x"},
        {"spread", {-2, 3, 100, 300, -300}, false, "x"},
        {"mixed", {1, 2, 3, 100, 101, 127, -128, 255, 0x7FFF, -1}, true, "(held = x)"},
    };
    std::string functions;
    std::vector<Case> cases;
    for (size_t f = 0; f < forms.size(); ++f) {
        const SwitchForm& form = forms[f];
        const std::string fn = std::string("sw") + std::to_string(f);
        functions += "unsigned char " + fn + "(" + t.name + " x)\n{\n    unsigned char v = 0;\n    switch (" + form.operand + ") {\n";
        for (size_t k = 0; k < form.cases.size(); ++k)
            functions += "    case " + CaseValue(form.cases[k]) + ": v = " + std::to_string(k + 1) + "; break;\n";
        if (form.withDefault) functions += "    default: v = 0x7F;\n";
        functions += "    }\n    return v;\n}\n";
        std::vector<int64_t> probes;
        for (int64_t c : form.cases)
            for (int64_t d = -1; d <= 1; ++d) probes.push_back(Converted(t, c + d));
        std::sort(probes.begin(), probes.end());
        probes.erase(std::unique(probes.begin(), probes.end()), probes.end());
        for (int64_t x : probes) {
            int64_t expected = form.withDefault ? 0x7F : 0;
            for (size_t k = 0; k < form.cases.size(); ++k)
                if (form.cases[k] == x) expected = static_cast<int64_t>(k + 1);
            cases.push_back({"    r = " + fn + "((" + t.name + ")" + std::to_string(x) + (t.size == 2 ? "L" : "") + ");\n",
                             expected, std::string(form.name) + " at " + std::to_string(x), kUChar});
        }
    }
    RunAll(t.name + std::string(" held;\n") + functions, cases);
}

TEST_P(Kcc1aRunTest, SwitchOverEveryCaseValue) { RunSwitches(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Types, Kcc1aRunTest, ::testing::Values(kUChar, kSChar, kInt, kLong, kULong),
                         [](const ::testing::TestParamInfo<Type>& i) {
                             std::string n = i.param.name;
                             for (char& c : n)
                                 if (c == ' ') c = '_';
                             return n;
                         });

} // namespace
