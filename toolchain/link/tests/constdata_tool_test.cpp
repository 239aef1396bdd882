// Constant data of a C link on the extended core (table-read mode), on objects that mnemoxg
// writes: the linker places the CROM tables, forms the pointers to them and generates the read
// routine at `_CROM2PROM`; the program reads every table, one in each ROM bank, through
// `_Crom2Prom` and `_Crom2PromNext` in the simulator. Without constant data in ROM the routine
// reads RAM through the same pointer.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "platform/cmdline.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "testing/simrun.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace {


// A call of a read routine entry in whatever bank the linker put it: the program bank (PBP) is
// set before the call and restored after it, as the compiler writes it.
std::string FarCall(const std::string& entry) {
    return "        MOV A, BANK " + entry + "\n        MOV [0BH], A\n        CALL " + entry + "\n        CLR [0BH]\n";
}

// Reads two bytes through the pointer to `table` into `at` and `at` + 1.
std::string ReadTwo(const std::string& table, unsigned at) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "        MOV A, LOW %s\n        MOV [03H], A\n        MOV A, HIGH %s\n        MOV [04H], A\n",
                  table.c_str(), table.c_str());
    char store[2][40];
    for (unsigned i = 0; i < 2; ++i) std::snprintf(store[i], sizeof store[i], "        MOV [0%XH], A\n", at + i);
    return text + FarCall("_Crom2Prom") + store[0] + FarCall("_Crom2PromNext") + store[1];
}

// The head of every program, with the RAM the results go to.
const std::string kHead = std::string(linktest::kCromReadHead) +
                          "RES     .SECTION AT 0E0H 'DATA'\n"
                          "        DB 16 DUP (?)\n";

class ConstData : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bltest::CanAssemble() || !plat::FileExists(bltest::BinDir() + "/mnemoxg"))
            GTEST_SKIP() << "needs mnemoxg and the bundled chips";
    }

    // Assembles with table-read addressing (constant labels take byte addresses) and links.
    std::string Build(const std::string& source, const std::string& options = "") {
        return linktest::AssembleAndLink(dir_, "QX66X50", source, {"/tabrd"}, options);
    }

    bltest::TempDir dir_;
};

TEST_F(ConstData, TablesInEveryBankAreReadThroughTheGeneratedRoutine) {
    // One table at word 1000H of each of the four banks (by address options), one placed by the
    // linker.
    std::string source = kHead;
    for (int i = 0; i < 4; ++i) {
        char text[120];
        std::snprintf(text, sizeof text, "T%d      .SECTION 'CROM'\nt%d:     DB %02XH, %02XH\n", i, i, 0x11 + 0x10 * i,
                      0x12 + 0x10 * i);
        source += text;
    }
    source += "TR      .SECTION 'CROM'\ntr:      DB 5AH, 0A5H\n";
    source += "@main   .SECTION 'CODE'\n_main   PROC\n";
    for (int i = 0; i < 4; ++i) source += ReadTwo("t" + std::to_string(i), 0xE0 + 2 * i);
    source += ReadTwo("tr", 0xE8);
    source += "        RET\n_main   ENDP\n";
    std::string map = Build(source, "/ADDR:T0=1000,T1=3000,T2=5000,T3=7000");
    // Five pages more than 64 apart: the routine dispatches through a table of its pages.
    linktest::MapRow routine = linktest::FindMapRow(map, "_CROM2PROM");
    ASSERT_TRUE(routine.found) << map;
    EXPECT_EQ(routine.length, 2u * 5 + 19) << map;

    bltest::SimRun run("QX66X50", dir_ / "prog.tsk");
    ASSERT_TRUE(run.ok()) << run.error();
    ASSERT_TRUE(run.RunTo(1)) << map;
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(run.Ram(0xE0 + 2 * i), 0x11 + 0x10 * i) << "bank " << i;
        EXPECT_EQ(run.Ram(0xE1 + 2 * i), 0x12 + 0x10 * i) << "bank " << i;
    }
    EXPECT_EQ(run.Ram(0xE8), 0x5A);
    EXPECT_EQ(run.Ram(0xE9), 0xA5);
}

// An object linked with an address range: its tables are placed inside the range and still read
// through the routine, which knows their pages.
TEST_F(ConstData, TablesOfAnObjectWithAnAddressRangeAreReadThroughTheRoutine) {
    dir_.Write("t.asm", "        PUBLIC t0, t1\n"
                        "T0      .SECTION 'CROM'\nt0:     DB 31H, 32H\n"
                        "T1      .SECTION 'CROM'\nt1:     DB 41H, 42H\n");
    dir_.Write("prog.asm", "        EXTERN t0 : NEAR, t1 : NEAR\n" + kHead + "@main   .SECTION 'CODE'\n_main   PROC\n" +
                               ReadTwo("t0", 0xE0) + ReadTwo("t1", 0xE2) + "        RET\n_main   ENDP\n");
    for (const char* name : {"t.asm", "prog.asm"}) {
        plat::RunResult a = plat::Run({bltest::BinDir() + "/mnemoxg", "/nologo", "/z", "/tabrd", "/chip=QX66X50", name},
                                      bltest::ToolOptions(dir_.path()));
        ASSERT_EQ(a.exitCode, 0) << name << "\n" << a.output;
    }
    dir_.Write("link.bat", "\"prog.obj\"+\r\n\"t.obj\" \"/start_addr=5000 /end_addr=5FFF\",\r\n\"prog.tsk\",\r\n"
                           "\"prog.map\",\r\n\"\",\r\n;\r\n");
    const std::string text = "/MCU=QX66X50 /NOLOGO @\"link.bat\"";
    plat::RunResult r =
        plat::Run(plat::CommandTextArgv(bltest::BinDir() + "/binder", text), bltest::ToolOptions(dir_.path(), text));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string map = dir_.Read("prog.map");
    for (const char* table : {"T0", "T1"}) {
        linktest::MapRow row = linktest::FindMapRow(map, table);
        ASSERT_TRUE(row.found) << table << "\n" << map;
        EXPECT_EQ(row.bank, 2u) << table << "\n" << map;  // words 5000H to 5FFFH lie in bank 2
    }

    bltest::SimRun run("QX66X50", dir_ / "prog.tsk");
    ASSERT_TRUE(run.ok()) << run.error();
    ASSERT_TRUE(run.RunTo(1)) << map;
    EXPECT_EQ(run.Ram(0xE0), 0x31);
    EXPECT_EQ(run.Ram(0xE1), 0x32);
    EXPECT_EQ(run.Ram(0xE2), 0x41);
    EXPECT_EQ(run.Ram(0xE3), 0x42);
}

TEST_F(ConstData, WithoutConstantDataTheRoutineReadsRam) {
    std::string prog = kHead +
                       "@main   .SECTION 'CODE'\n_main   PROC\n"
                       "        MOV A, 0C0H\n        MOV [0F0H], A\n        MOV A, 0C1H\n        MOV [0F1H], A\n"
                       "        MOV A, 0F0H\n        MOV [03H], A\n        MOV A, 00H\n        MOV [04H], A\n" +
                       FarCall("_Crom2Prom") + "        MOV [0E0H], A\n" + FarCall("_Crom2PromNext") +
                       "        MOV [0E1H], A\n        RET\n_main   ENDP\n";
    std::string map = Build(prog);
    linktest::MapRow routine = linktest::FindMapRow(map, "_CROM2PROM");
    ASSERT_TRUE(routine.found) << map;
    EXPECT_EQ(routine.length, 3u) << map;  // INC [MP1L], MOV A,[IAR1], RET
    bltest::SimRun run("QX66X50", dir_ / "prog.tsk");
    ASSERT_TRUE(run.ok()) << run.error();
    ASSERT_TRUE(run.RunTo(1)) << map;
    EXPECT_EQ(run.Ram(0xE0), 0xC0);
    EXPECT_EQ(run.Ram(0xE1), 0xC1);
}

TEST_F(ConstData, PseudoPointerIsCopiedAndTheRoutineEndsInItsReturn) {
    // Return-table mode, no constant data in ROM: the routine reads RAM through the pointer at
    // pseudo_mp0, copying it into the hardware pointer first.
    std::string prog = std::string(linktest::kCromReadHead) +
                       "        PUBLIC pseudo_mp0\n"
                       "MP      .SECTION AT 40H 'DATA'\npseudo_mp0 DB ?\n"
                       "RES     .SECTION AT 50H 'DATA'\n        DB 4 DUP (?)\n"
                       "@main   .SECTION 'CODE'\n_main   PROC\n"
                       "        MOV A, 0C0H\n        MOV [57H], A\n        MOV A, 0C1H\n        MOV [58H], A\n"
                       "        MOV A, 57H\n        MOV [40H], A\n"
                       "        CALL _Crom2Prom\n        MOV [50H], A\n"
                       "        CALL _Crom2PromNext\n        MOV [51H], A\n        RET\n_main   ENDP\n";
    std::string map = linktest::AssembleAndLink(dir_, "QX48C10", prog, {}, "");
    linktest::MapRow routine = linktest::FindMapRow(map, "_CROM2PROM");
    ASSERT_TRUE(routine.found) << map;
    EXPECT_EQ(routine.length, 5u) << map;  // INC, the two copy words, MOV A,[IAR0], RET
    bltest::SimRun run("QX48C10", dir_ / "prog.tsk");
    ASSERT_TRUE(run.ok()) << run.error();
    ASSERT_TRUE(run.RunTo(1)) << map;
    EXPECT_EQ(run.Ram(0x50), 0xC0);
    EXPECT_EQ(run.Ram(0x51), 0xC1);
}

} // namespace
