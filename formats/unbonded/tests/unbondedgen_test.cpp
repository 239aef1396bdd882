// The unbonded-pin reader and the initialisation code it generates: exact texts, the files written,
// and the generated code built with the suite's tools and run in the simulator.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <ctime>

#include "platform/fs.h"
#include "unbonded/unbondedpins.h"
#include "testing/env.h"
#include "testing/program.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

using namespace unbonded;

namespace {

// The text shared by the expected C bodies. Declarations of address entries go before it,
// statements after it, and each test adds the closing brace itself.
const std::string kCIntro =
    "\nvoid Init_Unbonded_Pins()\n{\n"
    "   //For lower pin-count packages, some pins may be unbonded.\n"
    "   //These pins should be properly configured to avoid extra current\n"
    "   //consumption caused by floating inputs.\n"
    "   //Please refer to the \"Standby Current Considerations\" and\n"
    "   //\"Input/Output Ports\" sections in the datasheet for details.\n";
const std::string kAsmIntro =
    "\n;For lower pin-count packages, some pins may be unbonded.\n"
    ";These pins should be properly configured to avoid extra current\n"
    ";consumption caused by floating inputs.\n"
    ";Please refer to the \"Standby Current Considerations\" and\n"
    ";\"Input/Output Ports\" sections in the datasheet for details.\n\n"
    "ROMBANK 0 Init_Unbonded_Pins\nInit_Unbonded_Pins .section 'code'\nInit_Unbonded_Pins proc\n";
const std::string kAsmEnd = "\tret\nInit_Unbonded_Pins endp\n";

// A tool folder "bin" whose parent holds MCU/ and INCLUDE/, as an installation has them.
struct Suite {
    bltest::TempDir dir;
    Suite() { plat::MakeDirectories(dir / "bin"); }
    std::string tool() const { return dir / "bin"; }
    void Unb(const std::string& chip, const std::string& text) const { dir.Write("MCU/" + chip + ".unb", text); }
    void Inc(const std::string& chip, const std::string& text, const char* folder = "INCLUDE") const {
        dir.Write(std::string(folder) + "/" + chip + ".inc", text);
    }
    // The parameter tool hides the method of that name, so the folder has to be taken through
    // this->tool().
    UnbondedGenContext Context(int width, const std::string& chip = "QXT1", int tool = 0) const {
        return {width, tool, chip, this->tool()};
    }
};

std::vector<std::string> Fields(const std::string& package) {
    std::vector<std::string> out;
    EXPECT_TRUE(GetUnbondedPinList(out, package)) << package;
    return out;
}

// One entry carries three kinds of pair through both languages: a register with a mask, which is
// ORed, a bare address, which first gets a name and a declaration, and a single bit, which is set.
TEST(UnbondedGen, PartEntryInCAndAssembler) {
    Suite s;
    s.Unb("QXT1", "[version]\nversion=7\n[unbonded_pin]\n1=20SSOP,PAC,0xFF,[0x1A0],0x80,PA0,1\n");
    s.Inc("QXT1", "PAC EQU [13H]\nPA0\tequ\t[12H].0\n");
    ASSERT_TRUE(LoadUnbondedPinInfo("QXT1", s.tool()));
    EXPECT_EQ(GetUnbondedPinTables().version, 7);
    auto f = Fields("20SSOP");
    // The address is rewritten as 0X1A0 in C and as 01A0H, padded to four digits, in assembler.
    // The mask 0x80 keeps its text in C and becomes 80H in assembler.
    EXPECT_EQ(BuildUnbondedCBody(f), "\nDEFINE_SFR(unsigned char, unknown1, 0X1A0);\n" + kCIntro +
                                         "\t_pac |= 0xFF;\n\tunknown1 |= 0x80;\n\t_pa0 = 1;\n}\n");
    EXPECT_EQ(BuildUnbondedAsmBody(s.Context(16), f), kAsmIntro +
                                                          "\tUNKNOWN1\tEQU\t[01A0H]\n"
                                                          "\tMOV A, 0FFH\n\tORM A, PAC\n"
                                                          "\tMOV A, 80H\n\tIFDEF MP1L\n\t\tLORM A, UNKNOWN1\n\tELSE\n"
                                                          "\t\tMOV A,BANK UNKNOWN1\n\t\tMOV BP,A\n"
                                                          "\t\tMOV A,OFFSET UNKNOWN1\n\t\tMOV MP1,A\n\t\tORM A,IAR1\n"
                                                          "\tENDIF\n"
                                                          "\tSET PA0\n" +
                                                          kAsmEnd);
}

// The statements of single register/value pairs, against an include file with short and long
// addresses.
TEST(UnbondedGen, AssemblerStatements) {
    Suite s;
    s.Unb("QXT1", "[unbonded_pin]\n1=x\n");
    // R1, R2 and the bit NB have short addresses and take plain ORM, SET or CLR. LR and the bit LB
    // have long ones and take the IFDEF MP1L block.
    s.Inc("QXT1",
          "R1 EQU [20H]\nR2 EQU [21H]\nLB EQU [1A0H].3\nLR EQU [1A1H]\nNB EQU [0FFH].1\n");
    struct Case {
        // Becomes the romWidth of the context. At 16 a mask is one MOV; at 12 and 13 a two-digit
        // mask is written digit by digit with SWAP ACC between, so 0x3C shows as 3H and 0CH.
        int width;
        // Register and value alternate. In the pairs that give code the value is 0, 1 or starts
        // with 0x; 2 and ff have neither form and give no statement.
        std::vector<std::string> fields;
        // The part between kAsmIntro and kAsmEnd. The addresses 100H and 101H mark the border of
        // the two forms: the first still gets a plain ORM, the second the one through MP1.
        const char* statements;
    } cases[] = {
        {16, {"R1", "0xff"}, "\tMOV A, ffH\n\tORM A, R1\n"},
        {16, {"r1", "0x0F", "R2"}, "\tMOV A, 0FH\n\tORM A, R1\n"},  // a last field alone is ignored
        {16, {"R1", "2", "R2", "ff"}, ""},
        {16, {"NB", "1", "NB", "0"}, "\tSET NB\n\tCLR NB\n"},
        {13, {"R1", "0x3C", "R2", "0x08"},
         "\tMOV A, 3H\n\tSWAP ACC\n\tMOV A, 0CH\n\tORM A, R1\n"
         "\tMOV A, 0H\n\tSWAP ACC\n\tMOV A, 08H\n\tORM A, R2\n"},
        {12, {"R1", "0x30", "R2", "0x08"},
         "\tMOV A, 3H\n\tSWAP ACC\n\tMOV A, 00H\n\tORM A, R1\n\tSWAP ACC\n\tMOV A, 08H\n\tORM A, R2\n"},
        {13, {"R1", "0xC5"}, "\tMOV A, 0CH\n\tSWAP ACC\n\tMOV A, 05H\n\tORM A, R1\n"},
        {16, {"LB", "1"},
         "\tMOV A, 0H\n\tSWAP ACC\n\tMOV A, 1H\n\tIFDEF MP1L\n\t\tLSET LB\n\tELSE\n\t\tMOV A, BANK [1A0H]\n"
         "\t\tMOV A, OFFSET [1A0H]\n\t\tSET IAR1.3\n\tENDIF\n"},
        {16, {"LB", "0"},
         "\tMOV A, 0H\n\tSWAP ACC\n\tMOV A, 0H\n\tIFDEF MP1L\n\t\tLCLR LB\n\tELSE\n\t\tMOV A, BANK [1A0H]\n"
         "\t\tMOV A, OFFSET [1A0H]\n\t\tCLR IAR1.3\n\tENDIF\n"},
        {13, {"LR", "0x35"},
         "\tMOV A, 3H\n\tSWAP ACC\n\tMOV A, 05H\n\tIFDEF MP1L\n\t\tLORM A, LR\n\tELSE\n"
         "\t\tMOV A, BANK LR\n\t\tMOV BP,A\n\t\tMOV A, OFFSET LR\n\t\tMOV MP1,A\n\t\tORM A, IAR1\n\tENDIF\n"},
        {13, {"LR", "0x5"},
         "\tMOV A, 5H\n\tIFDEF MP1L\n\t\tLORM A, LR\n\tELSE\n"
         "\t\tMOV A,BANK LR\n\t\tMOV BP,A\n\t\tMOV A,OFFSET LR\n\t\tMOV MP1,A\n\t\tORM A,IAR1\n\tENDIF\n"},
        {16, {"[100]", "0x01", "[0x101]", "0x02"},
         "\tUNKNOWN1\tEQU\t[0100H]\n\tUNKNOWN2\tEQU\t[0101H]\n"
         "\tMOV A, 01H\n\tORM A, UNKNOWN1\n"
         "\tMOV A, 02H\n\tIFDEF MP1L\n\t\tLORM A, UNKNOWN2\n\tELSE\n\t\tMOV A,BANK UNKNOWN2\n\t\tMOV BP,A\n"
         "\t\tMOV A,OFFSET UNKNOWN2\n\t\tMOV MP1,A\n\t\tORM A,IAR1\n\tENDIF\n"},
    };
    for (const Case& c : cases) {
        std::string text = BuildUnbondedAsmBody(s.Context(c.width), c.fields);
        // The message reads fields[0] and fields[1], so a new case needs at least two fields even
        // when it expects no statements.
        EXPECT_EQ(text, kAsmIntro + c.statements + kAsmEnd) << c.width << " " << c.fields[0] << "," << c.fields[1];
    }
    // Tool chain 3 reads the include files of INCLUDE_V3.
    s.Inc("QXT1", "R1 EQU [120H]\n", "INCLUDE_V3");
    std::string equ;
    bool isLong = false;
    // r1 finds R1, so case does not matter, and the answer is the bracketed address. INCLUDE has
    // R1 at 20H, so a read from the wrong folder would show.
    EXPECT_TRUE(LookupChipIncSymbol(s.Context(16, "QXT1", 3), "r1", equ, isLong));
    EXPECT_EQ(equ, "[120H]");
    EXPECT_TRUE(isLong);
    // R2 is defined in INCLUDE alone, so a hit would mean a fallback to that folder. equ still
    // holds [120H], and the empty result shows that a miss clears it.
    EXPECT_FALSE(LookupChipIncSymbol(s.Context(16, "QXT1", 3), "R2", equ, isLong));
    EXPECT_EQ(equ, "");
}

TEST(UnbondedGen, CStatements) {
    struct Case {
        std::vector<std::string> fields;
        // Numbered in the order of the address entries: [1a0] becomes unknown1 and [0x21]
        // unknown2. An address is read as hexadecimal with or without 0x.
        const char* declarations;
        // Names are lowered and get an underscore; values keep their spelling, as 0X0c does. PAC
        // with 0 is assigned, while pB with a mask is ORed so that its other bits stay.
        const char* statements;
    } cases[] = {
        {{"PA0", "0x01", "PAC", "0", "pB", "0X0c"}, "", "\t_pa0 = 0x01;\n\t_pac = 0;\n\t_pb |= 0X0c;\n"},
        {{"[1a0]", "1", "[0x21]", "0x0F", "PA"},
         "\nDEFINE_SFR(unsigned char, unknown1, 0X1A0);\nDEFINE_SFR(unsigned char, unknown2, 0X21);\n",
         "\tunknown1 |= 1;\n\tunknown2 |= 0x0F;\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildUnbondedCBody(c.fields), c.declarations + kCIntro + c.statements + "}\n");
}

TEST(UnbondedGen, Loading) {
    Suite s;
    EXPECT_FALSE(LoadUnbondedPinInfo("QXT1", s.tool()));  // no MCU folder, no bundled chips
    // Without an MCU folder the chip data bundled beside the programs counts.
    s.dir.Write("bin/chips/QXT1.unb", "[unbonded_pin]\n1=8SOP,PA,1\n");
    EXPECT_TRUE(LoadUnbondedPinInfo("QXT1", s.tool()));
    // Then the chip folders of QXCFG.
    s.dir.Write("cfg/QXT3.unb", "[unbonded_pin]\n1=8SOP,PA,1\n");
    {
        // The list is split at semicolons, and the missing folder none comes first to show that
        // the search goes on past it. The setting ends with this block, so the same load fails
        // below.
        bltest::ScopedEnv cfg("QXCFG", (s.dir / "none;" + s.dir / "cfg").c_str());
        EXPECT_TRUE(LoadUnbondedPinInfo("QXT3", s.tool()));
    }
    EXPECT_FALSE(LoadUnbondedPinInfo("QXT3", s.tool()));
    // Writing this file creates the MCU folder, and from then on the bundled copy of QXT1 no
    // longer counts, though it is still in bin/chips.
    s.Unb("QXT2", "[unbonded_pin]\n");
    EXPECT_FALSE(LoadUnbondedPinInfo("QXT1", s.tool()));  // no file
    EXPECT_FALSE(LoadUnbondedPinInfo("QXT2", s.tool()));  // empty section
    EXPECT_FALSE(LoadUnbondedPinInfo("../MCU/QXT2", s.tool()));

    // The comment, the line without an equals sign and the one with an empty key add no package.
    // In the 16SSOP entry blanks are trimmed and the empty field is dropped, leaving PA, 1, PB.
    s.Unb("QXT1", "[unbonded_pin]\n; 1=9X,PA,1\nnokey\n=20X,PA,1\n1=16SSOP, PA ,1,,PB\n2=8SOP,PC,0\n3=10MSOP\n"
                  "4=SOP,PB,1\n5=8SOP,PD,1\n");
    ASSERT_TRUE(LoadUnbondedPinInfo("qxt1", s.tool()));  // the file is found without regard to case
    // A reference to the process-wide tables, so it shows the result of each later load without
    // being fetched again.
    const UnbondedPinTables& t = GetUnbondedPinTables();
    EXPECT_EQ(t.version, -1);
    EXPECT_TRUE(t.hasPackages);
    EXPECT_EQ(t.loadedName, "qxt1");
    // Sorted by leading number: SOP counts as 0 and comes first. 8SOP appears twice because a name
    // is added per entry, while the map keeps one list for it.
    EXPECT_EQ(t.pinNames, (std::vector<std::string>{"SOP", "8SOP", "8SOP", "10MSOP", "16SSOP"}));
    EXPECT_EQ(Fields("16SSOP"), (std::vector<std::string>{"PA", "1", "PB"}));
    EXPECT_EQ(Fields("8SOP"), (std::vector<std::string>{"PD", "1"}));  // the later entry replaces the earlier
    EXPECT_TRUE(HasUnbondedPins("8SOP"));
    // 10MSOP is listed in pinNames, but its entry has no fields, so there is nothing to initialise
    // for it.
    EXPECT_FALSE(HasUnbondedPins("10MSOP"));
    EXPECT_FALSE(HasUnbondedPins("20X"));
    std::vector<std::string> out{"x"};
    EXPECT_FALSE(GetUnbondedPinList(out, "20X"));
    EXPECT_TRUE(out.empty());

    // An entry without a package name: first, it stands alone; later, the load fails.
    s.Unb("QXT1", "[unbonded_pin]\n1=,,\n2=8SOP,PA,1\n");
    ASSERT_TRUE(LoadUnbondedPinInfo("QXT1", s.tool()));
    EXPECT_FALSE(t.hasPackages);
    EXPECT_EQ(t.pinMap.size(), 1u);
    EXPECT_TRUE(t.pinMap.count(""));
    EXPECT_TRUE(t.pinNames.empty());
    s.Unb("QXT1", "[unbonded_pin]\n1=8SOP,PA,1\n2=\n3=16SOP,PA,1\n");
    EXPECT_FALSE(LoadUnbondedPinInfo("QXT1", s.tool()));
    EXPECT_FALSE(t.loaded);
    EXPECT_FALSE(HasUnbondedPins("8SOP"));
}

TEST(UnbondedGen, WritesReadOnlyFilesThatStayCurrentUntilTouched) {
    Suite s;
    s.Unb("QXT1", "[version]\nversion=12\n[unbonded_pin]\n1=8SOP,PA,1\n2=10SOP\n");
    ASSERT_TRUE(LoadUnbondedPinInfo("QXT1", s.tool()));
    {
        bltest::TempDir project;
        // 10SOP has no pins to set up, and the kinds run from 1 to 3, so these three calls are
        // refused and leave no header behind.
        EXPECT_FALSE(GenerateUnbondedInitFiles(1, s.Context(16), "10SOP", project.path()));
        EXPECT_FALSE(GenerateUnbondedInitFiles(4, s.Context(16), "8SOP", project.path()));
        EXPECT_FALSE(GenerateUnbondedInitFiles(0, s.Context(16), "8SOP", project.path()));
        EXPECT_FALSE(plat::FileExists(project / "unbonded_init.h"));
    }
    for (int kind : {1, 2, 3}) {
        // Kinds 1 and 2 write the same file name, so each kind needs a project folder of its own.
        bltest::TempDir project;
        const char* name = kind == 3 ? "unbonded_init.inc" : "unbonded_init.h";
        bool exists = true;
        EXPECT_FALSE(ScanUnbondedInitFiles(kind, exists, project.path()));
        EXPECT_FALSE(exists);
        // Twice: the second run replaces the read-only file of the first.
        for (int round = 0; round < 2; ++round) {
            // Taken before the write, which may fall into the next second; for that reason the
            // date one second on is accepted too.
            time_t before = time(nullptr);
            ASSERT_TRUE(GenerateUnbondedInitFiles(kind, s.Context(16), "8SOP", project.path()));
            std::string bytes = project.Read(name);
            std::string date = UnbondedDateText(before), dateNext = UnbondedDateText(before + 1);
            EXPECT_TRUE(bytes.find("  * @date     " + date + "\r\n") != std::string::npos ||
                        bytes.find("  * @date     " + dateNext + "\r\n") != std::string::npos)
                << bytes;
            EXPECT_NE(bytes.find("  * @version  12\r\n"), std::string::npos);
            EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1);
            size_t bare = 0;
            // Counts line feeds without a carriage return before them; the test for i == 0 guards
            // the look back.
            for (size_t i = 0; i < bytes.size(); ++i) bare += bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r');
            EXPECT_EQ(bare, 0u);
            struct stat st{};
            ASSERT_EQ(stat((project / name).c_str(), &st), 0);
            // 0222 covers the write bits of owner, group and others.
            EXPECT_EQ(st.st_mode & 0222, 0u);
            exists = true;
            EXPECT_TRUE(ScanUnbondedInitFiles(kind, exists, project.path()));
            EXPECT_TRUE(exists);
        }
        if (kind == 3) {
            EXPECT_EQ(project.Read(name).rfind(";", 0), 0u);
            EXPECT_TRUE(project.Read(name).ends_with("\tret\r\nInit_Unbonded_Pins endp\r\n"));
        }
        // Saved again by the user: a new last-write time.
        struct stat st{};
        stat((project / name).c_str(), &st);
        utimbuf later{st.st_mtime + 5, st.st_mtime + 5};
        // Setting the times needs ownership of the file, not write permission, so it works on the
        // read-only file.
        ASSERT_EQ(utime((project / name).c_str(), &later), 0);
        // The date in the text no longer matches the last-write time, so the scan is false while
        // exists stays true: the file was changed, not lost.
        EXPECT_FALSE(ScanUnbondedInitFiles(kind, exists, project.path()));
        EXPECT_TRUE(exists);
    }
}

TEST(UnbondedGen, HeaderLines) {
    std::string c = UnbondedHeader(1, 3, "2024-3-7 (09-05-02)");
    std::string a = UnbondedHeader(3, 3, "2024-3-7 (09-05-02)");
    EXPECT_EQ(c.rfind("/" + std::string(79, '*') + "\n  * @file     unbonded_init.h\n"
                      "  * @brief    This file is used to initialize unbonded pins.\n  * @author   Varnel\n"
                      "  * @version  3\n  * @date     2024-3-7 (09-05-02)\n " + std::string(79, '*') +
                      "\n  * @attention\n  *\n  * Firmware Disclaimer Information\n\n  * 1.", 0),
              0u)
        << c;
    EXPECT_TRUE(c.ends_with(" " + std::string(78, '*') + "/\n"));
    // The assembler header has a semicolon in place of the opening slash and before its text
    // lines, but the blank line before item 1 stays bare.
    EXPECT_EQ(a.rfind(";" + std::string(79, '*') + "\n;  * @file     unbonded_init.inc\n", 0), 0u) << a;
    EXPECT_NE(a.find("\n; " + std::string(79, '*') + "\n"), std::string::npos);
    EXPECT_NE(a.find(";  * Firmware Disclaimer Information\n\n;  * 1."), std::string::npos);
    EXPECT_TRUE(a.ends_with(";  *\n;  * @attention\n;  * Do not modify manually\n;  *\n")) << a;
}

TEST(UnbondedGen, ScanRejectsMalformedDates) {
    bltest::TempDir project;
    // Each text lacks one part: the tag, the date, the parentheses, the day, the seconds.
    const char* texts[] = {"no date here\n", "  * @date\n", "  * @date 2024-3-7 09-05-02\n",
                           "  * @date 2024-3 (09-05-02)\n", "  * @date 2024-3-7 (09-05)\n"};
    for (const char* text : texts) {
        project.Write("unbonded_init.h", text);
        bool exists = true;
        EXPECT_FALSE(ScanUnbondedInitFiles(1, exists, project.path())) << text;
        EXPECT_TRUE(exists);
    }
}

// The bundled chips' descriptions, the texts they give, and what their code leaves in the port
// registers when it runs after a start that made every pin an output with the latch at A5H (the\n// ports a chip has: QX48C10 has port A and the four pins of port B).
struct BundledCase {
    const char* chip;
    const char* package;
    const char* c;
    const char* asm16;
    const char* asm13;  // null: as asm16
    // Expected control registers, indexed by port from A; a set bit makes the pin an input.
    // Entries past the chip's last port are not compared.
    uint8_t control[3];
    // Pin levels while the outside drives 0, so an output shows its latch and an input reads 0.
    uint8_t pins[3];
};

// The pin values follow from the latch A5H. For 8SOP, A5H OR C0H gives E5H. For 24SSOP, A5H OR 30H
// gives B5H; control 0CH then turns pins 2 and 3 into inputs that read 0, which leaves B1H.
const BundledCase kBundled[] = {
    {"QX48C10", "16NSOP", "\t_pbc0 = 0;\n\t_pb0 = 0;\n\t_pbc1 = 0;\n\t_pb1 = 0;\n",
     "\tCLR PBC0\n\tCLR PB0\n\tCLR PBC1\n\tCLR PB1\n", nullptr, {0, 0}, {0xA5, 0x04}},
    {"QX48C10", "8SOP", "\t_pbc = 0;\n\t_pb = 0;\n\t_pa |= 0xC0;\n", "\tCLR PBC\n\tCLR PB\n\tMOV A, 0C0H\n\tORM A, PA\n",
     "\tCLR PBC\n\tCLR PB\n\tMOV A, 0CH\n\tSWAP ACC\n\tMOV A, 00H\n\tORM A, PA\n", {0, 0}, {0xE5, 0}},
    {"QX48R30", "28SSOP", "\t_pcc = 0;\n\t_pc = 0;\n", "\tCLR PCC\n\tCLR PC\n", nullptr, {0, 0, 0}, {0xA5, 0xA5, 0}},
    {"QX48R30", "20SSOP", "\t_pcc = 0;\n\t_pc = 0;\n\t_pbc2 = 0;\n\t_pb2 = 0;\n\t_pbc3 = 0;\n\t_pb3 = 0;\n",
     "\tCLR PCC\n\tCLR PC\n\tCLR PBC2\n\tCLR PB2\n\tCLR PBC3\n\tCLR PB3\n", nullptr, {0, 0, 0}, {0xA5, 0xA1, 0}},
    {"QX48R30", "24SSOP", "\t_pcc4 = 0;\n\t_pcc5 = 0;\n\t_pc |= 0x30;\n\t_pcc |= 0x0C;\n",
     "\tCLR PCC4\n\tCLR PCC5\n\tMOV A, 30H\n\tORM A, PC\n\tMOV A, 0CH\n\tORM A, PCC\n",
     "\tCLR PCC4\n\tCLR PCC5\n\tMOV A, 3H\n\tSWAP ACC\n\tMOV A, 00H\n\tORM A, PC\n\tSWAP ACC\n\tMOV A, 0CH\n\tORM A, PCC\n",
     {0, 0, 0x0C}, {0xA5, 0xA5, 0xB1}},
    {"QX66X50", "44LQFP", "\t_pcc6 = 0;\n\t_pc6 = 0;\n\t_pcc7 = 0;\n\t_pc7 = 0;\n",
     "\tCLR PCC6\n\tCLR PC6\n\tCLR PCC7\n\tCLR PC7\n", nullptr, {0, 0, 0}, {0xA5, 0xA5, 0x25}},
    {"QX66X50", "32QFN", "\t_pbc = 0;\n\t_pb = 0;\n\t_pcc = 0;\n\t_pc = 0;\n\t_pbc |= 0xF0;\n",
     "\tCLR PBC\n\tCLR PB\n\tCLR PCC\n\tCLR PC\n\tMOV A, 0F0H\n\tORM A, PBC\n",
     "\tCLR PBC\n\tCLR PB\n\tCLR PCC\n\tCLR PC\n\tMOV A, 0FH\n\tSWAP ACC\n\tMOV A, 00H\n\tORM A, PBC\n",
     {0, 0xF0, 0}, {0xA5, 0, 0}},
};

std::string BundledSuiteBin() { return bltest::BinDir(); }

TEST(UnbondedGen, BundledChipTexts) {
    for (const BundledCase& b : kBundled) {
        ASSERT_TRUE(LoadUnbondedPinInfo(b.chip, BundledSuiteBin())) << b.chip;
        auto f = Fields(b.package);
        UnbondedGenContext context{16, 0, b.chip, BundledSuiteBin()};
        EXPECT_EQ(BuildUnbondedCBody(f), kCIntro + b.c + "}\n") << b.chip << " " << b.package;
        EXPECT_EQ(BuildUnbondedAsmBody(context, f), kAsmIntro + b.asm16 + kAsmEnd) << b.chip << " " << b.package;
        context.romWidth = 13;
        // Code made of CLR lines alone has no mask to split and reads the same at both widths,
        // hence the fallback to asm16.
        EXPECT_EQ(BuildUnbondedAsmBody(context, f), kAsmIntro + (b.asm13 ? b.asm13 : b.asm16) + kAsmEnd)
            << b.chip << " " << b.package;
    }
    ASSERT_TRUE(LoadUnbondedPinInfo("QX66X50", BundledSuiteBin()));
    EXPECT_EQ(GetUnbondedPinTables().pinNames, (std::vector<std::string>{"32QFN", "44LQFP", "48LQFP"}));
    EXPECT_FALSE(HasUnbondedPins("48LQFP"));
}

// CheckPorts reads this cell as 0x60 and the C programs place done there, so all of them have to
// change together.
const char* kDone = "60H";  // general data memory on every bundled chip

// Clears the controls at 13H, 15H and 17H, loads the latches at 12H, 14H and 16H, and sets the
// flag after the call. The generated file is included behind the endless jump, so the procedure is
// entered by CALL alone.
std::string AsmMain(const std::string& chip) {
    return "#include " + chip + ".inc\n"
           "CODE .SECTION AT 0 'CODE'\n"
           "start:\tMOV A, 00H\n\tMOV [13H], A\n\tMOV [15H], A\n\tMOV [17H], A\n"
           "\tMOV A, 0A5H\n\tMOV [12H], A\n\tMOV [14H], A\n\tMOV [16H], A\n"
           "\tCALL Init_Unbonded_Pins\n\tMOV A, 01H\n\tMOV [" +
           std::string(kDone) + "], A\nstop:\tJMP stop\n#include unbonded_init.inc\n";
}

// The chip header a C program names the port registers and bits with.
std::string CPorts() {
    std::string h = "#define DEFINE_SFR(sfr_type, sfr, addr) volatile sfr_type sfr @ addr\n"
                    "typedef union { unsigned char byte; struct { unsigned char b0 : 1; unsigned char b1 : 1;"
                    " unsigned char b2 : 1; unsigned char b3 : 1; unsigned char b4 : 1; unsigned char b5 : 1;"
                    " unsigned char b6 : 1; unsigned char b7 : 1; } bits; } port_t;\n";
    // Kept in address order: 0x12 plus the index puts pa at 12H, pac at 13H and pcc at 17H. The
    // addresses come out in decimal, 18 to 23.
    const char* names[] = {"pa", "pac", "pb", "pbc", "pc", "pcc"};
    for (int r = 0; r < 6; ++r) {
        h += "volatile port_t __" + std::string(names[r]) + " @ " + std::to_string(0x12 + r) + ";\n";
        h += "#define _" + std::string(names[r]) + " __" + names[r] + ".byte\n";
        // The union gives a register's byte and its bits one address: _pbc0 expands to
        // __pbc.bits.b0.
        for (int b = 0; b < 8; ++b)
            h += "#define _" + std::string(names[r]) + std::to_string(b) + " __" + names[r] + ".bits.b" +
                 std::to_string(b) + "\n";
    }
    return h;
}

// Returns void because ASSERT leaves by a plain return. A fatal failure ends this function but not
// the calling test.
void CheckPorts(const BundledCase& b, const std::string& task, const std::string& what) {
    bltest::SimRun run(b.chip, task);
    ASSERT_TRUE(run.ok()) << run.error();
    const int ports = run.core().portCount();
    for (int p = 0; p < ports; ++p) run.core().DrivePins(p, 0);
    run.RunFor(20000);
    // Checked before the ports, because without the flag the program has not got past the init
    // call and the registers would prove nothing.
    ASSERT_EQ(run.Ram(0x60), 1) << what;
    for (int p = 0; p < ports; ++p) {
        EXPECT_EQ(run.Ram(0x13 + 2 * p), b.control[p]) << what << " control " << p;
        EXPECT_EQ(run.core().PortPins(p), b.pins[p]) << what << " port " << p;
    }
}

TEST(UnbondedGen, GeneratedCodeRunsInTheSimulator) {
    if (!bltest::CanAssemble()) GTEST_SKIP() << "mnemox is not built";
    std::string incDir = bltest::ChipsDir() + "/INCLUDE/";
    for (const BundledCase& b : kBundled) {
        ASSERT_TRUE(LoadUnbondedPinInfo(b.chip, BundledSuiteBin()));
        // The 12- and 13-bit forms are checked as text only: the bundled chips have 16-bit words.
        {
            bltest::TestProgram prog(b.chip);
            // Copied beside the source, since main.asm includes it by its bare name.
            prog.dir().Write(std::string(b.chip) + ".inc", *plat::ReadFileBytes(incDir + b.chip + ".inc"));
            ASSERT_TRUE(GenerateUnbondedInitFiles(3, {16, 0, b.chip, BundledSuiteBin()}, b.package, prog.dir().path()));
            prog.Add("main.asm", AsmMain(b.chip));
            std::string what = std::string(b.chip) + " " + b.package + " asm";
            ASSERT_TRUE(prog.Build()) << what << "\n" << prog.log();
            CheckPorts(b, prog.task(), what);
        }
        bltest::TestProgram prog(b.chip);
        ASSERT_TRUE(GenerateUnbondedInitFiles(1, {16, 0, b.chip, BundledSuiteBin()}, b.package, prog.dir().path()));
        prog.dir().Write("ports.h", CPorts());
        // ports.h has to come first: the generated header uses DEFINE_SFR and the register names
        // defined there.
        prog.Add("main.c", "#include \"ports.h\"\n#include \"unbonded_init.h\"\n"
                           "volatile unsigned char done @ 0x60;\n"
                           "void main(void) {\n  _pac = 0; _pbc = 0; _pcc = 0;\n  _pa = 0xA5; _pb = 0xA5; _pc = 0xA5;\n"
                           "  Init_Unbonded_Pins();\n  done = 1;\n  while (1) ;\n}\n");
        std::string what = std::string(b.chip) + " " + b.package + " C";
        ASSERT_TRUE(prog.Build()) << what << "\n" << prog.log();
        // Compares with the same values as the assembler build, so both languages have to leave
        // the ports alike.
        CheckPorts(b, prog.task(), what);
    }
}

// A register known only by its address is declared at file scope, where kcc2 places a variable at
// a fixed address; the program built with the header sets the bits there.
TEST(UnbondedGen, AnAddressEntryBuildsAndRunsInC) {
    if (!bltest::CanAssemble()) GTEST_SKIP() << "mnemox is not built";
    Suite s;
    // 61H is the cell next to the done flag, so the result can be read back with Ram.
    s.Unb("QX48C10", "[version]\nversion=3\n[unbonded_pin]\n1=8SOP,[0x61],0x80,PA,0x01\n");
    ASSERT_TRUE(LoadUnbondedPinInfo("QX48C10", s.tool()));
    bltest::TestProgram prog("QX48C10");
    ASSERT_TRUE(GenerateUnbondedInitFiles(1, {16, 0, "QX48C10", s.tool()}, "8SOP", prog.dir().path()));
    prog.dir().Write("ports.h", CPorts());
    prog.Add("main.c", "#include \"ports.h\"\n#include \"unbonded_init.h\"\n"
                       "volatile unsigned char done @ 0x60;\n"
                       "void main(void) {\n  unknown1 = 0x05;\n  Init_Unbonded_Pins();\n  done = 1;\n  while (1) ;\n}\n");
    ASSERT_TRUE(prog.Build()) << prog.log();
    bltest::SimRun run("QX48C10", prog.task());
    ASSERT_TRUE(run.ok()) << run.error();
    run.RunFor(20000);
    ASSERT_EQ(run.Ram(0x60), 1);
    // main stores 0x05 there first; ORing in 0x80 gives 0x85, which shows that bits already set
    // survive.
    EXPECT_EQ(run.Ram(0x61), 0x85);
}

} // namespace
