// binder on the objects kcc2 writes itself (its embedded assembler), as the IDE's builds link them:
// where the variables and the functions' locals go, and the check of the call depth against the
// chip's stack. Every program is also built with debug information, which must change no byte of
// the task file (bltest::TestProgram compares the two), and runs in the simulator.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "testing/program.h"
#include "testing/simrun.h"
#include "testing/toolrun.h"

namespace {

constexpr uint8_t kDoneMark = 0xA5;

class Kcc2Link : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bltest::CanAssemble() || !plat::FileExists(bltest::BinDir() + "/kcc2"))
            GTEST_SKIP() << "needs kcc2 and the bundled chips";
    }
};

// The results of main (one byte each from `results` up) once it has stored its end mark.
std::vector<uint8_t> RunResults(const bltest::TestProgram& prog, uint32_t results, size_t count, uint32_t done) {
    bltest::SimRun run(prog.chip(), prog.task());
    EXPECT_TRUE(run.ok()) << run.error();
    if (!run.ok()) return {};
    EXPECT_TRUE(bltest::RunUntilByte(run, done, kDoneMark)) << "the program does not finish; pc " << run.core().pc();
    std::vector<uint8_t> out;
    for (size_t i = 0; i < count; ++i) out.push_back(run.Ram(results + static_cast<uint32_t>(i)));
    return out;
}

TEST_F(Kcc2Link, VariablesWithoutABankFillEveryRamBank) {
    // Arrays that no single bank of QX66X50 (three banks of 160 bytes, bank 0 cut by the results and
    // the done mark) holds together: all of them are filled first and read back afterwards, so an
    // overlap would show in the values. Arrays that do not fit in the order the compiler gives them
    // (the last declared first) are placed largest first, and the map says so; a set that fits in
    // no order is refused.
    const std::string note = "placed largest first";
    struct Case {
        std::vector<int> sizes;
        bool largestFirst;
        bool fits = true;
    } cases[] = {
        {{100, 100, 100}, false},
        {{150, 150}, false},
        {{120, 90, 70, 60}, false},
        {{40, 40, 40, 40, 40, 40, 40}, false},
        {{100, 100, 100, 48, 50, 1}, true},
        {{1, 48, 50, 100, 100, 100}, false},  // the same bytes in an order that fits as it stands
        {{150, 150, 150}, false, false},
        {{100, 100, 100, 60, 61}, false, false},
    };
    for (const Case& c : cases) {
        const std::vector<int>& sizes = c.sizes;
        std::string src = "unsigned char done @ 0xFF;\n", fill, read;
        for (size_t k = 0; k < sizes.size(); ++k) {
            const int n = sizes[k];
            src += plat::StrPrintf("unsigned char r%zu @ 0x%X;\nunsigned char a%zu[%d];\n", k, 0xF0 + static_cast<unsigned>(k), k, n);
            fill += plat::StrPrintf("    for (i = 0; i < %d; i++)\n        a%zu[i] = i + %zu;\n", n, k, 7 * k + 1);
            read += plat::StrPrintf("    s = 0;\n    for (i = 0; i < %d; i++)\n        s += a%zu[i];\n    r%zu = s;\n", n, k, k);
        }
        src += "void main(void)\n{\n    unsigned char i, s;\n" + fill + read + "    done = 0xA5;\n    for (;;)\n        ;\n}\n";
        SCOPED_TRACE(src);
        bltest::TestProgram prog("QX66X50");
        prog.Add("t.c", src);
        if (!c.fits) {
            ASSERT_FALSE(prog.Build());
            EXPECT_NE(prog.log().find("Error(L1038) : RAM bank overflow"), std::string::npos) << prog.log();
            continue;
        }
        ASSERT_TRUE(prog.Build()) << prog.log();
        EXPECT_EQ(prog.dir().Read("prog.map").find(note) != std::string::npos, c.largestFirst) << prog.dir().Read("prog.map");
        std::vector<uint8_t> got = RunResults(prog, 0xF0, sizes.size(), 0xFF);
        for (size_t k = 0; k < got.size(); ++k) {
            uint8_t want = 0;
            for (int i = 0; i < sizes[k]; ++i) want = static_cast<uint8_t>(want + i + 7 * k + 1);
            EXPECT_EQ(got[k], want) << "array " << k;
        }
    }
}

// main calling a chain of `depth` functions, each adding its own number to what the next returns.
std::string Chain(int depth) {
    std::string src = "unsigned char r @ 0x70;\nunsigned char done @ 0x7F;\n";
    for (int k = depth; k >= 1; --k) {
        if (k == depth) src += plat::StrPrintf("unsigned char f%d(unsigned char x) { return x + %d; }\n", k, k);
        else src += plat::StrPrintf("unsigned char f%d(unsigned char x) { return f%d(x) + %d; }\n", k, k + 1, k);
    }
    return src + "void main(void)\n{\n    r = f1(0x10);\n    done = 0xA5;\n    for (;;)\n        ;\n}\n";
}

TEST_F(Kcc2Link, CallsNestedDeeperThanTheChipsStackAreWarnedOf) {
    // QX48C10 has four stack levels: main may nest four calls, not five.
    const std::string warning = "Warning(L3015) : The number of '_main' CMG layers exceeds stack level";
    struct Case {
        int depth;
        const char* options;
        bool warned;
    } cases[] = {
        {3, "", false}, {4, "", false}, {5, "", true}, {7, "", true},
        {5, "/stack=5", false},     // the option stands for the chip's depth
        {5, "/stack=4", true},
        {5, "/fWStackOver", false},  // the warning asked away
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.depth) + " calls " + c.options);
        bltest::TestProgram prog("QX48C10");
        prog.SetLinkOptions(c.options);
        prog.Add("t.c", Chain(c.depth));
        ASSERT_TRUE(prog.Build()) << prog.log();
        EXPECT_EQ(prog.linkOutput().find(warning) != std::string::npos, c.warned) << prog.linkOutput();
        if (c.depth > 4) continue;  // the program runs away when its deepest call returns
        std::vector<uint8_t> got = RunResults(prog, 0x70, 1, 0x7F);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0], 0x10 + c.depth * (c.depth + 1) / 2);
    }
}

TEST_F(Kcc2Link, SiblingFunctionsShareTheirLocals) {
    // Four functions that main calls one after the other, each with a 12-byte buffer: their 68 bytes
    // of locals only fit the 64 bytes of QX48C10 when they share.
    std::string src = "unsigned char r0 @ 0x70;\nunsigned char r1 @ 0x71;\nunsigned char r2 @ 0x72;\nunsigned char r3 @ 0x73;\n"
                      "unsigned char done @ 0x7F;\n";
    for (int k = 0; k < 4; ++k)
        src += plat::StrPrintf("unsigned char f%d(unsigned char x)\n{\n    unsigned char b[12];\n    unsigned char i;\n"
                               "    for (i = 0; i < 12; i++)\n        b[i] = x + i;\n    return b[%d];\n}\n",
                               k, 11 - k);
    src += "void main(void)\n{\n    r0 = f0(1);\n    r1 = f1(2);\n    r2 = f2(3);\n    r3 = f3(4);\n    done = 0xA5;\n"
           "    for (;;)\n        ;\n}\n";
    bltest::TestProgram prog("QX48C10");
    prog.Add("t.c", src);
    ASSERT_TRUE(prog.Build()) << prog.log();
    EXPECT_EQ(RunResults(prog, 0x70, 4, 0x7F), (std::vector<uint8_t>{12, 12, 12, 12}));
}

// A program of functions f0 (called by main) to fn: each fills a buffer of its own from its
// argument, calls its callees (a pair of them as the two arguments of a two-parameter function
// when `paired`), and returns the sum of the buffer and of what the calls returned. A callee that
// shared RAM with a function active at the same time would change a buffer or a parameter before
// it is read.
struct Shape {
    const char* what;
    std::map<int, std::vector<int>> calls;  // function -> its callees
    int functions;
    bool paired = false;
};

std::string ShapeSource(const Shape& sh) {
    std::string src = "unsigned char r @ 0x70;\nunsigned char done @ 0x7F;\n";
    if (sh.paired)
        src += "unsigned char add2(unsigned char p, unsigned char q)\n{\n    unsigned char t[3];\n    t[0] = p;\n"
               "    t[1] = q;\n    t[2] = p ^ q;\n    return t[0] + t[1] + t[2];\n}\n";
    for (int k = sh.functions - 1; k >= 0; --k) {
        src += plat::StrPrintf("unsigned char f%d(unsigned char x)\n{\n    unsigned char b[4];\n    unsigned char i, s;\n"
                               "    for (i = 0; i < 4; i++)\n        b[i] = x + i + %d;\n    s = 0;\n",
                               k, 16 * k);
        auto it = sh.calls.find(k);
        const std::vector<int> callees = it == sh.calls.end() ? std::vector<int>{} : it->second;
        for (size_t c = 0; c < callees.size(); ++c) {
            if (sh.paired && c + 1 < callees.size()) {
                src += plat::StrPrintf("    s += add2(f%d(x + 1), f%d(x + 2));\n", callees[c], callees[c + 1]);
                ++c;
            } else {
                src += plat::StrPrintf("    s += f%d(x + 1);\n", callees[c]);
            }
        }
        src += "    for (i = 0; i < 4; i++)\n        s += b[i];\n    return s;\n}\n";
    }
    return src + "void main(void)\n{\n    r = f0(3);\n    done = 0xA5;\n    for (;;)\n        ;\n}\n";
}

uint8_t ShapeResult(const Shape& sh, int k, uint8_t x) {
    uint8_t s = 0;
    auto it = sh.calls.find(k);
    const std::vector<int> callees = it == sh.calls.end() ? std::vector<int>{} : it->second;
    for (size_t c = 0; c < callees.size(); ++c) {
        if (sh.paired && c + 1 < callees.size()) {
            uint8_t p = ShapeResult(sh, callees[c], static_cast<uint8_t>(x + 1));
            uint8_t q = ShapeResult(sh, callees[c + 1], static_cast<uint8_t>(x + 2));
            s = static_cast<uint8_t>(s + p + q + (p ^ q));
            ++c;
        } else {
            s = static_cast<uint8_t>(s + ShapeResult(sh, callees[c], static_cast<uint8_t>(x + 1)));
        }
    }
    for (int i = 0; i < 4; ++i) s = static_cast<uint8_t>(s + x + i + 16 * k);
    return s;
}

TEST_F(Kcc2Link, LocalsNeverShareWithAFunctionActiveAtTheSameTime) {
    const Shape shapes[] = {
        {"a chain", {{0, {1}}, {1, {2}}, {2, {3}}}, 4},
        {"siblings under one caller", {{0, {1, 2, 3}}}, 4},
        {"a diamond", {{0, {1, 2}}, {1, {3}}, {2, {3}}}, 4},
        {"a caller's locals across calls of different depths", {{0, {1, 3}}, {1, {2}}, {3, {4}}, {4, {5}}}, 6},
        {"calls as the arguments of a call", {{0, {1, 2}}, {1, {3}}}, 4, true},
    };
    for (const Shape& sh : shapes) {
        SCOPED_TRACE(sh.what);
        const std::string src = ShapeSource(sh);
        bltest::TestProgram prog("QX48C10");
        prog.Add("t.c", src);
        ASSERT_TRUE(prog.Build()) << prog.log() << src;
        EXPECT_EQ(RunResults(prog, 0x70, 1, 0x7F), std::vector<uint8_t>{ShapeResult(sh, 0, 3)}) << src;

        // Functions of one call path never share a byte; siblings do (the RAM is too small
        // otherwise only for some shapes, so only the first is checked).
        const std::string map = prog.dir().Read("prog.map");
        std::function<void(int, std::vector<int>&)> path = [&](int k, std::vector<int>& above) {
            linktest::MapRow me = linktest::FindMapRow(map, "_f" + std::to_string(k));
            ASSERT_TRUE(me.found) << k << "\n" << map;
            for (int a : above) {
                linktest::MapRow up = linktest::FindMapRow(map, "_f" + std::to_string(a));
                EXPECT_FALSE(me.start <= up.end && up.start <= me.end) << "f" << a << " and f" << k << "\n" << map;
            }
            above.push_back(k);
            auto it = sh.calls.find(k);
            if (it != sh.calls.end())
                for (int c : it->second) path(c, above);
            above.pop_back();
        };
        std::vector<int> above;
        path(0, above);
    }
}

TEST_F(Kcc2Link, AnInterruptsLocalsShareWithNothing) {
    // The handler and the function it calls (which main calls too) keep RAM of their own; main's
    // two siblings still share theirs.
    const std::string src =
        "unsigned char r0 @ 0xF0;\nunsigned char r1 @ 0xF1;\nunsigned char r2 @ 0xF2;\nunsigned char done @ 0xFF;\n"
        "unsigned char shared(unsigned char x) { unsigned char b[5]; b[0] = x; b[4] = x + 1; return b[0] + b[4]; }\n"
        "unsigned char a(unsigned char x) { unsigned char b[8]; b[0] = x; b[7] = x + 2; return b[0] + b[7]; }\n"
        "unsigned char b(unsigned char x) { unsigned char c[8]; c[0] = x; c[7] = x + 3; return c[0] + c[7]; }\n"
        "#pragma vector isr @ 0x08\n"
        "void isr(void) { unsigned char k[6]; k[0] = r2; k[5] = shared(k[0]); r2 = k[5]; }\n"
        "void main(void)\n{\n    r0 = a(1) + shared(2);\n    r1 = b(4);\n    done = 0xA5;\n    for (;;)\n        ;\n}\n";
    bltest::TestProgram prog("QX48R30");
    prog.Add("t.c", src);
    ASSERT_TRUE(prog.Build()) << prog.log();
    EXPECT_EQ(RunResults(prog, 0xF0, 2, 0xFF), (std::vector<uint8_t>{4 + 5, 11}));
    // The handler keeps its own locals in a data section of its name; the function it shares with
    // main has a local section.
    const std::string map = prog.dir().Read("prog.map");
    std::map<std::string, linktest::MapRow> at;
    for (const char* n : {"_main", "_a", "_b", "_shared"}) {
        at[n] = linktest::FindMapRow(map, n);
        ASSERT_TRUE(at[n].found) << n << "\n" << map;
    }
    for (size_t line = 0; line < map.size();) {
        size_t end = map.find('\n', line);
        std::string row = map.substr(line, end - line);
        line = end == std::string::npos ? map.size() : end + 1;
        unsigned bank = 0, start = 0, last = 0;
        if (row.find(" DATA ") != std::string::npos && row.find(" @isr (") != std::string::npos &&
            std::sscanf(row.c_str(), " %xh %xh %xh", &bank, &start, &last) == 3)
            at["@isr"] = linktest::MapRow{bank, start, last, last - start + 1, true};
    }
    ASSERT_TRUE(at["@isr"].found) << map;
    auto overlap = [&](const char* x, const char* y) {
        const linktest::MapRow &p = at[x], &q = at[y];
        return p.length != 0 && q.length != 0 && p.bank == q.bank && p.start <= q.end && q.start <= p.end;
    };
    for (const char* isr : {"@isr", "_shared"})
        for (const char* other : {"_main", "_a", "_b", "_shared", "@isr"}) {
            if (std::string(isr) == other) continue;
            EXPECT_FALSE(overlap(isr, other)) << isr << " and " << other << "\n" << map;
        }
    EXPECT_TRUE(overlap("_a", "_b")) << map;
}

// When RAM bank 0 overflows while the other banks have room, the message names the variables that
// #pragma rambank0 put there and the bytes they take, and the functions whose locals stay there
// because the code takes the address of one (main's array indexed by a variable); declared after
// the pragma's end the variables leave room and the program links.
TEST_F(Kcc2Link, ABankZeroOverflowNamesTheVariablesOfRambank0) {
    for (bool pragma : {true, false}) {
        std::string src = std::string(pragma ? "#pragma rambank0\n" : "") + "unsigned char big[110];\nunsigned char one;\n" +
                          (pragma ? "#pragma norambank\n" : "") +
                          "unsigned char done @ 0xFF;\nvoid main(void)\n{\n    unsigned char i, loc[60];\n"
                          "    for (i = 0; i < 60; i++)\n        loc[i] = i;\n    big[1] = loc[7];\n    one = big[1];\n"
                          "    done = 0xA5;\n    for (;;)\n        ;\n}\n";
        SCOPED_TRACE(src);
        bltest::TestProgram prog("QX66X50");
        prog.Add("t.c", src);
        if (!pragma) {
            EXPECT_TRUE(prog.Build()) << prog.log();
            continue;
        }
        ASSERT_FALSE(prog.Build());
        EXPECT_NE(prog.log().find("Error(L1038) : RAM bank0 overflow"), std::string::npos) << prog.log();
        EXPECT_NE(prog.log().find("\n               111 bytes of RAM bank 0 hold the variables of #pragma rambank0: one, big\n"
                                  "               declared after #pragma norambank they may lie in a RAM bank that has room\n"
                                  "               63 bytes of RAM bank 0 hold the locals of functions that take the address of a local: main\n"
                                  "               declared static, the locals whose address is taken may lie in a RAM bank that has room\n"
                                  "Unallocated DATA Section List:"),
                  std::string::npos)
            << prog.log();
        // The hint follows the overflow in every language of the messages.
        plat::RunOptions zh = bltest::ToolOptions(prog.dir().path());
        zh.spawn.env = {{"QXCFG", bltest::ChipsDir()}, {"LC_ALL", "zh_TW.UTF-8"}, {"LANG", "zh_TW.UTF-8"}};
        const plat::RunResult r = plat::Run({bltest::BinDir() + "/binder", "/MCU=QX66X50", "t.obj,", "zh.tsk,", "zh.map,", "zh.dbg,",
                                             bltest::RuntimeLibrary()},
                                            zh);
        EXPECT_NE(r.output.find("\n               RAM bank 0 中有 111 位元組是 #pragma rambank0 的變數: one, big\n"), std::string::npos)
            << r.output;
        EXPECT_NE(r.output.find("\n               RAM bank 0 中有 63 位元組是取用區域變數位址之函式的區域變數: main\n"), std::string::npos)
            << r.output;
    }
}

// When ROM bank 0 overflows while bank 1 has room, the message names the functions that fill
// bank 0, the largest first, and the pragma that moves one; with that pragma for half of them
// the program links and runs.
TEST_F(Kcc2Link, ARomBankZeroOverflowNamesTheFunctionsAndThePragma) {
    const auto program = [](const std::string& pragma) {
        std::string src = "unsigned char g[8];\nunsigned char done @ 0xFF;\n" + pragma;
        for (int k = 0; k < 18; ++k) {
            src += "void work" + std::to_string(k) + "(void)\n{\n";
            for (int j = 0; j < (k == 5 ? 30 : 25); ++j)
                src += "    g[" + std::to_string(j % 8) + "] = (unsigned char)(g[" + std::to_string((j + 1) % 8) + "] * " +
                       std::to_string(j + 3) + " + g[" + std::to_string((j + 2) % 8) + "] / " + std::to_string(j + 2) + ");\n";
            src += "}\n";
        }
        src += "void main(void)\n{\n";
        for (int k = 0; k < 18; ++k) src += "    work" + std::to_string(k) + "();\n";
        return src + "    done = 0xA5;\n    for (;;)\n        ;\n}\n";
    };
    bltest::TestProgram full("QX48R30");
    full.Add("t.c", program(""));
    ASSERT_FALSE(full.Build());
    EXPECT_NE(full.log().find("Error(L1038) : ROM bank0 overflow"), std::string::npos) << full.log();
    EXPECT_NE(full.log().find("words of functions are for ROM bank 0, as no #pragma rombank places them elsewhere: work5, work0, work1,"),
              std::string::npos)
        << full.log();
    // Only what a pragma moves is named and counted: not the reset code at address 0, nor main.
    std::string three = "unsigned char g[8];\n";
    for (int k = 0; k < 3; ++k) {
        three += "void work" + std::to_string(k) + "(void)\n{\n";
        for (int j = 0; j < 100; ++j)
            three += "    g[" + std::to_string(j % 8) + "] = (unsigned char)(g[" + std::to_string((j + 1) % 8) + "] * " + std::to_string(j + 3) +
                     " + g[" + std::to_string((j + 2) % 8) + "] / " + std::to_string(j + 2) + ");\n";
        three += "}\n";
    }
    bltest::TestProgram few("QX48R30");
    few.Add("t.c", three + "void main(void)\n{\n    work0();\n    work1();\n    work2();\n}\n");
    ASSERT_FALSE(few.Build());
    const size_t list = few.log().find("no #pragma rombank places them elsewhere:");
    ASSERT_NE(list, std::string::npos) << few.log();
    EXPECT_EQ(few.log().substr(list, few.log().find('\n', list) - list), "no #pragma rombank places them elsewhere: work0, work1, work2");
    EXPECT_NE(full.log().find("\n               #pragma rombank 1 work5, ahead of the function, places it in ROM bank 1, which has room\n"
                              "Unallocated CODE/CROM Section List:"),
              std::string::npos)
        << full.log();
    bltest::TestProgram moved("QX48R30");
    moved.Add("t.c", program("#pragma rombank 1 work9, work10, work11, work12, work13, work14, work15, work16, work17\n"));
    ASSERT_TRUE(moved.Build()) << moved.log();
    bltest::SimRun run("QX48R30", moved.task());
    ASSERT_TRUE(run.ok()) << run.error();
    EXPECT_TRUE(bltest::RunUntilByte(run, 0xFF, 0xA5, 20'000'000));
}

constexpr int kChainDepth = 4;

// A chain of kChainDepth functions f0 .. f3, each calling the next with x + 1 and returning its
// result XORed with `tail` and its `longs` locals a0 .. (x times k + f + 3); `decls` and `body(f)`
// go before the call, `mainHead` into main before f0(0x12345UL), whose result main stores.
std::string ChainProgram(int longs, const std::string& globals, const std::string& decls, const std::function<std::string(int)>& body,
                         const std::string& tail, const std::string& mainHead) {
    std::string src = "unsigned char res[4] @ 0xF0;\nunsigned char done @ 0xFF;\n" + globals;
    for (int f = kChainDepth - 1; f >= 0; --f) {
        src += "unsigned long f" + std::to_string(f) + "(unsigned long x)\n{\n" + decls + "    unsigned long";
        for (int k = 0; k < longs; ++k) src += std::string(k ? "," : "") + " a" + std::to_string(k);
        src += ";\n";
        for (int k = 0; k < longs; ++k) src += "    a" + std::to_string(k) + " = x * " + std::to_string(k + f + 3) + "UL;\n";
        src += body(f) + "    x = " + (f + 1 < kChainDepth ? "f" + std::to_string(f + 1) + "(x + 1)" : std::string("x")) + ";\n    return x" + tail;
        for (int k = 0; k < longs; ++k) src += " ^ a" + std::to_string(k);
        src += ";\n}\n";
    }
    return src + "void main(void)\n{\n    unsigned long v;\n" + mainHead +
           "    v = f0(0x12345UL);\n    res[0] = v;\n    res[1] = v >> 8;\n    res[2] = v >> 16;\n    res[3] = v >> 24;\n    done = 0xA5;\n"
           "    for (;;)\n        ;\n}\n";
}

// Builds the program for QX66X50 and runs it: its four result bytes are `want`'s, and of the
// functions `name` 0 .. count - 1 some have their locals outside RAM bank 0, `keptInBankZero`
// (unless negative) inside; with `shared` all of them at one address.
void CheckRunWithLocalsOutsideBankZero(const std::string& src, uint32_t want, const std::string& name, int count, int keptInBankZero = -1,
                                       bool shared = false) {
    bltest::TestProgram prog("QX66X50");
    prog.Add("t.c", src);
    ASSERT_TRUE(prog.Build()) << prog.log() << src;
    EXPECT_EQ(RunResults(prog, 0xF0, 4, 0xFF), (std::vector<uint8_t>{static_cast<uint8_t>(want), static_cast<uint8_t>(want >> 8),
                                                                      static_cast<uint8_t>(want >> 16), static_cast<uint8_t>(want >> 24)}));
    const std::string map = prog.dir().Read("prog.map");
    bool outside = false;
    for (int f = 0; f < count; ++f) {
        linktest::MapRow row = linktest::FindMapRow(map, name + std::to_string(f));
        ASSERT_TRUE(row.found) << map;
        outside |= row.bank != 0;
        if (shared) {
            linktest::MapRow first = linktest::FindMapRow(map, name + "0");
            EXPECT_EQ(row.bank * 256 + row.start, first.bank * 256 + first.start) << map;
        }
        if (f == keptInBankZero) {
            EXPECT_EQ(row.bank, 0u) << map;
        }
    }
    EXPECT_TRUE(outside) << map;
}

// A chain of calls whose locals bank 0 cannot hold together (four functions of 44 bytes each, all
// active at once) links on QX66X50: the locals that find no room go to another bank, where every
// access to them takes its two-word form, and the program computes what C says.
TEST_F(Kcc2Link, LocalsThatBankZeroCannotHoldGoToAnotherBank) {
    const std::string src = ChainProgram(11, "", "", [](int) { return std::string(); }, "", "");
    std::function<uint32_t(int, uint32_t)> model = [&](int f, uint32_t x) {
        uint32_t v = f + 1 < kChainDepth ? model(f + 1, x + 1) : x;
        for (int k = 0; k < 11; ++k) v ^= x * static_cast<uint32_t>(k + f + 3);
        return v;
    };
    CheckRunWithLocalsOutsideBankZero(src, model(0, 0x12345), "_f", kChainDepth);
}

// Locals reached through the bank register and a memory pointer (a table pointer of a block
// stepped on, which the compiler writes through [03H]) go to another bank as well when bank 0 has
// no room: the bank they are reached in is theirs. A local whose address is taken stays in bank 0,
// its pointer's bank byte being 0; each program computes what C says.
TEST_F(Kcc2Link, LocalsReachedThroughTheBankRegisterGoToAnotherBank) {
    const int last = kChainDepth - 1;
    for (bool addressTaken : {false, true}) {
        SCOPED_TRACE(addressTaken ? "a pointer to a local of the last function" : "banked accesses");
        const std::string src = ChainProgram(
            9, "unsigned long ck;\nconst unsigned long tab[6] = {3, 141, 59, 26, 5, 35};\n", "    unsigned char i, *p;\n",
            [&](int f) {
                return std::string("    {\n        const unsigned long *tp;\n        tp = tab;\n        tp++;\n        ck = ck + *tp;\n    }\n"
                                   "    i = 3;\n") +
                       (addressTaken && f == last ? "    p = &i;\n    *p = *p + 4;\n    x = x + i;\n" : "");
            },
            " ^ ck", "    ck = 0x1234;\n");
        uint32_t ck = 0x1234;
        std::function<uint32_t(int, uint32_t)> model = [&](int f, uint32_t x) {
            const uint32_t a = x;
            ck += 141;  // tab[1]
            if (addressTaken && f == last) x += 3 + 4;
            x = f + 1 < kChainDepth ? model(f + 1, x + 1) : x;
            uint32_t v = x ^ ck;
            for (int k = 0; k < 9; ++k) v ^= a * static_cast<uint32_t>(k + f + 3);
            return v;
        };
        CheckRunWithLocalsOutsideBankZero(src, model(0, 0x12345), "_f", kChainDepth, addressTaken ? last : -1);
    }
}

// In a program that takes function values, the functions called through a pointer that call
// nothing (and those never called) are in no call graph: their locals share one stretch of RAM,
// which goes to another bank when bank 0 has no room for it, and each call computes what C says.
TEST_F(Kcc2Link, LocalsOfFunctionsCalledThroughPointersGoToAnotherBank) {
    const int count = 3, longs = 38;  // 152 bytes of locals: more than bank 0 has free
    std::string src = "unsigned char res[4] @ 0xF0;\nunsigned char done @ 0xFF;\nunsigned long acc;\nvoid (*fp)(void);\n";
    for (int f = 0; f < count; ++f) {
        src += "void h" + std::to_string(f) + "(void)\n{\n    unsigned long";
        for (int k = 0; k < longs; ++k) src += std::string(k ? "," : "") + " a" + std::to_string(k);
        src += ";\n";
        for (int k = 0; k < longs; ++k) src += "    a" + std::to_string(k) + " = acc + " + std::to_string(k * 977 + f * 13 + 3) + "UL;\n";
        src += "    acc = acc + 1";
        for (int k = 0; k < longs; ++k) src += " ^ a" + std::to_string(k);
        src += ";\n}\n";
    }
    src += "void main(void)\n{\n    acc = 0x12345UL;\n";
    for (int f = 0; f < count; ++f) src += "    fp = h" + std::to_string(f) + ";\n    fp();\n";
    src += "    res[0] = acc;\n    res[1] = acc >> 8;\n    res[2] = acc >> 16;\n    res[3] = acc >> 24;\n    done = 0xA5;\n    for (;;)\n        ;\n}\n";
    uint32_t acc = 0x12345;
    for (int f = 0; f < count; ++f) {
        uint32_t v = acc + 1;
        for (int k = 0; k < longs; ++k) v ^= acc + static_cast<uint32_t>(k * 977 + f * 13 + 3);
        acc = v;
    }
    CheckRunWithLocalsOutsideBankZero(src, acc, "_h", count, -1, true);
}

} // namespace
