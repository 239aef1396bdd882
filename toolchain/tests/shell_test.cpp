// The tools typed at a shell: each bundled example built with the words a person types (absolute
// paths, a folder with a blank, no environment), against the same build from the command texts the
// IDE writes.
#include <dirent.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/process.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace {

using Words = std::vector<std::string>;

// The chips are the folders under examples that hold a demo.asm, so a new example joins the test
// with no change here. A root that cannot be opened gives an empty list; the caller checks for
// that, since a loop over nothing would pass.
std::vector<std::string> ExampleChips() {
    std::vector<std::string> chips;
    std::string root = std::string(BL_SOURCE_DIR) + "/examples";
    if (DIR* d = ::opendir(root.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            if (n[0] != '.' && plat::FileExists(root + "/" + n + "/demo.asm")) chips.push_back(n);
        }
        ::closedir(d);
    }
    return chips;
}

// Shell hands a tool separate words, Ide one command text. Both check the exit code with EXPECT,
// so a test goes on to its next tool after one has failed.
class ShellForm : public ::testing::Test {
protected:
    // A failed ASSERT returns from this helper only, not from the test that called it, so the
    // tools would still be run over an incomplete folder.
    void CopyExample(const std::string& chip, const std::string& to) {
        std::string from = std::string(BL_SOURCE_DIR) + "/examples/" + chip + "/";
        ASSERT_TRUE(plat::MakeDirectories(to));
        for (const char* f : {"demo.asm", "demo.opt", "demo.par"}) {
            auto bytes = plat::ReadFileBytes(from + f);
            ASSERT_TRUE(bytes) << from << f;
            ASSERT_TRUE(plat::WriteFileAtomic(to + "/" + f, *bytes));
        }
    }

    // A tool as a shell starts it: the words alone, no chip folder in the environment.
    void Shell(const std::string& dir, const std::string& tool, const Words& words) {
        Words argv{bltest::BinDir() + "/" + tool};
        argv.insert(argv.end(), words.begin(), words.end());
        plat::RunOptions o = bltest::ToolOptions(dir);
        // This assignment replaces any list that ToolOptions set, so the tool has to find its chip
        // data without help from QXCFG.
        o.spawn.env = {{"QXCFG", ""}, {"LC_ALL", "C"}};
        plat::RunResult r = plat::Run(argv, o);
        EXPECT_EQ(r.exitCode, 0) << tool << "\n" << r.output << r.errorOutput;
    }

    // A tool as the IDE starts it: the command text it writes.
    void Ide(const std::string& dir, const std::string& tool, const std::string& text) {
        plat::RunResult r = plat::Run(plat::CommandTextArgv(bltest::BinDir() + "/" + tool, text),
                                      bltest::ToolOptions(dir, text));
        EXPECT_EQ(r.exitCode, 0) << tool << " " << text << "\n" << r.output << r.errorOutput;
    }

    bltest::TempDir tmp_;
};

TEST_F(ShellForm, EachExampleBuildsAsTheIdeBuildsIt) {
    std::vector<std::string> chips = ExampleChips();
    ASSERT_FALSE(chips.empty());
    for (const std::string& chip : chips) {
        SCOPED_TRACE(chip);
        const std::string ide = tmp_ / ("ide/" + chip);
        // The blank in "my work" ends up inside each absolute path below, so a path must stay one
        // word on its way into the tool.
        const std::string sh = tmp_ / ("my work/" + chip);
        CopyExample(chip, ide);
        CopyExample(chip, sh);

        // The four tools form a chain and must run in this order. The object and task files come
        // from the steps before, and demo.bin, which blockfile reads, is not among the files
        // CopyExample brings.
        Ide(ide, "mnemox", "/chip=" + chip + " demo.asm, demo.obj, demo.lst");
        Ide(ide, "binder", "/MCU=" + chip + " /MAP \"demo.obj\", \"demo.tsk\", \"demo.map\"");
        Ide(ide, "imagegen", "@\"demo.par\"");
        Ide(ide, "blockfile", "\"demo.opt\" \"demo.bin\" \"demo.bot\"");

        const std::string a = sh + "/demo";
        // The commas stand where a person may put them: at the end of a word or as a word of their
        // own. Each form must mean the same as the comma inside the IDE's text.
        Shell(sh, "mnemox", {"/chip=" + chip, a + ".asm,", a + ".obj", ",", a + ".lst"});
        Shell(sh, "binder", {"/MCU=" + chip, "/MAP", a + ".obj,", a + ".tsk,", a + ".map"});
        Shell(sh, "imagegen", {"@" + a + ".par"});
        Shell(sh, "blockfile", {a + ".opt", a + ".bin", a + ".bot"});

        // The object names its source file as given, so it is left out.
        for (const char* f : {"demo.tsk", "demo.cod", "demo.otp", "demo.mtp", "demo.pnd", "demo.bot"}) {
            auto want = plat::ReadFileBytes(ide + "/" + f);
            auto got = plat::ReadFileBytes(sh + "/" + f);
            ASSERT_TRUE(want && got) << f;
            // Two empty files would compare equal, so the content is checked as well.
            EXPECT_FALSE(want->empty()) << f;
            EXPECT_TRUE(*want == *got) << f;
        }
        // The map and the listing are only checked for existence, not compared with the IDE's.
        EXPECT_TRUE(plat::FileExists(sh + "/demo.map"));
        EXPECT_TRUE(plat::FileExists(sh + "/demo.lst"));
    }
}

TEST_F(ShellForm, SeveralObjectsAndABatchFile) {
    const std::string dir = tmp_ / "two objects";
    CopyExample("QX48C10", dir);
    // This source names its chip with .CHIP, so it is assembled below without /chip.
    ASSERT_TRUE(plat::WriteFileAtomic(dir + "/more.asm", ".CHIP QX48C10\nextra .SECTION 'CODE'\nmore:\n NOP\n RET\n"));
    Shell(dir, "mnemox", {"/chip=QX48C10", "demo.asm"});
    Shell(dir, "mnemox", {"more.asm"});
    Shell(dir, "binder", {"/MCU=QX48C10", "demo.obj+more.obj,", "two.tsk"});
    // The same link as the typed one, spread over three lines: the list of objects goes on after
    // the "+", and the output name ends with a semicolon.
    ASSERT_TRUE(plat::WriteFileAtomic(dir + "/link.bat", "\"demo.obj\"+\n\"more.obj\",\n\"batch.tsk\";\n"));
    Shell(dir, "binder", {"/MCU=QX48C10", "@link.bat"});
    auto two = plat::ReadFileBytes(dir + "/two.tsk");
    auto batch = plat::ReadFileBytes(dir + "/batch.tsk");
    ASSERT_TRUE(two && batch);
    EXPECT_TRUE(*two == *batch);
    auto one = plat::ReadFileBytes(dir + "/demo.tsk");
    EXPECT_FALSE(one && *one == *two);
}

TEST_F(ShellForm, EveryToolSaysWhatIsWrongWithNoArguments) {
    for (const char* tool : {"mnemox", "binder", "kcc2", "scriptrun", "imagegen", "blockfile", "taskstamp", "ccpick1",
                             "ccpick2", "cfghead", "cfgheadall"}) {
        SCOPED_TRACE(tool);
        plat::RunOptions o = bltest::ToolOptions(tmp_.path());
        o.spawn.env = {{"QXCFG", ""}};
        plat::RunResult r = plat::Run({bltest::BinDir() + "/" + tool}, o);
        // The outcome is checked apart from the code, so that a nonzero code counts only from a
        // tool that ended by itself.
        EXPECT_EQ(r.outcome, plat::RunOutcome::Exited);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_FALSE(r.errorOutput.empty());
    }
}

} // namespace
