// The selectors: the format-file reader, the choice of compiler, the command line, and the built
// programs run from a folder of fake compilers.
#include "selector.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cmdline.h"
#include "platform/fs.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "testing/env.h"
#include "testing/tempdir.h"
#include "testing/toolsink.h"
#include "toolchan/toolchan.h"

namespace {

using ccpick::Version;

std::string Fmt(const char* rom, int ramLines, const char* tail) {
    std::string s = "%interrupt\nmax 4\n%microcomputer\nversion 1\ntype word\n";
    s += std::string("rom 0, ") + rom + ", 3FFFh, 0\n";
    for (int i = 0; i < ramLines; ++i)
        s += "ram " + std::to_string(i * 256) + ", " + std::to_string(i * 256 + 127) + ", 0\n";
    s += "%register\nACC = 5, PCL\n";
    s += tail;
    return s;
}

TEST(CcPick, ReadsTheMemoryLayout) {
    const char* opsPlain =
        "%operand\n0, 1, 0, 255, 0, 0, 0, 0FFh\n%register_info\n%mnemonic\n1 0 0FFFFh nop\n";
    const char* opsExt = "%operand\n; a comment\n5, 1, 0, 255\n%mnemonic\n";
    const char* info = "%register_info\nTBHP 1Fh 0\n";
    struct Case {
        const char* name;
        std::string text;
        Version version;
        bool ok;
        bool rom, ram, ext;
    };
    const Case cases[] = {
        {"v2 single", Fmt("1FFFh", 1, opsPlain), Version::V2, true, false, false, false},
        {"v2 two ram", Fmt("1FFFh", 2, opsPlain), Version::V2, true, false, true, false},
        {"v2 multi rom", Fmt("3FFFh", 2, opsPlain), Version::V2, true, true, true, false},
        {"v2 extended", Fmt("1FFFh", 1, opsExt), Version::V2, true, false, false, true},
        {"v2 register_info", Fmt("8191", 1, info), Version::V2, true, false, false, false},
        {"v2 decimal end above", Fmt("8192", 1, opsPlain), Version::V2, true, true, false, false},
        {"v2 no end", Fmt("1FFFh", 1, "%operand\n0 1 0 0\n"), Version::V2, false, false, false, false},
        {"v2 bad number", Fmt("1FFFx", 1, opsPlain), Version::V2, false, false, false, false},
        {"v2 empty", "", Version::V2, false, false, false, false},
        {"v1 single", Fmt("1FFFh", 1, ""), Version::V1, true, false, false, false},
        {"v1 two ram", Fmt("1FFFh", 2, ""), Version::V1, true, false, true, false},
        {"v1 multi rom", Fmt("3FFFh", 1, ""), Version::V1, true, true, false, false},
        {"v1 no register section", "%microcomputer\nrom 0 1FFFh 3FFFh\nram 0 7Fh\n", Version::V1, false,
         false, false, false},
        {"v1 bad ram", "%microcomputer\nram 0\n%register\n", Version::V1, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto l = chipformat::ReadSelectorLayout(c.text, c.version);
        ASSERT_EQ(l.has_value(), c.ok);
        if (!l) continue;
        EXPECT_EQ(l->multiRom, c.rom);
        EXPECT_EQ(l->multiRam, c.ram);
        EXPECT_EQ(l->extendedOperands, c.ext);
    }
}

TEST(CcPick, ChoosesTheCompiler) {
    using L = ccpick::Layout;
    EXPECT_EQ(ccpick::ChooseCompiler(Version::V2, L{}, false, "QX48C10"), "kcc2");
    EXPECT_EQ(ccpick::ChooseCompiler(Version::V2, L{false, true, false}, false, "Q"), "kcc2b");
    EXPECT_EQ(ccpick::ChooseCompiler(Version::V2, L{true, true, false}, false, "Q"), "kcc2c");
    EXPECT_EQ(ccpick::ChooseCompiler(Version::V2, L{true, true, false}, true, "Q"), "kcc2d");
    EXPECT_EQ(ccpick::ChooseCompiler(Version::V2, L{true, true, true}, true, "Q"), "kcc2e");
    EXPECT_EQ(ccpick::ChooseCompiler(Version::V2, L{true, true, true}, true, "qx58a1"), "kcc3");
    EXPECT_EQ(ccpick::ChooseCompiler(Version::V1, L{}, true, "Q"), "kcc1a");
    EXPECT_EQ(ccpick::ChooseCompiler(Version::V1, L{false, true, false}, false, "Q"), "kcc1b");
    EXPECT_EQ(ccpick::ChooseCompiler(Version::V1, L{true, true, false}, false, "Q"), "kcc1c");
}

TEST(CcPick, BundledChips) {
    struct Case {
        const char* chip;
        const char* v2;
        const char* v1;
    };
    const Case cases[] = {
        {"QX48C10", "kcc2", "kcc1a"}, {"QX48R30", "kcc2c", "kcc1c"}, {"QX66X50", "kcc2e", "kcc1c"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chip);
        auto text = plat::ReadFileBytes(std::string(BL_SOURCE_DIR) + "/chips/" + c.chip + ".fmt");
        if (!text) GTEST_SKIP() << "no bundled chip format file";
        auto v2 = chipformat::ReadSelectorLayout(*text, Version::V2);
        auto v1 = chipformat::ReadSelectorLayout(*text, Version::V1);
        ASSERT_TRUE(v2 && v1);
        EXPECT_EQ(ccpick::ChooseCompiler(Version::V2, *v2, false, c.chip), c.v2);
        EXPECT_EQ(ccpick::ChooseCompiler(Version::V1, *v1, false, c.chip), c.v1);
    }
}

TEST(CcPick, CommandLine) {
    bltest::TempDir dir;
    std::string rsp = dir.Write("c.rsp", "/CHIP=QX48R30 \"my file.c\" /Od\nsecond line /CHIP=NO\n");
    std::string text = "/hide= 00001a2B /ERRLOG=\"e r.log\" /opt @\"" + rsp + "\"";
    ccpick::CommandLine cl = ccpick::ParseCommandLine(text, Version::V2);
    EXPECT_EQ(cl.receiver, 0x1a2bu);
    EXPECT_EQ(cl.errorLog, "e r.log");
    EXPECT_TRUE(cl.optimise);
    EXPECT_EQ(cl.chip, "QX48R30");
    EXPECT_EQ(cl.compilerWords,
              (std::vector<std::string>{"/hide=", "00001a2B", "/ERRLOG=\"e r.log\"", "@\"" + rsp + "\""}));

    // /OPT is not an option of ccpick1: it stays among the compiler's words.
    cl = ccpick::ParseCommandLine("/hide=00000001 /OPT /chip=\"QX1\" x.c", Version::V1);
    EXPECT_FALSE(cl.optimise);
    EXPECT_EQ(cl.chip, "QX1");
    EXPECT_EQ(cl.compilerWords, (std::vector<std::string>{"/hide=00000001", "/OPT", "/chip=\"QX1\"", "x.c"}));

    cl = ccpick::ParseCommandLine("@\"" + (dir / "missing.rsp") + "\"", Version::V2);
    EXPECT_FALSE(cl.chipFound);
}

TEST(CcPick, FormatFileNamesMustBePlain) {
    bltest::ScopedEnv noCfg("QXCFG", nullptr);  // (a QXCFG of the caller's would be searched first)
    bltest::TempDir dir;
    dir.Write("QX48C10.FMT", "x");
    EXPECT_EQ(ccpick::FindFormatFile("qx48c10", dir.path()), dir / "QX48C10.FMT");
    EXPECT_FALSE(ccpick::FindFormatFile("../QX48C10", dir.path()));
    EXPECT_FALSE(ccpick::FindFormatFile("a/b", dir.path()));
    EXPECT_FALSE(ccpick::FindFormatFile("", dir.path()));
}

// A folder holding a copy of the selector and fake compilers that note their command text.
class CcPickTool : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* sel : {"ccpick1", "ccpick2"}) {
            auto bytes = plat::ReadFileBytes(bltest::BinDir() + "/" + sel);
            ASSERT_TRUE(bytes);
            Exec(dir_.Write(sel, *bytes));
        }
        for (const char* cc : {"kcc2", "kcc2b", "kcc2c", "kcc2d", "kcc2e", "kcc1a", "kcc1b", "kcc1c"})
            Exec(dir_.Write(
                cc, std::string("#!/bin/sh\nprintf '%s' \"$BL_RAW_CMDLINE\" > \"$(dirname \"$0\")/ran.") +
                        cc + "\"\necho compiled\nexit ${FAKE_EXIT:-0}\n"));
        dir_.Write("work/QX48C10.fmt", Fmt("1FFFh", 1, "%operand\n%mnemonic\n"));
        dir_.Write("cfg/QX48R30.fmt", Fmt("3FFFh", 2, "%operand\n%mnemonic\n"));
    }
    static void Exec(const std::string& path) { ::chmod(path.c_str(), 0755); }

    struct Outcome {
        int exitCode = -1;
        std::string output;
        std::vector<std::string> msgs;
    };

    Outcome Run(const char* sel, const std::string& args, const char* exitCode = "0") {
        Outcome o;
        bltest::ToolSink sink;
        if (!sink.Start()) {
            ADD_FAILURE() << sink.error();
            return o;
        }
        std::string text = "/hide=" + sink.HideArg().substr(6) + " " + args;
        std::vector<std::string> argv{dir_ / sel};
        for (std::string& w : plat::SplitCommandLine(text))
            argv.push_back(w);
        plat::RunOptions ro;
        ro.spawn.workDir = dir_ / "work";
        ro.spawn.env = {{plat::kRawCommandLineEnv, text},
                        {"QXCFG", "/nonexistent;" + (dir_ / "cfg")},
                        {"FAKE_EXIT", exitCode}};
        ro.timeoutMs = 20000;
        plat::RunResult r = plat::Run(argv, ro);
        EXPECT_EQ(r.outcome, plat::RunOutcome::Exited) << r.error;
        o.exitCode = r.exitCode;
        o.output = r.output;
        for (const auto& rec : sink.Finish(300)) {
            uint16_t kind = toolchan::KindOf(rec.dwData);
            std::string d = std::to_string(toolchan::CodeOf(rec.dwData)) + " ";
            if (kind == toolchan::kKindText)
                d += "text " + toolchan::TextOf(rec.bytes);
            else
                d += std::to_string(kind) + " " + std::to_string(toolchan::ValueOf(rec.bytes).value_or(0));
            o.msgs.push_back(d);
        }
        return o;
    }

    bltest::TempDir dir_;
};

TEST_F(CcPickTool, RunsTheChosenCompilerWithTheSameWords) {
    Outcome o = Run("ccpick2", "/ERRLOG=\"a.log\" /OPT /CHIP=QX48C10 \"x y.c\"");
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.output, "compiled\n");
    EXPECT_TRUE(o.msgs.empty()); // the compiler reports for itself
    std::string ran = dir_.Read("ran.kcc2d");
    EXPECT_EQ(ran.find("/hide="), 0u);
    EXPECT_NE(ran.find(" /ERRLOG=\"a.log\" /CHIP=QX48C10 \"x y.c\""), std::string::npos) << ran;
    EXPECT_EQ(ran.find("/OPT"), std::string::npos);

    // Found along QXCFG: a multi-ROM chip.
    o = Run("ccpick2", "/CHIP=QX48R30 x.c");
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_TRUE(plat::FileExists(dir_ / "ran.kcc2c"));
    o = Run("ccpick1", "/CHIP=QX48R30 x.c");
    EXPECT_TRUE(plat::FileExists(dir_ / "ran.kcc1c"));
}

TEST_F(CcPickTool, CompilerFailureGivesOne) {
    Outcome o = Run("ccpick1", "/CHIP=QX48C10 x.c", "3");
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_TRUE(plat::FileExists(dir_ / "ran.kcc1a"));
}

// ccpick2 runs nothing without the chip's layout; ccpick1 runs its single-bank compiler, which
// judges the chip itself.
TEST_F(CcPickTool, MissingFormatFile) {
    for (const char* args : {"/CHIP=QX00 x.c", "x.c", "/CHIP=../work/QX48C10 x.c"}) {
        SCOPED_TRACE(args);
        Outcome o = Run("ccpick2", args);
        EXPECT_EQ(o.exitCode, 255);
        EXPECT_EQ(o.msgs, (std::vector<std::string>{"2 text CCPICK2 Fail to get MCU format information\n",
                                                    "256 32768 65535"}));
        EXPECT_FALSE(plat::FileExists(dir_ / "ran.kcc2"));

        o = Run("ccpick1", args);
        EXPECT_EQ(o.exitCode, 0);
        EXPECT_TRUE(o.msgs.empty());
        EXPECT_TRUE(plat::FileExists(dir_ / "ran.kcc1a"));
        ::unlink((dir_ / "ran.kcc1a").c_str());
    }
    dir_.Write("work/BAD.fmt", "%microcomputer\nrom 0 1FFFh\n");
    Outcome o = Run("ccpick1", "/CHIP=BAD x.c");
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_TRUE(plat::FileExists(dir_ / "ran.kcc1a"));
}

TEST_F(CcPickTool, AnUnknownWordTypedWithADashRunsNothing) {
    for (const char* sel : {"ccpick1", "ccpick2"}) {
        SCOPED_TRACE(sel);
        Outcome o = Run(sel, "/CHIP=QX48C10 --bogus x.c x.obj");
        EXPECT_EQ(o.exitCode, 1);
        const std::string up = std::string(sel) == "ccpick1" ? "CCPICK1" : "CCPICK2";
        EXPECT_EQ(o.msgs, (std::vector<std::string>{"256 1 0", "2 text " + up + " Invalid option --bogus\n",
                                                    "256 32768 1"}));
    }
    EXPECT_FALSE(plat::FileExists(dir_ / "ran.kcc1a"));
    EXPECT_FALSE(plat::FileExists(dir_ / "ran.kcc2"));
    // A definition is the compilers' own option and goes through.
    Outcome o = Run("ccpick2", "/CHIP=QX48C10 -DMAX=3 x.c x.obj");
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_NE(dir_.Read("ran.kcc2").find(" -DMAX=3 "), std::string::npos);
}

TEST_F(CcPickTool, CompilerThatCannotStart) {
    ::unlink((dir_ / "kcc2b").c_str());
    dir_.Write("work/TWO.fmt", Fmt("1FFFh", 2, "%operand\n%mnemonic\n"));
    Outcome o = Run("ccpick2", "/CHIP=TWO x.c");
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.msgs,
              (std::vector<std::string>{"256 1 0", "2 text CCPICK2 Fail to run kcc2b\n", "256 32768 1"}));
    // ccpick1 says so too, rather than ending without a word.
    ::unlink((dir_ / "kcc1a").c_str());
    o = Run("ccpick1", "/CHIP=QX48C10 x.c");
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.msgs,
              (std::vector<std::string>{"256 1 0", "2 text CCPICK1 Fail to run kcc1a\n", "256 32768 1"}));
}

} // namespace
