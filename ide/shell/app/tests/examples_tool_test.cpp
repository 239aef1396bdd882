// Every example project built by mcubench in command-line mode, as a script starts it, against the
// same project built by typing the tools one by one at a shell: the IDE's run ends with exit code
// 0 without a message box, its option save step keeps the option file as it was, and its task and
// program files are the tools' own, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/text.h"
#include "shelltest/shelltest.h"

namespace {

class ExamplesTest : public shelltest::ShellTest {
protected:
    plat::RunResult Tool(const std::string& dir, std::vector<std::string> args) {
        args[0] = std::string(BL_BIN_DIR) + "/" + args[0];
        plat::RunOptions o;
        o.timeoutMs = 60000;
        o.spawn.workDir = dir;
        o.spawn.env = {{"QT_QPA_PLATFORM", "offscreen"}};
        return plat::Run(args, o);
    }

    std::string Copy(const std::filesystem::path& from, const std::string& to) {
        for (const char* f : {"demo.asm", "demo.opt", "demo.pjtx"})
            if (auto bytes = plat::ReadFileBytes((from / f).string())) dir_.Write(to + "/" + f, *bytes);
        return dir_ / to;
    }
};

TEST_F(ExamplesTest, EachExampleBuildsInCommandLineModeAsTheToolsBuildIt) {
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(BL_SOURCE_DIR) + "/examples")) {
        if (!entry.is_directory()) continue;
        std::string chip = entry.path().filename().string();
        SCOPED_TRACE(chip);
        ++seen;
        std::string ide = Copy(entry.path(), "ide/" + chip);
        plat::RunResult r = Tool(ide, {"mcubench", "--rebuildall", "--silence", "--output" + ide + "/build.log",
                                       ide + "/demo.pjtx"});
        ASSERT_EQ(r.outcome, plat::RunOutcome::Exited);
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errorOutput;
        EXPECT_EQ(r.errorOutput.find("MessageBox:"), std::string::npos) << r.errorOutput;
        EXPECT_EQ(plat::ReadFileBytes(ide + "/demo.opt"), plat::ReadFileBytes((entry.path() / "demo.opt").string()));

        // The same project typed at a shell; imagegen gets the parameters the build driver gives it.
        std::string hand = Copy(entry.path(), "hand/" + chip);
        std::vector<std::vector<std::string>> steps = {
            {"mnemox", "/chip=" + chip, "demo.asm,", "demo.OBJ,", "demo.LST"},
            {"binder", "/MCU=" + chip, "/MAP", "demo.OBJ,", "demo.TSK,", "demo.MAP"},
            {"imagegen", "@ide.par"},
        };
        // A chip that is only programmed from a program file (QX48R30) gets its OTP file with its chip id, the others
        // a COD file.
        const bool otp = chip == "QX48R30";
        const std::string program = otp ? "demo.OTP" : "demo.COD";
        dir_.Write("hand/" + chip + "/ide.par",
                   "[QCodGen]\nToolName=Benchline\nToolVer=8.3.4\nInputFile=\"demo.TSK\" \"demo.opt\"\nToolInfo=\n"
                   "OutputCOD=" + std::string(otp ? "" : "\"demo.COD\"") + "\nOutputCV=\"demo.CV\"\nOutputOTP=" +
                       std::string(otp ? "0x04830001 \"demo.OTP\"" : "") + "\nOutputMTP=\nOutputPND=\nUserData=\nH2AFile=demo.H2A\n");
        for (const auto& step : steps) {
            plat::RunResult t = Tool(hand, step);
            ASSERT_EQ(t.exitCode, 0) << step[0] << "\n" << t.output << t.errorOutput;
        }
        for (const std::string& f : {std::string("demo.TSK"), program, std::string("demo.CV")}) {
            auto mine = plat::ReadFileBytes(ide + "/" + f);
            auto theirs = plat::ReadFileBytes(hand + "/" + f);
            ASSERT_TRUE(mine && theirs) << f;
            EXPECT_FALSE(mine->empty()) << f;
            EXPECT_TRUE(*mine == *theirs) << f << " differs from the tools' own";
        }
    }
    EXPECT_GE(seen, 3);
}

} // namespace
