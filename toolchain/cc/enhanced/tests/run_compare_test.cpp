// Compare and branch compiled by kcc2 and run in the simulator: 2- and 4-byte integers, floats,
// single-bit tests and masked compares, each condition taken and not taken, checked against
// what C says for the same operands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "run_cases.h"

namespace {

using namespace runcases;

const char* const kRelations[] = {"==", "!=", "<", "<=", ">", ">="};

template <class T>
bool Holds(const std::string& rel, T x, T y) {
    return rel == "==" ? x == y : rel == "!=" ? x != y : rel == "<" ? x < y : rel == "<=" ? x <= y : rel == ">" ? x > y : x >= y;
}

// r is 1 when the condition holds and 2 when it does not. The compiler jumps over the statement
// when the condition fails; written negated, the condition is the jump itself. Tables alternate
// the two, so that each relation's rule is met in both directions.
Case Branch(const std::string& setup, const std::string& cond, bool holds, const std::string& name, bool negated) {
    const std::string code = !negated ? "    r = 2;\n    if (" + cond + ")\n        r = 1;\n"
                                      : "    r = 1;\n    if (!(" + cond + "))\n        r = 2;\n";
    return {setup + code, holds ? 1 : 2, name};
}

// The operand values of the integer compares: the boundaries of both readings, and values whose
// top bytes are equal, so that the lower bytes decide.
std::vector<uint64_t> CompareValues(int size) {
    if (size == 2) return {0x0000, 0x0001, 0x00FF, 0x7FFF, 0x8000, 0x8001, 0xFFFF};
    return {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x12345678, 0x12355678, 0x12345679};
}

// The right operands met by a global: zero, the sign edge, all ones.
std::vector<uint64_t> FewValues(int size) { return size == 2 ? std::vector<uint64_t>{0, 0x8000, 0xFFFF} : std::vector<uint64_t>{0, 0x80000000, 0xFFFFFFFF}; }

// Integers of 2 and 4 bytes, signed and unsigned: two locals, a local against constants of the
// type (zero among them), a global against a local, and a byte widened to the type. Each form is
// a program of its own, so that the locals and the loaded operands fit the chip's RAM.
void RunWideCompares(int size) {
    for (const IntType& t : kTypes) {
        if (t.size != size) continue;
        const std::string T = t.name;
        const std::vector<uint64_t> values = CompareValues(t.size), few = FewValues(t.size);
        std::vector<Case> locals, constants, globals, bytes;
        for (uint64_t xv : values)
            for (uint64_t yv : values)
                for (const char* rel : kRelations) {
                    const int64_t x = Converted(t, static_cast<int64_t>(xv)), y = Converted(t, static_cast<int64_t>(yv));
                    const bool holds = Holds(rel, x, y);
                    const std::string what = T + " " + std::to_string(x) + " " + rel + " " + std::to_string(y);
                    const std::string X = Const(t, xv), Y = Const(t, yv);
                    locals.push_back(Branch("    x = " + X + ";\n    y = " + Y + ";\n", std::string("x ") + rel + " y", holds,
                                            what + " (locals)", locals.size() % 2 == 1));
                    constants.push_back(Branch("    x = " + X + ";\n", std::string("x ") + rel + " " + Y, holds, what + " (constant)",
                                               constants.size() % 2 == 1));
                    if (std::find(few.begin(), few.end(), yv) != few.end())
                        globals.push_back(Branch("    gx = " + X + ";\n    y = " + Y + ";\n", std::string("gx ") + rel + " y", holds,
                                                 what + " (global)", globals.size() % 2 == 1));
                }
        for (int b : kBytes)
            for (uint64_t yv : {0x7Full, 0x80ull, 0x100ull})
                for (const char* rel : kRelations) {
                    const int64_t y = Converted(t, static_cast<int64_t>(yv));
                    bytes.push_back(Branch("    b = " + Hex(b) + ";\n", std::string("(") + T + ")b " + rel + " " + Const(t, yv),
                                           Holds(rel, static_cast<int64_t>(b), y), T + " byte " + Hex(b) + " " + rel + " " + std::to_string(y),
                                           bytes.size() % 2 == 1));
                }
        SCOPED_TRACE(T);
        RunAll("", "    " + T + " x;\n    " + T + " y;\n", locals);
        RunAll("", "    " + T + " x;\n", constants);
        RunAll(T + " gx;\n", "    " + T + " y;\n", globals);
        RunAll("", "    unsigned char b;\n", bytes);
    }
}

TEST(CompiledCompares, TwoByteIntegers) { RunWideCompares(2); }
TEST(CompiledCompares, FourByteIntegers) { RunWideCompares(4); }

// Signed against unsigned: C converts the signed operand to the unsigned type, so a negative
// value compares as a large one.
TEST(CompiledCompares, SignedMetByUnsigned) {
    for (int size : {2, 4}) {
        const IntType& u = size == 2 ? kTypes[3] : kTypes[5];
        const IntType& s = size == 2 ? kTypes[2] : kTypes[4];
        const std::vector<uint64_t> values = CompareValues(size), few = FewValues(size);
        std::vector<Case> locals, globals;
        for (uint64_t xv : values)
            for (uint64_t yv : values)
                for (const char* rel : kRelations) {
                    const bool holds = Holds(rel, xv, yv);
                    const std::string what = std::string(u.name) + " " + std::to_string(xv) + " " + rel + " " + s.name + " " +
                                             std::to_string(Converted(s, static_cast<int64_t>(yv)));
                    locals.push_back(Branch("    x = " + Const(u, xv) + ";\n    y = " + Const(s, yv) + ";\n", std::string("x ") + rel + " y",
                                            holds, what + " (locals)", locals.size() % 2 == 1));
                    if (std::find(few.begin(), few.end(), yv) != few.end())
                        globals.push_back(Branch("    x = " + Const(u, xv) + ";\n    gy = " + Const(s, yv) + ";\n",
                                                 std::string("x ") + rel + " gy", holds, what + " (global)", globals.size() % 2 == 1));
                }
        SCOPED_TRACE(u.name);
        RunAll("", std::string("    ") + u.name + " x;\n    " + s.name + " y;\n", locals);
        RunAll(std::string(s.name) + " gy;\n", std::string("    ") + u.name + " x;\n", globals);
    }
}

// An unsigned byte against a negative constant or a signed byte: a negative right operand is
// below every unsigned byte and equal to none, whatever its bits. The byte is a local (all six
// relations against a constant) or a global (equality); the signed byte a local or a global,
// ordered only (equality of two bytes compares their bits).
TEST(CompiledCompares, UnsignedByteMetBySignedByte) {
    std::vector<Case> cases;
    for (int u : kBytes)
        for (const char* rel : kRelations) {
            const bool equality = rel[1] == '=' && rel[0] != '<' && rel[0] != '>';
            // -128 is an int (128 is no char constant); cast, it is the signed byte 80H.
            for (const auto& [c, C] : {std::pair{-1, "-1"}, {-127, "-127"}, {-128, "-128"}, {-128, "(signed char)-128"}}) {
                const std::string what = Hex(u) + " " + rel + " " + C;
                cases.push_back(Branch("    u = " + Hex(u) + ";\n", std::string("u ") + rel + " " + C, Holds(rel, u, c), what + " (local)",
                                       cases.size() % 2 == 1));
                if (equality)
                    cases.push_back(Branch("    gu = " + Hex(u) + ";\n", std::string("gu ") + rel + " " + C, Holds(rel, u, c), what + " (global)",
                                           cases.size() % 2 == 1));
            }
            if (equality) continue;
            for (int t : {-1, -128, 0, 1, 127}) {
                const std::string what = Hex(u) + " " + rel + " signed char " + std::to_string(t);
                cases.push_back(Branch("    u = " + Hex(u) + ";\n    t = " + std::to_string(t) + ";\n", std::string("u ") + rel + " t",
                                       Holds(rel, u, t), what + " (local)", cases.size() % 2 == 1));
                cases.push_back(Branch("    u = " + Hex(u) + ";\n    gt = " + std::to_string(t) + ";\n", std::string("u ") + rel + " gt",
                                       Holds(rel, u, t), what + " (global)", cases.size() % 2 == 1));
            }
        }
    RunAll("unsigned char gu;\nsigned char gt;\n", "    unsigned char u;\n    signed char t;\n", cases);
}

// Pointers against null, and an unsigned int against 255 (decided on its high byte).
TEST(CompiledCompares, PointerNullAndHighByte) {
    std::vector<Case> cases;
    for (bool null : {false, true})
        for (const char* rel : {"==", "!="}) {
            const std::string setup = null ? "    p = 0;\n" : "    p = &g;\n";
            for (bool negated : {false, true})
                cases.push_back(Branch(setup, std::string("p ") + rel + " 0", (rel[0] == '=') == null,
                                       std::string(null ? "null" : "&g") + " " + rel + " 0", negated));
        }
    for (uint64_t v : {0x0000ull, 0x00FFull, 0x0100ull, 0x7FFFull, 0xFFFFull})
        for (bool negated : {false, true})
            cases.push_back(Branch("    u = " + Const(kTypes[3], v) + ";\n", "u <= 255", v <= 255, std::to_string(v) + " <= 255", negated));
    RunAll("unsigned char g;\n", "    unsigned char *p;\n    unsigned int u;\n", cases);
}

// Floats against zero and for equality, compared on their bytes: no call. A float is zero when
// all its bits but the sign are: -0.0 (its bytes set through a union) equals 0.0 and +0.0.
TEST(CompiledCompares, FloatZeroAndEquality) {
    const uint32_t kMinusZero = 0x80000000;
    const float values[] = {0.0f, 1.0f, -1.0f, 0.5f, -2.5f, 1e10f, -1e-10f, 3.0e38f, -0.0f};
    std::vector<Case> cases;
    auto set = [&](const char* var, float f) {
        const uint32_t bits = FloatBits(f);
        char buf[64];
        std::snprintf(buf, sizeof buf, "    %s.u = 0x%08XUL;\n", var, static_cast<unsigned>(bits));
        return std::string(buf);
    };
    auto name = [&](float f) {
        char buf[48];
        std::snprintf(buf, sizeof buf, FloatBits(f) == kMinusZero ? "-0.0" : "%.9g", static_cast<double>(f));
        return std::string(buf);
    };
    for (float x : values) {
        for (const char* rel : {"==", "!="})
            for (bool negated : {false, true})
                cases.push_back(Branch(set("a", x), std::string("a.f ") + rel + " 0.0", Holds(rel, x, 0.0f), name(x) + " " + rel + " 0", negated));
        for (float y : values)
            for (const char* rel : {"==", "!="})
                cases.push_back(Branch(set("a", x) + set("b", y), std::string("a.f ") + rel + " b.f", Holds(rel, x, y),
                                       name(x) + " " + rel + " " + name(y), cases.size() % 2 == 1));
    }
    RunAll("", "    union { float f; unsigned long u; } a, b;\n", cases);
}

// A float variable converted to unsigned long and the result tested against zero or compared
// with an unsigned long (fraction dropped toward zero; only values C defines, 0 up to 2^32).
TEST(CompiledCompares, FloatConvertedToUnsignedLong) {
    const float values[] = {0.0f, 0.75f, 1.0f, 1.5f, 255.5f, 65536.0f, 2147483648.0f, 4294967040.0f};
    const uint64_t limits[] = {0, 1, 255, 256, 0x80000000, 0xFFFFFFFF};
    std::vector<Case> cases;
    for (float f : values) {
        char lit[48];
        std::snprintf(lit, sizeof lit, "%.1f", static_cast<double>(f));
        const uint64_t v = static_cast<uint64_t>(f);
        for (bool negated : {false, true})
            cases.push_back(Branch(std::string("    f = ") + lit + ";\n", "(unsigned long)f", v != 0, std::string(lit) + " not zero", negated));
        for (uint64_t l : limits)
            cases.push_back(Branch(std::string("    f = ") + lit + ";\n    ul = " + Const(kTypes[5], l) + ";\n", "(unsigned long)f < ul",
                                   v < l, std::string(lit) + " < " + std::to_string(l), true));
    }
    RunAll("", "    float f;\n    unsigned long ul;\n", cases);
}

// Where the tested byte lives: a local (the bit is skipped on in place), a global (the byte goes
// through A), the byte a local or a global pointer points at.
struct BytePlace {
    const char* name;
    const char* x;  // the byte as the condition reads it
};
const BytePlace kBytePlaces[] = {{"local", "x"}, {"global", "gx"}, {"through a local pointer", "*p"}, {"through a global pointer", "*gp"}};
const char* kBytePlaceGlobals = "unsigned char gx, gy, *gp;\n";
const char* kBytePlaceLocals = "    unsigned char x, *p;\n";
std::string SetByte(const BytePlace& place, int v) {
    const std::string V = Hex(v);
    if (place.x[0] == 'x') return "    x = " + V + ";\n";
    if (place.x[0] == 'g') return "    gx = " + V + ";\n";
    return std::string(place.x[1] == 'p' ? "    p = &gy;\n" : "    gp = &gy;\n") + "    gy = " + V + ";\n";
}

// One bit of a byte: every bit set and clear (the other bits the opposite), tested against zero
// and against the mask.
TEST(CompiledCompares, SingleBitTests) {
    for (const BytePlace& place : kBytePlaces) {
        std::vector<Case> cases;
        for (int k = 0; k < 8; ++k) {
            const int m = 1 << k;
            const std::string M = Hex(m), x = place.x;
            for (int v : {m, 0xFF ^ m}) {
                const bool set = (v & m) != 0;
                const std::string what = std::string(place.name) + " " + Hex(v) + " bit " + std::to_string(k);
                // A banked byte is masked in A with the rules of the equality jumps only: its
                // conditions are written so that the compiled jump is an equality.
                const bool flip = place.x[0] == 'g' ? false : k % 2 == 1;
                cases.push_back(Branch(SetByte(place, v), x + " & " + M, set, what + " set", flip));
                cases.push_back(Branch(SetByte(place, v), "(" + x + " & " + M + ") == 0", !set, what + " == 0", !flip));
                cases.push_back(Branch(SetByte(place, v), "(" + x + " & " + M + ") == " + M, set, what + " == mask", !flip));
                cases.push_back(Branch(SetByte(place, v), "(" + x + " & " + M + ") != " + M, !set, what + " != mask", flip));
            }
        }
        SCOPED_TRACE(place.name);
        RunAll(kBytePlaceGlobals, kBytePlaceLocals, cases);
    }
}

// Bit 0 of an int and of a long, and bit 15 of an int reached through a pointer, each in the one
// direction their rules jump (the other direction has the general AND of the wide values).
TEST(CompiledCompares, WideBitTests) {
    std::vector<Case> cases;
    for (uint64_t v : {0x0000ull, 0x0001ull, 0xFFFEull, 0xFFFFull, 0x8000ull, 0x7FFFull}) {
        const std::string V = Const(kTypes[2], v);
        {
            cases.push_back(Branch("    i = " + V + ";\n", "(i & 1) == 0", (v & 1) == 0, "int " + std::to_string(v) + " bit 0", true));
            cases.push_back(Branch("    g = " + V + ";\n    ip = &g;\n", "(*ip & 0x8000) != 0", (v & 0x8000) != 0,
                                   "int through a pointer " + std::to_string(v) + " bit 15", false));
        }
    }
    for (uint64_t v : {0x00000000ull, 0x00000001ull, 0xFFFFFFFEull, 0x80000001ull}) {
        const std::string V = Const(kTypes[4], v);
        cases.push_back(Branch("    l = " + V + ";\n", "(l & 1) == 0", (v & 1) == 0, "long " + std::to_string(v) + " bit 0", true));
    }
    RunAll("int g;\n", "    int i;\n    int *ip;\n    long l;\n", cases);
}

// A byte combined with a mask of several bits (AND, OR, exclusive OR) and compared with a
// constant; the values of both lie in 0 to 255. A banked byte has rules for the equality jumps
// only (the others are written for unsigned compares, which the widened byte never meets): its
// conditions are written so that the compiled jump is an equality.
TEST(CompiledCompares, MaskedCompares) {
    const char* ops[] = {"&", "|", "^"};
    for (const BytePlace& place : kBytePlaces) {
        const bool pointer = place.x[0] == '*', banked = place.x[0] == 'g';
        std::vector<Case> cases;
        for (const char* op : ops)
            for (int mask : pointer ? std::vector<int>{0x0C} : std::vector<int>{0x0C, 0xF0})
                for (int v : {0x00, 0x0C, 0x7F, 0xF3, 0xFF}) {
                    const int c = op[0] == '&' ? v & mask : op[0] == '|' ? v | mask : v ^ mask;
                    const std::string e = std::string("(") + place.x + " " + op + " " + Hex(mask) + ")";
                    const std::string what = std::string(place.name) + " " + Hex(v) + " " + op + " " + Hex(mask);
                    const bool flip = !banked && cases.size() % 2 == 1;
                    cases.push_back(Branch(SetByte(place, v), e + " == 0", c == 0, what + " == 0", !flip));
                    cases.push_back(Branch(SetByte(place, v), e + " != 0", c != 0, what + " != 0", flip));
                    for (int k : {0x0C, 0x40})
                        for (const char* rel : kRelations) {
                            const bool equality = rel[1] == '=' && rel[0] != '<' && rel[0] != '>';
                            if (banked && !equality) continue;
                            const bool negated = banked ? rel[0] == '=' : cases.size() % 2 == 1;
                            cases.push_back(Branch(SetByte(place, v), e + " " + rel + " " + Hex(k), Holds(rel, c, k),
                                                   what + " " + rel + " " + Hex(k), negated));
                        }
                }
        SCOPED_TRACE(place.name);
        RunAll(kBytePlaceGlobals, kBytePlaceLocals, cases);
    }
}

// An int compared under a mask with the mask itself: the jump when a masked bit is clear.
TEST(CompiledCompares, MaskedWordNotEqual) {
    std::vector<Case> cases;
    for (uint64_t v : {0x0000ull, 0x000Cull, 0x0008ull, 0x1234ull, 0x1230ull, 0xFFFFull, 0x0034ull})
        for (uint64_t mask : {0x000Cull, 0x1234ull}) {
            const bool holds = (v & mask) != mask;
            // Written negated, the compiler jumps over the statement when the masked value differs.
            cases.push_back(Branch("    i = " + Const(kTypes[2], v) + ";\n", "(i & " + Const(kTypes[2], mask) + ") != " + Const(kTypes[2], mask),
                                   holds, std::to_string(v) + " & " + std::to_string(mask), true));
        }
    RunAll("", "    int i;\n", cases);
}

} // namespace
