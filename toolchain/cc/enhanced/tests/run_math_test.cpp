// Multiply, divide and modulo of every integer width, and the one-bit type's operations and
// compares, compiled by kcc2, linked with the run-time library and run in the simulator: what
// the programs leave in data memory against what C says, over tables of operands.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "run_cases.h"

namespace {

using namespace runcases;

// Divisors per width: one, minus one, small odd, the sign edge, all but the top bit, and one
// larger than most of the dividends.
std::vector<uint64_t> Divisors(int size) {
    if (size == 1) return {0x01, 0xFF, 0x03, 0x80, 0x7F, 0x0A};
    if (size == 2) return {0x0001, 0xFFFF, 0x0003, 0x8000, 0x7FFF, 0x00FF, 0x1235};
    return {1, 0xFFFFFFFF, 3, 0x80000000, 0x7FFFFFFF, 0x10000, 0x12345679};
}

// A C expression over A and B and the value C gives for the operands of the type.
struct Binary {
    const char* text;
    std::function<int64_t(int64_t, int64_t)> c;
};

// x = a op b, with the operands in locals (the store rules into a direct variable) or in globals
// (the register rules, then a store): every dividend of the table by every divisor.
// One program per operation: the functions' locals are not overlaid, so a program of many
// functions would not fit the RAM.
void RunBinary(const IntType& t, bool global, const Binary& op) {
    const std::string T = t.name, a = global ? "ga" : "a", b = global ? "gb" : "b";
    std::vector<Case> cases;
    for (uint64_t av : Values(t.size))
        for (uint64_t bv : Divisors(t.size)) {
            const int64_t sa = Converted(t, static_cast<int64_t>(av)), sb = Converted(t, static_cast<int64_t>(bv));
            std::string e = op.text;
            for (size_t at; (at = e.find('A')) != std::string::npos;) e.replace(at, 1, a);
            for (size_t at; (at = e.find('B')) != std::string::npos;) e.replace(at, 1, b);
            cases.push_back({"    " + a + " = " + Const(t, av) + ";\n    " + b + " = " + Const(t, bv) + ";\n    x = " + e +
                                 ";\n    r = x;\n",
                             Converted(t, op.c(sa, sb)),
                             T + (global ? " globals " : " locals ") + std::to_string(sa) + ", " + std::to_string(sb) + ": " + op.text,
                             T, t.size});
        }
    SCOPED_TRACE(T + (global ? " globals " : " locals ") + op.text);
    RunAll(global ? T + " ga;\n" + T + " gb;\n" : "", "    " + T + " x;\n" + (global ? "" : "    " + T + " a;\n    " + T + " b;\n"),
           cases);
}

const std::vector<Binary>& MulDivMod() {
    static const std::vector<Binary> ops = {
        {"A * B", [](int64_t x, int64_t y) { return static_cast<int64_t>(static_cast<uint64_t>(x) * static_cast<uint64_t>(y)); }},
        {"A / B", [](int64_t x, int64_t y) { return x / y; }},
        {"A % B", [](int64_t x, int64_t y) { return x % y; }},
    };
    return ops;
}

// x = a * b, a / b, a % b for the signed and unsigned types of one width.
void RunMulDivMod(int size) {
    for (const IntType& t : kTypes)
        if (t.size == size)
            for (bool global : {false, true})
                for (const Binary& op : MulDivMod()) RunBinary(t, global, op);
}

// The compound forms in place, by one, minus one, three and the sign edge: on locals, globals and
// through pointers held in a local and in a global (four-byte objects through pointers are read
// into registers first).
void RunMulDivModInPlace(int size) {
    const std::vector<Update> updates = {
        {"X *= y", [](int64_t x, int64_t y) { return static_cast<int64_t>(static_cast<uint64_t>(x) * static_cast<uint64_t>(y)); }},
        {"X /= y", [](int64_t x, int64_t y) { return x / y; }},
        {"X %= y", [](int64_t x, int64_t y) { return x % y; }},
        {"X *= 3", [](int64_t x, int64_t) { return x * 3; }, false},
    };
    std::vector<uint64_t> ys = Divisors(size);
    ys.resize(4);
    for (const IntType& t : kTypes)
        if (t.size == size)
            for (Place place : kPlaces)
                for (const Update& u : updates) RunUpdates(t, place, {u}, ys);
}

TEST(CompiledMath, MultiplyDivideAndModuloOfBytes) { RunMulDivMod(1); }
TEST(CompiledMath, MultiplyDivideAndModuloOfWords) { RunMulDivMod(2); }
TEST(CompiledMath, MultiplyDivideAndModuloOfLongs) { RunMulDivMod(4); }
TEST(CompiledMath, MultiplyDivideAndModuloInPlaceOfBytes) { RunMulDivModInPlace(1); }
TEST(CompiledMath, MultiplyDivideAndModuloInPlaceOfWords) { RunMulDivModInPlace(2); }
TEST(CompiledMath, MultiplyDivideAndModuloInPlaceOfLongs) { RunMulDivModInPlace(4); }

// One-bit operations into a byte and compare-and-branch on bits: every pair of bit values.
TEST(CompiledMath, BitTypeOperationsAndCompares) {
    struct BitCase {
        const char* text;  // statements over the bits a, b, c and the byte r
        std::function<int(int, int)> c;
    };
    const BitCase ops[] = {
        {"r = a & b;", [](int a, int b) { return a & b; }},
        {"r = a | b;", [](int a, int b) { return a | b; }},
        {"r = a ^ b;", [](int a, int b) { return a ^ b; }},
        {"r = (a & b) | c;", [](int a, int b) { return (a & b) | (a ^ 1); }},
        {"r = (a | b) ^ c;", [](int a, int b) { return (a | b) ^ (a ^ 1); }},
        {"r = (a ^ b) & c;", [](int a, int b) { return (a ^ b) & (a ^ 1); }},
        {"r = 2;\n    if (a == b)\n        r = 1;", [](int a, int b) { return a == b ? 1 : 2; }},
        {"r = 2;\n    if (a != b)\n        r = 1;", [](int a, int b) { return a != b ? 1 : 2; }},
        {"r = 2;\n    if (a == 0)\n        r = 1;", [](int a, int) { return a == 0 ? 1 : 2; }},
        {"r = 2;\n    if (a == 1)\n        r = 1;", [](int a, int) { return a == 1 ? 1 : 2; }},
        {"r = 2;\n    if (a != 0)\n        r = 1;", [](int a, int) { return a != 0 ? 1 : 2; }},
        {"r = 2;\n    if (a != 1)\n        r = 1;", [](int a, int) { return a != 1 ? 1 : 2; }},
        {"r = 2;\n    if ((a & b) == c)\n        r = 1;", [](int a, int b) { return (a & b) == (a ^ 1) ? 1 : 2; }},
        {"r = 2;\n    if ((a | b) == 1)\n        r = 1;", [](int a, int b) { return (a | b) == 1 ? 1 : 2; }},
        {"r = 2;\n    if ((a ^ b) == 0)\n        r = 1;", [](int a, int b) { return (a ^ b) == 0 ? 1 : 2; }},
        {"r = 2;\n    if ((a & b) != (a | b))\n        r = 1;", [](int a, int b) { return (a & b) != (a | b) ? 1 : 2; }},
    };
    std::vector<Case> cases;
    for (const BitCase& op : ops)
        for (int a : {0, 1})
            for (int b : {0, 1})
                cases.push_back({"    a = " + std::to_string(a) + ";\n    b = " + std::to_string(b) + ";\n    c = " + std::to_string(a ^ 1) +
                                     ";\n    " + op.text + "\n",
                                 op.c(a, b), std::string(op.text) + " a " + std::to_string(a) + ", b " + std::to_string(b)});
    RunAll("", "    bit a;\n    bit b;\n    bit c;\n", cases);
}

} // namespace
