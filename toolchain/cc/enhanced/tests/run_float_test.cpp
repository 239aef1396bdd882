// Floating-point arithmetic compiled by kcc2, linked with the run-time library and run in the
// simulator: sums, differences, products, quotients and remainders into registers, into direct
// and banked variables, the fused forms and negation, over a table of operands, against the
// host's single-precision arithmetic (the % of two floats is fmod).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "run_cases.h"
#include "testing/program.h"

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
        // negated in place only when the operand is x itself
        {"x = a.f;\n    x = -(x + c.f);", [](float a, float, float c) { return -(a + c); }},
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

// The template of a rule as the grammar files give it, its line ends as written.
std::string RuleTemplate(int number) {
    const std::string dir = std::string(BL_SOURCE_DIR) + "/toolchain/cc/enhanced/grammar/";
    for (const char* file : {"mathops.grm", "mathstore.grm"}) {
        std::ifstream in(dir + file);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind(std::to_string(number) + " ", 0) != 0) continue;
            const size_t open = line.find('"'), close = line.rfind('"');
            std::string t;
            for (size_t i = open + 1; i < close; ++i) {
                if (line[i] == '\\' && line[i + 1] == 'n') {
                    t += '\n';
                    ++i;
                } else {
                    t += line[i];
                }
            }
            return t;
        }
    }
    ADD_FAILURE() << "no rule " << number;
    return "";
}

// The template as the emitter prints it with the operands in the cells A0, A1, A2 and the result
// in R: leading marks dropped, %k and %Hk/%Mk/%Uk the operand bytes, %c and %c[k] the result.
std::string Instantiated(const std::string& t) {
    std::string out;
    size_t i = 0;
    while (i + 1 < t.size() && t[i] == '&') i += 2;
    for (; i < t.size(); ++i) {
        if (t[i] != '%') {
            out += t[i];
            continue;
        }
        const char e = t[++i];
        if (e == 'c') {
            out += "R";
        } else if (e >= '0' && e <= '2') {
            out += std::string("A") + e;
        } else {
            const char* part = e == 'H' ? "[1]" : e == 'M' ? "[2]" : "[3]";
            out += std::string("A") + t[++i] + part;
        }
    }
    return out;
}

// The register forms of the float arithmetic, fused forms among them, emitted into a program of
// their own with the operands at fixed addresses and run: the product of a sum and the product
// of a product, which the labeller takes only where they are cheaper than the plain forms, are
// checked here as directly as the others.
TEST(CompiledFloats, RegisterFormsRunAsTheirTemplatesSay) {
    struct Form {
        int rule;
        std::function<float(float, float, float)> c;
    };
    const Form forms[] = {
        {1672, [](float a, float b, float) { return a + b; }},
        {1673, [](float a, float b, float) { return a - b; }},
        {1674, [](float a, float b, float) { return a * b; }},
        {1675, [](float a, float b, float) { return a / b; }},
        {1676, [](float a, float b, float) { return std::fmod(a, b); }},
        {2253, [](float a, float b, float) { return a + b; }},
        {2254, [](float a, float b, float) { return a - b; }},
        {2255, [](float a, float b, float) { return a * b; }},
        {2256, [](float a, float b, float) { return a / b; }},
        {2257, [](float a, float b, float) { return std::fmod(a, b); }},
        {2258, [](float a, float, float) { return -a; }},
        {3708, [](float a, float b, float c) { return a * (b + c); }},
        {3709, [](float a, float b, float c) { return (a * b) * c; }},
    };
    std::string s = "        EXTERN RH:BYTE";
    for (int k = 2; k <= 21; ++k) s += ", T" + std::to_string(k) + ":BYTE";
    s += "\n        EXTERN Q_FADD:NEAR, Q_FSUB:NEAR, Q_FMUL:NEAR, Q_FDIV:NEAR, Q_FMOD:NEAR\n"
         "IO      .SECTION AT 60H 'DATA'\nA0      DB 4 DUP (?)\nA1      DB 4 DUP (?)\nA2      DB 4 DUP (?)\nR       DB 4 DUP (?)\n"
         "RESET   .SECTION AT 0 'CODE'\nstop:   JMP stop\n";
    for (size_t k = 0; k < std::size(forms); ++k) s += "        JMP e" + std::to_string(k) + "\n";
    s += "FORMS   .SECTION 'CODE'\n";
    for (size_t k = 0; k < std::size(forms); ++k)
        s += "e" + std::to_string(k) + ":\n" + Instantiated(RuleTemplate(forms[k].rule)) + "        JMP stop\n";
    s += "        END\n";
    bltest::TestProgram prog("QX66X50");
    prog.Add("forms.asm", s);
    ASSERT_TRUE(prog.Build()) << prog.log() << "\n" << s;
    bltest::SimRun run("QX66X50", prog.task());
    ASSERT_TRUE(run.ok()) << run.error();
    run.StepAlongside();
    auto put = [&](uint32_t at, float f) {
        const uint32_t v = FloatBits(f);
        for (uint32_t i = 0; i < 4; ++i) run.WriteData(at + i, static_cast<uint8_t>(v >> (8 * i)));
    };
    // Zeros of both signs (also as divisors), long fractions, and a magnitude whose products
    // overflow and whose quotients underflow.
    const float values[] = {0.0f, -0.0f, 1.0f, -1.5f, 0.1f, 1.0f / 3.0f, -1234.5677f, 3.0e38f};
    for (size_t k = 0; k < std::size(forms); ++k)
        for (float a : values)
            for (float b : values) {
                const float c = 0.75f;
                put(0x60, a);
                put(0x64, b);
                put(0x68, c);
                run.SetPc(static_cast<uint32_t>(k + 1));
                ASSERT_TRUE(run.RunTo(0, 200000)) << "rule " << forms[k].rule << " does not end";
                uint32_t got = 0;
                for (uint32_t i = 0; i < 4; ++i) got |= static_cast<uint32_t>(run.Ram(0x6C + i)) << (8 * i);
                float want = forms[k].c(a, b, c);
                if (std::fpclassify(want) == FP_SUBNORMAL) want = std::copysign(0.0f, want);  // no subnormal results
                if (std::isnan(want) && (got & 0x7F800000u) == 0x7F800000u && (got & 0x7FFFFFu)) continue;
                EXPECT_EQ(got, FloatBits(want)) << "rule " << forms[k].rule << " with " << Name(a) << ", " << Name(b);
            }
}

} // namespace
