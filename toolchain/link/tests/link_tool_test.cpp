// binder from assembly source to its outputs: two-module programs that mnemox assembles for the
// bundled chips are linked, and the task, map and debug files are read back; the messages of the
// combination, resolution and allocation steps as the program reports them.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "decoder.h"
#include "fixtures.h"
#include "platform/cmdline.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace {


uint32_t U32(const std::string& b, size_t at) {
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 | static_cast<uint8_t>(b[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

struct Record {
    uint8_t type;
    std::string payload;
    uint8_t checksum;
};

// The records of a debug file after the marker that follows the first one.
std::vector<Record> Records(const std::string& bytes, size_t from) {
    std::vector<Record> out;
    size_t i = from;
    while (i + 3 <= bytes.size()) {
        size_t n = static_cast<uint8_t>(bytes[i + 1]) | static_cast<uint8_t>(bytes[i + 2]) << 8;
        if (n == 0 || i + 3 + n > bytes.size()) break;
        out.push_back({static_cast<uint8_t>(bytes[i]), bytes.substr(i + 3, n - 1), static_cast<uint8_t>(bytes[i + 2 + n])});
        i += 3 + n;
    }
    return out;
}

class Link : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bltest::CanAssemble()) GTEST_SKIP() << "needs mnemox and the bundled chips";
    }

    plat::RunOptions Options(const std::string& raw = {}) const { return bltest::ToolOptions(dir_.path(), raw); }

    void Assemble(const std::string& chip, const std::string& name, const std::string& source) {
        dir_.Write(name + ".asm", source);
        plat::RunResult r = bltest::Assemble(dir_.path(), chip, name);
        ASSERT_EQ(r.exitCode, 0) << name << "\n" << r.output;
    }

    // Links the objects through a batch file as the development environment writes it.
    plat::RunResult Binder(const std::string& options, const std::vector<std::string>& objects,
                           const std::string& task = "prog.tsk", const std::string& map = "", const std::string& dbg = "") {
        dir_.Write("link.bat", linktest::LinkBatch(objects, task, map, dbg));
        std::string text = options + " @\"link.bat\"";
        plat::RunResult r = plat::Run(plat::CommandTextArgv(bltest::BinDir() + "/binder", text), Options(text));
        EXPECT_EQ(r.outcome, plat::RunOutcome::Exited) << r.error;
        return r;
    }

    bltest::TempDir dir_;
};

// a.asm jumps from its reset section to main, calls helper in b.asm twice (once from a routine of
// its own), loops, and stores into b's variable; b.asm continues a's code section CODEA with a
// section of the same name, so its labels lie behind a's five words.
const char* kModuleA =
    "        EXTERN helper : NEAR\n"
    "        EXTERN count : BYTE\n"
    "        PUBLIC main\n"
    "RESET   .SECTION AT 0 'CODE'\n"
    "        JMP main\n"
    "CODEA   .SECTION 'CODE'\n"
    "main:   CALL helper\n"
    "        CALL twice\n"
    "        MOV count, A\n"
    "        JMP main\n"
    "twice:  CALL helper\n"
    "        RET\n";
const char* kModuleB =
    "        PUBLIC helper, count\n"
    "CODEA   .SECTION 'CODE'\n"
    "skip:   JMP helper\n"
    "helper: INC count\n"
    "        SZ count\n"
    "        JMP skip\n"
    "        RET\n"
    "DATAB   .SECTION 'DATA'\n"
    "count   DB ?\n";

TEST_F(Link, TwoModuleProgramBuildsToATaskFileWithEveryCallAndJumpRelocated) {
    Assemble("QX48C10", "a", kModuleA);
    Assemble("QX48C10", "b", kModuleB);
    plat::RunResult r = Binder("/MCU=QX48C10 /NOLOGO", {"a.obj", "b.obj"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Total 0 error(s), Total 0 Warning(s)"), std::string::npos) << r.output;

    std::string t = dir_.Read("prog.tsk");
    ASSERT_GE(t.size(), 32u);
    // QX48C10: 1,024 words of two bytes.
    const uint32_t imageSize = 0x800;
    EXPECT_EQ(t.substr(0, 2), "QL");
    EXPECT_EQ(t.substr(2, 6), std::string("V8.8\0\0", 6));
    EXPECT_EQ(U32(t, 8), 32u);
    EXPECT_EQ(U32(t, 12), imageSize);
    EXPECT_EQ(t.substr(16, 16), std::string("QX48C10\0\0\0\0\0\0\0\0\0", 16));
    ASSERT_EQ(t.size(), 32 + imageSize + 16);
    EXPECT_EQ(t.substr(32 + imageSize), std::string("QASM 2.98\0\0\0\0\0\0\0", 16));

    auto word = [&](uint32_t a) {
        return static_cast<uint16_t>(static_cast<uint8_t>(t[32 + 2 * a]) | static_cast<uint8_t>(t[33 + 2 * a]) << 8);
    };
    // Layout: RESET at 0; a's CODEA from 1 (main 1, twice 5); b's CODEA behind it from 7
    // (skip 7, helper 8); DATAB is the first byte of RAM, 40h.
    const std::map<uint32_t, std::pair<std::string, uint32_t>> transfers = {
        {0, {"JMP", 1}},  {1, {"CALL", 8}}, {2, {"CALL", 5}}, {4, {"JMP", 1}},
        {5, {"CALL", 8}}, {7, {"JMP", 8}},  {10, {"JMP", 7}},
    };
    for (uint32_t a = 0; a < 12; ++a) {
        binder::DecodedInstruction d = binder::DecodeInstructionWord(word(a));
        auto it = transfers.find(a);
        if (it == transfers.end()) {
            EXPECT_TRUE(d.mnemonic != "CALL" && d.mnemonic != "JMP") << a << ": " << d.mnemonic << " " << d.operand;
            continue;
        }
        EXPECT_EQ(d.mnemonic, it->second.first) << a;
        EXPECT_EQ(d.operand, plat::StrPrintf("%xH", it->second.second)) << a;
    }
    // The data references reach count at 40h: MOV [40h], A in a, INC and SZ [40h] in b.
    EXPECT_EQ(binder::DecodeInstructionWord(word(3)).operand, "[40H],A");
    EXPECT_EQ(binder::DecodeInstructionWord(word(8)).operand, "[40H]");
    EXPECT_EQ(binder::DecodeInstructionWord(word(9)).operand, "[40H]");
    EXPECT_EQ(binder::DecodeInstructionWord(word(11)).mnemonic, "RET");
    // Unused words keep the unprogrammed value of the code word mask.
    EXPECT_EQ(word(12), 0xFFFF);
    EXPECT_EQ(word(1023), 0xFFFF);
}

TEST_F(Link, CodeInAnotherRomBankIsCalledThroughItsBankBits) {
    Assemble("QX48R30", "a",
             "        EXTERN far : NEAR\n"
             "RESET   .SECTION AT 0 'CODE'\n"
             "        CALL far\n"
             "        JMP $\n");
    Assemble("QX48R30", "b",
             "        PUBLIC far\n"
             "        ROMBANK 1 FARCODE\n"
             "FARCODE .SECTION 'CODE'\n"
             "        NOP\n"
             "far:    JMP far\n");
    plat::RunResult r = Binder("/MCU=QX48R30 /NOLOGO", {"a.obj", "b.obj"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string t = dir_.Read("prog.tsk");
    ASSERT_EQ(U32(t, 12), 0x8000u);  // 16,384 words
    auto word = [&](uint32_t a) {
        return static_cast<uint16_t>(static_cast<uint8_t>(t[32 + 2 * a]) | static_cast<uint8_t>(t[33 + 2 * a]) << 8);
    };
    // far is word 2001h: the call's fields hold its address within the bank.
    EXPECT_EQ(binder::DecodeInstructionWord(word(0)).operand, "1H");
    EXPECT_EQ(binder::DecodeInstructionWord(word(1)).operand, "1H");  // JMP $
    EXPECT_EQ(binder::DecodeInstructionWord(word(0x2000)).mnemonic, "NOP");
    EXPECT_EQ(binder::DecodeInstructionWord(word(0x2001)).mnemonic, "JMP");
    EXPECT_EQ(binder::DecodeInstructionWord(word(0x2001)).operand, "1H");
}

// An absolute code section's AT address is a word address, in bank 0 and in a higher ROM bank.
TEST_F(Link, AbsoluteCodeSectionsLandAtTheirWordAddresses) {
    Assemble("QX48R30", "a",
             "RESET   .SECTION AT 0 'CODE'\n"
             "        JMP $\n"
             "LOWCODE .SECTION AT 10H 'CODE'\n"
             "        NOP\n"
             "        RET\n"
             "HICODE  .SECTION AT 2004H 'CODE'\n"
             "        RET\n");
    plat::RunResult r = Binder("/MCU=QX48R30 /NOLOGO", {"a.obj"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string t = dir_.Read("prog.tsk");
    ASSERT_EQ(U32(t, 12), 0x8000u);
    auto word = [&](uint32_t a) {
        return static_cast<uint16_t>(static_cast<uint8_t>(t[32 + 2 * a]) | static_cast<uint8_t>(t[33 + 2 * a]) << 8);
    };
    EXPECT_EQ(binder::DecodeInstructionWord(word(0x10)).mnemonic, "NOP");
    EXPECT_EQ(binder::DecodeInstructionWord(word(0x11)).mnemonic, "RET");
    EXPECT_EQ(binder::DecodeInstructionWord(word(0x2004)).mnemonic, "RET");
    EXPECT_EQ(word(0x8), 0xFFFF);
    EXPECT_EQ(word(0x1002), 0xFFFF);
}

// BANK of a label in an absolute code section is the bank of that section: the one its ROMBANK
// line names, or the one its AT address lies in. On the core whose program-bank register takes the
// bank number it is that number, on the other the bank bits of [04H].
TEST_F(Link, TheBankOfALabelInAnAbsoluteCodeSectionIsItsSections) {
    const struct {
        const char* chip;
        uint32_t imageBytes;
        const char* bankOne;
    } chips[] = {{"QX66X50", 0x10000, "A,1H"}, {"QX48R30", 0x8000, "A,20H"}};
    for (const auto& c : chips) {
        SCOPED_TRACE(c.chip);
        Assemble(c.chip, "a",
                 "RESET   .SECTION AT 0 'CODE'\n"
                 "        MOV A,BANK far\n"
                 "        MOV A,BANK hi\n"
                 "        MOV A,BANK lo\n"
                 "        JMP $\n"
                 "        ROMBANK 1 FAR\n"
                 "FAR     .SECTION AT 0345H 'CODE'\n"
                 "far:    MOV A,BANK far\n"
                 "        JMP far\n"
                 "HICODE  .SECTION AT 2010H 'CODE'\n"
                 "hi:     JMP hi\n"
                 "LOCODE  .SECTION AT 10H 'CODE'\n"
                 "lo:     JMP lo\n");
        plat::RunResult r = Binder(std::string("/MCU=") + c.chip + " /NOLOGO", {"a.obj"});
        ASSERT_EQ(r.exitCode, 0) << r.output;
        std::string t = dir_.Read("prog.tsk");
        ASSERT_EQ(U32(t, 12), c.imageBytes);
        auto word = [&](uint32_t a) {
            return static_cast<uint16_t>(static_cast<uint8_t>(t[32 + 2 * a]) | static_cast<uint8_t>(t[33 + 2 * a]) << 8);
        };
        auto operand = [&](uint32_t a) { return binder::DecodeInstructionWord(word(a)).operand; };
        EXPECT_EQ(operand(0), c.bankOne);
        EXPECT_EQ(operand(1), c.bankOne);
        EXPECT_EQ(operand(2), "A,0H");
        EXPECT_EQ(operand(0x2345), c.bankOne);
        EXPECT_EQ(binder::DecodeInstructionWord(word(0x2346)).mnemonic, "JMP");
        EXPECT_EQ(operand(0x2346), "345H");
        EXPECT_EQ(binder::DecodeInstructionWord(word(0x2010)).mnemonic, "JMP");
    }
}

TEST_F(Link, MapFileListsSectionsPublicsUsageAndStackUse) {
    Assemble("QX48C10", "a",
             "        EXTERN helper : NEAR\n"
             "        PUBLIC main\n"
             "RESET   .SECTION AT 0 'CODE'\n"
             "main    PROC\n"
             "        CALL helper\n"
             "        JMP main\n"
             "main    ENDP\n");
    Assemble("QX48C10", "b",
             "        PUBLIC helper, flag\n"
             "CODEB   .SECTION 'CODE'\n"
             "helper  PROC\n"
             "        SET flag.1\n"
             "        RET\n"
             "helper  ENDP\n"
             "DATAB   .SECTION 'DATA'\n"
             "        DB ?\n"
             "flag    DB ?\n");
    plat::RunResult r = Binder("/MCU=QX48C10 /NOLOGO", {"a.obj", "b.obj"}, "prog.tsk", "prog.map");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string map = dir_.Read("prog.map");
    const std::string head = "\nLinker Version 8.8.1.250507\nInput Object File: a.obj\nInput Object File: b.obj\n\n";
    EXPECT_EQ(map.substr(0, head.size()), head) << map;
    const char* want[] = {
        "\n\n     Start     End      Length     Class    AvgIns    Name\n",
        "     0000h     0001h    0002h      CODE               RESET (a.obj)\n",
        "     0002h     0003h    0002h      CODE               CODEB (b.obj)\n",
        // One reference (SET flag.1) to two bytes.
        "     0040h     0041h    0002h      DATA     0.5       DATAB (b.obj)\n",
        "     Public Symbols Information\n     Address            Public by Name\n"
        "     0041h              FLAG\n     0002h              HELPER\n     0000h              MAIN\n\n",
        "     Address            Public by Value\n"
        "     0000h              MAIN\n     0002h              HELPER\n     0041h              FLAG\n\n",
        "\nROM Usage Statistics\n     Size      Used     Percentage\n     0400h     0004h    0%\n",
        "\nRAM Usage Statistics\n     Size      Used     Percentage\n     0040h     0002h    3%\n",
        "\nUse Stack Count\nMAIN: 1\n",
        "\nCall Tree\n    MAIN\n        HELPER (0)\n",
        "\nQLINK: Program entry point at section 'RESET' (address 0) of file 'a.obj'\n",
        "\nTotal 0 error(s), Total 0 Warning(s)\n",
    };
    size_t at = 0;
    for (const char* w : want) {
        size_t found = map.find(w, at);
        EXPECT_NE(found, std::string::npos) << "missing in order: " << w << "\n---\n" << map;
        if (found != std::string::npos) at = found;
    }
}

TEST_F(Link, DebugFileCarriesTheSourceFilesAndLineRecordsOfTheObjects) {
    Assemble("QX48C10", "a", kModuleA);
    Assemble("QX48C10", "b", kModuleB);
    plat::RunResult r = Binder("/MCU=QX48C10 /NOLOGO", {"a.obj", "b.obj"}, "prog.tsk", "", "prog.dbg");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string d = dir_.Read("prog.dbg");
    ASSERT_GE(d.size(), 12u);
    // The module name record (a.asm), then the marker outside any record.
    ASSERT_EQ(static_cast<uint8_t>(d[0]), 0x4A);
    size_t first = 3 + (static_cast<uint8_t>(d[1]) | static_cast<uint8_t>(d[2]) << 8);
    EXPECT_EQ(d.substr(3, 6), std::string("\x05" "a.asm"));
    ASSERT_EQ(d.substr(first, 4), std::string("\xCB\x55\x55\x00", 4));
    std::vector<Record> recs = Records(d, first + 4);
    ASSERT_FALSE(recs.empty());
    for (const Record& rec : recs) {  // every record sums to 0
        uint32_t sum = rec.type + ((rec.payload.size() + 1) & 0xFF) + ((rec.payload.size() + 1) >> 8);
        for (char c : rec.payload) sum += static_cast<uint8_t>(c);
        sum += rec.checksum;
        EXPECT_EQ(sum & 0xFF, 0u) << "record " << int(rec.type);
    }
    ASSERT_EQ(recs[0].type, 0x70);
    std::vector<std::string> files;
    for (size_t i = 0; i < recs[0].payload.size();) {
        size_t n = static_cast<uint8_t>(recs[0].payload[i]);
        files.push_back(recs[0].payload.substr(i + 1, n));
        i += 1 + n;
    }
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], dir_ / "a.asm");
    EXPECT_EQ(files[1], dir_ / "b.asm");

    // Line groups: (file, line, address) with final addresses.
    std::vector<std::string> lines;
    for (const Record& rec : recs) {
        if (rec.type != 0x74) continue;
        const std::string& p = rec.payload;
        for (size_t i = 2; i + 4 <= p.size(); i += 4) {
            uint32_t line = static_cast<uint8_t>(p[i]) | static_cast<uint8_t>(p[i + 1]) << 8;
            uint32_t addr = static_cast<uint8_t>(p[i + 2]) | static_cast<uint8_t>(p[i + 3]) << 8;
            lines.push_back(plat::StrPrintf("%d:%u@%x", p[0], line, addr));
        }
    }
    const std::vector<std::string> want = {"1:5@0",  "1:7@1",  "1:8@2",  "1:9@3",  "1:10@4", "1:11@5", "1:12@6",
                                           "2:3@7",  "2:4@8",  "2:5@9",  "2:6@a",  "2:7@b",  "2:9@40"};
    EXPECT_EQ(lines, want);
    // Every line of the program has source lines, so no plain code range is listed; the last
    // record is the (empty) range record.
    EXPECT_EQ(recs.back().type, 0xCA);
    EXPECT_EQ(recs.back().payload, "");
}

// A program of many source files, kept in a folder of a long name: their names outgrow one record
// of the debug file and go on in the next ones, in order. A link whose debug file cannot be
// written leaves no task file either: the debugger would run that program without its sources.
TEST_F(Link, TheNamesOfManySourceFilesGoOnInFurtherRecordsOfTheDebugFile) {
    const std::string folder(140, 'f');
    std::vector<std::string> includes;
    // Four modules of 150 files: each object's own record holds its names however long the
    // temporary folder's path is, and together they outgrow one record of the debug file.
    for (int m = 0; m < 4; ++m) {
        std::string source = m == 0 ? "RESET   .SECTION AT 0 'CODE'\n" : "MORE" + std::to_string(m) + "   .SECTION 'CODE'\n";
        for (int i = 0; i < 150; ++i) {
            const std::string name = folder + "/module" + std::to_string(m) + "_part" + std::to_string(i) + ".inc";
            dir_.Write(name, "        NOP\n");
            includes.push_back(dir_ / name);
            source += "        INCLUDE \"" + name + "\"\n";
        }
        if (m == 0) source += "here:   JMP here\n";
        Assemble("QX48C10", "m" + std::to_string(m), source);
    }
    plat::RunResult r = Binder("/MCU=QX48C10 /NOLOGO", {"m0.obj", "m1.obj", "m2.obj", "m3.obj"}, "prog.tsk", "", "prog.dbg");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string d = dir_.Read("prog.dbg");
    const size_t first = 3 + (static_cast<uint8_t>(d[1]) | static_cast<uint8_t>(d[2]) << 8);
    std::vector<std::string> files;
    int records = 0;
    for (const Record& rec : Records(d, first + 4)) {
        if (rec.type != 0x70) break;
        ++records;
        for (size_t i = 0; i < rec.payload.size(); i += 1 + static_cast<uint8_t>(rec.payload[i]))
            files.push_back(rec.payload.substr(i + 1, static_cast<uint8_t>(rec.payload[i])));
    }
    EXPECT_GE(records, 2);
    std::vector<std::string> named;
    for (const std::string& f : files)
        if (f.ends_with(".inc")) named.push_back(f);
    EXPECT_EQ(named, includes);

    dir_.Write("prog.tsk", "an earlier link");
    r = Binder("/MCU=QX48C10 /NOLOGO", {"m0.obj", "m1.obj"}, "prog.tsk", "", "no folder/prog.dbg");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("Error(L1022) : Unable to create the debug file 'no folder/prog.dbg'"), std::string::npos)
        << r.output;
    EXPECT_FALSE(plat::FileExists(dir_ / "prog.tsk"));
}

TEST_F(Link, LinkErrorsGiveTheirMessagesAndNoTaskFile) {
    Assemble("QX48C10", "main", "        EXTERN lost : NEAR, gone : NEAR\nRESET .SECTION AT 0 'CODE'\n        CALL lost\n        JMP gone\n");
    Assemble("QX48C10", "dup1", "        PUBLIC twice\nCODE1 .SECTION 'CODE'\ntwice:  RET\n");
    Assemble("QX48C10", "dup2", "        PUBLIC twice\nCODE2 .SECTION 'CODE'\ntwice:  RET\n");
    Assemble("QX48C10", "abs1", "A1 .SECTION AT 10H 'CODE'\n        NOP\n        NOP\n");
    Assemble("QX48C10", "abs2", "A2 .SECTION AT 11H 'CODE'\n        NOP\n");
    Assemble("QX48C10", "huge", "BIG .SECTION 'DATA'\n        DB 60 DUP (?)\n");
    Assemble("QX48C10", "more", "MORE .SECTION 'DATA'\n        DB 8 DUP (?)\n");
    struct Case {
        const char* what;
        const char* options;
        std::vector<std::string> objects;
        std::vector<std::string> lines;  // in this order in the output
        bool removesTask;                // unresolved externals remove the task file of an earlier link
    };
    const Case cases[] = {
        {"unresolved externals", "", {"main.obj"},
         {"Error(L2001) : Unresolved external symbol 'LOST' in file 'main.obj'\n",
          "Error(L2001) : Unresolved external symbol 'GONE' in file 'main.obj'\n", "Total 2 error(s)"}, true},
        {"duplicate public", "", {"dup1.obj", "dup2.obj"},
         {"Error(L1031) : Public symbols are duplicated\n               dup1.obj note: Public symbol 'TWICE' in the file "
          "dup1.obj\n               dup2.obj note: Public symbol 'TWICE' in the file dup2.obj\n"}, false},
        {"overlapping absolute sections", "", {"abs1.obj", "abs2.obj"},
         {"Error(L1037) : Two sections are overlapped\n               Section 'A2' in the file 'abs2.obj'\n"
          "               Section 'A1' in the file 'abs1.obj'\n"}, false},
        {"a section that does not fit its bank", "", {"huge.obj", "more.obj"},
         {"Error(L1038) : RAM bank0 overflow (max size 04H), memory allocation fails for section 'MORE' (size 08H) "
          "in the file 'more.obj'\n",
          "Unallocated DATA Section List:\n", "DATA\t   8 [8h]\t\tMORE\n", "RAM Usage Statistics:\n"}, false},
        {"bad address", "/ADDR:CODE1=12345", {"dup1.obj"}, {"Error(L1004) : Illegal section address '12345'\n"}, false},
    };
    for (const Case& c : cases) {
        dir_.Write("prog.tsk", "an earlier link");
        plat::RunResult r = Binder(std::string("/MCU=QX48C10 /NOLOGO ") + c.options, c.objects);
        EXPECT_EQ(r.exitCode, 1) << c.what;
        size_t at = 0;
        for (const std::string& l : c.lines) {
            size_t found = r.output.find(l, at);
            EXPECT_NE(found, std::string::npos) << c.what << ": " << l << "\n---\n" << r.output;
            if (found != std::string::npos) at = found;
        }
        // A link that stops before pass 2 leaves an earlier task file as it was.
        if (c.removesTask)
            EXPECT_FALSE(plat::FileExists(dir_ / "prog.tsk")) << c.what;
        else
            EXPECT_EQ(dir_.Read("prog.tsk"), "an earlier link") << c.what;
    }
}

// A public defined twice in the compilers' objects is reported at its C source line: the line of
// the block that holds it.
TEST_F(Link, DuplicatedPublicsOfCObjectsNameTheirSourceLine) {
    if (!plat::FileExists(bltest::BinDir() + "/mnemoxg")) GTEST_SKIP() << "needs mnemoxg";
    for (const char* m : {"a", "b"}) {
        const std::string c = std::string(m) + ".c";
        dir_.Write(std::string(m) + ".asm", "        PUBLIC _f\n#line 3 \"" + c + "\"\nP .SECTION 'CODE'\n        NOP\n"
                                            "#line 7 \"" + c + "\"\nC .SECTION 'CODE'\n_f:     NOP\n#line 9 \"" + c +
                                            "\"\n        RET\n");
        plat::RunResult a = bltest::Assemble(dir_.path(), "QX48C10", m, "mnemoxg");
        ASSERT_EQ(a.exitCode, 0) << a.output << a.errorOutput;
    }
    plat::RunResult r = Binder("/MCU=QX48C10 /NOLOGO", {"a.obj", "b.obj"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("Error(L1031) : Public symbols are duplicated\n"
                            "               a.c:9: note: Public symbol '_f' in the file a.obj\n"
                            "               b.c:9: note: Public symbol '_f' in the file b.obj\n"),
              std::string::npos)
        << r.output;
}

// On a core without extended operands a direct operand reaches RAM bank 0 only: a link that
// names a variable of another bank directly ends with L2003 and no task file, whichever assembler
// wrote the object; the same variable in bank 0 links.
TEST_F(Link, DirectOperandsOutsideRamBankZeroAreRefused) {
    for (const char* assembler : {"mnemox", "mnemoxg"}) {
        if (!plat::FileExists(bltest::BinDir() + "/" + assembler)) continue;
        for (int bank : {1, 0}) {
            SCOPED_TRACE(std::string(assembler) + " bank " + std::to_string(bank));
            dir_.Write("far.asm", "RESET   .SECTION AT 0 'CODE'\n        MOV A, 5\n        MOV far, A\nstop:   JMP stop\n"
                                  "        RAMBANK " + std::to_string(bank) + " FAR\nFAR     .SECTION 'DATA'\nfar     DB ?\n");
            plat::RunResult a = bltest::Assemble(dir_.path(), "QX48R30", "far", assembler);
            ASSERT_EQ(a.exitCode, 0) << a.output << a.errorOutput;
            dir_.Write("prog.tsk", "an earlier link");
            plat::RunResult r = Binder("/MCU=QX48R30 /NOLOGO", {"far.obj"});
            if (bank == 0) {
                EXPECT_EQ(r.exitCode, 0) << r.output;
                EXPECT_NE(dir_.Read("prog.tsk"), "an earlier link");
                continue;
            }
            EXPECT_EQ(r.exitCode, 1) << r.output;
            EXPECT_NE(r.output.find("Error(L2003) : Variable is defined out of RAM bank0"), std::string::npos) << r.output;
            EXPECT_NE(r.output.find("Total 1 error(s)"), std::string::npos) << r.output;
            EXPECT_FALSE(plat::FileExists(dir_ / "prog.tsk"));
        }
    }
}

} // namespace

// ---- programs that mnemoxg assembles from C compiler output ----

// A C module's assembly: a global and an absolute bit variable in block 1, a local block 2, an
// array type and a structure type (their own type numbers from 32 on), and three lines of C.
const char* kCModule =
    "#line 1 \"main.c\"\n"
    "#pragma debug scope 1 1\n"
    "#pragma debug array 300 3 10 0\n"
    "#pragma debug struct_begin 40 \"point\"\n"
    "#pragma debug field 1 3 300 \"x\"\n"
    "#pragma debug field 0 3 \"y\"\n"
    "#pragma debug struct_end\n"
    "DATA1   .SECTION 'DATA'\n"
    "_g      DB 0\n"
    "#pragma debug variable 40 1 _g \"g\"\n"
    "#pragma debug variable 5 1 [50h].3 \"flag\" 1\n"
    "CODE1   .SECTION 'CODE'\n"
    "#pragma debug scope 2 1\n"
    "#line 3 \"main.c\"\n"
    "_main:  NOP\n"
    "#line 4 \"main.c\"\n"
    "        MOV A, 0x1b\n"
    "#line 5 \"main.c\"\n"
    "        JMP _main\n"
    "        PUBLIC _main\n";

class CLink : public Link {
protected:
    void SetUp() override {
        Link::SetUp();
        if (!plat::FileExists(bltest::BinDir() + "/mnemoxg")) GTEST_SKIP() << "needs mnemoxg";
    }
    void AssembleC(const std::string& name, const std::string& source) {
        dir_.Write(name + ".asm", source);
        plat::RunResult r = bltest::Assemble(dir_.path(), "QX48C10", name, "mnemoxg");
        ASSERT_EQ(r.exitCode, 0) << name << "\n" << r.output << r.errorOutput;
    }
};

// The fields of a debug file's records, read back with the record layout of the debug file.
struct DebugReader {
    const std::string& p;
    size_t i = 0;
    uint32_t Byte() { return i < p.size() ? static_cast<uint8_t>(p[i++]) : 0; }
    uint32_t Word() { uint32_t lo = Byte(); return lo | Byte() << 8; }
    uint32_t Index() { uint32_t b = Byte(); return b & 0x80 ? ((b & 0x7F) << 8) | Byte() : b; }
    std::string Name() { size_t n = Byte(); std::string s = p.substr(i, n); i += n; return s; }
    uint32_t TypeRef() {
        uint32_t v = Byte();
        if (i < p.size() && (static_cast<uint8_t>(p[i]) & 0x80)) v |= (Byte() & 0x7F) << 8;
        return v;
    }
    bool done() const { return i >= p.size(); }
};

TEST_F(CLink, CDebugRecordsOfThePragmasReachTheDebugFile) {
    AssembleC("main", kCModule);
    plat::RunResult r = Binder("/MCU=QX48C10 /NOLOGO", {"main.obj"}, "prog.tsk", "", "prog.dbg");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string d = dir_.Read("prog.dbg");
    ASSERT_GE(d.size(), 12u);
    size_t first = 3 + (static_cast<uint8_t>(d[1]) | static_cast<uint8_t>(d[2]) << 8);
    ASSERT_EQ(d.substr(first, 4), std::string("\xCB\x55\x55\x00", 4));
    std::vector<Record> recs = Records(d, first + 4);
    ASSERT_FALSE(recs.empty());
    ASSERT_EQ(recs[0].type, 0x70);
    EXPECT_EQ(recs[0].payload, "\x06main.c");

    // C types: the array (a two-byte type number) and the structure with its two members.
    std::map<uint32_t, std::string> types;
    for (const Record& rec : recs) {
        if (rec.type != 0x7A) continue;
        DebugReader rd{rec.payload};
        uint32_t type = rd.TypeRef();
        uint32_t kind = rd.Byte();
        std::string text = plat::StrPrintf("kind %u '%s'", kind, rd.Name().c_str());
        if (kind == 1) {
            uint32_t count = rd.Word();
            text += plat::StrPrintf(" count %u of %u", count, rd.TypeRef());
        } else if (kind == 2) {
            while (!rd.done()) {
                uint32_t mk = rd.Byte();
                std::string mn = rd.Name();
                uint32_t value = mk == 1 || mk == 5 ? rd.Word() : 0;
                text += plat::StrPrintf(" [%u '%s' %u type %u]", mk, mn.c_str(), value, rd.TypeRef());
            }
        }
        types[type] = text;
    }
    ASSERT_EQ(types.size(), 2u);
    uint32_t pointType = 0;
    std::vector<std::string> typeTexts;
    for (const auto& [type, text] : types) {
        typeTexts.push_back(text);
        if (text.find("point") != std::string::npos) pointType = type;
    }
    std::sort(typeTexts.begin(), typeTexts.end());
    EXPECT_EQ(typeTexts, (std::vector<std::string>{"kind 1 '' count 10 of 3",
                                                   "kind 2 'point' [1 'x' 44 type 3] [0 'y' 0 type 3]"}));

    // Debug symbols with their final addresses: the section names and labels, the variable at
    // its symbol and the absolute bit variable (address 50h * 8 + 3).
    std::map<std::string, std::pair<uint32_t, uint32_t>> symbols;
    for (const Record& rec : recs) {
        if (rec.type != 0x78) continue;
        DebugReader rd{rec.payload};
        rd.Index();
        rd.Byte();
        while (!rd.done()) {
            std::string n = rd.Name();
            uint32_t address = rd.Word();
            symbols[n] = {address, rd.TypeRef()};
        }
    }
    ASSERT_TRUE(symbols.count("g") && symbols.count("_g") && symbols.count("flag") && symbols.count("_main"));
    EXPECT_EQ(symbols["g"].first, symbols["_g"].first);
    EXPECT_EQ(symbols["g"].second, pointType);
    EXPECT_EQ(symbols["flag"].first, 0x283u);
    EXPECT_EQ(symbols["_main"].second, 1u);

    // Blocks: block 1 with its two variables, starting at the first code line; block 2 holds no
    // variable and is left out; the file-level block of the absolute variable.
    std::vector<std::string> blocks;
    for (const Record& rec : recs) {
        if (rec.type != 0xC2) continue;
        DebugReader rd{rec.payload};
        uint32_t number = rd.Word();
        uint32_t parent = rd.Word();
        uint32_t start = rd.Index();
        std::string text = plat::StrPrintf("%u/%u %u-%u", number, parent, start, rd.Index());
        while (!rd.done()) text += plat::StrPrintf(" %u", rd.Index());
        blocks.push_back(text);
    }
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(blocks[0].substr(0, 3), "1/1");
    EXPECT_NE(blocks[0].find(" 2-4"), std::string::npos) << blocks[0];
    EXPECT_EQ(std::count_if(blocks.begin(), blocks.end(), [](const std::string& b) { return b[0] == '2'; }), 0);

    // Line groups: lines 3, 4 and 5 at the code words.
    std::vector<std::string> lines;
    for (const Record& rec : recs) {
        if (rec.type != 0x74 || rec.payload.size() < 2 || rec.payload[1] != 1) continue;
        DebugReader rd{rec.payload};
        rd.Index();
        rd.Byte();
        while (!rd.done()) {
            uint32_t line = rd.Word();
            lines.push_back(plat::StrPrintf("%u@%x", line, rd.Word()));
        }
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"3@0", "4@1", "5@2"}));
}

TEST_F(CLink, UnresolvedConstRomExternalFailsTheLinkAndLeavesNoTaskFile) {
    AssembleC("main", "        EXTERN _table : cromtype\n"
                      "CODE1   .SECTION 'CODE'\n"
                      "_main:  CALL _table\n"
                      "        JMP _main\n");
    dir_.Write("prog.tsk", "an earlier link");
    plat::RunResult r = Binder("/MCU=QX48C10 /NOLOGO", {"main.obj"}, "prog.tsk", "", "prog.dbg");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("Unresolved external symbol '_table'"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Total 1 error(s)"), std::string::npos) << r.output;
    EXPECT_FALSE(plat::FileExists(dir_ / "prog.tsk"));
    EXPECT_FALSE(plat::FileExists(dir_ / "prog.dbg"));
}
