// binder end to end: the built program on object files in a temporary folder, by hand (standard
// output) and as the development environment starts it (a receiver on the window channel); and
// pass 1 over object files that the assembler wrote.
#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "lookups.h"
#include "platform/cmdline.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "steps.h"
#include "testing/env.h"
#include "testing/tempdir.h"
#include "testing/toolsink.h"
#include "toolchan/toolchan.h"

namespace {

using linktest::Object;
using linktest::Rec;

// The closing totals of a run, kept as whole text so that tests can match it exactly. A warning
// still leaves the exit status at 0: the runs that end with kNoEntry expect 0 just as the one with
// kClean does.
const std::string kClean = "\nTotal 0 error(s), Total 0 Warning(s)\n";
const std::string kNoEntry = "\nTotal 0 error(s), Total 1 Warning(s)\n";

// gtest builds a new fixture object for each test, so the tests start from a new folder with the
// same three files, and what one test writes or damages does not reach the next.
class BinderTool : public ::testing::Test {
protected:
    // The chip file lies beside the objects because Run passes this one folder both as the working
    // directory and as QXCFG.
    BinderTool() {
        dir_.Write("TESTCHIP.fmt", linktest::TestChipFmt());
        dir_.Write("a.obj", Object(linktest::ModuleA()));
        dir_.Write("b.obj", Object(linktest::ModuleB()));
    }

    // Runs binder with the command text as a starter passes it.
    plat::RunResult Run(const std::string& text) {
        // The command text travels twice: split into argv words here, and whole in
        // kRawCommandLineEnv below. The split can lose quotes and spacing, which the raw text
        // keeps; both must come from the same string or the two views would disagree.
        std::vector<std::string> argv{bltest::BinDir() + "/binder"};
        for (std::string& w : plat::SplitCommandLine(text)) argv.push_back(std::move(w));
        plat::RunOptions o;
        o.spawn.workDir = dir_.path();
        // Only standard output may land in r.output, since several tests compare it with an exact
        // text.
        o.spawn.mergeStderr = false;
        o.spawn.env = {{plat::kRawCommandLineEnv, text}, {"QXCFG", dir_.path()}, {"LC_ALL", "C"}, {"LANG", "C"}};
        o.timeoutMs = 30000;
        plat::RunResult r = plat::Run(argv, o);
        // An ASSERT does not compile in a function that returns a value, so a timeout or a failed
        // start is recorded here and the result still goes back to the caller.
        EXPECT_EQ(r.outcome, plat::RunOutcome::Exited) << r.error;
        return r;
    }

    // The messages a receiver got, each as "kind text-or-value".
    std::vector<std::string> RunWithReceiver(const std::string& rest, int* exitCode) {
        bltest::ToolSink sink;
        // On this path *exitCode stays as the caller set it. The callers therefore start with a
        // value different from the status they expect, so that a run that never took place cannot
        // pass.
        if (!sink.Start()) {
            ADD_FAILURE() << sink.error();
            return {};
        }
        // The sink has to be started first, because the argument that names it is part of the
        // command line of the program.
        plat::RunResult r = Run(sink.HideArg() + " " + rest);
        *exitCode = r.exitCode;
        EXPECT_EQ(r.output, "");  // everything went to the receiver
        std::vector<std::string> msgs;
        // The records are collected after Run has returned, when the program has ended, and they
        // keep their order, so callers can check messages by position.
        for (const bltest::SinkRecord& rec : sink.Finish(300)) {
            EXPECT_EQ(toolchan::CodeOf(rec.dwData), toolchan::kCodeLinker);
            EXPECT_EQ(rec.wParam, sink.hwnd());
            uint16_t kind = toolchan::KindOf(rec.dwData);
            // A record without a readable value shows as 65535 instead of being dropped: kind 4
            // with value 0 becomes "4 0", and without a value "4 65535", which matches no expected
            // entry.
            auto value = toolchan::ValueOf(rec.bytes);
            if (kind == toolchan::kKindText)
                msgs.push_back("text " + toolchan::TextOf(rec.bytes));
            else
                msgs.push_back(plat::StrPrintf("%u %u", kind, value ? *value : 0xFFFF));
        }
        return msgs;
    }

    bltest::TempDir dir_;
};

TEST_F(BinderTool, NoArgumentsIsACommandLineSyntaxError) {
    // With an empty text argv holds the program name alone. The exact comparison below also shows
    // that no banner and no usage text come before the error.
    plat::RunResult r = Run("");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, "Error(L1008) : Command line syntax error\n" + std::string("\nTotal 1 error(s), Total 0 Warning(s)\n"));
}

TEST_F(BinderTool, UsageExitsWithZero) {
    plat::RunResult r = Run("/?");
    EXPECT_EQ(r.exitCode, 0);
    // rfind with position 0 can match only at the start, so this is a prefix test; the usage text
    // after it is left open.
    EXPECT_EQ(r.output.rfind("Usage: \n\nQLINK  \n", 0), 0u) << r.output;
    EXPECT_EQ(r.output.find("Total"), std::string::npos);
}

TEST_F(BinderTool, LinksTheObjectsOfABatchFile) {
    // A plus joins objects within one field and a comma ends the field, also across line ends.
    // Here the fields are the two objects, the output prog.TSK, and then fields left empty, up to
    // the semicolon.
    dir_.Write("link.bat", "\"a.obj\"+\r\n\"b.obj\",\r\n\"prog.TSK\",\r\n\"\",\r\n,\r\n;");
    plat::RunResult r = Run("/MCU=TESTCHIP /NOLOGO @\"link.bat\"");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.rfind("Linking...", 0), 0u) << r.output;
    EXPECT_NE(r.output.find("ROM Usage Statistics:\n"), std::string::npos) << r.output;
    // Two objects and no section at the code offset: the program has no entry.
    EXPECT_NE(r.output.find("Warning(L3005) : Program missing entry\n"), std::string::npos) << r.output;
    // The total of one warning at the very end shows that the L3005 found above is the only one.
    EXPECT_EQ(r.output.substr(r.output.size() - kNoEntry.size()), kNoEntry);
}

// At a shell: a word typed with '-' that is no option, or an output named as an object or a
// library, ends the run before anything is written; the objects stay as they were.
TEST_F(BinderTool, ASlipAtTheShellReplacesNoObject) {
    const std::string a = dir_.Read("a.obj"), b = dir_.Read("b.obj");
    // The commas stay attached to the words, as a shell would pass them. Some rows refuse a name
    // that is no input of that run: b.obj after a.obj alone, and other.obj, which does not exist.
    // The extension is enough for a refusal, and b.OBJ shows that its letter case does not matter.
    const struct {
        std::vector<std::string> words;
        std::string error;
    } cases[] = {
        {{"/MCU=TESTCHIP", "--bogus", "a.obj"}, "Error(L1005) : Illegal command option '--bogus'\n"},
        {{"/MCU=TESTCHIP", "a.obj,", "b.obj"}, "Error(L1077) : Output file 'b.obj' would replace an input file\n"},
        {{"/MCU=TESTCHIP", "a.obj,", "prog.tsk,", "b.OBJ"},
         "Error(L1077) : Output file 'b.OBJ' would replace an input file\n"},
        {{"/MCU=TESTCHIP", "a.obj,", "prog.tsk,", "prog.map,", "a.obj"},
         "Error(L1077) : Output file 'a.obj' would replace an input file\n"},
        // The report of a refused map name goes to no map of that name.
        {{"/MCU=TESTCHIP", "a.obj,", "prog.tsk,", "a.obj"},
         "Error(L1077) : Output file 'a.obj' would replace an input file\n"},
        {{"/MCU=TESTCHIP", "/MAP", "a.obj+b.obj,", "prog.tsk,", "b.obj"},
         "Error(L1077) : Output file 'b.obj' would replace an input file\n"},
        {{"/MCU=TESTCHIP", "a.obj,", "prog.tsk,", "other.obj"},
         "Error(L1077) : Output file 'other.obj' would replace an input file\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // This does not go through Run, because Run would set kRawCommandLineEnv. Without that
        // variable the program has only its argv words to work from, as at a shell.
        std::vector<std::string> argv{bltest::BinDir() + "/binder"};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        plat::RunOptions o;
        o.spawn.workDir = dir_.path();
        o.spawn.env = {{"QXCFG", dir_.path()}, {"LC_ALL", "C"}, {"LANG", "C"}};
        o.timeoutMs = 30000;
        plat::RunResult r = plat::Run(argv, o);
        EXPECT_EQ(r.exitCode, 1);
        // A search, not an exact match, as these runs have no /NOLOGO and other text may surround
        // the error.
        EXPECT_NE(r.output.find(c.error), std::string::npos) << r.output;
        EXPECT_EQ(dir_.Read("a.obj"), a);
        EXPECT_EQ(dir_.Read("b.obj"), b);
        // prog.tsk covers the rows that name it as output, other.obj the last row, and a.TSK the
        // first row, which names no output at all.
        EXPECT_FALSE(plat::FileExists(dir_ / "prog.tsk"));
        EXPECT_FALSE(plat::FileExists(dir_ / "a.TSK"));
        EXPECT_FALSE(plat::FileExists(dir_ / "other.obj"));
    }
}

// An error log named as an input is refused and takes no text either.
TEST_F(BinderTool, ARefusedErrorLogIsNotWritten) {
    const std::string a = dir_.Read("a.obj");
    int rc = 0;
    // The same file is both the input and the log. The refusal must reach the receiver alone,
    // since writing it to the log would destroy the object.
    std::vector<std::string> msgs = RunWithReceiver("/NOLOGO /ERRORLOG=\"a.obj\" \"a.obj\"", &rc);
    EXPECT_EQ(rc, 1);
    EXPECT_NE(std::find(msgs.begin(), msgs.end(), "text Error(L1077) : Output file 'a.obj' would replace an input file\n"),
              msgs.end());
    EXPECT_EQ(dir_.Read("a.obj"), a);
}

TEST_F(BinderTool, LinksOneObjectFromTheFileFields) {
    // Neither an extension, a chip nor an output is given, so status 0 shows that a link needs
    // none of them on the command line.
    plat::RunResult r = Run("\"b\"");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.rfind("Linking...\nLinker Version 8.8.1.250507\n", 0), 0u) << r.output;
}

// Names as long as a folder takes: each links under its own name; a command line that names
// them beyond the 511 characters the linker reads is refused saying so, and a batch file takes
// them.
TEST_F(BinderTool, NamesAsLongAsAFolderTakesLinkOrTheRefusalSaysWhy) {
    // With the four characters of an extension, 251 gives a name of 255, the longest that common
    // file systems take.
    for (size_t n : {200u, 240u, 251u}) {
        SCOPED_TRACE(n);
        const std::string stem(n, 'n');
        dir_.Write(stem + ".obj", dir_.Read("b.obj"));
        const std::string fields = "\"" + stem + ".obj\", \"" + stem + ".tsk\", \"" + stem + ".map\"";
        plat::RunResult r = Run("/MCU=TESTCHIP /MAP " + fields);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        // The 19 is the length of "/MCU=TESTCHIP /MAP " before the fields. For n = 200 the fields
        // take 3 * 204 + 10 = 622 characters, so the message must say 641. Even this shortest case
        // is beyond 511; a change to the options in front has to change the 19 too.
        EXPECT_NE(r.output.find(plat::StrPrintf("The command line is %zu characters long, more than the 511 the "
                                                "linker reads: name the files in a link batch file (@name)\n",
                                                fields.size() + 19)),
                  std::string::npos)
            << r.output;
        // This has to be checked before the batch run below, which creates the file of the same
        // name.
        EXPECT_FALSE(plat::FileExists(dir_ / (stem + ".tsk")));
        dir_.Write("long.bat", "\"" + stem + ".obj\",\r\n\"" + stem + ".tsk\",\r\n\"" + stem + ".map\"\r\n");
        // The same three names now cost 30 characters of command line, as they are read from the
        // batch file and the limit does not apply to them there.
        r = Run("/MCU=TESTCHIP /MAP @\"long.bat\"");
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_TRUE(plat::FileExists(dir_ / (stem + ".tsk"))) << r.output;
        EXPECT_TRUE(plat::FileExists(dir_ / (stem + ".map"))) << r.output;
        // The outputs went through temporary files of names the folder takes, none left behind.
        for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
            EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
    }
}

TEST_F(BinderTool, CorruptObjectFileEndsTheLinkWithItsMessage) {
    // The bad files below begin with the intact first record, so the reader gets past it and fails
    // on the second, whose type the message has to name.
    std::vector<Rec> recs = linktest::ModuleB();
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
    };
    const std::string path = dir_ / "bad.obj";
    // The last row gives its length of 5 explicitly because the bytes contain a zero, which would
    // end a plain C string early. Its length field of FFFF announces 65535 bytes where two follow.
    const Case cases[] = {
        {"bad checksum", recs[0].Bytes() + recs[1].Bytes(3), "Error(L1011) : " + path + " : Record '82'H checksum error\n"},
        {"truncated", recs[0].Bytes() + recs[1].Bytes().substr(0, 5),
         "Error(L1009) : Illegal object file '" + path + "', RecType=82\n"},
        {"unknown record", recs[0].Bytes() + Rec(0x43).Bytes(), "Error(L1009) : Illegal object file '" + path + "', RecType=43\n"},
        {"longer than the file", recs[0].Bytes() + std::string("\xA0\xFF\xFF\x01\x00", 5),
         "Error(L1009) : Illegal object file '" + path + "', RecType=a0\n"},
    };
    for (const Case& c : cases) {
        dir_.Write("bad.obj", c.bytes);
        plat::RunResult r = Run("/NOLOGO \"" + path + "\"");
        EXPECT_EQ(r.exitCode, 1) << c.what;  // not a signal: no crash
        // Under /NOLOGO no line end follows "Linking...", so the error text continues on the same
        // line.
        EXPECT_EQ(r.output, "Linking..." + c.message + "\nTotal 1 error(s), Total 0 Warning(s)\n") << c.what;
    }
}

TEST_F(BinderTool, ReportsToTheReceiverNamedOnTheCommandLine) {
    int rc = -1;
    // b.obj needs no other module.
    std::vector<std::string> msgs = RunWithReceiver("/NOLOGO \"b.obj\"", &rc);
    EXPECT_EQ(rc, 0);
    // Three messages are checked from the front and three from the back. With fewer than six these
    // would overlap or the indices would leave the vector, so the test stops here.
    ASSERT_GE(msgs.size(), 6u);
    EXPECT_EQ(msgs[0], "1 0");
    EXPECT_EQ(msgs[1], "text Linking...");
    EXPECT_EQ(msgs[2], "4 0");  // the sign of life after the command line
    EXPECT_EQ(std::count(msgs.begin(), msgs.end(), "4 0"), 2);
    // The entry point line comes after the totals, and the closing message, whose value is the
    // exit status, comes last.
    EXPECT_EQ(msgs[msgs.size() - 3], "text " + kClean);
    EXPECT_EQ(msgs[msgs.size() - 2], "text \nQLINK: Program entry point at section 'CODEB' (address 0) of file 'b.obj'\n");
    EXPECT_EQ(msgs.back(), "32768 0");
}

TEST_F(BinderTool, FatalErrorEndsTheChannelWithStatusOneAndGoesToTheErrorLog) {
    int rc = -1;
    std::vector<std::string> msgs = RunWithReceiver("/NOLOGO /ERRORLOG=\"err.log\" \"none.obj\"", &rc);
    EXPECT_EQ(rc, 1);
    const std::string error = "Error(L1002) : Unable to find the object file 'none.obj' during pass1\n";
    const std::vector<std::string> want = {"1 0", "text Linking...", "4 0", "text " + error,
                                           "text \nTotal 1 error(s), Total 0 Warning(s)\n", "32768 1"};
    // The whole sequence is compared: a link that ends in pass 1 sends "4 0" once, where the
    // successful link above sends it twice.
    EXPECT_EQ(msgs, want);
    // The log holds the text messages joined in order; the numbered ones leave no trace in it.
    EXPECT_EQ(dir_.Read("err.log"), "Linking..." + error + "\nTotal 1 error(s), Total 0 Warning(s)\n");
}

// Object files of the assembler, read by pass 1: the link state of a two-module program.
TEST(LinkAssemblerObjects, TwoModuleProgramIsReadIntoTheLinkState) {
    std::string mnemox = bltest::BinDir() + "/mnemox";
    std::string chips = std::string(BL_SOURCE_DIR) + "/chips";
    if (!plat::FileExists(mnemox) || !plat::FileExists(chips + "/QX48C10.fmt"))
        GTEST_SKIP() << "needs mnemox and the bundled chips";
    bltest::TempDir dir;
    dir.Write("a.asm",
              "        EXTERN helper : NEAR\n"
              "        PUBLIC main, var\n"
              "CODEA   .SECTION 'CODE'\n"
              "main:   MOV A, 12h\n"
              "        CALL helper\n"
              "        MOV var, A\n"
              "        RET\n"
              "DATAA   .SECTION 'DATA'\n"
              "var     DB ?\n");
    dir.Write("b.asm",
              "        PUBLIC helper\n"
              "CODEB   .SECTION 'CODE'\n"
              "helper: NOP\n"
              "        RET\n");
    for (const char* src : {"a.asm", "b.asm"}) {
        plat::RunOptions o;
        o.spawn.workDir = dir.path();
        o.spawn.env = {{"QXCFG", chips}, {"LC_ALL", "C"}};
        o.timeoutMs = 30000;
        plat::RunResult r = plat::Run({mnemox, "/nologo", "/z", "/chip=QX48C10", src}, o);
        // Both objects are needed by all that follows, so a failed assembly ends the test.
        ASSERT_EQ(r.exitCode, 0) << src << "\n" << r.output;
    }
    // Pass1 is called in the test process itself, so QXCFG must be set in this environment; the
    // spawn settings above reach only the started program.
    bltest::ScopedEnv cfg("QXCFG", chips.c_str());
    linktest::Harness h;
    for (const char* obj : {"a.obj", "b.obj"}) {
        binder::FileEntry e;
        // A full path is needed because the test process does not run in the temporary folder.
        e.name = dir / obj;
        h.ls.objects.push_back(e);
    }
    ASSERT_EQ(h.Run([&] { binder::Pass1(h.ls, false, false); }), -1) << h.out;
    const binder::LinkState& ls = h.ls;
    ASSERT_EQ(ls.modules.size(), 2u);
    const binder::Module& A = *ls.modules[0];
    const binder::Module& B = *ls.modules[1];

    // The helpers flatten the link state to strings so that one table can compare it. Each item
    // ends in a blank, which the expected texts repeat: a CODE section of 8 bytes gives
    // "CODEA/CODE/8 ".
    auto sections = [](const binder::Module& m) {
        std::string s;
        for (const auto& sec : m.sections)
            s += binder::LocalSectionName(*sec) + plat::StrPrintf("/%s/%u ", sec->classIndex == 2 ? "CODE" : "DATA",
                                                                  sec->length);
        return s;
    };
    auto publics = [](const binder::Module& m) {
        std::string s;
        for (const auto& g : m.publicGroups)
            for (const auto& p : g->publics) s += plat::StrPrintf("%u:%s@%u ", g->sectionIndex, p->name.c_str(), p->value);
        return s;
    };
    // at() throws if a module has no line groups, which gtest reports as a failure, where [] would
    // read outside the vector.
    auto firstLineId = [](const binder::Module& m) { return m.lineGroups.at(0)->pairs.at(0).id; };
    size_t linesOfA = 0;
    for (const auto& g : A.lineGroups) linesOfA += g->pairs.size();
    // An entry reads position, method, target kind, target index. Each instruction takes 2 bytes,
    // so CALL, the second one, is at 2 and MOV var, A, the third, at 4.
    std::string fixupsOfA;
    for (const auto& p : A.pieces)
        for (const auto& f : p->fixups)
            fixupsOfA += plat::StrPrintf("%u:m%u/k%u/i%u ", f->position, f->method, f->targetKind, f->targetIndex);

    struct Row {
        const char* what;
        std::string got;
        std::string want;
    };
    // The values are all computed while the table is built, so a missing element ends the test
    // before any row is compared.
    const Row rows[] = {
        {"modules", A.name + " " + B.name, "a.asm b.asm"},
        {"sections of A (code lengths in bytes)", sections(A), "CODEA/CODE/8 DATAA/DATA/1 "},
        {"sections of B", sections(B), "CODEB/CODE/4 "},
        // Without /case the assembler writes its names in capitals.
        {"publics", publics(A) + "| " + publics(B), "1:MAIN@0 2:VAR@0 | 1:HELPER@0 "},
        {"externals of A", A.externals.at(0)->name, "HELPER"},
        // CALL helper: the external, program address method; MOV var, A: section 2, data address.
        {"fix-ups of A", fixupsOfA, "2:m3/k1/i1 4:m1/k0/i2 "},
        {"fix-up methods of A", std::to_string(A.fixupMethods.size()), "5"},
        {"source files", plat::FileNameOf(A.sourceFiles.at(0).name) + "=" + std::to_string(A.sourceFiles[0].globalIndex) +
                             " " + plat::FileNameOf(B.sourceFiles.at(0).name) + "=" +
                             std::to_string(B.sourceFiles[0].globalIndex),
         "a.asm=1 b.asm=2"},
        {"debug symbols", A.symbolGroups.at(0)->symbols.at(0)->name + "#" +
                              std::to_string(A.symbolGroups[0]->symbols[0]->id), "main#1"},
        {"line ids go on from module to module", std::to_string(firstLineId(B)), std::to_string(linesOfA + 1)},
        {"chip", ls.mcuName + " " + std::to_string(ls.instructions.width()), "QX48C10 16"},
        {"translator", ls.programTranslator + " " + std::to_string(A.plainAssembly), "QASM 2.98 1"},
    };
    // EXPECT lets the remaining rows be checked after a mismatch, and the row's name says which
    // one differs.
    for (const Row& r : rows) EXPECT_EQ(r.got, r.want) << r.what;
    // This fixes the start of the numbering; the row for module B proves only that its ids follow
    // those of A.
    EXPECT_EQ(firstLineId(A), 1u);

    // And the program links them.
    dir.Write("link.bat", "\"a.obj\"+\r\n\"b.obj\",\r\n\"\",\r\n\"\",\r\n\"\",\r\n;");
    const std::string text = "/MCU=QX48C10 /NOLOGO @\"link.bat\"";
    // This test has no fixture, so the settings that Run makes are repeated here, with the bundled
    // chips as QXCFG.
    plat::RunOptions o;
    o.spawn.workDir = dir.path();
    o.spawn.env = {{plat::kRawCommandLineEnv, text}, {"QXCFG", chips}, {"LC_ALL", "C"}};
    o.timeoutMs = 30000;
    std::vector<std::string> argv{bltest::BinDir() + "/binder"};
    for (std::string& w : plat::SplitCommandLine(text)) argv.push_back(std::move(w));
    plat::RunResult r = plat::Run(argv, o);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // No section was placed at a fixed address, so the link succeeds with the one warning that the
    // two-object batch test also gets.
    EXPECT_EQ(r.output.substr(r.output.size() - kNoEntry.size()), kNoEntry);
}

} // namespace
