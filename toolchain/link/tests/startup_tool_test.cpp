// The initialised-data table of a table-read link, on objects that mnemoxg writes: run records in
// the task image at "@ROMDATA_BASE", and a start-up routine that walks them in the simulator and
// leaves every variable with its initial value, in each data bank. The start-up module is dropped
// when there is nothing to initialise.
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


// Reset calls the start-up and main, then stops in the loop at word 2.
const char* const kProgram =
    "        EXTERN _main_startup : NEAR\n"
    "RESET   .SECTION AT 0 'CODE'\n"
    "        CALL _main_startup\n"
    "        CALL _main\n"
    "stop:   JMP stop\n"
    "@dummy0 PROC\n        CALL _main\n@dummy0 ENDP\n"
    "@main   .SECTION 'CODE'\n"
    "_main   PROC\n        RET\n_main   ENDP\n"
    // Bank 0 keeps 4 bytes free at 0ECH and 14 at 0F2H.
    "FILL    .SECTION AT 60H 'DATA'\n"
    "        DB 140 DUP (?)\n";

// The start-up: the table begins one word after startup_value_1; each word read gives two bytes.
const char* const kStartup =
    "        EXTERN startup_value_1 : NEAR\n"
    "        PUBLIC _main_startup\n"
    "WORK    .SECTION AT 0F0H 'DATA'\n"
    "cnt     DB ?\n"
    "rdbyte  DB ?\n"
    "@startup .SECTION 'CODE'\n"
    "_main_startup PROC\n"
    "        MOV A, LOW startup_value_1\n"
    "        MOV [07H], A\n"
    "        MOV A, HIGH startup_value_1\n"
    "        MOV [09H], A\n"
    "next:   CALL rd\n"
    "        MOV A, rdbyte\n"
    "        MOV cnt, A\n"
    "        SZA cnt\n"
    "        JMP run\n"
    "        RET\n"
    "run:    CALL rd\n"
    "        MOV A, rdbyte\n"
    "        MOV [03H], A\n"
    "        MOV A, [08H]\n"
    "        MOV [04H], A\n"
    "copy:   CALL rd\n"
    "        MOV A, rdbyte\n"
    "        MOV [02H], A\n"
    "        INC [03H]\n"
    "        SDZ cnt\n"
    "        JMP upper\n"
    "        JMP next\n"
    "upper:  MOV A, [08H]\n"
    "        MOV [02H], A\n"
    "        INC [03H]\n"
    "        SDZ cnt\n"
    "        JMP copy\n"
    "        JMP next\n"
    "rd:     INC [07H]\n"
    "        SZ [0AH].2\n"
    "        INC [09H]\n"
    "        TABRDC rdbyte\n"
    "        RET\n"
    "_main_startup ENDP\n";

// A module's initialised variables: `bytes` bytes of RAM and their initial words.
std::string Initialised(const std::vector<unsigned>& words) {
    std::string out = "@QCCINIT .SECTION 'DATA'\n        DB " + std::to_string(words.size() * 2) + " DUP (?)\n";
    out += "@ROMDATA_BASE .SECTION 'CODE'\n";
    for (unsigned w : words) {
        char line[32];
        std::snprintf(line, sizeof line, "        DC 0%04XH\n", w);
        out += line;
    }
    return out;
}

class StartupTables : public linktest::MnemoxgLink {
protected:
    StartupTables() : MnemoxgLink("QX66X50") {}

    std::string Link(const std::vector<std::string>& objects) {
        plat::RunResult r = linktest::RunBinder(dir_, "/MCU=QX66X50 /NOLOGO", objects);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return dir_.Read("prog.map");
    }
};

TEST_F(StartupTables, RunRecordsInitialiseVariablesInEveryBank) {
    const std::vector<unsigned> a = {0x1234}, b = {0x5678};
    std::vector<unsigned> c;
    for (unsigned i = 0; i < 10; ++i) c.push_back(0x0101 * (i + 1));
    Assemble("m1", std::string(kProgram) + Initialised(a));
    Assemble("st", kStartup);
    Assemble("m2", Initialised(b));
    Assemble("m3", Initialised(c));  // 20 bytes: too many for bank 0
    // The start-up comes first: "startup_value_1" is defined in the first table section after it.
    std::string map = Link({"st.obj", "m1.obj", "m2.obj", "m3.obj"});
    linktest::MapRow pa = linktest::FindMapRow(map, "@QCCINIT", "m1.obj");
    linktest::MapRow pb = linktest::FindMapRow(map, "@QCCINIT", "m2.obj");
    linktest::MapRow pc = linktest::FindMapRow(map, "@QCCINIT", "m3.obj");
    linktest::MapRow table = linktest::FindMapRow(map, "@ROMDATA_BASE", "m1.obj");
    ASSERT_TRUE(pa.found && pb.found && pc.found && table.found) << map;
    // The two small sections lie side by side in bank 0 and make one run; the third is in bank 1.
    EXPECT_EQ(pa.bank, 0u);
    EXPECT_EQ(pb.start, pa.start + 2) << map;
    EXPECT_EQ(pc.bank, 1u) << map;

    std::vector<uint8_t> expect = {4, 0, static_cast<uint8_t>(pa.start), 0, 0x34, 0x12, 0x78, 0x56,
                                   20, 0, static_cast<uint8_t>(pc.start), 1};
    for (unsigned w : c) {
        expect.push_back(static_cast<uint8_t>(w));
        expect.push_back(static_cast<uint8_t>(w >> 8));
    }
    expect.insert(expect.end(), {0, 0});
    std::string task = dir_.Read("prog.tsk");
    size_t at = 32 + (table.bank * 8192 + table.start) * 2;
    ASSERT_LE(at + expect.size(), task.size());
    EXPECT_EQ(std::vector<uint8_t>(task.begin() + at, task.begin() + at + expect.size()), expect);

    bltest::SimRun run("QX66X50", dir_ / "prog.tsk");
    ASSERT_TRUE(run.ok()) << run.error();
    ASSERT_TRUE(run.RunTo(2));
    EXPECT_EQ(run.Ram(pa.start), 0x34);
    EXPECT_EQ(run.Ram(pa.start + 1), 0x12);
    EXPECT_EQ(run.Ram(pb.start), 0x78);
    EXPECT_EQ(run.Ram(pb.start + 1), 0x56);
    for (unsigned i = 0; i < 20; ++i)
        EXPECT_EQ(run.Ram(0x100 * pc.bank + pc.start + i), static_cast<uint8_t>(c[i / 2] >> (i % 2 * 8))) << i;
}

TEST_F(StartupTables, StartupModuleIsDroppedWhenNothingIsInitialised) {
    // The start-up here is named by nothing else: with no initialised variable it takes no ROM.
    Assemble("m1", "RESET   .SECTION AT 0 'CODE'\n"
                   "        CALL _main\n"
                   "stop:   JMP stop\n"
                   "@dummy0 PROC\n        CALL _main\n@dummy0 ENDP\n"
                   "@main   .SECTION 'CODE'\n"
                   "_main   PROC\n        RET\n_main   ENDP\n");
    Assemble("st", kStartup);
    Assemble("m2", Initialised({0x4242}));
    EXPECT_EQ(Link({"m1.obj", "st.obj"}).find("@startup"), std::string::npos);
    EXPECT_NE(Link({"m1.obj", "st.obj", "m2.obj"}).find("@startup (st.obj)"), std::string::npos);
}

} // namespace
