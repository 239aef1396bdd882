// C programs through the built tools: kcc2 writes the assembly text and the object, binder links
// it with a module of the result bytes into a task file, and the simulator runs it; the values
// the functions return are read back from data memory and checked against C.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fs.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "testing/simrun.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace {

constexpr const char* kChip = "QX48R30";

// The bytes a multi-byte result comes back in, as the run-time library defines them.
constexpr const char* kResultBytes =
    "PUBLIC RH, RM, RU, T2\n"
    "RAMBANK 0 RTBYTES\n"
    "RTBYTES .SECTION 'DATA'\n"
    "RH DB ?\n"
    "RM DB ?\n"
    "RU DB ?\n"
    "T2 DB ?\n";

class Kcc2Program : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"kcc2", "binder", "mnemox"})
            if (!plat::FileExists(bltest::BinDir() + "/" + tool)) GTEST_SKIP() << "needs " << tool;
        if (!bltest::CanAssemble()) GTEST_SKIP() << "needs the bundled chips";
    }

    plat::RunResult Tool(const std::string& tool, const std::string& text) {
        plat::RunOptions o = bltest::ToolOptions(dir_.path(), text);
        o.spawn.env.emplace_back("QXCFG", bltest::ChipsDir());
        return plat::Run(plat::CommandTextArgv(bltest::BinDir() + "/" + tool, text), o);
    }

    // Compiles prog.c, assembles the result bytes and links both into prog.tsk.
    void Build(const std::string& source) {
        dir_.Write("prog.c", source);
        plat::RunResult c = Tool("kcc2", plat::StrPrintf("/NOLOGO /CHIP=%s \"prog.c\" \"prog.obj\"", kChip));
        ASSERT_EQ(c.exitCode, 0) << c.output << c.errorOutput << Asm();
        ASSERT_TRUE(plat::FileExists(dir_ / "prog.obj"));
        dir_.Write("rt.asm", kResultBytes);
        plat::RunResult a = bltest::Assemble(dir_.path(), kChip, "rt");
        ASSERT_EQ(a.exitCode, 0) << a.output;
        dir_.Write("link.bat", "\"prog.obj\"+\r\n\"rt.obj\",\r\n\"prog.tsk\",\r\n\"prog.map\",\r\n\"\",\r\n;\r\n");
        plat::RunResult l = Tool("binder", plat::StrPrintf("/MCU=%s /NOLOGO @\"link.bat\"", kChip));
        ASSERT_EQ(l.exitCode, 0) << l.output << l.errorOutput << Asm();
    }

    std::string Asm() { return plat::FileExists(dir_ / "prog_asm_.c") ? dir_.Read("prog_asm_.c") : std::string(); }

    // The instructions that store a result of `bytes` bytes (A, then RH, RM, RU) from address at on.
    static std::string StoreResult(uint32_t at, int bytes) {
        static const char* const kHigh[] = {"RH", "RM", "RU"};
        std::string s = plat::StrPrintf("MOV [0%XH],A\n", at);
        for (int b = 1; b < bytes; ++b) s += plat::StrPrintf("MOV A,%s\nMOV [0%XH],A\n", kHigh[b - 1], at + b);
        return s;
    }

    // The little-endian value of `bytes` bytes of data memory at `at`.
    static uint64_t ReadBack(bltest::SimRun& run, uint32_t at, int bytes) {
        uint64_t v = 0;
        for (int b = 0; b < bytes; ++b) v |= static_cast<uint64_t>(run.Ram(at + b)) << (8 * b);
        return v;
    }

    static uint64_t Truncated(int64_t v, int bytes) { return static_cast<uint64_t>(v) & (bytes == 2 ? 0xFFFFu : 0xFFFFFFFFu); }

    bltest::TempDir dir_;
};

TEST_F(Kcc2Program, AnEmptyMainCompilesLinksAndRuns) {
    ASSERT_NO_FATAL_FAILURE(Build("void main(void) {}\n"));
    const std::string text = Asm();
    // main is entered through the reset code and ends in a loop on itself.
    EXPECT_NE(text.find("_main PROC\nbegin:\n"), std::string::npos) << text;
    EXPECT_NE(text.find("MOV A,BANK begin\nMOV [04H],A\nJMP $\n_main ENDP\n"), std::string::npos) << text;
    EXPECT_NE(text.find("@CODE .SECTION AT 0 'CODE'\n"), std::string::npos) << text;
    bltest::SimRun run(kChip, dir_ / "prog.tsk");
    ASSERT_TRUE(run.ok()) << run.error();
    run.RunFor(2000);
    // Still in main's closing loop: the program counter stays put.
    const uint32_t pc = run.core().pc();
    run.RunFor(100);
    EXPECT_EQ(run.core().pc(), pc);
}

// Each function returns a constant; main calls them through the calling convention (A holds byte
// 0, RH byte 1, RM and RU bytes 2 and 3) and stores the bytes at fixed addresses.
TEST_F(Kcc2Program, ConstantsComeBackInTheReturnBytes) {
    struct Case {
        const char* type;
        int64_t value;
        int bytes;
    };
    const std::vector<Case> cases = {
        {"int", 0, 2},       {"int", 5, 2},          {"int", 0x1234, 2},    {"int", -1, 2},
        {"int", 0x7F, 2},    {"int", 0x80, 2},       {"int", 0xFF, 2},      {"int", 0x100, 2},
        {"int", -32768, 2},  {"unsigned", 0xFFFE, 2}, {"long", 0, 4},       {"long", 0x12345678, 4},
        {"long", -2, 4},     {"unsigned long", 0x80000001, 4},
    };
    std::string src;
    std::string calls;
    uint32_t at = 0x60;
    std::vector<uint32_t> where;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        src += plat::StrPrintf("%s f%zu(void) { return %lld; }\n", c.type, i, static_cast<long long>(c.value));
        calls += plat::StrPrintf("MOV A,BANK _f%zu\nMOV [04H],A\nCALL _f%zu\n", i, i) + StoreResult(at, c.bytes);
        where.push_back(at);
        at += c.bytes;
    }
    src += "void main(void) {\n#asm\n" + calls + "#endasm\n}\n";
    ASSERT_NO_FATAL_FAILURE(Build(src));
    bltest::SimRun run(kChip, dir_ / "prog.tsk");
    ASSERT_TRUE(run.ok()) << run.error();
    run.RunFor(20000);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(ReadBack(run, where[i], cases[i].bytes), Truncated(cases[i].value, cases[i].bytes))
            << cases[i].type << " " << cases[i].value << "\n" << Asm();
}

// Arguments go into the callee's parameter cells, in order; the callee returns one of them.
TEST_F(Kcc2Program, ArgumentsReachTheCalleesCells) {
    struct Case {
        const char* call;
        int64_t want;
        int bytes;
    };
    const std::vector<Case> cases = {
        {"id(0)", 0, 2},           {"id(1)", 1, 2},          {"id(0xFF)", 0xFF, 2},       {"id(-1)", -1, 2},
        {"id(0x1234)", 0x1234, 2}, {"id(-32768)", -32768, 2}, {"second(7, -2)", -2, 2},   {"second(-2, 7)", 7, 2},
        {"first(7, -2)", 7, 2},    {"idu(0xFFFE)", 0xFFFE, 2}, {"idl(0)", 0, 4},           {"idl(-1)", -1, 4},
        {"idl(0x12345678)", 0x12345678, 4},                     {"idl(255)", 255, 4},       {"idl(0xFFFF)", 0xFFFF, 4},
    };
    std::string src =
        "int id(int a) { return a; }\n"
        "unsigned idu(unsigned a) { return a; }\n"
        "int second(int a, int b) { return b; }\n"
        "int first(int a, int b) { return a; }\n"
        "long idl(long a) { return a; }\n"
        "void main(void) {\n";
    uint32_t at = 0x60;
    std::vector<uint32_t> where;
    for (const Case& c : cases) {
        src += std::string("    ") + c.call + ";\n#asm\n" + StoreResult(at, c.bytes) + "#endasm\n";
        where.push_back(at);
        at += c.bytes;
    }
    src += "}\n";
    ASSERT_NO_FATAL_FAILURE(Build(src));
    bltest::SimRun run(kChip, dir_ / "prog.tsk");
    ASSERT_TRUE(run.ok()) << run.error();
    run.RunFor(20000);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(ReadBack(run, where[i], cases[i].bytes), Truncated(cases[i].want, cases[i].bytes)) << cases[i].call << "\n" << Asm();
}

// Thirty-four call results live at once: more than the 32 registers, so the farthest-used ones are
// spilled to temporaries and reloaded before their use; the sum still comes out as C says.
TEST_F(Kcc2Program, SpilledValuesComeBackForTheirUse) {
    constexpr int kCalls = 34;
    std::string e = plat::StrPrintf("f(%d)", kCalls);
    for (int i = kCalls - 1; i >= 1; --i) e = plat::StrPrintf("(f(%d) + %s)", i, e.c_str());
    const std::string src = "unsigned char c @ 0x60;\nunsigned char f(unsigned char x) { return x; }\n"
                            "void main(void) {\n    c = " + e + ";\n}\n";
    ASSERT_NO_FATAL_FAILURE(Build(src));
    const std::string text = Asm();
    EXPECT_NE(text.find("MOV CR"), std::string::npos) << text;  // a spill store
    bltest::SimRun run(kChip, dir_ / "prog.tsk");
    ASSERT_TRUE(run.ok()) << run.error();
    run.RunFor(50000);
    EXPECT_EQ(run.Ram(0x60), (kCalls * (kCalls + 1) / 2) & 0xFF) << text;
}

// A conditional expression becomes a test, two arms that assign one temporary, and labels.
TEST_F(Kcc2Program, AConditionalValueTakesTheArmItsTestPicks) {
    ASSERT_NO_FATAL_FAILURE(Build(
        "unsigned char a @ 0x60;\nunsigned char b @ 0x61;\nunsigned char c @ 0x62;\n"
        "unsigned char r0 @ 0x63;\nunsigned char r1 @ 0x64;\nunsigned char r2 @ 0x65;\n"
        "void main(void) {\n    b = 7;\n    c = 9;\n    a = 0;\n    r0 = a ? b : c;\n    a = 1;\n    r1 = a ? b : c;\n"
        "    a = 0x80;\n    r2 = a ? c : b;\n}\n"));
    bltest::SimRun run(kChip, dir_ / "prog.tsk");
    ASSERT_TRUE(run.ok()) << run.error();
    run.RunFor(20000);
    EXPECT_EQ(run.Ram(0x63), 9) << Asm();
    EXPECT_EQ(run.Ram(0x64), 7) << Asm();
    EXPECT_EQ(run.Ram(0x65), 9) << Asm();
}

} // namespace

// A switch on a value that is no plain variable (a sum, a struct member read directly and through
// a pointer, a call's result) keeps the value in a register variable of its own across the
// compares: each input takes its case, the default, or none.
TEST_F(Kcc2Program, SwitchOnAComputedValueTakesItsCase) {
    const int inputs[] = {0, 1, 2, 3, 4, 7, 0xFF};
    std::string src = "struct s { unsigned char state; unsigned char other; };\nstruct s g;\nunsigned char v;\n"
                      "unsigned char id(unsigned char x) { return x; }\n";
    const char* const kinds[] = {"v + 1", "g.state", "p->state", "id(v)"};
    for (int k = 0; k < 4; ++k)
        src += plat::StrPrintf("unsigned char pick%d(struct s *p) {\n    unsigned char r;\n    r = 9;\n"
                               "    switch (%s) {\n    case 1: r = 10; break;\n    case 2: r = 20; break;\n"
                               "    case 4: r = 40;\n    case 5: r += 5; break;\n    default: r = 99; break;\n    case 0: break;\n"
                               "    }\n    return r;\n}\n",
                               k, kinds[k]);
    std::string body;
    uint32_t at = 0x60;
    for (int in : inputs)
        for (int k = 0; k < 4; ++k) {
            src += plat::StrPrintf("unsigned char r%X @ 0x%X;\n", at, at);
            body += plat::StrPrintf("    v = %d;\n    g.state = %d;\n    r%X = pick%d(&g);\n", in, in, at, k);
            ++at;
        }
    src += "void main(void) {\n" + body + "}\n";
    // The same as C: the case's value, 40 falls into 45, no case of 0 leaves 9.
    auto expected = [](int x) { return x == 1 ? 10 : x == 2 ? 20 : x == 4 ? 45 : x == 5 ? 14 : x == 0 ? 9 : 99; };
    ASSERT_NO_FATAL_FAILURE(Build(src));
    bltest::SimRun run(kChip, dir_ / "prog.tsk");
    ASSERT_TRUE(run.ok()) << run.error();
    run.RunFor(200000);
    at = 0x60;
    for (int in : inputs)
        for (int k = 0; k < 4; ++k) {
            const int x = k == 0 ? (in + 1) & 0xFF : in;
            EXPECT_EQ(run.Ram(at++), expected(x)) << kinds[k] << " with " << in << "\n" << Asm();
        }
}

// A two-byte variable at the address of a register pair (port B and its control register) is
// written and read as one: its upper byte is the register after it.
TEST_F(Kcc2Program, AWordAtARegisterPairReachesBothRegisters) {
    ASSERT_NO_FATAL_FAILURE(Build("unsigned int portb @ 0x14;\nunsigned int copy @ 0x60;\nunsigned int sum @ 0x62;\n"
                                  "void main(void) {\n    portb = 0x00A5;\n    copy = portb;\n    sum = portb + 0x0101;\n}\n"));
    bltest::SimRun run(kChip, dir_ / "prog.tsk");
    ASSERT_TRUE(run.ok()) << run.error();
    run.RunFor(20000);
    EXPECT_EQ(run.Ram(0x15), 0x00) << Asm();  // port B control: outputs
    EXPECT_EQ(run.core().PortPins(1), 0xA5) << Asm();
    EXPECT_EQ(ReadBack(run, 0x60, 2), 0x00A5u) << Asm();
    EXPECT_EQ(ReadBack(run, 0x62, 2), 0x01A6u) << Asm();
}
