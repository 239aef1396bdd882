// Floating-point arithmetic compiled by kcc2, linked with the run-time library and run in the
// simulator: sums, differences, products, quotients and remainders into registers, into direct
// and banked variables, the fused forms and negation, over a table of operands, against the
// host's single-precision arithmetic (the % of two floats is fmod).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "run_cases.h"

namespace {

using namespace runcases;

// Operands: zeros of both signs, integers, long fractions (rounding), magnitudes far apart, and
// values whose products and quotients stay in the normal range.
const float kValues[] = {0.0f, -0.0f, 1.0f, -1.5f, 0.1f, 1.0f / 3.0f, 16777216.0f, -1234.5677f, 2.5e-3f};

// The operands set through their bits, so that the constants the compiler reads are the ones here.
std::string Set(const char* var, float f) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "    %s.u = 0x%08XUL;\n", var, static_cast<unsigned>(FloatBits(f)));
    return buf;
}
std::string Name(float f) {
    char buf[48];
    std::snprintf(buf, sizeof buf, std::signbit(f) && f == 0.0f ? "-0" : "%.9g", static_cast<double>(f));
    return buf;
}

// The routines read a subnormal value as zero and give a zero of the sign for a result below the
// smallest normal magnitude; the operands here never meet that.
int64_t Expect(float f) {
    if (std::isnan(f)) return FloatBits(std::nanf(""));
    return FloatBits(f);
}

struct Binary {
    const char* op;
    std::function<float(float, float)> c;
};
const Binary kBinary[] = {
    {"+", [](float x, float y) { return x + y; }},
    {"-", [](float x, float y) { return x - y; }},
    {"*", [](float x, float y) { return x * y; }},
    {"/", [](float x, float y) { return x / y; }},
    {"%", [](float x, float y) { return std::fmod(x, y); }},
};

const char* kLocals = "    union { float f; unsigned long u; } a, b, c;\n    float x;\n";

// x = a op b into a direct variable (the store rules), g = a op b into a banked one (the banked
// routine forms) and x = (a op b) op c, whose inner result goes through a register.
void RunBinary(const Binary& op) {
    std::vector<Case> direct, banked, nested;
    for (float a : kValues)
        for (float b : kValues) {
            if (b == 0.0f && (op.op[0] == '/' || op.op[0] == '%')) continue;  // no infinities or not-a-numbers here
            const std::string set = Set("a", a) + Set("b", b), what = Name(a) + " " + op.op + " " + Name(b);
            direct.push_back({set + "    x = a.f " + op.op + " b.f;\n    r = x;\n", Expect(op.c(a, b)), what, "float", 4});
            banked.push_back({set + "    g = a.f " + op.op + " b.f;\n    r = g;\n", Expect(op.c(a, b)), "g = " + what, "float", 4});
            const float c = 0.75f;
            nested.push_back({set + Set("c", c) + "    x = (a.f " + op.op + " b.f) + c.f;\n    r = x;\n", Expect(op.c(a, b) + c),
                              "(" + what + ") + 0.75", "float", 4});
        }
    for (const auto* cases : {&direct, &banked, &nested}) {
        SCOPED_TRACE(std::string("a ") + op.op + " b");
        RunAll("float g;\n", kLocals, *cases);
    }
}

TEST(CompiledFloats, Sums) { RunBinary(kBinary[0]); }
TEST(CompiledFloats, Differences) { RunBinary(kBinary[1]); }
TEST(CompiledFloats, Products) { RunBinary(kBinary[2]); }
TEST(CompiledFloats, Quotients) { RunBinary(kBinary[3]); }
TEST(CompiledFloats, Remainders) { RunBinary(kBinary[4]); }

// Products of a sum and of a product, a product by a table element, results of both routines'
// kinds combined, and the inline negation into a register, a direct, a banked variable and in
// place.
TEST(CompiledFloats, FusedFormsAndNegation) {
    const float tf[] = {1.5f, -2.25f, 1000.5f};
    const std::string globals = "float g;\nconst float tf[3] = {1.5, -2.25, 1000.5};\nunsigned char k;\n";
    struct Form {
        const char* code;  // over a.f, b.f, c.f; the result left in x or g
        std::function<float(float, float, float)> c;
        bool global = false;
    };
    const std::vector<Form> forms = {
        {"x = a.f * (b.f + c.f);", [](float a, float b, float c) { return a * (b + c); }},
        {"x = (a.f * b.f) * c.f;", [](float a, float b, float c) { return (a * b) * c; }},
        {"x = (a.f + b.f) * (c.f - a.f);", [](float a, float b, float c) { return (a + b) * (c - a); }},
        {"x = (a.f / b.f) - (c.f % b.f);", [](float a, float b, float c) { return a / b - std::fmod(c, b); }},
        {"x = -a.f;", [](float a, float, float) { return -a; }},
        {"x = a.f;\n    x = -x;", [](float a, float, float) { return -a; }},
        {"g = -a.f;", [](float a, float, float) { return -a; }, true},
        {"x = (-a.f) * b.f;", [](float a, float b, float) { return -a * b; }},
        {"x = -(a.f + c.f);", [](float a, float, float c) { return -(a + c); }},
    };
    std::vector<Case> cases;
    const float as[] = {0.0f, -0.0f, 1.0f, -1234.5677f, 0.1f};
    for (const Form& f : forms)
        for (float a : as) {
            const float b = -1.5f, c = 1.0f / 3.0f;
            cases.push_back({Set("a", a) + Set("b", b) + Set("c", c) + "    " + f.code + "\n    r = " + (f.global ? "g" : "x") + ";\n",
                             Expect(f.c(a, b, c)), std::string(f.code) + " a " + Name(a), "float", 4});
        }
    for (int i = 0; i < 3; ++i)
        for (float a : {1.0f, -0.1f}) {
            cases.push_back({Set("a", a) + "    k = " + std::to_string(i) + ";\n    x = a.f * tf[k];\n    r = x;\n", Expect(a * tf[i]),
                             Name(a) + " * tf[" + std::to_string(i) + "]", "float", 4});
        }
    // Results converted to long: the register forms, the fused ones among them.
    struct Converted {
        const char* code;
        std::function<float(float, float, float)> c;
    };
    const std::vector<Converted> converted = {
        {"l = (a.f * b.f) * c.f;", [](float a, float b, float c) { return (a * b) * c; }},
        {"l = a.f * (b.f + c.f);", [](float a, float b, float c) { return a * (b + c); }},
        {"l = a.f - b.f;", [](float a, float b, float) { return a - b; }},
        {"l = a.f / c.f;", [](float a, float, float c) { return a / c; }},
        {"l = a.f % c.f;", [](float a, float, float c) { return std::fmod(a, c); }},
        {"l = -a.f;", [](float a, float, float) { return -a; }},
    };
    for (const Converted& f : converted)
        for (float a : {12.5f, -1000.75f, 0.0f}) {
            const float b = -3.25f, c = 7.0f;
            cases.push_back({Set("a", a) + Set("b", b) + Set("c", c) + "    " + f.code + "\n    r = l;\n",
                             static_cast<int32_t>(f.c(a, b, c)), std::string(f.code) + " a " + Name(a), "long", 4});
        }
    for (int i = 0; i < 3; ++i)
        cases.push_back({Set("a", -20.0f) + "    k = " + std::to_string(i) + ";\n    l = a.f * tf[k];\n    r = l;\n",
                         static_cast<int32_t>(-20.0f * tf[i]), "l = -20 * tf[" + std::to_string(i) + "]", "long", 4});
    RunAll(globals, std::string(kLocals) + "    long l;\n", cases);
}

// Order compares of floats branch on the sign and the zero test of the run-time difference: every
// pair of a table with zeros of both signs, equal values, values one unit apart and far apart.
TEST(CompiledFloats, OrderCompares) {
    const float values[] = {0.0f, -0.0f, 1.0f, 1.0000001f, -2.5f, 3.0e38f, -3.0e38f, 1.5e-38f};
    struct Relation {
        const char* text;
        std::function<bool(float, float)> c;
    };
    const Relation relations[] = {
        {"<", [](float x, float y) { return x < y; }},
        {"<=", [](float x, float y) { return x <= y; }},
        {">", [](float x, float y) { return x > y; }},
        {">=", [](float x, float y) { return x >= y; }},
    };
    std::vector<Case> cases;
    for (const Relation& rel : relations)
        for (float x : values)
            for (float y : values) {
                const bool holds = rel.c(x, y);
                cases.push_back({Set("a", x) + Set("b", y) + "    r = 2;\n    if (a.f " + rel.text + " b.f)\n        r = 1;\n", holds ? 1 : 2,
                                 Name(x) + " " + rel.text + " " + Name(y)});
            }
    RunAll("", kLocals, cases);
}

} // namespace
