// C programs compiled by kcc2, linked with the run-time library and run in the simulator: what
// they leave in data memory against what C says, over tables of operands. A wrong template shows
// as a wrong value, not only as changed text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "testing/program.h"

namespace {

// Bytes that cover the edges of both readings of a byte.
const int kBytes[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};
// Results go to fixed addresses in data bank 0 of the chip, from here up; main marks its end in
// the last byte of the bank.
constexpr uint32_t kResults = 0xA0;
constexpr uint32_t kDone = 0xFF;
constexpr uint8_t kDoneMark = 0xA5;
const char* kChip = "QX66X50";

struct Case {
    std::string code;  // statements that leave the result in r (the case's own result byte)
    int expected;      // the byte r should hold
    std::string name;
};

std::string Hex(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%02X", v & 0xFF);
    return buf;
}

// Builds a program of the cases (the locals declared at the head of each function, several cases
// to a function so that the locals fit the chip's RAM), runs it until it settles and checks every
// result byte, naming the case of a wrong one.
void RunAndCheck(const std::string& globals, const std::string& locals, const std::vector<Case>& cases) {
    constexpr size_t kPerFunction = 10;
    std::string src = globals, calls;
    for (size_t i = 0; i < cases.size(); ++i)
        src += "unsigned char r" + std::to_string(i) + " @ " + Hex(static_cast<int>(kResults + i)) + ";\n";
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string f = "t" + std::to_string(i / kPerFunction);
        if (i % kPerFunction == 0) {
            src += "void " + f + "(void)\n{\n" + locals;
            calls += "    " + f + "();\n";
        }
        std::string code = cases[i].code;
        for (size_t at; (at = code.find("r =")) != std::string::npos;) code.replace(at, 1, "r" + std::to_string(i));
        src += code;
        if (i % kPerFunction == kPerFunction - 1 || i + 1 == cases.size()) src += "}\n";
    }
    src += "unsigned char done @ " + Hex(kDone) + ";\nvoid main(void)\n{\n" + calls + "    done = " + Hex(kDoneMark) +
           ";\n    for (;;)\n        ;\n}\n";
    bltest::TestProgram prog(kChip);
    prog.Add("t.c", src);
    ASSERT_TRUE(prog.Build()) << prog.log() << "\n" << src;
    bltest::SimRun run(kChip, prog.task());
    ASSERT_TRUE(run.ok()) << run.error();
    ASSERT_TRUE(bltest::RunUntilByte(run, kDone, kDoneMark)) << "the program does not finish; pc " << run.core().pc() << "\n"
                                                            << src;
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(run.Ram(kResults + static_cast<uint32_t>(i)), cases[i].expected & 0xFF) << cases[i].name;
}

int Promoted(bool isSigned, int byte) { return isSigned ? static_cast<int8_t>(byte) : byte; }

// A byte as a C constant of the type: hexadecimal for unsigned char, decimal for signed char.
std::string Literal(bool isSigned, int byte) { return isSigned ? std::to_string(static_cast<int8_t>(byte)) : Hex(byte); }

// One table case: a C expression over x and y and what it gives.
struct Operation {
    const char* text;                 // "x + y"
    std::function<int(int, int)> c;   // the value C gives for the (promoted) operands
};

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
            // Results of up to 80 cases per program, the chip's bank 0 holding them.
            for (size_t from = 0; from < cases.size(); from += 80)
                RunAndCheck(global ? std::string(type) + " gx;\n" + type + " gy;\n" : "",
                            global ? "" : std::string("    ") + type + " x;\n    " + type + " y;\n",
                            std::vector<Case>(cases.begin() + from, cases.begin() + std::min(cases.size(), from + 80)));
        }
    }
}

// Compare and branch on bytes: unsigned bytes against a local, a global and constants, signed
// bytes against constants from -127 to 127 (the front end compares two signed variables, and a
// signed byte with -128, as ints, and turns a negative constant met by an unsigned byte into an
// unsigned byte with a warning).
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
        for (size_t from = 0; from < cases.size(); from += 80)
            RunAndCheck(globals, locals, std::vector<Case>(cases.begin() + from, cases.begin() + std::min(cases.size(), from + 80)));
    }
}

} // namespace
