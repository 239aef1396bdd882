// mnemox run as a program on small sources in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "mnemox/objrec.h"
#include "platform/cmdline.h"
#include "platform/fs.h"
#include "mnemox/seal.h"
#include "testing/toolsink.h"
#include "tool_fixture.h"

namespace {

using asmtest::ObjRecord;
using asmtest::ToolRun;

// A literal's bytes, zeros included.
template <size_t N>
std::string B(const char (&s)[N]) {
    return std::string(s, N - 1);
}

std::string W(std::initializer_list<uint16_t> words) {
    std::string s;
    for (uint16_t w : words) mnemox::AppendWord(s, w);
    return s;
}

std::string Fix(uint16_t offset, uint32_t method, uint8_t extraction, uint8_t kind, uint32_t index,
                uint16_t disp = 0) {
    std::string out;
    mnemox::AppendFixup(out, mnemox::FixupEntry{offset, method, extraction, kind, index, disp});
    return out;
}

class AsmTool : public ::testing::Test {
protected:
    void SetUp() override { run.Write("TST1.fmt", asmtest::kToolChip); }

    // Assembles prog.asm (with the chip option and no banner); the standard error text.
    plat::RunResult Assemble(const std::string& source, std::vector<std::string> extra = {},
                             const std::string& names = "prog") {
        run.Write("prog.asm", source);
        std::vector<std::string> args{"/nologo", "/chip=TST1"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(names);
        return run.Run(args);
    }
    std::string Path(const std::string& name) const { return run.dir() / name; }
    // The files besides the chip file and the sources.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> v;
        for (const std::string& f : run.Files()) {
            bool input = false;
            for (const char* ext : {".fmt", ".asm", ".inc", ".ENC", ".src", ".rsp"}) {
                input = input || f.find(ext) != std::string::npos;
            }
            if (!input) v.push_back(f);
        }
        return v;
    }

    ToolRun run;
};

TEST_F(AsmTool, AssemblesIntoAnObjectWhoseRecordsFollowTheLayout) {
    plat::RunResult r = Assemble(
        "        EXTERN ext : NEAR\n"
        "CODE1   .SECTION AT 10h 'CODE'\n"
        "start:  NOP\n"
        "        JMP later\n"
        "        MOV ACC, 12h\n"
        "later:  JMP start\n"
        "CODE2   .SECTION 'CODE'\n"
        "rel:    JMP rel2\n"
        "        JMP rel\n"
        "rel2:   DC rel, 5\n"
        "        JMP ext\n"
        "DATA1   .SECTION 'DATA'\n"
        "buf     DB 1, 2\n"
        "        PUBLIC rel, buf\n");
    ASSERT_EQ(r.outcome, plat::RunOutcome::Exited) << r.error;
    EXPECT_EQ(r.exitCode, 0) << r.errorOutput;
    EXPECT_EQ(r.errorOutput, "prog.asm\n\n\t0 Errors, 0 Warnings\n");
    EXPECT_EQ(Leftovers(), std::vector<std::string>{"prog.obj"});  // no .tmp, .tbn or listing

    std::vector<ObjRecord> recs;
    std::string why;
    ASSERT_TRUE(asmtest::ReadObject(run.dir().Read("prog.obj"), recs, why)) << why;
    std::vector<int> types;
    for (const ObjRecord& rec : recs) types.push_back(rec.type);
    const std::vector<int> want = {0x80, 0x82, 0x88, 0x88, 0x84, 0x84, 0x84, 0x84, 0x96, 0x98, 0x98, 0x98,
                                   0x9A, 0x9A, 0x8C, 0x90, 0x90, 0xA0, 0xA0, 0x9C, 0xA0, 0x8A};
    ASSERT_EQ(types, want);
    EXPECT_EQ(recs[0].payload, "\x08prog.asm");
    EXPECT_EQ(recs[1].payload, B("\x01\x00\x00\x00\x00\xFF\x1F\xFF\xFF\x00\x00\xFF\x00\x00"));
    EXPECT_EQ(recs[2].payload, B("\x00\x01\x04TST1"));
    EXPECT_EQ(recs[3].payload, B("\x00\x00\x09QASM 2.98"));
    // Operand 3: id, class 5, min 0, max 3FFh, two fields.
    EXPECT_EQ(recs[7].payload, B("\x03\x05\x00\x00\xFF\x03\x00\x00\x07\x07\x00\x00\x03\x00\x7F\x00"));
    EXPECT_EQ(recs[8].payload, B("\x00\x04" "CODE\x04" "DATA\x04" "CROM\x06" "EEPROM\x05"
                                           "CODE1\x05" "CODE2\x05" "DATA1"));
    // Absolute: word address 10h as 20h bytes, 4 words; relocatable code; data.
    EXPECT_EQ(recs[9].payload, B("\x04\x20\x00\x08\x00\x06\x02"));
    EXPECT_EQ(recs[10].payload, B("\x24\x0A\x00\x07\x02"));
    EXPECT_EQ(recs[11].payload, B("\x24\x02\x00\x08\x03"));
    EXPECT_EQ(recs[12].payload, B("\x01\x00\x01\x02"));  // ROM bank 0: sections 1, 2
    EXPECT_EQ(recs[13].payload, B("\x00\x00\x03"));      // RAM bank 0: section 3
    EXPECT_EQ(recs[14].payload, B("\x03" "EXT\x00"));
    EXPECT_EQ(recs[15].payload, B("\x02\x03" "REL\x00\x00\x00"));
    EXPECT_EQ(recs[16].payload, B("\x03\x03" "BUF\x00\x00\x04"));
    // The forward jump in the absolute section is finished in pass 2 in place of its placeholder.
    EXPECT_EQ(asmtest::SectionBytes(recs, 1), W({0x0000, 0x2013, 0x0F12, 0x2010}));
    EXPECT_EQ(asmtest::SectionBytes(recs, 2), W({0x2000, 0x2000, 0x0000, 0x0005, 0x2000}));
    // The pass-2 fix-up of the forward jump stands first, among those of pass 1, in offset order.
    EXPECT_EQ(recs[19].payload, Fix(0, 1, 0, 8, 2, 2) + Fix(2, 1, 0, 0, 2) + Fix(4, 0, 0, 0, 2) + Fix(8, 1, 0, 1, 1));
    EXPECT_EQ(asmtest::SectionBytes(recs, 3), B("\x01\x02"));
    EXPECT_EQ(recs.back().payload, std::string(1, '\0'));
}

TEST_F(AsmTool, ListingShowsLinesCodeAndMessages) {
    run.Write("demo.asm",
              "; demo\n"
              "C1 .SECTION 'CODE'\n"
              " NOP\n"
              " JMP there\n"
              "there: MOV ACC, 300h\n"
              " DC 1, 2, 3\n");
    plat::RunResult r = run.Run({"/nologo", "/chip=TST1", "demo,,demo"});
    EXPECT_EQ(r.exitCode, 1) << r.errorOutput;
    const std::string message = "Error(A0034) " + Path("demo.asm") + " 5 : Value out of range\n";
    EXPECT_EQ(r.errorOutput, "demo.asm\n" + message + "\n\t1 Errors, 0 Warnings\n");
    EXPECT_EQ(run.dir().Read("demo.lst"),
              "\"File: demo.asm      Assembler  Version 2.98      Page 1\n\n"
              "   1  0000              ; demo\n"
              "   2  0000              C1 .SECTION 'CODE'\n"
              "   3  0000  0000         NOP\n"
              "   4  0001  2000     R   JMP there\n"
              "   5  0002  0F00        there: MOV ACC, 300h\n" +
                  message +
                  "   6  0003  0001 0002    DC 1, 2, 3\n"
                  "            0003\n"
                  "\n\n        1 Errors, 0 Warnings");
    // Errors leave no object, but the listing stays.
    EXPECT_EQ(Leftovers(), std::vector<std::string>{"demo.lst"});
}

TEST_F(AsmTool, StatementMessagesNameFileLineAndSymbol) {
    struct Case {
        const char* what;
        std::string source;
        std::string line;  // with "@" for the source path
    };
    const Case cases[] = {
        {"undefined symbol", "C1 .SECTION 'CODE'\n JMP nowhere\n",
         "Error(A0005) @ 2 : Undefined symbol 'nowhere'\n"},
        {"duplicate label", "x: NOP\n NOP\nx: NOP\n", "Error(A0011) @ 3 : Symbol already defined elsewhere 'x'\n"},
        {"operand out of range", " NOP\n MOV ACC, 1FFh\n", "Error(A0034) @ 2 : Value out of range\n"},
        {"relocatable data item", "D1 .SECTION 'DATA'\nv DB 1\nC1 .SECTION 'CODE'\nl: NOP\nD1 .SECTION 'DATA'\n DB l\n",
         "Error(A0039) @ 6 : Constant expected\n"},
        {"relocatable DUP item", "C1 .SECTION 'CODE'\nl: NOP\nD1 .SECTION 'DATA'\n DB 2 DUP (1, l)\n",
         "Error(A0039) @ 4 : Constant expected\n"},
        {"forward label in DB", "D1 .SECTION 'DATA'\n DB later\nlater LABEL BYTE\n", "Error(A0024) @ 2 : Syntax error\n"},
        {"ERRMESSAGE", " NOP\n ERRMESSAGE 'stop here'\n", "Error(A0056) @ 2 : 'stop here'\n"},
        {"open conditional at the end", " IF 1\n NOP\n", "Error(A0031) @ 2 : Open conditional\n"},
        {"END inside IF", " IF 1\n END\n NOP\n", "Error(A0031) @ 2 : Open conditional\n"},
        {"public never defined", " PUBLIC nothing\n", "Error(A0005) @ 1 : Undefined symbol 'nothing'\n"},
        {"section only in a bank assignment", " ROMBANK 0 NEVER\n NOP\n",
         "Error(A0051) @ : Section Undefined in ROMBANK directive\n"},
        // The chip's ROM ends at 1FFFh and its RAM at 0FFh: the last unit may be written, the next not.
        {"code past the ROM", "C1 .SECTION 'CODE'\n ORG 1FFFh\n NOP\n NOP\n",
         "Error(A0036) @ 4 : ROM-space limit exceeded\n"},
        {"ORG past the ROM", "C1 .SECTION 'CODE'\n ORG 2001h\n", "Error(A0036) @ 2 : ROM-space limit exceeded\n"},
        {"forward jump past the ROM", "C1 .SECTION 'CODE'\n ORG 1FFFh\n JMP there\n JMP there\nthere:\n",
         "Error(A0036) @ 4 : ROM-space limit exceeded\n"},
        {"data past the RAM", "D1 .SECTION 'DATA'\n DB 255 DUP (0)\n DB 1\n DB 2\n",
         "Error(A0035) @ 4 : RAM-space limit exceeded\n"},
        {"absolute data past the RAM", "D1 .SECTION AT 0F0h 'DATA'\n DB 16 DUP (0)\n DB 1\n",
         "Error(A0035) @ 3 : RAM-space limit exceeded\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::RunResult r = Assemble(c.source);
        std::string want = c.line;
        want.replace(want.find('@'), 1, Path("prog.asm"));
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.errorOutput, "prog.asm\n" + want + "\n\t1 Errors, 0 Warnings\n");
        EXPECT_FALSE(run.Exists("prog.obj"));
    }
}

TEST_F(AsmTool, ACodeSectionAtAnAddressIsHeldToItsOwnWordsAndEepromDataNotToTheRam) {
    // Its AT address is the linker's to check; only the words written count against the ROM.
    plat::RunResult r = Assemble("C0 .SECTION AT 0 'CODE'\n NOP\nC1 .SECTION AT 2000h 'CODE'\n NOP\n NOP\n");
    EXPECT_EQ(r.exitCode, 0) << r.errorOutput;
    EXPECT_TRUE(run.Exists("prog.obj"));
    // EEPROM data is not RAM: more of it than the RAM holds is the linker's to judge.
    r = Assemble("E1 .SECTION 'EEPROM'\n DB 300 DUP (0)\n DB 1\n");
    EXPECT_EQ(r.exitCode, 0) << r.errorOutput;
}

TEST_F(AsmTool, WarningsAndPassTwoMessagesDoNotFailTheRun) {
    plat::RunResult r = Assemble(
        "M MACRO A, B\n"
        " MOV ACC, A\n"
        " ENDM\n"
        " M 1\n"
        " MESSAGE 'from pass two'\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.errorOutput, "prog.asm\nWarning(A1000) " + Path("prog.asm") +
                                 " 4 : Wrong number for parameters\nfrom pass two\n\n\t0 Errors, 1 Warnings\n");
    EXPECT_TRUE(run.Exists("prog.obj"));
}

TEST_F(AsmTool, ALongBodyReachesTheObjectWholeWithPassTwoWordsInPlace) {
    // Ten code sections of 5,000 words, the last seven a run longer than the object's write
    // buffer. In every run of 50 words a forward jump that pass 2 finishes and a backward one that
    // pass 1 does: absolute sections get the target in the word, relocatable ones a fix-up that
    // pass 2 puts among those of pass 1.
    const int kSections = 10, kWords = 5000;
    std::string src;
    std::vector<std::string> bytes(kSections), fixups(kSections);
    for (int s = 0; s < kSections; ++s) {
        bool absolute = s != 2;
        src += "C" + std::to_string(s) + (absolute ? " .SECTION AT 0 'CODE'\n" : " .SECTION 'CODE'\n");
        const uint16_t sec = static_cast<uint16_t>(s + 1);
        for (int w = 0; w < kWords; ++w) {
            std::string label = "F" + std::to_string(s) + "_" + std::to_string(w - w % 50);
            uint16_t target = static_cast<uint16_t>(w - w % 50 + 3);
            if (w % 50 == 0 || w % 50 == 10) {
                src += " JMP " + label + "\n";
                bytes[s] += W({static_cast<uint16_t>(0x2000 | (absolute ? target : 0))});
                if (!absolute) fixups[s] += Fix(static_cast<uint16_t>(2 * w), 1, 0, 8, sec, target);
            } else {
                uint16_t v = static_cast<uint16_t>((s * kWords + w) & 0xFFF);
                src += (w % 50 == 3 ? label + ": DC " : " DC ") + std::to_string(v) + "\n";
                bytes[s] += W({v});
            }
        }
    }
    plat::RunResult r = Assemble(src, {}, "prog,,prog");
    ASSERT_EQ(r.exitCode, 0) << r.errorOutput;
    std::vector<ObjRecord> recs;
    std::string why;
    ASSERT_TRUE(asmtest::ReadObject(run.dir().Read("prog.obj"), recs, why)) << why;  // every sum holds
    std::vector<std::string> gotFixups(kSections);
    uint32_t last = 0;  // the section of the data record before
    for (const ObjRecord& rec : recs) {
        if (rec.type == 0xA0) last = static_cast<unsigned char>(rec.payload[0]);
        if (rec.type == 0x9C && last >= 1 && last <= kSections) gotFixups[last - 1] += rec.payload;
    }
    for (int s = 0; s < kSections; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(asmtest::SectionBytes(recs, static_cast<uint32_t>(s + 1)) == bytes[s], true);
        EXPECT_EQ(gotFixups[s] == fixups[s], true);
    }
    // The same object without the listing.
    std::string listed = run.dir().Read("prog.obj");
    ASSERT_EQ(Assemble(src).exitCode, 0);
    EXPECT_EQ(run.dir().Read("prog.obj") == listed, true);
}

// Pass two cuts a deferred statement that a macro argument filled in into tokens again: an
// argument's bad number is reported at the call and again when the forward jump that uses it is
// finished, each time on the call's line.
TEST_F(AsmTool, DeferredStatementsFilledInByAMacroAreCutAgain) {
    plat::RunResult r = Assemble(
        "C1 .SECTION 'CODE'\n"
        "J MACRO T\n"
        " JMP later + T\n"
        " ENDM\n"
        " J 12X\n"
        "later: NOP\n");
    EXPECT_EQ(r.exitCode, 2);
    const std::string line = "Error(A0043) " + Path("prog.asm") + " 5 : Non-digit in number\n";
    EXPECT_EQ(r.errorOutput, "prog.asm\n" + line + line + "\n\t2 Errors, 0 Warnings\n");
}

TEST_F(AsmTool, ThirtyErrorsStopPassTwo) {
    std::string src;
    for (int i = 0; i < 40; ++i) src += " MOV ACC, 300h\n";
    plat::RunResult r = Assemble(src);
    EXPECT_EQ(r.exitCode, 31);
    std::string err = r.errorOutput;
    size_t count = 0;
    for (size_t p = 0; (p = err.find("Value out of range", p)) != std::string::npos; ++p) ++count;
    EXPECT_EQ(count, 30u);
    EXPECT_NE(err.find("Error(A0052) " + Path("prog.asm") + " : Too many errors\n\n\t31 Errors, 0 Warnings\n"),
              std::string::npos)
        << err;
}

TEST_F(AsmTool, ConditionalNestingIsLimitedAndStillPairs) {
    std::string src;
    for (int i = 0; i < 40; ++i) src += " IF 1\n";
    src += " NOP\n";
    for (int i = 0; i < 40; ++i) src += " ENDIF\n";
    plat::RunResult r = Assemble(src);
    // Every level above 15 is reported; the ENDIFs all pair up.
    EXPECT_EQ(r.exitCode, 25);
    EXPECT_NE(r.errorOutput.find("Error(A0027) " + Path("prog.asm") + " 16 : IF too deep\n"), std::string::npos);
    EXPECT_EQ(r.errorOutput.find("ENDIF without IF"), std::string::npos);
    EXPECT_EQ(r.errorOutput.find("Open conditional"), std::string::npos);
}

TEST_F(AsmTool, CommandLineFaultsAreFatal) {
    run.Write("prog.asm", " NOP\n");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"/nologo", "/nolist", "prog"}, "Error(A4001) : Incorrect command line option '/nolist'\n"},
        {{"/nologo", "/chip="}, "Error(A4001) : Incorrect command line option '/chip='\n"},
        {{"/nologo", "/chipX1", "prog"}, "Error(A4004) : Incorrect command line syntax\n"},
        {{"/nologo", "/casex", "prog"}, "Error(A4004) : Incorrect command line syntax\n"},
        {{"/nologo", "/dMAX", "/dMAX", "prog"}, "Error(A4002) : Redefined symbol 'MAX'\n"},
        {{"/nologo", "/chip=TST1"}, "Error(A4003) : No source file name\n"},
        {{"/nologo", "/chip=NOPE", "prog"},
         "prog.asm\nError(A4005) : Unable to find file '" + bltest::BinDir() + "/NOPE.fmt'\n"},
        {{"/nologo", "/chip=TST1", "missing"}, "missing.asm\nError(A4005) : Unable to find file 'missing.asm'\n"},
        // An output that cannot be created; a write that fails later has its own words.
        {{"/nologo", "/chip=TST1", "prog,", "no dir/x"},
         "prog.asm\nError(A4005) : Unable to find file '" + Path("no dir/x.obj") + "'\n"},
        {{"/nologo", "/chip=TST1", "prog,,", "no dir/x"},
         "prog.asm\nError(A4005) : Unable to find file '" + Path("no dir/x.lst") + "'\n"},
        {{"/nologo", "prog"}, "prog.asm\nError(A4006) : No .CHIP directive\n"},
        {{"/nologo", "--bogus", "/chip=TST1", "prog"}, "Error(A4001) : Incorrect command line option '--bogus'\n"},
        // An output in the place of a source: the names in the wrong order, or a source's kind.
        {{"/nologo", "/chip=TST1", "prog,", "prog.asm"},
         "Error(A4005) : Output file '" + Path("prog.asm") + "' would replace a source file\n"},
        {{"/nologo", "/chip=TST1", "prog,,", "prog.asm"},
         "Error(A4005) : Output file '" + Path("prog.asm") + "' would replace a source file\n"},
        {{"/nologo", "/chip=TST1", "prog,", "other.ASM"},
         "Error(A4005) : Output file '" + Path("other.ASM") + "' would replace a source file\n"},
        {{"/nologo", "/chip=TST1", "prog,", "defs.inc"},
         "Error(A4005) : Output file '" + Path("defs.inc") + "' would replace a source file\n"},
    };
    run.Write("defs.inc", "; kept\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        plat::RunResult r = run.Run(c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.errorOutput, c.err + "\n\t1 Errors, 0 Warnings\n");
        EXPECT_TRUE(Leftovers().empty());
        EXPECT_EQ(run.dir().Read("prog.asm"), " NOP\n");
        EXPECT_EQ(run.dir().Read("defs.inc"), "; kept\n");
    }
    plat::RunResult usage = run.Run({"/?"});
    EXPECT_EQ(usage.exitCode, 1);
    EXPECT_NE(usage.errorOutput.find("usage: QASM [options] source, object, listing\n\noption:\n"), std::string::npos);
    EXPECT_EQ(usage.errorOutput.rfind("\nVarnel Cross Assembler Version 2.98\n", 0), 0u);
}

// Files named like the assembler's scratch files, beside the source, are the user's: a run keeps
// them as they were, writes through no link, and leaves nothing of its own behind.
TEST_F(AsmTool, FilesNamedLikeItsScratchFilesAreLeftAlone) {
    run.Write("prog.tmp", "my notes\n");
    const std::string outside = run.Write("elsewhere/data.bin", "outside the project\n");
    ASSERT_EQ(::symlink(outside.c_str(), Path("prog.tbn").c_str()), 0);
    for (const char* source : {" NOP\n", " BOGUS\n"}) {
        SCOPED_TRACE(source);
        plat::RunResult r = Assemble(source, {}, "prog,,prog");
        EXPECT_EQ(r.exitCode, std::string(source) == " NOP\n" ? 0 : 1) << r.errorOutput;
        EXPECT_EQ(run.dir().Read("prog.tmp"), "my notes\n");
        EXPECT_EQ(run.dir().Read("elsewhere/data.bin"), "outside the project\n");
        EXPECT_TRUE(std::filesystem::is_symlink(Path("prog.tbn")));
        std::vector<std::string> left = Leftovers();
        std::erase(left, "prog.obj");
        EXPECT_EQ(left, (std::vector<std::string>{"elsewhere", "prog.lst", "prog.tbn", "prog.tmp"}));
    }
}

TEST_F(AsmTool, FileNamesFromTheCommandLineAndResponseFile) {
    run.Write("prog.src", " NOP\n");
    plat::RunResult r = run.Run({"/nologo", "/chip=TST1", "prog.src,,out"});
    EXPECT_EQ(r.exitCode, 0) << r.errorOutput;
    EXPECT_TRUE(run.Exists("prog.obj"));
    EXPECT_TRUE(run.Exists("out.lst"));
    run.Write("a b.asm", ".CHIP TST1\n NOP\n");
    // A quoted name keeps its blank; the quotes reach the program in the raw command text.
    const std::string raw = "/nologo \"a b.asm\",x;ignored";
    r = run.Run(plat::SplitCommandLine(raw), {{plat::kRawCommandLineEnv, raw}});
    EXPECT_EQ(r.exitCode, 0) << r.errorOutput;
    EXPECT_TRUE(run.Exists("x.obj"));
    // The response file's first line stands for the rest ("/nologo" is not looked for there).
    run.Write("args.rsp", "/chip=TST1 /dV=7 prog.src,resp\nsecond line\n");
    run.Write("prog.src", " MOV ACC, V\n");
    r = run.Run({"/nologo", "@args.rsp"});
    EXPECT_EQ(r.exitCode, 0) << r.errorOutput;
    std::vector<ObjRecord> recs;
    std::string why;
    ASSERT_TRUE(asmtest::ReadObject(run.dir().Read("resp.obj"), recs, why)) << why;
    EXPECT_EQ(asmtest::SectionBytes(recs, 1), W({0x0F07}));
    r = run.Run({"/nologo", "@"});
    EXPECT_EQ(r.errorOutput, "Error(A4004) : Incorrect command line syntax\n\n\t1 Errors, 0 Warnings\n");
    r = run.Run({"/nologo", "@nothere.rsp"});
    EXPECT_EQ(r.errorOutput, "Error(A4005) : Unable to find file 'nothere.rsp'\n\n\t1 Errors, 0 Warnings\n");
}

TEST_F(AsmTool, DefinitionsFromTheCommandLineWin) {
    plat::RunResult r = Assemble(" MOV ACC, MAX\nMAX EQU 20\n MOV ACC, MAX\n", {"/dMAX=10"});
    EXPECT_EQ(r.exitCode, 0) << r.errorOutput;
    std::vector<ObjRecord> recs;
    std::string why;
    ASSERT_TRUE(asmtest::ReadObject(run.dir().Read("prog.obj"), recs, why)) << why;
    EXPECT_EQ(asmtest::SectionBytes(recs, 1), W({0x0F0A, 0x0F0A}));
}

TEST_F(AsmTool, BadFormatFileIsFatalAndLeavesNothing) {
    run.Write("prog.obj", "an old object");
    run.Write("DUP1.fmt", "%microcomputer\nrom 0 1FFFh 0FFFFh 0\n%register\nA\n%operand\n"
                          "0 1 0 0FFh 0 0 0 0FFh\n0 1 0 0FFh 0 0 0 0FFh\n%mnemonic\n1 0 0 NOP\n");
    run.Write("prog.asm", " NOP\n");
    plat::RunResult r = run.Run({"/nologo", "/chip=DUP1", "prog,,prog"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.errorOutput, "prog.asm\nError(A4007) : Bad instruction format file\n\n\t1 Errors, 0 Warnings\n");
    // No object (not even the old one), no intermediate file, no listing.
    EXPECT_TRUE(Leftovers().empty()) << testing::PrintToString(Leftovers());
}

TEST_F(AsmTool, ImmediateEndLeavesNoIntermediateFiles) {
    std::string longName(300, 'n');
    plat::RunResult r = Assemble(" NOP\n#line 5 \"" + longName + "\"\n NOP\n");
    EXPECT_EQ(r.exitCode, 1);
    // Ends at once: no summary.
    EXPECT_EQ(r.errorOutput, "prog.asm\nError(A4009) : File name length exceeds 256 bytes");
    EXPECT_TRUE(Leftovers().empty()) << testing::PrintToString(Leftovers());
    // A listing name of that length on the command line ends the run the same way, before the source is read.
    r = run.Run({"/nologo", "/chip=TST1", "prog,,", longName});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.errorOutput, "Error(A4009) : File name length exceeds 256 bytes");
    EXPECT_TRUE(Leftovers().empty()) << testing::PrintToString(Leftovers());
}

TEST_F(AsmTool, WriteFailuresFailTheRunAndRemoveThePartialFile) {
    // The object: long section names fill its names record, the intermediate files stay small.
    std::string src;
    for (int i = 0; i < 60; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "SECTION_WITH_A_LONG_NAME_%04d", i);
        src += std::string(name) + " .SECTION 'CODE'\n NOP\n";
    }
    run.Write("big.asm", src);
    plat::RunResult r = run.RunLimited({"/nologo", "/chip=TST1", "big"}, 4);
    EXPECT_EQ(r.exitCode, 1) << r.errorOutput;
    EXPECT_NE(r.errorOutput.find("Error(A4005) : Unable to write file '" + Path("big.obj") + "'\n"), std::string::npos)
        << r.errorOutput;
    EXPECT_TRUE(Leftovers().empty()) << testing::PrintToString(Leftovers());
    // The listing: its page headers carry the long source name.
    std::string stem(150, 'l');
    std::string lsrc = " PAGE 10\n";
    for (int i = 0; i < 60; ++i) lsrc += " NOP\n";
    run.Write(stem + ".asm", lsrc);
    r = run.RunLimited({"/nologo", "/chip=TST1", stem + ",," + stem}, 5);
    EXPECT_EQ(r.exitCode, 1) << r.errorOutput;
    EXPECT_NE(r.errorOutput.find("Error(A4005) : Unable to write file '" + Path(stem + ".lst") + "'\n"),
              std::string::npos)
        << r.errorOutput;
    EXPECT_TRUE(Leftovers().empty()) << testing::PrintToString(Leftovers());
    // A long listing, written while the next lines are formatted: the failure comes from a later
    // piece of it.
    std::string longSrc;
    for (int i = 0; i < 30000; ++i) {
        // (In sections of 5000 words: one section holds no more than the chip's 8K words.)
        if (i % 5000 == 0) longSrc += "S" + std::to_string(i) + " .SECTION 'CODE'\n";
        longSrc += " NOP\n; and a comment\n";
    }
    run.Write("long.asm", longSrc);
    r = run.RunLimited({"/nologo", "/chip=TST1", "long,,long"}, 600);
    EXPECT_EQ(r.exitCode, 1) << r.errorOutput;
    EXPECT_NE(r.errorOutput.find("Error(A4005) : Unable to write file '" + Path("long.lst") + "'\n"), std::string::npos)
        << r.errorOutput;
    EXPECT_TRUE(Leftovers().empty()) << testing::PrintToString(Leftovers());
    // Without the limit the runs succeed.
    EXPECT_EQ(run.Run({"/nologo", "/chip=TST1", "big"}).exitCode, 0);
    EXPECT_EQ(run.Run({"/nologo", "/chip=TST1", stem + ",," + stem}).exitCode, 0);
    EXPECT_EQ(run.Run({"/nologo", "/chip=TST1", "long,,long"}).exitCode, 0);
    EXPECT_GT(run.dir().Read("long.lst").size(), 1600u * 1024);
}

TEST_F(AsmTool, EncodedIncludesAreDecipheredForTheRunOnly) {
    run.Write("inc.ENC", mnemox::EncodeInclude(" MOV ACC, 34h\n MOV ACC, 1FFh\n", mnemox::BuiltInIncludeKey()));
    run.Write("plain.ENC", " NOP\n");
    plat::RunResult r = Assemble("C1 .SECTION 'CODE'\n INCLUDE \"inc.ENC\"\n INCLUDE plain.ENC\n NOP\n");
    EXPECT_EQ(r.exitCode, 1);
    // Messages name the encoded file.
    EXPECT_EQ(r.errorOutput, "prog.asm\nError(A0034) " + Path("inc.ENC") + " 2 : Value out of range\n"
                             "\n\t1 Errors, 0 Warnings\n");
    EXPECT_FALSE(run.Exists("inc.DEC"));
    run.Write("inc.ENC", mnemox::EncodeInclude(" MOV ACC, 34h\n", mnemox::BuiltInIncludeKey()));
    r = Assemble("C1 .SECTION 'CODE'\n INCLUDE \"inc.ENC\"\n INCLUDE plain.ENC\n NOP\n");
    EXPECT_EQ(r.exitCode, 0) << r.errorOutput;
    std::vector<ObjRecord> recs;
    std::string why;
    ASSERT_TRUE(asmtest::ReadObject(run.dir().Read("prog.obj"), recs, why)) << why;
    EXPECT_EQ(asmtest::SectionBytes(recs, 1), W({0x0F34, 0x0000, 0x0000}));
    EXPECT_FALSE(run.Exists("inc.DEC"));

    // A file of the copy's name is the user's: it is neither replaced nor removed, and the
    // encoded text is assembled all the same.
    run.Write("inc.DEC", "the user's own notes\n");
    r = Assemble("C1 .SECTION 'CODE'\n INCLUDE \"inc.ENC\"\n NOP\n");
    EXPECT_EQ(r.exitCode, 0) << r.errorOutput;
    EXPECT_EQ(run.dir().Read("inc.DEC"), "the user's own notes\n");
    recs.clear();
    ASSERT_TRUE(asmtest::ReadObject(run.dir().Read("prog.obj"), recs, why)) << why;
    EXPECT_EQ(asmtest::SectionBytes(recs, 1), W({0x0F34, 0x0000}));

    // An encoded include in a folder that takes no new file (an installed include folder).
    run.Write("ro/lib.ENC", mnemox::EncodeInclude(" MOV ACC, 12h\n", mnemox::BuiltInIncludeKey()));
    ASSERT_EQ(::chmod(Path("ro").c_str(), 0555), 0);
    if (::access(Path("ro").c_str(), W_OK) != 0) {  // (a root run writes anywhere)
        r = Assemble("C1 .SECTION 'CODE'\n INCLUDE \"lib.ENC\"\n", {"/i", Path("ro")});
        EXPECT_EQ(r.exitCode, 0) << r.errorOutput;
        recs.clear();
        ASSERT_TRUE(asmtest::ReadObject(run.dir().Read("prog.obj"), recs, why)) << why;
        EXPECT_EQ(asmtest::SectionBytes(recs, 1), W({0x0F12}));
    }
    ::chmod(Path("ro").c_str(), 0755);
    // Nor where the copy's name is taken by a folder (which no user of root rights can write over).
    ASSERT_TRUE(plat::MakeDirectories(Path("ro/lib.DEC")));
    r = Assemble("C1 .SECTION 'CODE'\n INCLUDE \"lib.ENC\"\n", {"/i", Path("ro")});
    EXPECT_EQ(r.exitCode, 0) << r.errorOutput;
    EXPECT_TRUE(plat::DirectoryExists(Path("ro/lib.DEC")));
}

TEST_F(AsmTool, IncludesAreFoundAlongTheSearchPathAndListedWhenAsked) {
    run.Write("ia/i.inc", " MOV ACC, 1\n");
    run.Write("i.inc", " MOV ACC, 2\n");
    run.Write("env/e.inc", " MOV ACC, 3\n");
    run.Write("prog.asm", "C1 .SECTION 'CODE'\n .LISTINCLUDE\n INCLUDE i.inc\n #include \"e.inc\"\n .NOLISTINCLUDE\n"
                          " INCLUDE \"i.inc\"\n .LISTMACRO\nM MACRO\n NOP\n ENDM\n M\n");
    plat::RunResult r = run.Run({"/nologo", "/chip=TST1", "/i", "ia", "prog,,prog"}, {{"QXINCLUDE", Path("env")}});
    EXPECT_EQ(r.exitCode, 0) << r.errorOutput;
    std::vector<ObjRecord> recs;
    std::string why;
    ASSERT_TRUE(asmtest::ReadObject(run.dir().Read("prog.obj"), recs, why)) << why;
    // The /i folder comes before the source's own folder.
    EXPECT_EQ(asmtest::SectionBytes(recs, 1), W({0x0F01, 0x0F03, 0x0F01, 0x0000}));
    std::string lst = run.dir().Read("prog.lst");
    EXPECT_NE(lst.find("   1  0000  0F01      C  MOV ACC, 1\n"), std::string::npos) << lst;
    EXPECT_NE(lst.find("   1  0001  0F03      C  MOV ACC, 3\n"), std::string::npos) << lst;
    EXPECT_EQ(lst.find("   1  0002  0F01"), std::string::npos) << lst;  // include listing was off
    EXPECT_NE(lst.find("  11  0003  0000      1  NOP\n"), std::string::npos) << lst;
}

// From a shell the quotes are gone: an include folder with a blank, and "/chip = name" typed as
// three words, still mean what they say; the starter's own text may quote them.
TEST_F(AsmTool, IncludeFoldersWithBlanksAndSpacedChipOptions) {
    run.Write("my incs/i.inc", " MOV ACC, 4\n");
    run.Write("prog.asm", " INCLUDE i.inc\n");
    const std::vector<std::vector<std::string>> shells = {
        {"/nologo", "/chip=TST1", "/I", "my incs", "prog"},
        {"/nologo", "/chip=TST1", "/Imy incs", "prog"},
        {"/nologo", "/CHIP", "=", "TST1", "-i", "my incs", "prog"},
    };
    const std::vector<std::string> raws = {
        "/nologo /chip=TST1 /i \"my incs\" prog",
        "/nologo /chip = \"TST1\" /I\"my incs\" prog",
    };
    auto check = [&](const plat::RunResult& r) {
        ASSERT_EQ(r.exitCode, 0) << r.errorOutput;
        std::vector<ObjRecord> recs;
        std::string why;
        ASSERT_TRUE(asmtest::ReadObject(run.dir().Read("prog.obj"), recs, why)) << why;
        EXPECT_EQ(asmtest::SectionBytes(recs, 1), W({0x0F04}));
    };
    for (const auto& args : shells) {
        SCOPED_TRACE(testing::PrintToString(args));
        check(run.Run(args));
    }
    for (const std::string& raw : raws) {
        SCOPED_TRACE(raw);
        check(run.Run(plat::SplitCommandLine(raw), {{plat::kRawCommandLineEnv, raw}}));
    }
    // An empty folder in quotes is still no folder.
    const std::string raw = "/nologo /chip=TST1 /i \"\" prog";
    plat::RunResult r = run.Run(plat::SplitCommandLine(raw), {{plat::kRawCommandLineEnv, raw}});
    EXPECT_EQ(r.errorOutput, "Error(A4001) : Incorrect command line option '/i'\n\n\t1 Errors, 0 Warnings\n");
}

TEST_F(AsmTool, IncludeDepthAndMissingIncludes) {
    // Each file includes the next; the tenth nested one is refused.
    for (int i = 1; i <= 10; ++i) {
        run.Write("n" + std::to_string(i) + ".inc", " NOP\n INCLUDE n" + std::to_string(i + 1) + ".inc\n");
    }
    plat::RunResult r = Assemble(" INCLUDE n1.inc\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.errorOutput, "prog.asm\nError(A0026) " + Path("n9.inc") + " 2 : INCLUDE too deep\n"
                             "\n\t1 Errors, 0 Warnings\n");
    r = Assemble(" NOP\n INCLUDE none.inc\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.errorOutput, "prog.asm\nError(A4005) : Unable to find file '" + Path("none.inc") + "'\n"
                             "\n\t1 Errors, 0 Warnings\n");
    EXPECT_TRUE(Leftovers().empty()) << testing::PrintToString(Leftovers());
}

TEST_F(AsmTool, DebugInformationAddsItsRecords) {
    run.Write("inc.inc", " DB 7\n");
    plat::RunResult r = Assemble(
        "C1 .SECTION 'CODE'\n"
        "#pragma debug scope 1 0\n"
        "start: NOP\n"
        " JMP start\n"
        "#pragma debug variable 4 1 start cvar\n"
        "D1 .SECTION 'DATA'\n"
        "arr DB 3 DUP (1)\n"
        " INCLUDE inc.inc\n",
        {"/z"});
    EXPECT_EQ(r.exitCode, 0) << r.errorOutput;
    std::vector<ObjRecord> recs;
    std::string why;
    ASSERT_TRUE(asmtest::ReadObject(run.dir().Read("prog.obj"), recs, why)) << why;
    std::vector<int> types;
    for (const ObjRecord& rec : recs) types.push_back(rec.type);
    const std::vector<int> want = {0x80, 0x82, 0x88, 0x88, 0x84, 0x84, 0x84, 0x84, 0x70, 0x96, 0x98, 0x98,
                                   0x9A, 0x9A, 0xA0, 0x9C, 0x76, 0x94, 0x76, 0x7A, 0xA2, 0x94, 0xA0, 0x94,
                                   0xC2, 0x8A};
    EXPECT_EQ(types, want);
    auto name = [](const std::string& n) { return std::string(1, static_cast<char>(n.size())) + n; };
    EXPECT_EQ(recs[8].payload, name(Path("prog.asm")) + name(Path("inc.inc")));
    // File 1, section 1, code: the label (as written), then the variable with its type.
    EXPECT_EQ(recs[16].payload, B("\x01\x01\x01\x05" "start\x00\x00\x01\x04" "cvar\x00\x00\x04"));
    EXPECT_EQ(recs[17].payload, B("\x01\x01\x01\x03\x00\x00\x00\x04\x00\x01\x00"));  // lines 3 and 4
    EXPECT_EQ(recs[18].payload, B("\x01\x02\x00\x03" "arr\x00\x00\x20"));  // an array: type 32
    EXPECT_EQ(recs[19].payload, B("\x20\x01\x03" "arr\x03\x00\x04"));
    EXPECT_EQ(recs[21].payload, B("\x01\x02\x00\x07\x00\x00\x00"));  // line 7 at 0
    EXPECT_EQ(recs[23].payload, B("\x02\x02\x00\x01\x00\x03\x00"));  // the include's line 1 at 3
    EXPECT_EQ(recs[24].payload, B("\x01\x00\x00\x00\x03\x08\x02\x02"));  // lines 3 to the end, symbol 2
}

TEST_F(AsmTool, ChipFilesAreLookedForInTheCurrentFolderThenQxcfg) {
    // Two chips of one name: TST1 here (NOP = 0000h) and in the QXCFG folders (NOP = 1111h).
    std::string other = asmtest::kToolChip;
    other.replace(other.find("1 0000h 0FFFFh NOP"), 18, "1 1111h 0FFFFh NOP");
    run.Write("cfg1/TST2.fmt", other);
    run.Write("cfg2/TST2.fmt", asmtest::kToolChip);
    run.Write("cfg2/TST1.fmt", other);
    run.Write("prog.asm", " NOP\n");
    auto word = [&](const std::string& chip, const std::string& qxcfg) {
        plat::RunResult r = run.Run({"/nologo", "/chip=" + chip, "prog"}, {{"QXCFG", qxcfg}});
        EXPECT_EQ(r.exitCode, 0) << r.errorOutput;
        std::vector<ObjRecord> recs;
        std::string why;
        EXPECT_TRUE(asmtest::ReadObject(run.dir().Read("prog.obj"), recs, why)) << why;
        return asmtest::SectionBytes(recs, 1);
    };
    EXPECT_EQ(word("TST1", Path("cfg2")), W({0x0000}));  // the current folder first
    EXPECT_EQ(word("TST2", Path("cfg1") + ";" + Path("cfg2")), W({0x1111}));
    EXPECT_EQ(word("tst2", Path("cfg2") + ";" + Path("cfg1")), W({0x0000}));  // any case
}

TEST_F(AsmTool, TheBundledChipsBesideTheProgramAreFound) {
    if (!plat::FileExists(bltest::BinDir() + "/chips/QX48C10.fmt")) GTEST_SKIP() << "no bundled chips in this build";
    run.Write("prog.asm", "C1 .SECTION 'CODE'\nstart: NOP\n JMP start\n");
    plat::RunResult r = run.Run({"/nologo", "/chip=QX48C10", "prog"}, {{"QXCFG", ""}});
    EXPECT_EQ(r.exitCode, 0) << r.errorOutput;
}

TEST_F(AsmTool, MessagesFollowTheUserInterfaceLanguage) {
    run.Write("prog.asm", " NOP\n");
    plat::RunResult r = run.Run({"/nologo", "/nolist", "prog"}, {{"LC_ALL", "zh_TW.UTF-8"}});
    EXPECT_EQ(r.errorOutput, "Error(A4001) : 不正確的命令列選項 '/nolist'\n\n\t1 個錯誤, 0 個警告\n");
    r = run.Run({"/nologo", "/chip=TST1", "prog"}, {{"LC_ALL", "zh_CN.UTF-8"}});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.errorOutput, "prog.asm\n\n\t0 个错误, 0 个警告\n");
}

TEST_F(AsmTool, MessagesReachTheReceiverInChannelOrder) {
    bltest::ToolSink sink;
    bltest::ToolSinkOptions o;
    o.untilEnd = true;
    ASSERT_TRUE(sink.Start(o)) << sink.error();
    std::string src = "C1 .SECTION 'CODE'\n";
    for (int i = 1; i < 600; ++i) src += " NOP\n";
    run.Write("prog.asm", src);
    plat::RunResult r = run.Run({sink.HideArg(), "/nologo", "/chip=TST1", "prog,,prog"});
    EXPECT_EQ(r.exitCode, 0);
    // With a receiver nothing goes to standard error.
    EXPECT_EQ(r.errorOutput, "");
    std::vector<bltest::SinkRecord> got = sink.Finish();
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(got.front().dwData, 0x00010002u);
    EXPECT_EQ(got.front().bytes, std::string(2, '\0'));
    EXPECT_EQ(got[1].dwData, 0x00020002u);
    EXPECT_EQ(got[1].bytes, B("prog.asm\n\0"));
    EXPECT_EQ(got[got.size() - 2].bytes, B("\n\t0 Errors, 0 Warnings\n\0"));
    EXPECT_EQ(got.back().dwData, 0x80000002u);
    EXPECT_EQ(got.back().bytes, std::string(2, '\0'));
    // A sign of life every 256 statements of pass 1 and every 256 records of pass 2.
    size_t life = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].wParam, sink.hwnd());
        if (got[i].dwData == 0x00040002u) {
            ++life;
            EXPECT_EQ(got[i].bytes, std::string(2, '\0'));
            EXPECT_GT(i, 1u);
            EXPECT_LT(i, got.size() - 2);
        }
    }
    EXPECT_EQ(life, 4u);
    EXPECT_EQ(got.size(), 4u + life);
}

TEST_F(AsmTool, FailureIsTheEndStatus) {
    bltest::ToolSink sink;
    bltest::ToolSinkOptions o;
    o.untilEnd = true;
    ASSERT_TRUE(sink.Start(o)) << sink.error();
    run.Write("prog.asm", " NOP\n");
    plat::RunResult r = run.Run({sink.HideArg(), "/chip=NOPE", "prog"});
    EXPECT_EQ(r.exitCode, 1);
    std::vector<bltest::SinkRecord> got = sink.Finish();
    ASSERT_EQ(got.size(), 6u);
    std::vector<uint32_t> kinds;
    for (const auto& g : got) kinds.push_back(g.dwData);
    EXPECT_EQ(kinds, (std::vector<uint32_t>{0x00010002, 0x00020002, 0x00020002, 0x00020002, 0x00020002, 0x80000002}));
    EXPECT_EQ(got[1].bytes.rfind("\nVarnel Cross Assembler Version 2.98\n", 0), 0u);  // the banner
    EXPECT_EQ(got.back().bytes, B("\x01\x00"));
}

} // namespace
