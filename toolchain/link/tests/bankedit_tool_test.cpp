// Bank-switch optimisation on objects that mnemoxg writes from the compiler's form of a call (the
// bank selected before it, the caller's bank restored after it): on a chip of two banks the
// selects of calls into the same bank go, those of a call into the other bank become one bit
// instruction each, and the program still runs in the simulator, its loop jumping where it did.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "platform/cmdline.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "records/cfgcodec.h"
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

namespace {

std::string Select(const std::string& bankOf) { return "        MOV A, BANK " + bankOf + "\n        MOV [04H], A\n"; }

// A call surrounded by the callee's select and the restore of `home`'s bank.
std::string CallFrom(const std::string& home, const std::string& callee) {
    return Select(callee) + "        CALL " + callee + "\n" + Select(home);
}

const char* const kReset = "RESET   .SECTION AT 0 'CODE'\n"
                           "        CALL _main\n"
                           "stop:   JMP stop\n"
                           "@dummy0 PROC\n        CALL _main\n@dummy0 ENDP\n"
                           "RES     .SECTION AT 0E0H 'DATA'\n"
                           "rf      DB ?\nrg      DB ?\nrt      DB ?\n";

// Code sections of one name in two modules are one group: the selects cut in the first move the
// second one (and what calls it) forward, and the program still runs.
TEST(BankSwitches, AMemberBehindAnEditedSectionMovesWithIt) {
    if (!bltest::CanAssemble() || !plat::FileExists(bltest::BinDir() + "/mnemoxg"))
        GTEST_SKIP() << "needs mnemoxg and the bundled chips";
    bltest::TempDir dir;
    // The reset calls both parts of the group and stops at word 2.
    dir.Write("a.asm", std::string("        EXTERN tail : NEAR\n"
                                   "RESET   .SECTION AT 0 'CODE'\n"
                                   "        CALL work\n        CALL tail\n"
                                   "stop:   JMP stop\n"
                                   "@dummy0 PROC\n        CALL _main\n@dummy0 ENDP\n"
                                   "RES     .SECTION AT 0E0H 'DATA'\n"
                                   "rf      DB ?\nrg      DB ?\nrt      DB ?\n") +
                           "@main   .SECTION 'CODE'\n_main   PROC\n        RET\n_main   ENDP\n"
                           "COM     .SECTION 'CODE'\n"
                           "work:\n" + CallFrom("work", "_f") + CallFrom("work", "_g") + "        RET\n"
                           "@f      .SECTION 'CODE'\n_f      PROC\n        MOV A, 11H\n        MOV rf, A\n        RET\n_f      ENDP\n"
                           "@h      .SECTION 'CODE'\n_h      PROC\n        RET\n" + Filler(8150) + "_h      ENDP\n"
                           "@g      .SECTION 'CODE'\n_g      PROC\n        MOV A, 22H\n        MOV rg, A\n        RET\n" +
                           Filler(100) + "_g      ENDP\n");
    dir.Write("b.asm", "        PUBLIC tail\n"
                       "COM     .SECTION 'CODE'\n"
                       "tail:   MOV A, 33H\n        MOV [0E2H], A\n        RET\n");
    for (const char* name : {"a", "b"}) {
        plat::RunResult a = bltest::Assemble(dir.path(), "QX48R30", name, "mnemoxg");
        ASSERT_EQ(a.exitCode, 0) << a.output << a.errorOutput;
    }
    plat::RunResult r = linktest::RunBinder(dir, "/MCU=QX48R30 /NOLOGO", {"a.obj", "b.obj"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string map = dir.Read("prog.map");
    linktest::MapRow com = linktest::FindMapRow(map, "COM"), g = linktest::FindMapRow(map, "@g");
    ASSERT_TRUE(com.found && g.found) << map;
    ASSERT_EQ(g.bank, 1u) << map;
    // 11 words of "work" and 3 of "tail": the call into bank 0 loses its four selects, the one
    // into bank 1 keeps a bit instruction each side.
    EXPECT_EQ(com.length, 11u + 3 - 4 - 2) << map;

    bltest::SimRun run("QX48R30", dir / "prog.tsk");
    ASSERT_TRUE(run.ok()) << run.error();
    ASSERT_TRUE(run.RunTo(2)) << map;
    EXPECT_EQ(run.Ram(0xE0), 0x11);
    EXPECT_EQ(run.Ram(0xE1), 0x22);
    EXPECT_EQ(run.Ram(0xE2), 0x33);  // "tail" was reached where it now lies
}

// On the extended core the second word of an access to RAM bank 1 moves the member behind it.
TEST(LongWords, AMemberBehindALengthenedSectionMovesWithIt) {
    if (!bltest::CanAssemble() || !plat::FileExists(bltest::BinDir() + "/mnemoxg"))
        GTEST_SKIP() << "needs mnemoxg and the bundled chips";
    bltest::TempDir dir;
    dir.Write("a.asm", "        EXTERN tail : NEAR\n"
                       "RESET   .SECTION AT 0 'CODE'\n"
                       "        CALL work\n        CALL tail\n"
                       "stop:   JMP stop\n"
                       "@dummy0 PROC\n        CALL _main\n@dummy0 ENDP\n"
                       "@main   .SECTION 'CODE'\n_main   PROC\n        RET\n_main   ENDP\n"
                       "        RAMBANK 1 D1\nD1      .SECTION 'DATA'\nv1      DB ?\n"
                       "COM     .SECTION 'CODE'\n"
                       "work:   MOV A, 52H\n        MOV v1, A\n        RET\n");
    dir.Write("b.asm", "        PUBLIC tail\n"
                       "COM     .SECTION 'CODE'\n"
                       "tail:   MOV A, 33H\n        MOV [060H], A\n        RET\n");
    for (const char* name : {"a", "b"}) {
        plat::RunResult a = bltest::Assemble(dir.path(), "QX66X50", name, "mnemoxg");
        ASSERT_EQ(a.exitCode, 0) << a.output << a.errorOutput;
    }
    plat::RunResult r = linktest::RunBinder(dir, "/MCU=QX66X50 /NOLOGO", {"a.obj", "b.obj"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string map = dir.Read("prog.map");
    linktest::MapRow com = linktest::FindMapRow(map, "COM"), d1 = linktest::FindMapRow(map, "D1");
    ASSERT_TRUE(com.found && d1.found) << map;
    ASSERT_EQ(d1.bank, 1u) << map;
    EXPECT_EQ(com.length, 3u + 1 + 3) << map;

    bltest::SimRun run("QX66X50", dir / "prog.tsk");
    ASSERT_TRUE(run.ok()) << run.error();
    ASSERT_TRUE(run.RunTo(2)) << map;
    EXPECT_EQ(run.Ram(0x100 + d1.start), 0x52);
    EXPECT_EQ(run.Ram(0x60), 0x33);  // "tail" was reached where it now lies
}

// In a link of objects from the "ECC" compiler a call of a delay helper keeps its selects on a chip
// of two banks, in whichever bank the helper lies; the other calls are cut as ever.
TEST(BankSwitches, EccDelayHelpersKeepTheirSelects) {
    if (!bltest::CanAssemble() || !plat::FileExists(bltest::BinDir() + "/mnemoxg"))
        GTEST_SKIP() << "needs mnemoxg and the bundled chips";
    struct Case {
        unsigned delayBank;
        unsigned length;  // of _main: 11 words as written, 3 for the call of _g in bank 1
    } cases[] = {{0, 5 + 3 + 1}, {1, 5 + 3 + 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delayBank);
        bltest::TempDir dir;
        dir.Write("prog.asm", std::string(kReset) + "@main   .SECTION 'CODE'\n_main   PROC\n" + CallFrom("_main", "_d") +
                                  CallFrom("_main", "_g") + "        RET\n_main   ENDP\n"
                                  "        ROMBANK " + std::to_string(c.delayBank) + " __DELAY1\n"
                                  "__DELAY1 .SECTION 'CODE'\n_d      PROC\n        MOV A, 11H\n        MOV rf, A\n        RET\n_d      ENDP\n"
                                  "        ROMBANK 1 @g\n"
                                  "@g      .SECTION 'CODE'\n_g      PROC\n        MOV A, 22H\n        MOV rg, A\n        RET\n_g      ENDP\n");
        plat::RunResult a = bltest::Assemble(dir.path(), "QX48R30", "prog", "mnemoxg");
        ASSERT_EQ(a.exitCode, 0) << a.output << a.errorOutput;
        // The same object as that compiler's: its translator name, with the record's checksum kept
        // (the two names' bytes add up alike).
        std::string obj = dir.Read("prog.obj");
        size_t n = 0;
        for (size_t at = obj.find("QGASM"); at != std::string::npos; at = obj.find("QGASM", at), ++n)
            obj.replace(at, 5, "ECCWW");
        ASSERT_GT(n, 0u);
        dir.Write("prog.obj", obj);
        plat::RunResult r = linktest::RunBinder(dir, "/MCU=QX48R30 /NOLOGO /OptimizeParam=2", {"prog.obj"});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        std::string map = dir.Read("prog.map");
        EXPECT_EQ(linktest::FindMapRow(map, "__DELAY1").bank, c.delayBank) << map;
        EXPECT_EQ(linktest::FindMapRow(map, "@main").length, c.length) << map;
        bltest::SimRun run("QX48R30", dir / "prog.tsk");
        ASSERT_TRUE(run.ok()) << run.error();
        ASSERT_TRUE(run.RunTo(1)) << map;
        EXPECT_EQ(run.Ram(0xE0), 0x11);
        EXPECT_EQ(run.Ram(0xE1), 0x22);
    }
}

// A section whose bank is known when it is placed takes only the room its edits leave: an
// absolute section may start right after the words that remain.
TEST(BankSwitches, TheWordsSavedAreFreeForTheSectionsPlacedAfter) {
    if (!bltest::CanAssemble() || !plat::FileExists(bltest::BinDir() + "/mnemoxg"))
        GTEST_SKIP() << "needs mnemoxg and the bundled chips";
    bltest::TempDir dir;
    // _main at 100H: 2 calls of 5 words and RET, 11 words as written, 3 once both callees are
    // found in bank 0. NEXT starts at its fourth word.
    dir.Write("prog.asm", std::string(kReset) +
                              "@main   .SECTION AT 100H 'CODE'\n_main   PROC\n" + CallFrom("_main", "_f") +
                              CallFrom("_main", "_g") + "        RET\n_main   ENDP\n"
                              "NEXT    .SECTION AT 103H 'CODE'\nnext:   MOV A, 33H\n        MOV rt, A\n        RET\n"
                              "@f      .SECTION AT 200H 'CODE'\n_f      PROC\n        MOV A, 11H\n        MOV rf, A\n        RET\n_f      ENDP\n"
                              "@g      .SECTION AT 300H 'CODE'\n_g      PROC\n        MOV A, 22H\n        MOV rg, A\n"
                              "        CALL next\n        RET\n_g      ENDP\n");
    plat::RunResult a = bltest::Assemble(dir.path(), "QX48R30", "prog", "mnemoxg");
    ASSERT_EQ(a.exitCode, 0) << a.output << a.errorOutput;
    plat::RunResult r = linktest::RunBinder(dir, "/MCU=QX48R30 /NOLOGO", {"prog.obj"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string map = dir.Read("prog.map");
    EXPECT_EQ(linktest::FindMapRow(map, "@main").length, 3u) << map;
    bltest::SimRun run("QX48R30", dir / "prog.tsk");
    ASSERT_TRUE(run.ok()) << run.error();
    ASSERT_TRUE(run.RunTo(1)) << map;
    EXPECT_EQ(run.Ram(0xE0), 0x11);
    EXPECT_EQ(run.Ram(0xE1), 0x22);
    EXPECT_EQ(run.Ram(0xE2), 0x33);
}

// A chip of five program banks, made from QX48R30 for this test only: banks 3 and 4 differ in
// all three bank-pointer bits.
class FiveBanks : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bltest::CanAssemble() || !plat::FileExists(bltest::BinDir() + "/mnemoxg"))
            GTEST_SKIP() << "needs mnemoxg and the bundled chips";
        std::string fmt = *plat::ReadFileBytes(bltest::ChipsDir() + "/QX48R30.fmt");
        auto swap = [&](std::string& text, const std::string& from, const std::string& to) {
            size_t at = text.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            text.replace(at, from.size(), to);
        };
        swap(fmt, "rom 0000H, 3FFFH", "rom 0000H, 9FFFH");
        swap(fmt, "3, 1, 0, 03FFFH", "3, 1, 0, 09FFFH");
        swap(fmt, "BP     004H 021H", "BP     004H 0E1H");  // all three bank bits
        std::string plain = *plat::ReadFileBytes(bltest::ChipsDir() + "/plain/QX48R30.cfg.txt");
        for (size_t at = plain.find("QX48R30"); at != std::string::npos; at = plain.find("QX48R30", at))
            plain.replace(at, 7, kChip);
        swap(plain, std::string("'") + kChip + "',100H,8000H", std::string("'") + kChip + "',100H,14000H");
        chips_.Write(std::string(kChip) + ".fmt", fmt);
        chips_.Write("plain.txt", plain);
        ASSERT_EQ(chipdata::EncodeCfgFile((chips_ / "plain.txt").c_str(), (chips_ / (std::string(kChip) + ".cfg")).c_str()),
                  chipdata::CFG_OK);
    }

    plat::RunOptions Options(const std::string& raw = {}) {
        plat::RunOptions o = bltest::ToolOptions(dir_.path(), raw);
        for (auto& [name, value] : o.spawn.env)
            if (name == "QXCFG") value = chips_.path();
        return o;
    }

    static constexpr const char* kChip = "QX48T50";
    bltest::TempDir dir_, chips_;
};

TEST_F(FiveBanks, ACallWhoseBanksDifferInThreeBitsGetsThreeBitInstructionsEachSide) {
    // Sections in bank 3 beside _main: one at a fixed address, one placed where it fits.
    const std::string fence10 = "        ROMBANK 3 FENCE\nFENCE   .SECTION AT 0AH 'CODE'\n        RET\n";
    const std::string neighbour = "        ROMBANK 3 FENCE\nFENCE   .SECTION AT 0DH 'CODE'\n        RET\n"
                                  "        ROMBANK 3 NEXT\nNEXT    .SECTION 'CODE'\n        RET\n        NOP\n        NOP\n";
    struct Case {
        const char* what;
        const char* callee;  // its code section
        unsigned bank;
        std::string beside;  // more sections of bank 3
        const char* at;      // _main's fixed address, or none
        unsigned length;     // of _main: 10 words as written
    } cases[] = {
        // The two selects become three bit instructions each.
        {"banks 3 and 4", "@f", 4, "", nullptr, 10 + 2},
        // A delay helper takes all three bank bits on a chip of more than four banks, although
        // banks 3 and 0 differ in two.
        {"delay helper", "__DELAY1", 0, "", nullptr, 10 + 2},
        // The grown section is placed where it fits, the section after it elsewhere.
        {"a relocatable section after it", "@f", 4, neighbour, nullptr, 10 + 2},
        {"fixed, before a relocatable section", "@f", 4, neighbour, "0", 10 + 2},
        // No room before the section at a fixed address: the selects stay as written.
        {"fixed, before a fixed section", "@f", 4, fence10, "0", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // RESET calls _main in bank 3 and stays in bank 0; _main calls _f. _main's module is its
        // own, so the reset reaches it through its public name wherever it lies.
        dir_.Write("prog.asm", "        EXTERN _main : NEAR\n        PUBLIC rf, rm, bp\n"
                               "RESET   .SECTION AT 0 'CODE'\n" + Select("_main") +
                                   "        CALL _main\n" + Select("stop") + "        NOP\n"
                                   "stop:   JMP stop\n"
                                   "@dummy0 PROC\n        CALL _main\n@dummy0 ENDP\n"
                                   "RES     .SECTION AT 0E0H 'DATA'\nrf      DB ?\nrm      DB ?\nbp      DB ?\n");
        dir_.Write("main.asm", "        EXTERN rf : BYTE, rm : BYTE, bp : BYTE\n        PUBLIC _main\n" + c.beside +
                                   "        ROMBANK 3 @main\n@main   .SECTION " + (c.at ? std::string("AT ") + c.at + " " : "") +
                                   "'CODE'\n_main   PROC\n" + CallFrom("_main", "_f") +
                                   "        MOV A, [04H]\n        MOV bp, A\n        MOV A, 44H\n        MOV rm, A\n        RET\n_main   ENDP\n"
                                   "        ROMBANK " + std::to_string(c.bank) + " " + c.callee + "\n" + c.callee +
                                   "      .SECTION 'CODE'\n_f      PROC\n        MOV A, [04H]\n        MOV rf, A\n        RET\n_f      ENDP\n");
        for (const char* name : {"prog.asm", "main.asm"}) {
            plat::RunResult a = plat::Run({bltest::BinDir() + "/mnemoxg", "/nologo", "/z", std::string("/chip=") + kChip, name}, Options());
            ASSERT_EQ(a.exitCode, 0) << name << a.output << a.errorOutput;
        }
        dir_.Write("link.bat", linktest::LinkBatch({"prog.obj", "main.obj"}, "prog.tsk", "prog.map", ""));
        std::string text = std::string("/MCU=") + kChip + " /NOLOGO @\"link.bat\"";
        plat::RunResult r = plat::Run(plat::CommandTextArgv(bltest::BinDir() + "/binder", text), Options(text));
        ASSERT_EQ(r.exitCode, 0) << r.output << dir_.Read("prog.map");
        std::string map = dir_.Read("prog.map");
        linktest::MapRow main = linktest::FindMapRow(map, "@main"), callee = linktest::FindMapRow(map, c.callee);
        EXPECT_EQ(main.bank, 3u) << map;
        EXPECT_EQ(callee.bank, c.bank) << map;
        EXPECT_EQ(main.length, c.length) << map;
        // The map says where the selects stay.
        EXPECT_EQ(map.find("Note: calls in @main keep bank selects as written") != std::string::npos, c.length == 10) << map;

        const char* old = std::getenv("QXCFG");
        std::string saved = old ? old : "";
        ::setenv("QXCFG", chips_.path().c_str(), 1);
        bltest::SimRun run(kChip, dir_ / "prog.tsk");
        if (old) ::setenv("QXCFG", saved.c_str(), 1); else ::unsetenv("QXCFG");
        ASSERT_TRUE(run.ok()) << run.error();
        ASSERT_TRUE(run.RunTo(6)) << map;
        EXPECT_EQ(run.Ram(0xE0) & 0xE0, c.bank * 32);  // _f ran with its bank selected
        EXPECT_EQ(run.Ram(0xE2) & 0xE0, 0x60);         // and _main's bank was back after it
        EXPECT_EQ(run.Ram(0xE1), 0x44);
    }
}

} // namespace
