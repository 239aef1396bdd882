// mnemoxg run as a program from a shell: its options, texts, exit codes and object records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mnemox/objrec.h"
#include "platform/fs.h"
#include "testing/tempdir.h"
#include "tool_fixture.h"

namespace {

using asmtest::ObjRecord;

class MnemoxgTool : public ::testing::Test {
protected:
    void SetUp() override { run.Write("TST1.fmt", asmtest::kToolChip); }

    plat::RunResult Assemble(const std::string& source, std::vector<std::string> options) {
        run.Write("prog.asm", source);
        options.push_back("prog");
        return run.Run(options);
    }
    std::vector<ObjRecord> Object() {
        std::vector<ObjRecord> recs;
        std::string why;
        EXPECT_TRUE(asmtest::ReadObject(run.dir().Read("prog.obj"), recs, why)) << why;
        return recs;
    }

    asmtest::ToolRun run{bltest::BinDir() + "/mnemoxg"};
};

const char* kSource =
    "CODE1   .SECTION 'CODE'\n"
    "Start:  NOP\n"
    "        JMP start\n"
    "start:  MOV ACC, 0x1b\n";

TEST_F(MnemoxgTool, CommandLineFaultsEndTheRunWithAMessageAndExitCode) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{}, "Error(A4003) : No source file name\n"},
        {{"/nologo", "/chip=TST1", "/combine_string", "prog"}, "Error(A4001) : Incorrect command line option '/combine_string'\n"},
        {{"/nologo", "/chip=TST1", "/tab", "prog"}, "Error(A4001) : Incorrect command line option '/tab'\n"},
        {{"/nologo", "/chip=TST1", "/nolist", "prog"}, "Error(A4001) : Incorrect command line option '/nolist'\n"},
        // Not in the current folder nor along QXCFG: the name is not known.
        {{"/nologo", "/chip=NOPE", "prog"}, "Error(A4005) : Unable to find file ''\n"},
    };
    run.Write("prog.asm", kSource);
    for (const Case& c : cases) {
        plat::RunResult r = run.Run(c.args);
        ASSERT_EQ(r.outcome, plat::RunOutcome::Exited) << r.error;
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.errorOutput.find(c.message), std::string::npos) << r.errorOutput;
        EXPECT_FALSE(run.Exists("prog.obj"));
    }
    plat::RunResult usage = run.Run({"/?"});
    EXPECT_EQ(usage.exitCode, 1);
    EXPECT_NE(usage.errorOutput.find("usage: QGASM [options] source, object, listing"), std::string::npos);
    EXPECT_NE(usage.errorOutput.find("Version QGASM0202"), std::string::npos);
}

TEST_F(MnemoxgTool, NamesAreCaseSensitiveWithOrWithoutCase) {
    plat::RunResult r = Assemble(kSource, {"/nologo", "/chip=TST1", "/TABRD"});
    ASSERT_EQ(r.exitCode, 0) << r.errorOutput;
    std::string plain = run.dir().Read("prog.obj");
    r = Assemble(kSource, {"/nologo", "/chip=TST1", "/case", "/tabrd"});
    ASSERT_EQ(r.exitCode, 0) << r.errorOutput;
    EXPECT_EQ(run.dir().Read("prog.obj"), plain);
    std::vector<ObjRecord> recs = Object();
    ASSERT_GE(recs.size(), 4u);
    EXPECT_EQ(recs[3].type, 0x88);
    EXPECT_EQ(recs[3].payload, std::string("\x00\x00\x09QGASM0202", 12));
    // "start" and "Start" are two labels: the jump's fix-up takes word 2 of the section (code
    // labels stay relocatable for the linker).
    std::string fix;
    mnemox::AppendFixup(fix, mnemox::FixupEntry{2, 1, 0, 8, 1, 2});
    bool found = false;
    for (const ObjRecord& rec : recs) found = found || (rec.type == 0x9C && rec.payload == fix);
    EXPECT_TRUE(found);
}

TEST_F(MnemoxgTool, TypedAtAShellWithBlanksInTheNames) {
    run.Write("my prog.asm", kSource);
    plat::RunResult r = run.Run({"/nologo", "/chip=TST1", "/z", run.dir() / "my prog.asm,", "my prog.obj,", "my prog.lst"});
    ASSERT_EQ(r.exitCode, 0) << r.errorOutput;
    EXPECT_TRUE(run.Exists("my prog.obj"));
    EXPECT_TRUE(run.Exists("my prog.lst"));
}

TEST_F(MnemoxgTool, ListingAndMessagesOfTheCDebugBuild) {
    plat::RunResult r = Assemble("        NOP\n"
                                 "        MOV ACC, 09\n"
                                 "        MOV ACC, " + std::string(130, 'x') + "\n",
                                 {"/nologo", "/chip=TST1", "prog,,prog"});
    EXPECT_EQ(r.exitCode, 2) << r.errorOutput;
    EXPECT_NE(r.errorOutput.find("prog.asm 2 : Non-digit in number"), std::string::npos)
        << r.errorOutput;
    EXPECT_NE(r.errorOutput.find("Undefined symbol '" + std::string(130, 'x') + "'"), std::string::npos)
        << r.errorOutput;
    std::string listing = run.dir().Read("prog.lst");
    EXPECT_NE(listing.find("Assembler  Version QGASM0202      Page 1"), std::string::npos) << listing;
    EXPECT_NE(listing.find("2 Errors, 0 Warnings"), std::string::npos) << listing;
}

// An absolute code section lies anywhere in the chip's ROM; its byte address takes the long form
// of SEGDEF once it no longer fits a word.
TEST_F(MnemoxgTool, AbsoluteCodeSectionsReachTheWholeRom) {
    std::string chip = asmtest::kToolChip;
    chip.replace(chip.find("rom 0, 1FFFh"), 12, "rom 0, 0FFFFh");
    run.Write("TST2.fmt", chip);
    struct Case {
        const char* at;
        uint8_t type;
        std::string address;
    };
    const Case cases[] = {
        {"3000H", 0x98, std::string("\x00\x60", 2)},
        {"9000H", 0x99, std::string("\x00\x20\x01\x00", 4)},
    };
    for (const Case& c : cases) {
        plat::RunResult r = Assemble(std::string("C .SECTION AT ") + c.at + " 'CODE'\n        NOP\n", {"/nologo", "/chip=TST2"});
        ASSERT_EQ(r.exitCode, 0) << c.at << "\n" << r.errorOutput;
        std::string segdef;
        for (const ObjRecord& rec : Object()) {
            if (rec.type == 0x98 || rec.type == 0x99) segdef = std::string(1, static_cast<char>(rec.type)) + rec.payload;
        }
        EXPECT_EQ(segdef, std::string(1, static_cast<char>(c.type)) + '\0' + c.address + std::string("\x02\x00\x06\x02", 4))
            << c.at;
    }
    plat::RunResult r = Assemble("C .SECTION AT 2001H 'CODE'\n        NOP\n", {"/nologo", "/chip=TST1"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.errorOutput.find("prog.asm 1 : ROM-space limit exceeded"), std::string::npos) << r.errorOutput;
}

// With /z a data block's line group stands ahead of its debug symbols (the linker ties a symbol
// group to the line group before it).
TEST_F(MnemoxgTool, LineGroupsComeBeforeTheDebugSymbolsOfTheirBlock) {
    plat::RunResult r = Assemble("#line 3 \"a.c\"\n"
                                 "CODE1   .SECTION 'CODE'\n"
                                 "        NOP\n"
                                 "lab:    NOP\n"
                                 "CODE2   .SECTION 'CODE'\n"
                                 "#line 8 \"a.c\"\n"
                                 "        NOP\n",
                                 {"/nologo", "/chip=TST1", "/z"});
    ASSERT_EQ(r.exitCode, 0) << r.errorOutput;
    std::vector<std::string> order;
    for (const ObjRecord& rec : Object()) {
        if (rec.type != 0x94 && rec.type != 0x76) continue;
        // Header: file index, section index, class.
        order.push_back((rec.type == 0x94 ? "lines " : "symbols ") + std::to_string(static_cast<uint8_t>(rec.payload[1])));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"lines 1", "symbols 1", "lines 2", "symbols 2"}));
}

} // namespace

namespace {

class MnemoxgProcs : public MnemoxgTool {};

TEST_F(MnemoxgProcs, DummyProcedureLeavesNoCodeNorListing) {
    plat::RunResult r = Assemble("CODE1   .SECTION 'CODE'\n"
                                 "        NOP\n"
                                 "@dummyf PROC\n"
                                 "        JMP $\n"
                                 "        JMP $\n"
                                 "@dummyf ENDP\n"
                                 "after:  MOV ACC, 1\n",
                                 {"/nologo", "/chip=TST1", "prog,,prog"});
    ASSERT_EQ(r.exitCode, 0) << r.errorOutput;
    std::vector<ObjRecord> recs = Object();
    EXPECT_EQ(asmtest::SectionBytes(recs, 1), std::string("\x00\x00\x01\x0F", 4));
    std::string listing = run.dir().Read("prog.lst");
    EXPECT_EQ(listing.find("JMP"), std::string::npos) << listing;
    EXPECT_NE(listing.find("after:"), std::string::npos) << listing;
}

TEST_F(MnemoxgProcs, BankSectionsOfExternalFunctionsNeedNoDeclaration) {
    plat::RunResult r = Assemble("        EXTERN _f : NEAR\n"
                                 "        ROMBANK 256 @f, @g\n"
                                 "CODE1   .SECTION 'CODE'\n"
                                 "        NOP\n",
                                 {"/nologo", "/chip=TST1"});
    EXPECT_EQ(r.exitCode, 1) << r.errorOutput;
    // 256 is bank 0 (its low 8 bits); @f stands for the external _f, @g for nothing.
    EXPECT_EQ(r.errorOutput.find("Bank out of range"), std::string::npos) << r.errorOutput;
    // Only @g is refused; a message outside a statement carries no name.
    EXPECT_NE(r.errorOutput.find(" : Section Undefined in ROMBANK directive\n"), std::string::npos) << r.errorOutput;
    EXPECT_NE(r.errorOutput.find("\t1 Errors, 0 Warnings"), std::string::npos) << r.errorOutput;
}

} // namespace

namespace {

TEST_F(MnemoxgTool, NamedConstantsOfLaterNamesAreRedoneInPassTwo) {
    plat::RunResult r = Assemble("R       .SECTION 'CROM'\n"
                                 "t       DC OFFSET later, 7\n"
                                 "CODE1   .SECTION 'CODE'\n"
                                 "        NOP\n"
                                 "later:  NOP\n",
                                 {"/nologo", "/chip=TST1"});
    ASSERT_EQ(r.exitCode, 0) << r.errorOutput;
    std::vector<ObjRecord> recs = Object();
    EXPECT_EQ(asmtest::SectionBytes(recs, 1), std::string("\x00\x00\x07\x00", 4));
    // The first word waits for the linker: a fix-up to word 1 of section 2.
    std::string fix;
    mnemox::AppendFixup(fix, mnemox::FixupEntry{0, 0, 0, 8, 2, 1});
    bool found = false;
    for (const ObjRecord& rec : recs) found = found || (rec.type == 0x9C && rec.payload.find(fix) != std::string::npos);
    EXPECT_TRUE(found);

    r = Assemble("R       .SECTION 'CROM'\n"
                 "t       DC nowhere\n",
                 {"/nologo", "/chip=TST1"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.errorOutput.find("Undefined symbol 'nowhere'"), std::string::npos) << r.errorOutput;
}

} // namespace

namespace {

// The call list records (0x9E) of the object, in order: key, then entry bytes.
std::vector<std::string> CallLists(const std::vector<ObjRecord>& recs) {
    std::vector<std::string> lists;
    for (const ObjRecord& r : recs) {
        if (r.type == 0x9E) lists.push_back(r.payload);
    }
    return lists;
}

TEST_F(MnemoxgTool, ObjectPragmasExtendTheCallLists) {
    // Sections: 1 CODE1, then the local data sections 2 _h, 3 _g, 4 _pq, 5 _zz, then 6 _px.
    plat::RunResult r = Assemble("CODE1   .SECTION 'CODE'\n"
                                 "        EXTERN _e : NEAR\n"
                                 "#pragma object fpcall _x _g\n"
                                 "#pragma object fpcall _x CR_TABLE\n"
                                 "#pragma object fpcall _x loc_5\n"
                                 "#pragma object fpcall _x _e\n"
                                 "#pragma object fpasgn CR_T _g\n"
                                 "#pragma object fpasgn _p _g\n"
                                 "#pragma object fpasgn _p _g\n"
                                 "#pragma object fpasgn _y _none\n"
                                 "_h      PROC\n"
                                 "        NOP\n"
                                 "_h      ENDP\n"
                                 "_g      PROC\n"
                                 "        NOP\n"
                                 "_g      ENDP\n"
                                 "_pq     PROC\n"
                                 "        NOP\n"
                                 "_pq     ENDP\n"
                                 "_zz     PROC\n"
                                 "        NOP\n"
                                 "_zz     ENDP\n"
                                 "_px     .SECTION 'CODE'\n"
                                 "        NOP\n",
                                 {"/nologo", "/chip=TST1"});
    ASSERT_EQ(r.exitCode, 0) << r.errorOutput;
    std::vector<std::string> lists = CallLists(Object());
    // Key 2 (section 1 plus 1): _g by its procedure's local data section (byte 0, section 3); the
    // table and local names are no callees and the external _e counts only by a section name.
    // The pair (_p, _g), stored once, adds _g to the list of the procedure _pq (key 4): "_pq" and
    // "_p" agree in their first two characters; _zz matches no pair, "_none" names no section, and
    // the code section _px keys no list (the linker takes only a procedure's local section).
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0], std::string("\x02\x00\x03\x00\x03", 5));
    EXPECT_EQ(lists[1], std::string("\x04\x00\x03", 3));
}

} // namespace
