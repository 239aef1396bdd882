// Compare tables compiled by kcc2 and run in the simulator: every relation of every integer width,
// signed and unsigned, and of floats, over the boundary values of each width, with the operands in
// locals, banked globals, behind pointers and as constants on either side; each relation as an if
// condition, as a while condition and as a value. The six relations of one pair of operands leave
// their outcomes in the bits of one result byte, and every other relation is written negated, so
// that each rule is met jumping both ways.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "run_cases.h"

namespace {

using namespace runcases;

const char* const kRelations[] = {"==", "!=", "<", "<=", ">", ">="};

template <class T>
bool Holds(int rel, T x, T y) {
    switch (rel) {
    case 0: return x == y;
    case 1: return x != y;
    case 2: return x < y;
    case 3: return x <= y;
    case 4: return x > y;
    default: return x >= y;
    }
}

enum class Shape { If, While, Value };
const char* ShapeName(Shape s) { return s == Shape::If ? "if" : s == Shape::While ? "while" : "value"; }

// The relations of L and R (those of the mask) in the bits of v, then v into r. A negated
// relation's bit is set when it fails.
std::string Relations(Shape shape, const std::string& L, const std::string& R, unsigned negated, unsigned mask = 0x3F) {
    std::string code = "    v = 0;\n";
    for (int k = 0; k < 6; ++k) {
        if (!(mask & (1u << k))) continue;
        std::string cond = L + " " + kRelations[k] + " " + R;
        if (negated & (1u << k)) cond = "!(" + cond + ")";
        const std::string bit = Hex(1 << k);
        switch (shape) {
        case Shape::If: code += "    if (" + cond + ")\n        v = v | " + bit + ";\n"; break;
        case Shape::While: code += "    while (" + cond + ") {\n        v = v | " + bit + ";\n        break;\n    }\n"; break;
        case Shape::Value: code += "    w = " + cond + ";\n    v = v | (w << " + std::to_string(k) + ");\n"; break;
        }
    }
    return code + "    r = v;\n";
}

template <class T>
int64_t Outcomes(T x, T y, unsigned negated, unsigned mask = 0x3F) {
    int64_t bits = 0;
    for (int k = 0; k < 6; ++k)
        if (Holds(k, x, y) != ((negated & (1u << k)) != 0)) bits |= int64_t{1} << k;
    return bits & mask;
}

// A value form keeps each relation's value in a temporary of its own, and every function's locals
// take cells of their own: half of the relations to a case, and fewer cases to a program, keep
// them within the RAM of bank 0.
std::vector<unsigned> Masks(Shape shape) { return shape == Shape::Value ? std::vector<unsigned>{0x07, 0x38} : std::vector<unsigned>{0x3F}; }

unsigned Negated(size_t pair) { return pair % 2 ? 0x2A : 0x15; }

const char* kRelationNames = " (bits: == != < <= > >=)";

// The boundary values of a width: zero, one, the edges of both readings of every smaller width,
// and a value whose upper bytes are equal to another's so that a lower byte decides.
std::vector<uint64_t> Boundaries(int size) {
    static const uint64_t all[] = {0, 1, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    std::vector<uint64_t> v;
    for (uint64_t a : all)
        if (size == 4 || a < (1ull << (8 * size))) v.push_back(a);
    if (size == 2) v.push_back(0x80FF);
    if (size == 4) v.push_back(0x80007FFF);
    return v;
}

// Where the operands of an integer compare are.
enum class Operands { Locals, Globals, LocalAndGlobal, ConstantRight, ConstantLeft, Pointers };
const char* OperandsName(Operands o) {
    switch (o) {
    case Operands::Locals: return "locals";
    case Operands::Globals: return "globals";
    case Operands::LocalAndGlobal: return "global and local";
    case Operands::ConstantRight: return "variable and constant";
    case Operands::ConstantLeft: return "constant and variable";
    default: return "through pointers";
    }
}

// The pairs of a table: every boundary value against every other one; the value forms of wide
// operands (a temporary per relation, long code) meet a subset of them.
std::vector<uint64_t> TableValues(int size, Shape shape) {
    if (size == 2 && shape == Shape::Value) return {0, 1, 0x7FFF, 0x8000, 0xFFFF, 0x80FF};
    if (size == 4 && shape == Shape::Value) return {0, 1, 0xFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x80007FFF};
    return Boundaries(size);
}

// Cases to a program: the code of one program has to fit a bank of program memory, and the locals
// and temporaries of all its functions the RAM of bank 0.
// Operands in banked globals or behind pointers take the longest code.
size_t PerProgram(int size, Shape shape, Operands where) {
    if (shape == Shape::Value) return size == 1 ? 20 : 10;
    const bool banked = where == Operands::Globals || where == Operands::Pointers;
    return size == 1 ? 80 : size == 2 ? (banked ? 20 : 40) : (banked ? 8 : 20);
}

void RunIntegerTable(const IntType& t, Shape shape, Operands where) {
    const std::string T = t.name;
    const std::vector<uint64_t> values = TableValues(t.size, shape);
    std::vector<Case> cases;
    for (uint64_t xv : values)
        for (uint64_t yv : values) {
            const int64_t x = Converted(t, static_cast<int64_t>(xv)), y = Converted(t, static_cast<int64_t>(yv));
            const std::string X = Const(t, xv), Y = Const(t, yv);
            std::string setup, L, R;
            switch (where) {
            case Operands::Locals: setup = "    x = " + X + ";\n    y = " + Y + ";\n", L = "x", R = "y"; break;
            case Operands::Globals: setup = "    gx = " + X + ";\n    gy = " + Y + ";\n", L = "gx", R = "gy"; break;
            case Operands::LocalAndGlobal: setup = "    gx = " + X + ";\n    y = " + Y + ";\n", L = "gx", R = "y"; break;
            case Operands::ConstantRight: setup = "    x = " + X + ";\n", L = "x", R = Y; break;
            case Operands::ConstantLeft: setup = "    y = " + Y + ";\n", L = X, R = "y"; break;
            case Operands::Pointers:
                setup = "    gx = " + X + ";\n    gy = " + Y + ";\n    px = &gx;\n    py = &gy;\n", L = "*px", R = "*py";
                break;
            }
            for (unsigned mask : Masks(shape)) {
                const unsigned neg = Negated(cases.size());
                cases.push_back({setup + Relations(shape, L, R, neg, mask), Outcomes(x, y, neg, mask),
                                 T + " " + std::to_string(x) + " and " + std::to_string(y) + ", " + OperandsName(where) + ", " +
                                     ShapeName(shape) + kRelationNames});
            }
        }
    SCOPED_TRACE(T + ", " + OperandsName(where) + ", " + ShapeName(shape));
    RunInParts(T + " gx;\n" + T + " gy;\n", "    " + T + " x;\n    " + T + " y;\n    " + T +
                                                   " *px;\n    " + T + " *py;\n    unsigned char v;\n    unsigned char w;\n",
                  cases, PerProgram(t.size, shape, where));
}

const IntType& Type(const char* name) {
    for (const IntType& t : kTypes)
        if (std::string(t.name) == name) return t;
    return kTypes[0];
}

// Each type's tables in several tests: if conditions between variables, between banked globals,
// with a constant on either side, through pointers; while conditions; values.
void RunTables(const char* name, Shape shape, std::initializer_list<Operands> where) {
    for (Operands o : where) RunIntegerTable(Type(name), shape, o);
}

#define COMPARE_TABLES(Name, type)                                                                                         \
    TEST(CompareTables, Name##Locals) { RunTables(type, Shape::If, {Operands::Locals}); }                                \
    TEST(CompareTables, Name##LocalAndGlobal) { RunTables(type, Shape::If, {Operands::LocalAndGlobal}); }                \
    TEST(CompareTables, Name##Globals) { RunTables(type, Shape::If, {Operands::Globals}); }                              \
    TEST(CompareTables, Name##Constants) { RunTables(type, Shape::If, {Operands::ConstantRight, Operands::ConstantLeft}); } \
    TEST(CompareTables, Name##Pointers) { RunTables(type, Shape::If, {Operands::Pointers}); }                            \
    TEST(CompareTables, Name##Loops) { RunTables(type, Shape::While, {Operands::Locals, Operands::ConstantRight}); }     \
    TEST(CompareTables, Name##Values) { RunTables(type, Shape::Value, {Operands::Locals}); }                             \
    TEST(CompareTables, Name##ValuesOfGlobals) { RunTables(type, Shape::Value, {Operands::LocalAndGlobal}); }

COMPARE_TABLES(UnsignedChar, "unsigned char")
COMPARE_TABLES(SignedChar, "signed char")
COMPARE_TABLES(Int, "int")
COMPARE_TABLES(UnsignedInt, "unsigned int")
COMPARE_TABLES(Long, "long")
COMPARE_TABLES(UnsignedLong, "unsigned long")

// Floats: both zeros, values of both signs, values with equal exponents and different mantissas
// (down to the last bit), the largest and a tiny normal value. Their bits are set through a union
// so that -0.0 is exact.
const float kFloats[] = {-0.0f, 0.0f, 1.0f, -1.0f, 1.5f, 1.25f, -1.5f, 1.00000012f, 2.0f, 3.0e38f, -3.0e38f, 1.0e-30f};

std::string FloatName(float f) {
    char buf[48];
    std::snprintf(buf, sizeof buf, std::signbit(f) && f == 0 ? "-0.0" : "%.9g", static_cast<double>(f));
    return buf;
}

std::string SetFloat(const char* var, float f) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "    %s.u = 0x%08XUL;\n", var, static_cast<unsigned>(FloatBits(f)));
    return buf;
}

// The value forms (a temporary per relation) meet the pairs of both zeros, values of both signs
// and the largest value.
bool InValueSubset(float x, float y) {
    auto in = [](float f) { return f == 0 || f == 1.0f || f == -1.0f || f == 1.5f || f == 1.25f || f == 3.0e38f; };
    return in(x) && in(y);
}

void RunFloatTable(Shape shape, bool constantRight) {
    // Constants on the right: zero (its own rules) and values of both signs.
    const char* constants[] = {"0.0", "1.0", "-1.5", "1.25"};
    const float constantValues[] = {0.0f, 1.0f, -1.5f, 1.25f};
    std::vector<Case> cases;
    for (float x : kFloats) {
        if (constantRight) {
            for (size_t k = 0; k < std::size(constants); ++k)
                for (unsigned mask : Masks(shape)) {
                    const unsigned neg = Negated(cases.size());
                    cases.push_back({SetFloat("a", x) + Relations(shape, "a.f", constants[k], neg, mask), Outcomes(x, constantValues[k], neg, mask),
                                     "float " + FloatName(x) + " and constant " + constants[k] + ", " + ShapeName(shape) + kRelationNames});
                }
            continue;
        }
        for (float y : kFloats)
            for (unsigned mask : Masks(shape)) {
                if (shape == Shape::Value && !InValueSubset(x, y)) continue;
                const unsigned neg = Negated(cases.size());
                cases.push_back({SetFloat("a", x) + SetFloat("b", y) + Relations(shape, "a.f", "b.f", neg, mask), Outcomes(x, y, neg, mask),
                                 "float " + FloatName(x) + " and " + FloatName(y) + ", " + ShapeName(shape) + kRelationNames});
            }
    }
    SCOPED_TRACE(std::string("float, ") + ShapeName(shape) + (constantRight ? ", constants" : ""));
    RunInParts("", "    union { float f; unsigned long u; } a, b;\n    unsigned char v;\n    unsigned char w;\n", cases,
                  shape == Shape::Value ? 20 : 30);
}

TEST(CompareTables, FloatConditions) {
    RunFloatTable(Shape::If, false);
    RunFloatTable(Shape::If, true);
}
TEST(CompareTables, FloatLoops) { RunFloatTable(Shape::While, false); }
TEST(CompareTables, FloatValues) {
    RunFloatTable(Shape::Value, false);
    RunFloatTable(Shape::Value, true);
}

// Single-bit tests and masked compares of a byte as while conditions and as values (the if forms
// have their own tables): the bit set and clear, the masked value below, equal to and above the
// constant. The byte is a local, a banked global or behind a pointer.
TEST(CompareTables, BitTestsAndMasksAsLoopsAndValues) {
    struct Place {
        const char* name;
        const char* x;
        const char* set;  // statements that put X (the value) where x reads it
    };
    const Place places[] = {{"local", "x", "    x = X;\n"}, {"global", "gx", "    gx = X;\n"}, {"through a pointer", "*p", "    p = &gx;\n    gx = X;\n"}};
    for (const Place& place : places) {
        std::vector<Case> cases;
        auto add = [&](int value, const std::vector<std::pair<std::string, bool>>& conds, const std::string& what) {
            for (Shape shape : {Shape::While, Shape::Value}) {
                std::string set = place.set;
                set.replace(set.find('X'), 1, Hex(value));
                std::string code = set + "    v = 0;\n";
                int64_t expected = 0;
                for (size_t k = 0; k < conds.size(); ++k) {
                    const std::string bit = Hex(1 << k);
                    if (shape == Shape::While)
                        code += "    while (" + conds[k].first + ") {\n        v = v | " + bit + ";\n        break;\n    }\n";
                    else
                        code += "    w = " + conds[k].first + ";\n    v = v | (w << " + std::to_string(k) + ");\n";
                    if (conds[k].second) expected |= int64_t{1} << k;
                }
                cases.push_back({code + "    r = v;\n", expected, std::string(place.name) + " " + Hex(value) + " " + what + ", " + ShapeName(shape)});
            }
        };
        const std::string x = place.x;
        for (int k = 0; k < 8; ++k) {
            const int m = 1 << k;
            const std::string M = Hex(m);
            for (int v : {m, 0xFF ^ m}) {
                const bool set = (v & m) != 0;
                add(v,
                    {{"(" + x + " & " + M + ") != 0", set},
                     {"(" + x + " & " + M + ") == 0", !set},
                     {"(" + x + " & " + M + ") == " + M, set},
                     {"(" + x + " & " + M + ") != " + M, !set},
                     {"!(" + x + " & " + M + ")", !set}},
                    "bit " + std::to_string(k));
            }
        }
        for (int v : {0x00, 0x3C, 0x7F, 0xC3, 0xFF}) {
            const int a = v & 0x3C, o = v | 0x0C, e = v ^ 0xF0;
            add(v,
                {{"(" + x + " & 0x3C) == 0", a == 0},
                 {"(" + x + " & 0x3C) != 0x3C", a != 0x3C},
                 {"(" + x + " & 0x3C) < 0x20", a < 0x20},
                 {"(" + x + " & 0x3C) >= 0x20", a >= 0x20},
                 {"(" + x + " | 0x0C) > 0x7F", o > 0x7F},
                 {"(" + x + " ^ 0xF0) <= 0x3C", e <= 0x3C}},
                "masked");
        }
        SCOPED_TRACE(place.name);
        RunInParts("unsigned char gx;\n", "    unsigned char x;\n    unsigned char *p;\n    unsigned char v;\n    unsigned char w;\n", cases,
                      10);
    }
}

// One-bit values with constants on either side, complement and logical not, in place, compared
// with constants, with a byte holding 0 or 1 and with each other, as conditions and as values:
// every pair of bit values and both byte values.
TEST(CompareTables, BitTypeOperationsAndCompares) {
    struct BitCase {
        const char* text;  // statements over the bits a, b, c and the byte x that leave the result in r
        int (*c)(int a, int b, int x);
    };
    const BitCase ops[] = {
        {"r = a & 0;", [](int, int, int) { return 0; }},
        {"r = 0 & a;", [](int, int, int) { return 0; }},
        {"r = a & 1;", [](int a, int, int) { return a; }},
        {"r = 1 & a;", [](int a, int, int) { return a; }},
        {"r = a | 0;", [](int a, int, int) { return a; }},
        {"r = 0 | a;", [](int a, int, int) { return a; }},
        {"r = a | 1;", [](int, int, int) { return 1; }},
        {"r = 1 | a;", [](int, int, int) { return 1; }},
        {"r = a ^ 0;", [](int a, int, int) { return a; }},
        {"r = a ^ 1;", [](int a, int, int) { return a ^ 1; }},
        {"r = 1 ^ a;", [](int a, int, int) { return a ^ 1; }},
        {"c = ~a;\n    r = c;", [](int a, int, int) { return a ^ 1; }},
        {"c = ~(a & b);\n    r = c;", [](int a, int b, int) { return (a & b) ^ 1; }},
        {"r = !a;", [](int a, int, int) { return a ^ 1; }},
        {"c = !b;\n    r = c;", [](int, int b, int) { return b ^ 1; }},
        {"c = a;\n    c = c & b;\n    r = c;", [](int a, int b, int) { return a & b; }},
        {"c = a;\n    c = c | b;\n    r = c;", [](int a, int b, int) { return a | b; }},
        {"c = a;\n    c = c ^ b;\n    r = c;", [](int a, int b, int) { return a ^ b; }},
        {"r = 2;\n    if (a > 0)\n        r = 1;", [](int a, int, int) { return a > 0 ? 1 : 2; }},
        {"r = 2;\n    if (a >= 1)\n        r = 1;", [](int a, int, int) { return a >= 1 ? 1 : 2; }},
        {"r = 2;\n    if (a < 1)\n        r = 1;", [](int a, int, int) { return a < 1 ? 1 : 2; }},
        {"r = 2;\n    if (a <= 0)\n        r = 1;", [](int a, int, int) { return a <= 0 ? 1 : 2; }},
        {"r = 2;\n    if (a == x)\n        r = 1;", [](int a, int, int x) { return a == x ? 1 : 2; }},
        {"r = 2;\n    if (x != b)\n        r = 1;", [](int, int b, int x) { return x != b ? 1 : 2; }},
        {"c = a ^ b;\n    r = 2;\n    if (c == a)\n        r = 1;", [](int a, int b, int) { return (a ^ b) == a ? 1 : 2; }},
        {"c = a | b;\n    r = 2;\n    if (b != c)\n        r = 1;", [](int a, int b, int) { return b != (a | b) ? 1 : 2; }},
        {"r = 2;\n    while (a == b) {\n        r = 1;\n        break;\n    }", [](int a, int b, int) { return a == b ? 1 : 2; }},
        {"r = 2;\n    while (!(a != 1)) {\n        r = 1;\n        break;\n    }", [](int a, int, int) { return a == 1 ? 1 : 2; }},
        {"v = a == b;\n    r = v;", [](int a, int b, int) { return a == b ? 1 : 0; }},
        {"v = a != 1;\n    r = v;", [](int a, int, int) { return a != 1 ? 1 : 0; }},
        {"v = !(a == x);\n    r = v;", [](int a, int, int x) { return a == x ? 0 : 1; }},
    };
    std::vector<Case> cases;
    for (const BitCase& op : ops)
        for (int a : {0, 1})
            for (int b : {0, 1})
                for (int x : {0, 1}) {
                    if (x == 1 && std::string(op.text).find('x') == std::string::npos) continue;
                    cases.push_back({"    a = " + std::to_string(a) + ";\n    b = " + std::to_string(b) + ";\n    c = " +
                                         std::to_string(a ^ 1) + ";\n    x = " + std::to_string(x) + ";\n    " + op.text + "\n",
                                     op.c(a, b, x),
                                     std::string(op.text) + " a " + std::to_string(a) + ", b " + std::to_string(b) + ", x " + std::to_string(x)});
                }
    RunInParts("", "    bit a;\n    bit b;\n    bit c;\n    unsigned char x;\n    unsigned char v;\n", cases, 40);
}

} // namespace
