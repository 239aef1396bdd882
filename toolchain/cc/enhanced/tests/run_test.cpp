// C programs compiled by kcc2, linked with the run-time library and run in the simulator: what
// they leave in data memory against what C says, over tables of operands. A wrong template shows
// as a wrong value, not only as changed text.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <cstdint>
#include <cstddef>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "run_cases.h"
#include "testing/program.h"

namespace {

using namespace runcases;

// One table case: a C expression over x and y and what it gives.
struct Operation {
    const char* text;                 // "x + y"
    std::function<int(int, int)> c;   // the value C gives for the (promoted) operands
};

// Stores of constants into locals and globals of every integer type (zero, all ones, a byte, two
// bytes, four bytes), and the value read back into a variable of every other type: loads,
// widening with sign or zero extension, narrowing.
TEST(CompiledPrograms, StoresAndConversions) {
    const int64_t values[] = {0, 1, 0x7F, 0x80, 0xFF, -1, 300, 0x7FFF, 0x8000, 0x12345678};
    for (const IntType& from : kTypes) {
        for (bool global : {false, true}) {
            std::vector<Case> cases;
            for (const IntType& to : kTypes)
                for (int64_t v : values) {
                    const int64_t sv = Converted(from, v);
                    if (sv != v && v > 0xFF) continue;  // a wide constant in a narrow variable: a few suffice
                    char lit[64];
                    std::snprintf(lit, sizeof lit, "(%s)%lldL", from.name, static_cast<long long>(v));
                    const std::string var = global ? "g" : "x";
                    Case c{"    " + var + " = " + lit + ";\n    r = " + var + ";\n", Converted(to, sv),
                           std::string(from.name) + (global ? " global " : " local ") + std::to_string(v) + " into " + to.name,
                           to.name, to.size};
                    cases.push_back(c);
                }
            SCOPED_TRACE(std::string(from.name) + (global ? " globals" : " locals"));
            RunAll(global ? std::string(from.name) + " g;\n" : "", global ? "" : std::string("    ") + from.name + " x;\n", cases);
        }
    }
}

// Conversions between the integer types and float through the run-time routines: integers of
// every type into a float variable, and floats into every integer type (dropping the fraction).
// The operands are globals, one of each type (the functions' locals would not fit the RAM without
// overlaid locals). An unsigned long is converted to float with float arithmetic, which has no
// rules yet: it is converted only from float.
TEST(CompiledPrograms, FloatConversions) {
    const int64_t ints[] = {0, 1, -1, 0x7F, 0x80, 0xFF, -128, 300, 0x7FFF, -32768, 0xFFFF, 16777217, 0x7FFFFFFF};
    std::string globals = "float vf;\n";
    for (size_t i = 0; i < std::size(kTypes); ++i) globals += std::string(kTypes[i].name) + " v" + std::to_string(i) + ";\n";
    std::vector<Case> cases;
    for (size_t i = 0; i < std::size(kTypes); ++i)
        for (int64_t v : ints) {
            const IntType& from = kTypes[i];
            if (Converted(from, v) != v || (!from.isSigned && from.size == 4)) continue;  // values of the type only
            char lit[64];
            std::snprintf(lit, sizeof lit, "(%s)%lldL", from.name, static_cast<long long>(v));
            const std::string var = "v" + std::to_string(i);
            cases.push_back({"    " + var + " = " + lit + ";\n    r = " + var + ";\n", FloatBits(static_cast<float>(v)),
                             std::string(from.name) + " " + std::to_string(v) + " into float", "float", 4});
        }
    const float floats[] = {0.0f, 0.75f, 1.0f, -1.0f, 2.5f, -2.5f, 127.9f, 255.5f, -128.25f, 1000.5f, 65535.0f, -32768.0f,
                            100000.0f, -2000000.0f};
    for (const IntType& to : kTypes)
        for (float f : floats) {
            const double t = static_cast<double>(static_cast<int64_t>(f));  // the value without its fraction
            const bool fits = to.isSigned ? t >= -std::ldexp(1.0, 8 * to.size - 1) && t < std::ldexp(1.0, 8 * to.size - 1)
                                          : t >= 0 && t < std::ldexp(1.0, 8 * to.size);
            if (!fits) continue;  // out of the type's range C leaves undefined
            char lit[64];  // with its point: a whole number is an integer constant, 32768 an unsigned one
            std::snprintf(lit, sizeof lit, "%#.9g", static_cast<double>(f));
            cases.push_back({std::string("    vf = ") + lit + ";\n    r = vf;\n", static_cast<int64_t>(t),
                             std::string(lit) + " into " + to.name, to.name, to.size});
        }
    RunAll(globals, "", cases);
}

// Byte add and subtract of locals (direct operands) and globals (reached through the bank and
// the memory pointer). Signed bytes are added to constants only: two signed variables are added
// as ints by the front end, which these rules do not cover.
TEST(CompiledPrograms, ByteAddAndSubtract) {
    const Operation both[] = {
        {"x + 1", [](int x, int) { return x + 1; }},
        {"x - 1", [](int x, int) { return x - 1; }},
        {"x + 0x7F", [](int x, int) { return x + 0x7F; }},
        {"x - 0x7F", [](int x, int) { return x - 0x7F; }},
    };
    const Operation unsignedOnly[] = {
        {"x + y", [](int x, int y) { return x + y; }},
        {"x - y", [](int x, int y) { return x - y; }},
    };
    for (const char* type : {"unsigned char", "signed char"}) {
        const bool s = type[0] == 's';
        std::vector<const Operation*> ops;
        for (const Operation& op : both) ops.push_back(&op);
        if (!s)
            for (const Operation& op : unsignedOnly) ops.push_back(&op);
        for (bool global : {false, true}) {
            std::vector<Case> cases;
            for (const Operation* op : ops)
                for (int x : kBytes)
                    for (int y : kBytes) {
                        std::string e = op->text;
                        if (global)  // x and y as names, not the x of a hexadecimal constant
                            for (size_t at = 0; (at = e.find_first_of("xy", at)) != std::string::npos; ++at)
                                if (at == 0 || e[at - 1] == ' ') e.insert(at++, "g");
                        const std::string vx = global ? "gx" : "x", vy = global ? "gy" : "y";
                        cases.push_back({"    " + vx + " = " + Literal(s, x) + ";\n    " + vy + " = " + Literal(s, y) +
                                             ";\n    r = " + e + ";\n",
                                         op->c(Promoted(s, x), Promoted(s, y)),
                                         std::string(type) + (global ? " globals " : " locals ") + Hex(x) + ", " + Hex(y) + ": " +
                                             op->text});
                    }
            SCOPED_TRACE(std::string(type) + (global ? " globals" : " locals"));
            RunAll(global ? std::string(type) + " gx;\n" + type + " gy;\n" : "",
                   global ? "" : std::string("    ") + type + " x;\n    " + type + " y;\n", cases);
        }
    }
}

// Counting loops over a byte, up and down between the edge bytes: the increment or decrement,
// the store back, the compare with the bound and the jumps.
TEST(CompiledPrograms, ByteCountingLoops) {
    std::vector<Case> cases;
    for (int from : kBytes)
        for (int to : kBytes)
            for (bool up : {true, false}) {
                const std::string step = up ? "i++" : "i--";
                cases.push_back({"    n = 0;\n    for (i = " + Hex(from) + "; i != " + Hex(to) + "; " + step +
                                     ")\n        n = n + 1;\n    r = n;\n",
                                 up ? to - from : from - to, Hex(from) + " to " + Hex(to) + (up ? " up" : " down")});
            }
    RunAll("", "    unsigned char i;\n    unsigned char n;\n", cases);
}

// Compare and branch on bytes: unsigned bytes against a local, a global and constants, signed
// bytes against constants from -127 to 127 (the front end compares two signed variables, and a
// signed byte with -128, as ints).
TEST(CompiledPrograms, ByteCompareAndBranch) {
    const char* rels[] = {"==", "!=", "<", "<=", ">", ">="};
    auto holds = [](const std::string& r, int x, int y) {
        return r == "==" ? x == y : r == "!=" ? x != y : r == "<" ? x < y : r == "<=" ? x <= y : r == ">" ? x > y : x >= y;
    };
    for (const char* type : {"unsigned char", "signed char"}) {
        const bool s = type[0] == 's';
        std::vector<Case> cases;
        for (const char* rel : rels) {
            auto add = [&](int x, const std::string& right, int set, int value, const std::string& what) {
                cases.push_back({"    x = " + Literal(s, x) + ";\n    y = " + Literal(s, set) + ";\n    gy = y;\n    r = 2;\n    if (x " +
                                     rel + " " + right + ")\n        r = 1;\n",
                                 holds(rel, Promoted(s, x), value) ? 1 : 2, std::string(type) + " " + Hex(x) + " " + rel + " " + what});
            };
            if (!s)
                for (int x : kBytes)
                    for (int y : kBytes) {
                        add(x, "y", y, y, "local " + Hex(y));
                        add(x, "gy", y, y, "global " + Hex(y));
                    }
            const std::vector<int> constants = s ? std::vector<int>{0, 1, 5, 0x7F, -1, -3, -127} : std::vector<int>{0, 1, 5, 0x7F, 200, 255};
            for (int x : kBytes)
                for (int c : constants) add(x, std::to_string(c), 0, c, std::to_string(c));
        }
        SCOPED_TRACE(type);
        const std::string globals = std::string(type) + " gy;\n", locals = std::string("    ") + type + " x;\n    " + type + " y;\n";
        RunAll(globals, locals, cases);
    }
}

// y values for the binary updates: one, the sign edge and all ones of the type.
std::vector<uint64_t> Ys(int size) {
    return size == 1 ? std::vector<uint64_t>{0x01, 0x80, 0xFF}
         : size == 2 ? std::vector<uint64_t>{0x0001, 0x8000, 0xFFFF}
                     : std::vector<uint64_t>{1, 0x80000000, 0xFFFFFFFF, 0x00FF00FF};
}

// Add and subtract stores: compound assignments, increments and decrements in place, on
// locals, globals and through pointers.
TEST(CompiledPrograms, AddAndSubtractStores) {
    for (const IntType& t : kTypes) {
        std::vector<Update> updates = {
            {"X++", [](int64_t x, int64_t) { return x + 1; }, false},
            {"X--", [](int64_t x, int64_t) { return x - 1; }, false},
            {"X += 5", [](int64_t x, int64_t) { return x + 5; }, false},
            {"X -= 5", [](int64_t x, int64_t) { return x - 5; }, false},
        };
        if (!(t.size == 1 && t.isSigned)) {  // two signed bytes are added as ints
            updates.push_back({"X += y", [](int64_t x, int64_t y) { return x + y; }});
            updates.push_back({"X -= y", [](int64_t x, int64_t y) { return x - y; }});
        }
        for (Place place : kPlaces)
            if (t.size < 4 || place == Place::Local || place == Place::Global)  // through pointers: 1 and 2 bytes
                RunUpdates(t, place, updates, Ys(t.size));
    }
}

// Bitwise stores: AND, OR and exclusive OR with a variable and with constants, complement.
TEST(CompiledPrograms, BitwiseStores) {
    for (const IntType& t : kTypes) {
        std::vector<Update> updates = {
            {"X &= 0x0F", [](int64_t x, int64_t) { return x & 0x0F; }, false},
            {"X |= 0x0F", [](int64_t x, int64_t) { return x | 0x0F; }, false},
            {"X ^= 0x0F", [](int64_t x, int64_t) { return x ^ 0x0F; }, false},
            {"X = ~X", [](int64_t x, int64_t) { return ~x; }, false},
        };
        if (!(t.size == 1 && t.isSigned)) {  // two signed bytes are combined as ints
            updates.push_back({"X &= y", [](int64_t x, int64_t y) { return x & y; }});
            updates.push_back({"X |= y", [](int64_t x, int64_t y) { return x | y; }});
            updates.push_back({"X ^= y", [](int64_t x, int64_t y) { return x ^ y; }});
        }
        for (Place place : kPlaces)
            if (t.size < 4 || place == Place::Local || place == Place::Global) RunUpdates(t, place, updates, Ys(t.size));
    }
}

// Negation stores of the signed types.
TEST(CompiledPrograms, NegationStores) {
    for (const IntType& t : kTypes)
        if (t.isSigned)
            for (Place place : kPlaces)
                if (t.size < 4 || place == Place::Local || place == Place::Global)
                    RunUpdates(t, place, {{"X = -X", [](int64_t x, int64_t) { return -x; }, false}}, {});
}

// Single-bit set and clear of every bit of a byte, on locals, globals and through pointers.
TEST(CompiledPrograms, SingleBitStores) {
    for (const IntType& t : kTypes) {
        if (t.size != 1) continue;
        std::vector<Update> updates;
        for (int n = 0; n < 8; ++n) {
            updates.push_back({"X |= " + std::to_string(1 << n), [n](int64_t x, int64_t) { return x | (1 << n); }, false});
            updates.push_back({"X &= " + std::to_string(0xFF & ~(1 << n)), [n](int64_t x, int64_t) { return x & (0xFF & ~(1 << n)); }, false});
        }
        for (Place place : kPlaces) RunUpdates(t, place, updates, {});
    }
}

// Shift stores by constants, in place and from another variable, over the counts that matter
// for each width, and by a variable count.
TEST(CompiledPrograms, ShiftStores) {
    for (const IntType& t : kTypes) {
        const std::vector<int> counts = t.size == 1 ? std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}
                                      : t.size == 2 ? std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 15}
                                                    : std::vector<int>{0, 1, 2, 5, 7, 8, 15, 16, 24, 31};
        std::vector<Update> inPlace, fromValue, global;
        for (int n : counts) {
            auto right = [n](int64_t x, int64_t) { return x >> n; };
            auto left = [n](int64_t x, int64_t) { return static_cast<int64_t>(static_cast<uint64_t>(x) << n); };
            inPlace.push_back({"X >>= " + std::to_string(n), right, false});
            // a banked 2-byte variable shifts right in place by these counts
            if (t.size == 1 || n <= 2 || n == 4 || n == 8 || n == 15) global.push_back(inPlace.back());
            fromValue.push_back({"x = y >> " + std::to_string(n), [n](int64_t, int64_t y) { return y >> n; }, true, false});
            if (t.size < 4 || t.isSigned) {  // left shifts store into a signed 4-byte variable only
                inPlace.push_back({"X <<= " + std::to_string(n), left, false});
                global.push_back(inPlace.back());
                fromValue.push_back({"x = y << " + std::to_string(n),
                                     [n](int64_t, int64_t y) { return static_cast<int64_t>(static_cast<uint64_t>(y) << n); }, true, false});
            }
        }
        RunUpdates(t, Place::Local, inPlace, {});
        RunUpdates(t, Place::Local, fromValue, Values(t.size));
        if (t.size < 4) RunUpdates(t, Place::Global, global, {});
    }
}

// Stores through pointers and at computed addresses: byte elements of direct and banked arrays
// at a variable index, pointers held in locals and in globals, wide elements and structure
// members at constant offsets; the neighbours of the stored element keep their bytes, and a
// narrow value clears the upper bytes of a wide element.
TEST(CompiledPrograms, PointerStores) {
    const IntType& u1 = kTypes[0];
    const IntType& u2 = kTypes[3];
    const IntType& u4 = kTypes[5];
    std::vector<Case> bytes, words, longs;
    auto add = [](std::vector<Case>& to, const std::string& code, int64_t expected, const IntType& t) {
        to.push_back({code, expected, code, t.name, t.size});
    };
    for (uint64_t v : Values(1))
        for (int i : {0, 1, 7}) {
            const std::string I = std::to_string(i), V = Const(u1, v), set = "    i = " + I + ";\n    v = " + V + ";\n";
            const std::string n = std::to_string(i == 7 ? 6 : i + 1);
            add(bytes, set + "    ga[i] = v;\n    r = ga[" + I + "];\n", static_cast<int64_t>(v), u1);
            add(bytes, set + "    la[i] = v;\n    r = la[" + I + "];\n", static_cast<int64_t>(v), u1);
            add(bytes, set + "    p = ga;\n    p[i] = v;\n    r = ga[" + I + "];\n", static_cast<int64_t>(v), u1);
            add(bytes, set + "    gp = ga + " + I + ";\n    *gp = v;\n    r = ga[" + I + "];\n", static_cast<int64_t>(v), u1);
            add(bytes, "    ga[" + n + "] = 0x5A;\n" + set + "    ga[i] = v;\n    r = ga[" + n + "];\n", 0x5A, u1);
            add(bytes, "    la[" + n + "] = 0xA5;\n" + set + "    p = la;\n    p[i] = v;\n    r = la[" + n + "];\n", 0xA5, u1);
        }
    for (uint64_t w : Values(2)) {
        const std::string W = Const(u2, w);
        add(words, "    pw = gwa;\n    w = " + W + ";\n    pw[3] = w;\n    r = gwa[3];\n", static_cast<int64_t>(w), u2);
        add(words, "    gwa[1] = " + W + ";\n    pw = gwa;\n    pw[1] = 0;\n    r = gwa[1];\n", 0, u2);
        add(words, "    gwa[2] = " + W + ";\n    pw = gwa;\n    pw[3] = 0x1234;\n    r = gwa[2];\n", static_cast<int64_t>(w), u2);
        add(words, "    ps = &gs;\n    w = " + W + ";\n    ps->b = w;\n    r = gs.b;\n", static_cast<int64_t>(w), u2);
    }
    for (uint64_t l : Values(4)) {
        const std::string L = Const(u4, l);
        add(longs, "    gla[1] = " + L + ";\n    pl = &gla[1];\n    *pl = 0;\n    r = gla[1];\n", 0, u4);
        add(longs, "    pl = gla;\n    l = " + L + ";\n    pl[3] = l;\n    r = gla[3];\n", static_cast<int64_t>(l), u4);
        add(longs, "    gla[2] = " + L + ";\n    pl = gla;\n    pl[2] = 5;\n    r = gla[2];\n", 5, u4);
        add(longs, "    ps = &gs;\n    l = " + L + ";\n    ps->c = l;\n    r = gs.c;\n", static_cast<int64_t>(l), u4);
        add(longs, "    glp = &gla[2];\n    l = " + L + ";\n    *glp = l;\n    r = gla[2];\n", static_cast<int64_t>(l), u4);
    }
    const std::string s = "struct S { unsigned char a; unsigned int b; unsigned long c; } gs;\n";
    // A third of the byte cases to a program: each function's locals take their own cells.
    for (size_t from = 0; from < bytes.size(); from += 30)
        RunAll("unsigned char ga[8];\nunsigned char *gp;\n", "    unsigned char la[8];\n    unsigned char *p;\n    unsigned char i;\n    unsigned char v;\n",
               std::vector<Case>(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), from + 30))));
    RunAll("unsigned int gwa[4];\n" + s, "    unsigned int *pw;\n    struct S *ps;\n    unsigned int w;\n", words);
    RunAll("unsigned long gla[4];\nunsigned long *glp;\n" + s, "    unsigned long *pl;\n    struct S *ps;\n    unsigned long l;\n", longs);
}

// Structure copies: a one-byte structure and a structure of several members, between globals,
// locals and through a pointer; every member arrives and the source keeps its bytes.
TEST(CompiledPrograms, StructureCopies) {
    const std::string globals = "struct T { unsigned char a; } gt1, gt2;\n"
                                "struct S { unsigned char a; unsigned int b; unsigned long c; } gs1, gs2;\n";
    const std::string locals = "    struct S ls;\n    struct S *ps;\n    struct T lt;\n";
    const IntType& u1 = kTypes[0];
    const IntType& u2 = kTypes[3];
    const IntType& u4 = kTypes[5];
    std::vector<Case> cases;
    auto add = [&](const std::string& code, int64_t expected, const IntType& t) { cases.push_back({code, expected, code, t.name, t.size}); };
    for (uint64_t v : {0x00ull, 0x80ull, 0xFFull}) {
        const std::string V = Const(u1, v);
        add("    gt2.a = " + V + ";\n    gt1 = gt2;\n    r = gt1.a;\n", static_cast<int64_t>(v), u1);
        add("    gt2.a = " + V + ";\n    lt = gt2;\n    gt1.a = 0x11;\n    gt1 = lt;\n    r = gt1.a;\n", static_cast<int64_t>(v), u1);
    }
    const std::string fill = "    gs2.a = 0x81;\n    gs2.b = 0x1234;\n    gs2.c = 0x89ABCDEFUL;\n";
    for (const std::string copy : {"    gs1 = gs2;\n", "    ls = gs2;\n    gs1 = ls;\n", "    ps = &gs2;\n    gs1 = *ps;\n"}) {
        add(fill + copy + "    r = gs1.a;\n", 0x81, u1);
        add(fill + copy + "    r = gs1.b;\n", 0x1234, u2);
        add(fill + copy + "    r = gs1.c;\n", 0x89ABCDEF, u4);
        add(fill + copy + "    r = gs2.c;\n", 0x89ABCDEF, u4);
    }
    for (size_t from = 0; from < cases.size(); from += 10)
        RunAll(globals, locals, std::vector<Case>(cases.begin() + static_cast<std::ptrdiff_t>(from), cases.begin() + static_cast<std::ptrdiff_t>(std::min(cases.size(), from + 10))));
}

// Call results stored straight into variables, alone and combined with an operand.
TEST(CompiledPrograms, CallResultStores) {
    const std::string globals = "unsigned char gx;\nunsigned char f1(unsigned char a) { return a; }\n"
                                "unsigned int f2(unsigned int a) { return a; }\nunsigned long f4(unsigned long a) { return a; }\n";
    const std::string locals = "    unsigned char x;\n    unsigned char y;\n    unsigned int w;\n    unsigned long l;\n";
    std::vector<Case> cases;
    for (const IntType& t : {kTypes[0], kTypes[3], kTypes[5]})
        for (uint64_t v : Values(t.size)) {
            const std::string V = Const(t, v);
            const std::string f = t.size == 1 ? "f1" : t.size == 2 ? "f2" : "f4", var = t.size == 1 ? "x" : t.size == 2 ? "w" : "l";
            cases.push_back({"    " + var + " = " + f + "(" + V + ");\n    r = " + var + ";\n", static_cast<int64_t>(v), t.name + std::string(" = call ") + V, t.name, t.size});
            if (t.size == 1) {
                cases.push_back({"    gx = f1(" + V + ");\n    r = gx;\n", static_cast<int64_t>(v), "global = call " + V, t.name, 1});
                for (uint64_t y : {0x01ull, 0xFFull})
                    cases.push_back({"    y = " + Const(t, y) + ";\n    x = f1(" + V + ") + y;\n    r = x;\n", static_cast<int64_t>((v + y) & 0xFF),
                                     "call " + V + " + " + std::to_string(y), t.name, 1});
            }
        }
    RunAll(globals, locals, cases);
}

// One-bit stores: constants into a bit, and a bit widened into a byte.
TEST(CompiledPrograms, OneBitStores) {
    std::vector<Case> cases;
    for (int v : {0, 1}) {
        cases.push_back({"    b = " + std::to_string(v) + ";\n    r = b;\n", v, "bit " + std::to_string(v)});
        cases.push_back({"    b = " + std::to_string(v) + ";\n    c = b;\n    b = " + std::to_string(1 - v) + ";\n    r = c;\n", v, "bit copied " + std::to_string(v)});
    }
    RunAll("", "    bit b;\n    bit c;\n", cases);
}

// Memory-to-memory copies of every width: a global into a local, and through a pointer.
TEST(CompiledPrograms, MemoryCopies) {
    for (const IntType& t : kTypes) {
        std::vector<Case> cases;
        const std::string T = t.name;
        for (uint64_t v : Values(t.size)) {
            const std::string V = Const(t, v);
            const int64_t e = Converted(t, static_cast<int64_t>(v));
            cases.push_back({"    g = " + V + ";\n    x = g;\n    g = 0;\n    r = x;\n", e, T + " global into a local " + V, T, t.size});
            cases.push_back({"    g = " + V + ";\n    p = &g;\n    x = *p;\n    g = 0;\n    r = x;\n", e, T + " through a pointer " + V, T, t.size});
        }
        SCOPED_TRACE(T);
        RunAll(T + " g;\n", "    " + T + " x;\n    " + T + " *p;\n", cases);
    }
}

} // namespace
