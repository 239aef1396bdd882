// kcc2 end to end: the built program in a temporary folder, reporting to a toolsink receiver.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <dirent.h>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/cmdline.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "testing/tempdir.h"
#include "testing/toolsink.h"
#include "toolchan/toolchan.h"

namespace {

constexpr const char* kChip =
    "; a sample chip\n%interrupt\nmax 1CH\n%microcomputer\nversion 1\nrom 0 0FFFH 3FFFH 0\nram 40H 7FH 0\n"
    "%register\nA, B = 1\n%mnemonic\n1 0 0 NOP\n";

struct Outcome {
    int exitCode = -1;
    std::string out;  // standard output
    std::string err;  // standard error
    std::vector<std::string> msgs;
};

std::string Describe(const bltest::SinkRecord& r) {
    std::string s = plat::StrPrintf("%04x ", toolchan::CodeOf(r.dwData));
    auto value = toolchan::ValueOf(r.bytes);
    switch (toolchan::KindOf(r.dwData)) {
    case toolchan::kKindStart: return s + "start";
    case toolchan::kKindEnd: return s + "end " + (value ? std::to_string(*value) : "?");
    case toolchan::kKindText: return s + "text " + toolchan::TextOf(r.bytes);
    default: return s + "other";
    }
}

class Kcc2Test : public ::testing::Test {
protected:
    void SetUp() override { dir_.Write("TEST1.fmt", kChip); }

    // Runs kcc2 with the command text after the "/hide=" word (none when receiver is false). With
    // shell set, the words reach kcc2 as a shell gives them, without the starter's text.
    Outcome Run(const std::string& text, bool receiver = true, bool shell = false) {
        Outcome o;
        bltest::ToolSink sink;
        if (receiver && !sink.Start()) {
            ADD_FAILURE() << sink.error();
            return o;
        }
        std::string full = (receiver ? plat::StrPrintf("/hide=%x ", sink.hwnd()) : std::string()) + text;
        std::vector<std::string> argv = wrapper_;
        argv.push_back(bltest::BinDir() + "/kcc2");
        for (std::string& w : plat::SplitCommandLine(full)) argv.push_back(std::move(w));
        plat::RunOptions ro;
        ro.spawn.workDir = dir_.path();
        ro.spawn.mergeStderr = false;
        ro.spawn.env = {{"QXCFG", ""}, {"KCC2_SEED", "7"}};
        ro.spawn.env.insert(ro.spawn.env.end(), extraEnv_.begin(), extraEnv_.end());
        if (!shell) ro.spawn.env.emplace_back(plat::kRawCommandLineEnv, full);
        ro.timeoutMs = 30000;
        plat::RunResult r = plat::Run(argv, ro);
        EXPECT_EQ(r.outcome, plat::RunOutcome::Exited) << r.error;
        o.exitCode = r.exitCode;
        o.out = r.output;
        o.err = r.errorOutput;
        if (receiver)
            for (const auto& rec : sink.Finish(300)) {
                EXPECT_EQ(rec.wParam, sink.hwnd());
                o.msgs.push_back(Describe(rec));
            }
        return o;
    }

    // The names in the work folder, or in the folder given.
    std::vector<std::string> Files(const std::string& folder = {}) {
        std::vector<std::string> names;
        if (DIR* d = ::opendir((folder.empty() ? dir_.path() : folder).c_str())) {
            while (dirent* e = ::readdir(d)) {
                std::string n = e->d_name;
                if (n != "." && n != "..") names.push_back(n);
            }
            ::closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    bltest::TempDir dir_;
    bltest::TempDir tmp_;
    std::vector<std::pair<std::string, std::string>> extraEnv_;
    std::vector<std::string> wrapper_;  // runs kcc2 through this command
};

using V = std::vector<std::string>;
const V kBanner = {"0100 text kcc2 enhanced C compiler, version ZOR2.47",
                   "0100 text Benchline tool chain for the enhanced 8-bit cores"};

V Framed(V body, int status) {
    V v{"0100 start"};
    v.insert(v.end(), body.begin(), body.end());
    v.push_back("0100 end " + std::to_string(status));
    return v;
}
V WithBanner(V body) {
    V v = kBanner;
    v.insert(v.end(), body.begin(), body.end());
    return v;
}

// The embedded assembler's summary line, as the error log forwards it.
const V kAsmSummary = {"0100 text ", "0100 text \t0 Error(s), 0 Warning(s) "};

TEST_F(Kcc2Test, ASuccessfulRunKeepsTheObjectAndListing) {
    dir_.Write("a.c", "#define N 3\nconst int x = N;\n");
    Outcome o = Run("/ERRLOG=\"e.log\" /CHIP=TEST1 \"a.c\" \"a.obj\" \"a.lst\"");
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.msgs, Framed(WithBanner(kAsmSummary), 0));
    EXPECT_EQ(Files(), (V{"TEST1.fmt", "a.c", "a.lst", "a.obj"}));
    // The merged listing's header names the C file.
    EXPECT_EQ(dir_.Read("a.lst").rfind("\"File: a.c ", 0), 0u) << dir_.Read("a.lst");
}

// The assembly text named by /ASM= is an output like the object and the listing: the same mode.
TEST_F(Kcc2Test, TheAssemblyTextHasTheModeOfTheOtherOutputs) {
    dir_.Write("a.c", "int x;\n");
    const mode_t was = ::umask(022);
    Outcome o = Run("/ERRLOG=\"e.log\" /Z /CHIP=TEST1 /ASM=\"a.asm\" \"a.c\" \"a.obj\" \"a.lst\"");
    ::umask(was);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    for (const char* name : {"a.asm", "a.obj", "a.lst"}) {
        struct stat st{};
        ASSERT_EQ(::stat((dir_ / name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 0777, 0644u) << name;
    }
}

TEST_F(Kcc2Test, KeepLogAndNoBanner) {
    dir_.Write("a.c", "int x;\n");
    Outcome o = Run("/ERRLOG=\"e.log\" /D /NOLOGO /CHIP=test1 \"a.c\" \"a.obj\"");
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.msgs, Framed(kAsmSummary, 0));
    EXPECT_EQ(Files(), (V{"TEST1.fmt", "a.c", "a.obj", "a_asm_.c", "e.log"}));
    EXPECT_EQ(dir_.Read("e.log"), "\n\t0 Error(s), 0 Warning(s) \n");
}

TEST_F(Kcc2Test, WithoutAnErrorLogTheRunKeepsItsOwn) {
    dir_.Write("a.c", "int x $;\n");
    Outcome o = Run("/D /CHIP=TEST1 \"a.c\" \"a.obj\"");
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.msgs, Framed(WithBanner({"0100 text Error(C2080) a.c 1 : illegal character `$'", "0100 text ",
                                         "0100 text \t 1 Error(s), 0 Warning(s)"}),
                             1));
    // Without a receiver (and so without the channel's folder) in a temporary folder of its own.
    extraEnv_ = {{"TMPDIR", tmp_.path()}};
    o = Run("/D /NOLOGO /CHIP=TEST1 \"a.c\" \"a.obj\"", false);
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.err, "Error(C2080) a.c 1 : illegal character `$'\n\n\t 1 Error(s), 0 Warning(s)\n");
    // The run's own log goes, /D or not.
    EXPECT_EQ(Files(), (V{"TEST1.fmt", "a.c", "a_asm_.c"}));
    EXPECT_EQ(Files(tmp_.path()), V{});
}

TEST_F(Kcc2Test, ASourceThatCannotBeOpenedFailsTheRun) {
    Outcome o = Run("/CHIP=TEST1 \"gone.c\" \"a.obj\"", false);
    EXPECT_NE(o.exitCode, 0);
    EXPECT_NE(o.err.find("gone.c"), std::string::npos) << o.err;
    EXPECT_EQ(Files(), (V{"TEST1.fmt"}));
}

TEST_F(Kcc2Test, TheShellFormMeansWhatTheStarterWrites) {
    dir_.Write("my dir/a.c", "int x $;\n");
    // /ERRLOG= typed after /CHIP=, names without quotes, a folder with a blank.
    Outcome o = Run("/NOLOGO /CHIP=TEST1 /ERRLOG=e.log /D \"my dir/a.c\" a.obj", false, true);
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.err, "Error(C2080) my dir/a.c 1 : illegal character `$'\n\n\t 1 Error(s), 0 Warning(s)\n");
    EXPECT_EQ(dir_.Read("e.log"), o.err);
}

// A slip at a shell (an unknown word, names in the wrong order, a C file in an output's place) is
// refused before anything is deleted: the source stays.
TEST_F(Kcc2Test, ASlipAtTheShellLosesNoSource) {
    const struct {
        const char* text;
        const char* out;
    } cases[] = {
        {"/CHIP=TEST1 --bogus a.c a.obj", "Invalid option --bogus\n"},
        {"/CHIP=TEST1 -O2 a.c a.obj a.lst", "Invalid option -O2\n"},
        {"/CHIP=TEST1 a.obj a.c", "Output file a.c would replace a source file\n"},
        {"/CHIP=TEST1 a.c a.obj b.h", "Output file b.h would replace a source file\n"},
        {"/CHIP=TEST1 a.c other.C", "Output file other.C would replace a source file\n"},
        {"/ERRLOG=a.c /CHIP=TEST1 a.c a.obj", "Output file a.c would replace a source file\n"},
        {"/CHIP=TEST1 /ASM=./a.c a.c a.obj", "Output file ./a.c would replace a source file\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        dir_.Write("a.c", "int x;\n");
        dir_.Write("b.h", "int y;\n");
        Outcome o = Run(c.text, false, true);
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(dir_.Read("a.c"), "int x;\n");
        EXPECT_EQ(dir_.Read("b.h"), "int y;\n");
        EXPECT_EQ(Files(), (V{"TEST1.fmt", "a.c", "b.h"}));
    }
    // Both version-1 compilers refuse alike.
    for (const char* compiler : {"kcc1a", "kcc1c"}) {
        SCOPED_TRACE(compiler);
        plat::RunOptions ro;
        ro.spawn.workDir = dir_.path();
        ro.timeoutMs = 30000;
        plat::RunResult r =
            plat::Run({bltest::BinDir() + "/" + compiler, "/CHIP=TEST1", "--bogus", "a.c", "a.obj"}, ro);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.output, "Invalid option --bogus\n");
        EXPECT_EQ(dir_.Read("a.c"), "int x;\n");
    }
}

// The listing is written once, into place: no copy is left beside it, and a file of the user's
// named like the old copy is kept.
TEST_F(Kcc2Test, TheListingIsWrittenOnceAndLeavesNoCopy) {
    dir_.Write("a.c", "#define N 3\nconst int x = N;\n");
    dir_.Write("a.lst.1", "mine\n");
    Outcome o = Run("/ERRLOG=\"e.log\" /CHIP=TEST1 \"a.c\" \"a.obj\" \"a.lst\"");
    EXPECT_EQ(o.exitCode, 0) << testing::PrintToString(o.msgs);
    EXPECT_EQ(dir_.Read("a.lst.1"), "mine\n");
    EXPECT_EQ(Files(), (V{"TEST1.fmt", "a.c", "a.lst", "a.lst.1", "a.obj"}));
    const std::string listing = dir_.Read("a.lst");
    EXPECT_EQ(listing.rfind("\"File: a.c ", 0), 0u) << listing;
}

TEST_F(Kcc2Test, ResponseFileFailures) {
    Outcome missing = Run("/ERRLOG=\"e.log\" @\"none.txt\"");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "Batch file none.txt open error\n");
    EXPECT_EQ(missing.msgs, Framed({}, 1));
    Outcome empty = Run("@\"\"");
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_EQ(empty.out, "No batch file name\n");
    EXPECT_EQ(empty.msgs, Framed({}, 1));
}

TEST_F(Kcc2Test, ARunFromAResponseFile) {
    dir_.Write("a.c", "int x;\n");
    dir_.Write("r.txt", "/CHIP=TEST1 \"a.c\" \"a.obj\"\n");
    Outcome o = Run("/ERRLOG=\"e.log\" @\"r.txt\" /NOLOGO");
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.msgs, Framed(WithBanner(kAsmSummary), 0));  // words after the name are ignored
}

TEST_F(Kcc2Test, AnUnknownChipIsAChipFileError) {
    dir_.Write("a.c", "int x;\n");
    Outcome o = Run("/ERRLOG=\"e.log\" /CHIP=NOSUCH \"a.c\" \"a.obj\"");
    EXPECT_EQ(o.exitCode, 2);
    EXPECT_EQ(o.msgs, Framed(WithBanner({"0100 text Chip file error"}), 1));
    EXPECT_EQ(Files(), (V{"TEST1.fmt", "a.c"}));
    dir_.Write("BAD.fmt", "%microcomputer\nrom 0 7FFF 0\n%mnemonic\n");
    Outcome bad = Run("/ERRLOG=\"e.log\" /NOLOGO /CHIP=BAD \"a.c\" \"a.obj\"");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_EQ(bad.msgs, Framed({"0100 text Chip file error"}, 1));
}

TEST_F(Kcc2Test, ErrorsAreForwardedAndCountedInTheExitCode) {
    dir_.Write("a.c", "int x $;\n#include \"gone.h\"\n");
    Outcome o = Run("/ERRLOG=\"e.log\" /NOLOGO /CHIP=TEST1 \"a.c\" \"a.obj\"");
    EXPECT_EQ(o.exitCode, 3);  // two errors
    EXPECT_EQ(o.msgs, Framed({"0100 text Error(C1003) a.c 2 : Could not find include file \"gone.h\"",
                              "0100 text Error(C2080) a.c 1 : illegal character `$'", "0100 text ",
                              "0100 text \t 2 Error(s), 0 Warning(s)"},
                             1));
    EXPECT_EQ(Files(), (V{"TEST1.fmt", "a.c", "a_asm_.c"}));
}

// An output that cannot be written fails the run with a message, whichever phase wrote it.
TEST_F(Kcc2Test, AnOutputThatCannotBeWrittenFailsTheRun) {
    std::string big = "/* the preprocessed text outgrows the disk */\n";
    for (int i = 0; i < 400; i++) big += "const int k" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    struct Case {
        const char* what;
        const char* source;
        const char* inTheWay;  // a folder where the output goes: its rename fails
        int sizeLimit;         // blocks of 512 bytes, 0: none
        const char* message;
    };
    const Case cases[] = {
        {"the assembly text's rename fails", "int x;\n", "a_asm_.c/in", 0, "0100 text Write output a_asm_.c file error"},
        {"the preprocessed file fills the disk", big.c_str(), nullptr, 4,
         "0100 text Error(C5008) Unable to write output file a_cpp.c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir_ / "a_asm_.c");
        dir_.Write("a.c", c.source);
        if (c.inTheWay) dir_.Write(c.inTheWay, "");
        // A full disk: no file of kcc2's grows beyond the limit (in blocks of 512 bytes).
        wrapper_.clear();
        if (c.sizeLimit)
            wrapper_ = {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f " + std::to_string(c.sizeLimit) + "; exec \"$0\" \"$@\""};
        Outcome o = Run("/ERRLOG=\"e.log\" /NOLOGO /CHIP=TEST1 \"a.c\" \"a.obj\"");
        EXPECT_NE(o.exitCode, 0);
        EXPECT_NE(std::find(o.msgs.begin(), o.msgs.end(), c.message), o.msgs.end()) << ::testing::PrintToString(o.msgs);
        EXPECT_FALSE(plat::FileExists(dir_ / "a.obj"));
        EXPECT_EQ(dir_.Read("a.c"), c.source);
    }
}

// A listing that cannot be written (a folder is in its way, as a full disk refuses it) fails the
// run by the listing's name: no "0 Error(s)", no success, and the run's copy is gone.
TEST_F(Kcc2Test, AListingThatCannotBeWrittenFailsTheRunByItsName) {
    dir_.Write("a.c", "#define N 3\nconst int x = N;\n");
    dir_.Write("a.lst/in", "");
    Outcome o = Run("/ERRLOG=\"e.log\" /NOLOGO /CHIP=TEST1 \"a.c\" \"a.obj\" \"a.lst\"");
    EXPECT_NE(o.exitCode, 0);
    EXPECT_EQ(o.msgs, Framed({"0100 text Error(A4005) : Unable to write file 'a.lst'", "0100 text ",
                              "0100 text \t1 Error(s), 0 Warning(s) "},
                             1));
    EXPECT_EQ(Files(), (V{"TEST1.fmt", "a.c", "a.lst", "a.obj"}));
    EXPECT_EQ(Files(dir_ / "a.lst"), V{"in"});
}

// A source name that the line marks cannot carry is refused by name before anything is written;
// a long one is compiled.
TEST_F(Kcc2Test, SourceNamesWithALineBreakAreRefusedAndLongOnesCompile) {
    dir_.Write("a\nb.c", "int x;\n");
    Outcome o = Run("/ERRLOG=\"e.log\" /NOLOGO /CHIP=TEST1 \"a\nb.c\" \"ab.obj\"", true, true);
    EXPECT_EQ(o.exitCode, 1) << o.out;
    EXPECT_EQ(o.out,
              "Error: the source name 'a\\nb.c' holds a line break or a double quote, which the compiler cannot "
              "write in its line marks; rename the file\n");
    EXPECT_EQ(Files(), (V{"TEST1.fmt", "a\nb.c"}));
    // A name that with its folder runs past 256 bytes goes through the assembler's line marks.
    const std::string stem(240, 'n');
    dir_.Write(stem + ".c", "int x;\n");
    Outcome longName = Run("/ERRLOG=\"e.log\" /NOLOGO /CHIP=TEST1 \"" + (dir_ / stem) + ".c\" \"" + (dir_ / stem) +
                           ".obj\" \"" + (dir_ / stem) + ".lst\"");
    EXPECT_EQ(longName.exitCode, 0) << testing::PrintToString(longName.msgs);
    EXPECT_TRUE(plat::FileExists(dir_ / (stem + ".obj")));
    EXPECT_TRUE(plat::FileExists(dir_ / (stem + ".lst")));
}

TEST_F(Kcc2Test, DeclarationErrorsCountAndTheLimitEndsTheRun) {
    dir_.Write("a.c", "int a;\nchar a;\nint f(void) { return y; }\n");
    Outcome o = Run("/ERRLOG=\"e.log\" /NOLOGO /CHIP=TEST1 \"a.c\" \"a.obj\"");
    EXPECT_EQ(o.exitCode, 3);  // two errors
    ASSERT_EQ(o.msgs.size(), 6u);
    EXPECT_EQ(o.msgs[1].rfind("0100 text Error(C2011) a.c 2 : redeclaration of 'a' previously declared at a.c 1", 0), 0u)
        << o.msgs[1];
    EXPECT_EQ(o.msgs[2], "0100 text Error(C2129) a.c 3 : undeclared identifier `y'");
    // The 201st error ends the run at once.
    std::string many;
    for (int i = 0; i < 250; i++) many += "int x" + std::to_string(i) + " = 1;\n";
    dir_.Write("b.c", many);
    Outcome limit = Run("/ERRLOG=\"e.log\" /NOLOGO /CHIP=TEST1 \"b.c\" \"b.obj\"");
    EXPECT_EQ(limit.exitCode, 1);
    ASSERT_GE(limit.msgs.size(), 203u);
    EXPECT_EQ(limit.msgs[200], "0100 text Error(C2109) b.c 200 : variable with initialized value must be declared as constant");
    EXPECT_EQ(limit.msgs[201], "0100 text Error(C2050) b.c 201 : too many errors");
}

TEST_F(Kcc2Test, AUsersFilesOfThePhaseNamesSurvive) {
    dir_.Write("a.c", "int x;\n");
    dir_.Write("a_cpp.c", "precious\n");
    dir_.Write("a_asm.tmp", "precious too\n");
    dir_.Write("a_asm.tbn", "and this\n");
    Outcome o = Run("/ERRLOG=\"e.log\" /NOLOGO /CHIP=TEST1 \"a.c\" \"a.obj\"");
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(dir_.Read("a_cpp.c"), "precious\n");
    EXPECT_EQ(dir_.Read("a_asm.tmp"), "precious too\n");
    EXPECT_EQ(dir_.Read("a_asm.tbn"), "and this\n");
    // The assembler's own intermediates are gone with the run.
    EXPECT_EQ(Files(), (V{"TEST1.fmt", "a.c", "a.obj", "a_asm.tbn", "a_asm.tmp", "a_asm_.c", "a_cpp.c"}));
}

TEST_F(Kcc2Test, ARedirectAtTheTopSendsMessagesBesideTheSource) {
    dir_.Write("src/a.c", "#pragma redirect errs\nint $x;\n");
    Outcome o = Run("/ERRLOG=\"e.log\" /D /NOLOGO /CHIP=TEST1 \"src/a.c\" \"a.obj\"");
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(dir_.Read("src/errs"), "Error(C2080) src/a.c 2 : illegal character `$'\n\n\t 1 Error(s), 0 Warning(s)\n");
    EXPECT_EQ(dir_.Read("e.log"), "");
    // Further down it has no effect.
    dir_.Write("src/b.c", "int x;\n#pragma redirect errs2\nint $y;\n");
    Outcome later = Run("/ERRLOG=\"e.log\" /D /NOLOGO /CHIP=TEST1 \"src/b.c\" \"b.obj\"");
    EXPECT_EQ(later.exitCode, 1);
    EXPECT_EQ(dir_.Read("src/errs2"), "");
    EXPECT_NE(dir_.Read("e.log").find("Error(C2080) src/b.c 3"), std::string::npos);
}

TEST_F(Kcc2Test, ABundledChipIsFoundBesideTheProgram) {
    dir_.Write("a.c", "#pragma vector isr @ 0x08\n#pragma vector late @ 0x0C\nconst int chip = QX48C10;\nvoid isr(void) {}\nvoid late(void) {}\n");
    Outcome o = Run("/ERRLOG=\"e.log\" /NOLOGO /CHIP=QX48C10 \"a.c\" \"a.obj\"");
    // The chip's macro is defined, and its interrupt maximum (08H) bounds the vectors.
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.msgs, Framed({"0100 text Error(C2135) a.c 2 : invalid vector", "0100 text ",
                              "0100 text \t 1 Error(s), 0 Warning(s)"},
                             1));
}

// A switch on a long: `cases` values from 0 up sharing one statement, and a default.
std::string LongSwitch(int cases) {
    std::string s = "long v;\nint r;\nvoid main(void) {\n switch (v) {\n";
    for (int i = 0; i < cases; i++) s += "case " + std::to_string(i) + ":" + (i % 16 == 15 ? "\n" : " ");
    return s + "r = 1; break;\n default: r = 2;\n }\n}\n";
}

// 65536 dense cases would jump through a table of 131072 bytes of data memory: the compiler
// warns and stops at the switch with its message for a statement it has no code for, and leaves
// no object. A smaller switch is its chain of tests and no table.
TEST_F(Kcc2Test, ASwitchOf65536CasesIsRefusedAtTheSwitch) {
    dir_.Write("big switch.c", LongSwitch(65536));
    Outcome o = Run("/ERRLOG=e.log /NOLOGO /CHIP=QX66X50 /ASM=\"big switch.asm\" \"big switch.c\" \"big switch.obj\"", true, true);
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.msgs, Framed({"0100 text Warning(W4049) big switch.c 4104: switch generates a huge table",
                              "0100 text Error(C6003) big switch.c 4 : Statement is not supported yet - no rule"},
                             1));
    for (const std::string& f : Files()) EXPECT_EQ(f.find(".obj"), std::string::npos) << f;

    dir_.Write("small.c", LongSwitch(100));
    Outcome small = Run("/ERRLOG=e.log /NOLOGO /CHIP=QX66X50 /ASM=small.asm small.c small.obj", true, true);
    EXPECT_EQ(small.exitCode, 0);
    // Between the frame, the embedded assembler's progress and its summary: no warning.
    ASSERT_GE(small.msgs.size(), 3u);
    EXPECT_EQ(small.msgs[small.msgs.size() - 2], "0100 text \t0 Error(s), 0 Warning(s) ");
    const std::string text = dir_.Read("small.asm");
    EXPECT_EQ(text.find("DD "), std::string::npos);
    EXPECT_EQ(text.find("[06H]"), std::string::npos);  // no computed jump
}

TEST_F(Kcc2Test, WithoutAReceiverTheLogGoesToStandardError) {
    dir_.Write("a.c", "int x;\n");
    Outcome o = Run("/ERRLOG=\"e.log\" /CHIP=TEST1 \"a.c\" \"a.obj\"", false);
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.err, "kcc2 enhanced C compiler, version ZOR2.47\nBenchline tool chain for the enhanced 8-bit cores\n"
                     "\n\t0 Error(s), 0 Warning(s) \n");
    EXPECT_EQ(o.out, "");
}

} // namespace
