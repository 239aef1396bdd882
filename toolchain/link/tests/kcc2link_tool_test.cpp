// binder on the objects kcc2 writes itself (its embedded assembler), as the IDE's builds link them:
// where the variables go, and the check of the call depth against the
// chip's stack. Every program is also built with debug information, which must change no byte of
// the task file (bltest::TestProgram compares the two), and runs in the simulator.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fs.h"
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
    // Arrays that no single bank of QX66X50 (three banks of 160 bytes) holds together: all of them
    // are filled first and read back afterwards, so an overlap would show in the values.
    const std::vector<std::vector<int>> cases = {{100, 100, 100}, {150, 150}, {120, 90, 70, 60}, {40, 40, 40, 40, 40, 40, 40}};
    for (const std::vector<int>& sizes : cases) {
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
        ASSERT_TRUE(prog.Build()) << prog.log();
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

} // namespace
