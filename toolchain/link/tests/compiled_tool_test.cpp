// binder's C steps on programs that kcc2 compiles: the compiler's assembly text (/ASM=) goes
// through mnemoxg, as a C-debug build does, and the objects are linked and run in the simulator.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "testing/program.h"
#include "testing/simrun.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace {

const char* kChip = "QX66X50";

class Compiled : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so the tests need not check for
        // the tools themselves.
        if (!bltest::CanAssemble() || !plat::FileExists(bltest::BinDir() + "/mnemoxg") ||
            !plat::FileExists(bltest::BinDir() + "/kcc2"))
            GTEST_SKIP() << "needs kcc2, mnemoxg and the bundled chips";
    }

    // name.c compiled to its assembly text and that assembled into name.obj.
    void Compile(const std::string& name, const std::string& source, const char* chip = kChip) {
        dir_.Write(name + ".c", source);
        // The compiler's own object goes to name_cc.obj, which keeps it apart from the name.obj
        // that mnemoxg writes from the assembly text. The tests link the latter.
        std::string text = std::string("/NOLOGO /CHIP=") + chip + " /ASM=" + name + ".asm " + name + ".c " + name + "_cc.obj";
        plat::RunResult r = plat::Run(plat::CommandTextArgv(bltest::BinDir() + "/kcc2", text), bltest::ToolOptions(dir_.path(), text));
        // A failed ASSERT leaves only Compile, not the test that called it; the test goes on to
        // the link and fails there too. The first message is the one to read, and it carries the
        // source.
        ASSERT_EQ(r.exitCode, 0) << r.output << r.errorOutput << source;
        r = bltest::Assemble(dir_.path(), chip, name, "mnemoxg");
        ASSERT_EQ(r.exitCode, 0) << r.output << r.errorOutput << dir_.Read(name + ".asm");
    }

    // Checks only that the binder ran to its own exit. The exit code is left to the caller,
    // because the recursion test expects a link that fails.
    plat::RunResult Binder(const std::string& options, const std::vector<std::string>& objects, const char* chip = kChip) {
        plat::RunResult r = linktest::RunBinder(dir_, std::string("/MCU=") + chip + " /NOLOGO " + options, objects);
        EXPECT_EQ(r.outcome, plat::RunOutcome::Exited) << r.error;
        return r;
    }

    bltest::TempDir dir_;
};

TEST_F(Compiled, RecursionStopsTheLinkNamingTheCallee) {
    struct Case {
        const char* what;
        const char* source;
        const char* callee;
    } cases[] = {
        {"itself",
         "unsigned char down(unsigned char x)\n{\n    if (x == 0)\n        return 0;\n    return down(x - 1);\n}\n"
         "unsigned char r @ 0xA0;\nvoid main(void) { r = down(3); for (;;) ; }\n",
         "_down"},
        {"each other",
         "unsigned char odd(unsigned char x);\n"
         "unsigned char even(unsigned char x)\n{\n    if (x == 0)\n        return 1;\n    return odd(x - 1);\n}\n"
         "unsigned char odd(unsigned char x)\n{\n    if (x == 0)\n        return 0;\n    return even(x - 1);\n}\n"
         "unsigned char r @ 0xA0;\nvoid main(void) { r = even(4); for (;;) ; }\n",
         "_even"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Compile("rec", c.source);
        plat::RunResult r = Binder("", {"rec.obj"});
        EXPECT_NE(r.exitCode, 0);
        // In the second case the cycle runs through two procedures, and the one main enters it by
        // is named: main calls even, even calls odd, odd calls even again.
        EXPECT_NE(r.output.find(std::string("Error(L1061) : Recursive situation occurred in procedure ") + c.callee),
                  std::string::npos)
            << r.output;
        // Neither case may leave an image behind; they share the directory, so one written by the
        // first would show in the second too.
        EXPECT_FALSE(plat::FileExists(dir_.path() + "/prog.tsk"));
    }
}

// The words of ROM the map's usage statistics give as used in bank 0.
unsigned RomUsed(const std::string& map) {
    // Gives 0 when the map has no usage statistics.
    size_t at = map.find("\nROM Usage Statistics\n");
    if (at == std::string::npos) return 0;
    at = map.find("Percentage\n", at);
    unsigned bank = 0, size = 0, used = 0;
    // The 11 steps over "Percentage\n", so the scan begins at the first row, that of bank 0. The
    // numbers are hexadecimal with an h behind them: a row "00h 00c0h 000bh 5%" gives size 0xC0
    // and used 0x0B.
    std::sscanf(map.c_str() + at + 11, " %xh %xh %xh", &bank, &size, &used);
    return used;
}

TEST_F(Compiled, ProceduresNothingCallsLeaveTheImageAndTheProgramStillRuns) {
    // `never` and `also` are compiled but nothing calls them; main's results and its end mark
    // go to fixed addresses.
    const int operands[] = {0x00, 0x21, 0x7F, 0xFF};
    // `never` does have a caller, `also`, but that one is not reached from main. Removing only
    // procedures without callers would leave `never` in the image, so the test needs both.
    std::string source = "unsigned char r0 @ 0xA0;\nunsigned char r1 @ 0xA1;\nunsigned char r2 @ 0xA2;\n"
                         "unsigned char r3 @ 0xA3;\nunsigned char done @ 0xFF;\n"
                         "unsigned char twice(unsigned char x) { return x + x; }\n"
                         "unsigned char never(unsigned char x) { return x + 3; }\n"
                         "unsigned char also(unsigned char x) { return never(x) + 1; }\n"
                         "void main(void)\n{\n";
    for (int i = 0; i < 4; ++i) source += plat::StrPrintf("    r%d = twice(0x%02X) + 1;\n", i, operands[i]);
    // The end mark is written last, so once it is seen all four results are in place. The endless
    // loop then keeps main from returning.
    source += "    done = 0xA5;\n    for (;;)\n        ;\n}\n";
    Compile("prog", source);

    unsigned used[2] = {};
    for (int optimize = 0; optimize < 2; ++optimize) {
        SCOPED_TRACE(optimize ? "removing" : "keeping");
        // The same object is linked twice, without and with removal, so any difference between the
        // two maps comes from the option alone.
        plat::RunResult r = Binder(optimize ? "/OptimizeParam=16" : "", {"prog.obj"});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        std::string map = dir_.Read("prog.map");
        EXPECT_EQ(linktest::FindMapRow(map, "@never").found, !optimize) << map;
        EXPECT_EQ(linktest::FindMapRow(map, "@also").found, !optimize) << map;
        // The "@" rows are the code sections, the "_" row the procedure's own section with its
        // locals; both must go together.
        EXPECT_EQ(linktest::FindMapRow(map, "_never").found, !optimize) << map;
        EXPECT_TRUE(linktest::FindMapRow(map, "@twice").found) << map;
        EXPECT_TRUE(linktest::FindMapRow(map, "@MAINCODE").found) << map;
        used[optimize] = RomUsed(map);

        // Both images are run, since removal must not disturb the calls that remain.
        bltest::SimRun run(kChip, dir_ / "prog.tsk");
        ASSERT_TRUE(run.ok()) << run.error();
        ASSERT_TRUE(bltest::RunUntilByte(run, 0xFF, 0xA5)) << map;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(run.Ram(0xA0 + static_cast<uint32_t>(i)), static_cast<uint8_t>(operands[i] * 2 + 1)) << operands[i];
    }
    // The two procedures' words are gone from the image.
    EXPECT_GT(used[0], used[1]);
}

TEST_F(Compiled, ConstTablesAreReadWhereverTheLinkerPutsThem) {
    // A short table and one of more than a page, read from main and, on the banked chip, from a
    // function in the other ROM bank, whose bank selects the linker edits.
    std::string big;
    // 300 entries go past index 255, so the table cannot lie within one page of 256. The values
    // follow i * 7 + 3, cut to a byte.
    for (unsigned i = 0; i < 300; ++i) big += (i ? "," : "") + std::to_string((i * 7 + 3) & 0xFF);
    // The same formula as in the table's text above; change both together. The cast cuts as the
    // mask does: big[255] is 1788, or 0x6FC, which leaves 0xFC.
    auto bigAt = [](unsigned i) { return static_cast<uint8_t>(i * 7 + 3); };
    struct Case {
        const char* chip;
        // First of six result bytes, with the end mark right behind them: 0x60 to 0x65 and 0x66 on
        // the first chip, 0xC0 to 0xC5 and 0xC6 on the second.
        unsigned results;
        const char* far;  // the pragma that moves `far` to bank 1, if any
    } cases[] = {{"QX48C10", 0x60, ""}, {"QX48R30", 0xC0, "#pragma rombank 1 far\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chip);
        // The reads mix constant indexes (tab[1], big[255]) with one held in a variable (i = 3),
        // and far reads both tables through its parameter, so each way of forming the address is
        // covered.
        std::string source = "const unsigned char tab[5] = {0x11, 0x22, 0x33, 0x44, 0x55};\n"
                             "const unsigned char big[300] = {" + big + "};\n" +
                             plat::StrPrintf("unsigned char r[6] @ 0x%X;\nunsigned char done @ 0x%X;\n", c.results, c.results + 6) +
                             c.far + "unsigned char far(unsigned char i) { return tab[i] + big[i]; }\n"
                             "void main(void)\n{\n    unsigned char i;\n    i = 3;\n    r[0] = tab[1];\n    r[1] = tab[i];\n"
                             "    r[2] = far(1);\n    r[3] = big[255];\n    r[4] = big[i];\n    r[5] = far(4);\n"
                             "    done = 0xA5;\n    for (;;)\n        ;\n}\n";
        Compile("tab", source, c.chip);
        plat::RunResult r = Binder("", {"tab.obj"}, c.chip);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        std::string map = dir_.Read("prog.map");
        if (*c.far) {
            EXPECT_EQ(linktest::FindMapRow(map, "@far").bank, 1u) << map;
        }
        bltest::SimRun run(c.chip, dir_ / "prog.tsk");
        ASSERT_TRUE(run.ok()) << run.error();
        ASSERT_TRUE(bltest::RunUntilByte(run, c.results + 6, 0xA5)) << map;
        // In the order of r[0] to r[5]. For example r[2] is far(1): tab[1] is 0x22, big[1] is
        // 0x0A, the sum 0x2C; r[5] is far(4): 0x55 + 0x1F = 0x74.
        const uint8_t expected[] = {0x22, 0x44, static_cast<uint8_t>(0x22 + bigAt(1)), bigAt(255), bigAt(3),
                                    static_cast<uint8_t>(0x55 + bigAt(4))};
        for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(run.Ram(c.results + i), expected[i]) << "r[" << i << "]";
    }
}

} // namespace

namespace {

TEST_F(Compiled, TheMapGivesTheCallTreeAndTheStackEachRootUses) {
    // `shared` is called from both mid and main, so it must appear twice in the tree, at a
    // different depth each time.
    Compile("tree", "unsigned char r0 @ 0xA0;\nunsigned char done @ 0xFF;\n"
                    "unsigned char shared(unsigned char x) { return x + 1; }\n"
                    "unsigned char leaf(unsigned char x) { return x ^ 0x5A; }\n"
                    "unsigned char mid(unsigned char x) { return leaf(x) + shared(x); }\n"
                    "void main(void)\n{\n    r0 = mid(3) + shared(1);\n    done = 0xA5;\n    for (;;)\n        ;\n}\n");
    // The program needs two levels below main, so a limit of 2 just fits and 1 is the first that
    // is exceeded. Without the option no warning is expected.
    struct Case {
        const char* options;
        bool warned;
    } cases[] = {{"", false}, {"/stack=2", false}, {"/stack=1", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        plat::RunResult r = Binder(c.options, {"tree.obj"});
        // The warning does not fail the link: the exit code is 0 in all three cases, and the image
        // is run below even when the limit is exceeded.
        ASSERT_EQ(r.exitCode, 0) << r.output;
        std::string map = dir_.Read("prog.map");
        // main calls mid, which calls two leaves: two levels below main.
        EXPECT_NE(map.find("\nUse Stack Count\n_main: 2\n"), std::string::npos) << map;
        // The numbers in parentheses are depths below main, which itself stands at 0 under the
        // root @DUMMY. Callees follow in the order of their calls, and the exact indentation is
        // part of the check.
        EXPECT_NE(map.find("\nCall Tree\n    @DUMMY\n        _main (0)\n            _mid (1)\n                _leaf (2)\n"
                           "                _shared (2)\n            _shared (1)\n"),
                  std::string::npos)
            << map;
        EXPECT_EQ(r.output.find("Warning(L3015) : The number of '_main' CMG layers exceeds stack level") != std::string::npos,
                  c.warned)
            << r.output;
        bltest::SimRun run(kChip, dir_ / "prog.tsk");
        ASSERT_TRUE(run.ok()) << run.error();
        ASSERT_TRUE(bltest::RunUntilByte(run, 0xFF, 0xA5)) << map;
        // mid(3) is (3 ^ 0x5A) + (3 + 1) = 0x59 + 4 = 0x5D, and shared(1) adds 2, which makes
        // 0x5F.
        EXPECT_EQ(run.Ram(0xA0), static_cast<uint8_t>(((3 ^ 0x5A) + 4) + 2));
    }
}

} // namespace
