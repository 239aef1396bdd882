// Bank-switch optimisation on objects that mnemoxg writes from the compiler's form of a call (the
// bank selected before it, the caller's bank restored after it): on a chip of two banks the
// selects of calls into the same bank go, those of a call into the other bank become one bit
// instruction each, and the program still runs in the simulator, its loop jumping where it did.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "platform/cmdline.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "testing/simrun.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace {


std::string Call(const std::string& callee) {
    return "        MOV A, BANK " + callee + "\n        MOV [04H], A\n        CALL " + callee +
           "\n        MOV A, BANK _main\n        MOV [04H], A\n";
}

std::string Filler(int words) {
    std::string out;
    for (int i = 0; i < words / 10; ++i) out += "        DC 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\n";
    return out;
}

TEST(BankSwitches, SelectsShrinkToWhatTheBanksOfCallerAndCalleeNeed) {
    if (!bltest::CanAssemble() || !plat::FileExists(bltest::BinDir() + "/mnemoxg"))
        GTEST_SKIP() << "needs mnemoxg and the bundled chips";
    bltest::TempDir dir;
    // _h fills bank 0, so that _g goes to bank 1.
    dir.Write("prog.asm", "RESET   .SECTION AT 0 'CODE'\n"
                          "        CALL _main\n"
                          "stop:   JMP stop\n"
                          "@dummy0 PROC\n        CALL _main\n@dummy0 ENDP\n"
                          "RES     .SECTION AT 0E0H 'DATA'\n"
                          "rf      DB ?\nrg      DB ?\ncnt     DB ?\nloops   DB ?\n"
                          "@main   .SECTION 'CODE'\n"
                          "_main   PROC\n" +
                              Call("_f") + Call("_h") + Call("_g") +
                              "        MOV A, 3\n        MOV cnt, A\n"
                              "lp:     INC loops\n        SDZ cnt\n        JMP lp\n"
                              "        RET\n_main   ENDP\n"
                              "@f      .SECTION 'CODE'\n_f      PROC\n        MOV A, 11H\n        MOV rf, A\n        RET\n_f      ENDP\n"
                              "@h      .SECTION 'CODE'\n_h      PROC\n        JMP hend\n" +
                              Filler(8100) +
                              "hend:   RET\n_h      ENDP\n"
                              "@g      .SECTION 'CODE'\n_g      PROC\n        MOV A, 22H\n        MOV rg, A\n        RET\n" +
                              Filler(100) + "_g      ENDP\n");
    plat::RunResult a = bltest::Assemble(dir.path(), "QX48R30", "prog", "mnemoxg");
    ASSERT_EQ(a.exitCode, 0) << a.output << a.errorOutput;
    plat::RunResult r = linktest::RunBinder(dir, "/MCU=QX48R30 /NOLOGO", {"prog.obj"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string map = dir.Read("prog.map");
    linktest::MapRow g = linktest::FindMapRow(map, "@g"), main = linktest::FindMapRow(map, "@main");
    ASSERT_TRUE(g.found && main.found) << map;
    EXPECT_EQ(g.bank, 1u) << map;
    // 21 words as written: four selects of each call into bank 0 go, and the two into bank 1 are
    // a SET before the call and a CLR after it.
    EXPECT_EQ(main.length, 21u - 4 - 4 - 2) << map;

    bltest::SimRun run("QX48R30", dir / "prog.tsk");
    ASSERT_TRUE(run.ok()) << run.error();
    ASSERT_TRUE(run.RunTo(1)) << map;
    EXPECT_EQ(run.Ram(0xE0), 0x11);
    EXPECT_EQ(run.Ram(0xE1), 0x22);
    EXPECT_EQ(run.Ram(0xE3), 3);            // the loop ran three times
    EXPECT_EQ(run.Ram(0x04) & 0x20, 0);     // back in bank 0
}

} // namespace

namespace {

// On the extended core a one-word access reaches RAM bank 0 only: the linker gives the accesses
// to variables it put in other banks their two-word form, and everything after them (the loop's
// jump, a call into the same section) follows the inserted words.
TEST(LongWords, AccessesOutsideBankZeroGetTheirSecondWord) {
    if (!bltest::CanAssemble() || !plat::FileExists(bltest::BinDir() + "/mnemoxg"))
        GTEST_SKIP() << "needs mnemoxg and the bundled chips";
    // The same program with _main's section in one piece and in two (its code continued after
    // the data sections).
    for (const char* split : {"", "@main   .SECTION 'CODE'\n"}) {
        SCOPED_TRACE(*split ? "two pieces" : "one piece");
        bltest::TempDir dir;
        std::string later = "later:  MOV A, 77H\n        MOV r1, A\n        RET\n";
        dir.Write("prog.asm", std::string("RESET   .SECTION AT 0 'CODE'\n"
                              "        CALL _main\n"
                              "stop:   JMP stop\n"
                              "@dummy0 PROC\n        CALL _main\n@dummy0 ENDP\n"
                              "@main   .SECTION 'CODE'\n"
                              "_main   PROC\n"
                              "        MOV A, 52H\n        MOV v1, A\n"
                              "        MOV A, 3\n        MOV cnt, A\n"
                              "lp:     INC v2\n        SDZ cnt\n        JMP lp\n"
                              "        SET v1.3\n        MOV A, v1\n        MOV r0, A\n"
                              "        MOV A, 44H\n        LMOV r2, A\n"
                              "        CALL later\n        RET\n") +
                              (*split ? "" : later) + "_main   ENDP\n" +
                              "        RAMBANK 1 D1\nD1      .SECTION 'DATA'\nv1      DB ?\n"
                              "        RAMBANK 2 D2\nD2      .SECTION 'DATA'\nv2      DB ?\ncnt     DB ?\n"
                              "RES     .SECTION AT 060H 'DATA'\nr0      DB ?\nr1      DB ?\nr2      DB ?\n" +
                              (*split ? split + later : ""));
        plat::RunResult a = bltest::Assemble(dir.path(), "QX66X50", "prog", "mnemoxg");
        ASSERT_EQ(a.exitCode, 0) << a.output << a.errorOutput;
        struct Case {
            const char* options;
            unsigned length;  // of _main's section: 18 words as written
        } cases[] = {{"", 18 + 6}, {"/OptimizeLInst=1", 18 + 6 - 1}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.options);
            plat::RunResult r = linktest::RunBinder(dir, std::string("/MCU=QX66X50 /NOLOGO ") + c.options, {"prog.obj"});
            ASSERT_EQ(r.exitCode, 0) << r.output;
            std::string map = dir.Read("prog.map");
            EXPECT_EQ(linktest::FindMapRow(map, "D1").bank, 1u) << map;
            EXPECT_EQ(linktest::FindMapRow(map, "D2").bank, 2u) << map;
            EXPECT_EQ(linktest::FindMapRow(map, "@main").length, c.length) << map;

            bltest::SimRun run("QX66X50", dir / "prog.tsk");
            ASSERT_TRUE(run.ok()) << run.error();
            ASSERT_TRUE(run.RunTo(1)) << map;
            unsigned v1 = 0x100 + linktest::FindMapRow(map, "D1").start, v2 = 0x200 + linktest::FindMapRow(map, "D2").start;
            EXPECT_EQ(run.Ram(v1), 0x5A);
            EXPECT_EQ(run.Ram(v2), 3);      // the loop ran three times
            EXPECT_EQ(run.Ram(v2 + 1), 0);  // and counted down
            EXPECT_EQ(run.Ram(0x60), 0x5A);
            EXPECT_EQ(run.Ram(0x61), 0x77);
            EXPECT_EQ(run.Ram(0x62), 0x44);
        }
    }
}

} // namespace
