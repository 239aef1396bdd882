// The mcubench program as a script starts it: exit codes and the console log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ini.h"
#include "platform/process.h"
#include "platform/text.h"
#include "shelltest/shelltest.h"

namespace {

class ProgramTest : public shelltest::ShellTest {
protected:
    plat::RunResult Run(std::vector<std::string> args) {
        args.insert(args.begin(), std::string(BL_BIN_DIR) + "/mcubench");
        plat::RunOptions o;
        o.timeoutMs = 60000;
        o.spawn.workDir = dir_.path();
        o.spawn.env = {{"QT_QPA_PLATFORM", "offscreen"}};
        return plat::Run(args, o);
    }

    // A sample project whose source has an unknown instruction on line 3.
    std::string BrokenProject() {
        std::string project = SampleProject("QX48C10");
        dir_.Write("projects/QX48C10/demo.asm", "; broken\n        ORG 0\n        BOGUS 1\n        END\n");
        return project;
    }

    // The log as UTF-8 text; its form checked on the way.
    std::string Log(const std::string& path) {
        std::string bytes = dir_.Read(path);
        EXPECT_GE(bytes.size(), 2u) << path;
        if (bytes.size() < 2) return {};
        EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE") << "UTF-16LE with its byte-order mark";
        EXPECT_EQ(bytes.size() % 2, 0u);
        std::u16string units;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
        std::string text = plat::Utf16ToUtf8(units);
        EXPECT_EQ(text.find('\r'), std::string::npos) << "lines end in a line feed alone";
        return text;
    }
};

TEST_F(ProgramTest, ExitCodes) {
    std::string project = SampleProject();
    std::string log = dir_ / "run.log";
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* logLine;  // a line the log must hold; null: no log
    } cases[] = {
        {{"--bogus", project}, 1, nullptr},
        {{"-o" + log, "--Bogus", project}, 1, "Unrecognized command '--bogus'\n"},
        {{"-o" + log, "-s", project}, 1, "Miss build parameter\n"},
        {{"-o" + log, "-b"}, 1, "Miss project path\n"},
        {{"-o", log, "-b", project}, 1, nullptr},  // the value after -o is empty
        {{"-b", "-o" + log, dir_ / "none/missing.pjtx"}, 2, "MessageBox:Unable to open '"},
        {{"-b", "-o" + log, "-aNoSuchProject", project}, 7, nullptr},
        // A log that cannot be made: an absolute one ends the start before the project opens, a
        // relative one fails in the project's output folder once it has opened.
        {{"-s", "-b", "-o" + dir_ / "none/x.log", project}, 1, nullptr},
        {{"-s", "-b", "-onone/x.log", project}, 3, nullptr},
        {{"-s", "-b", "-o" + log, project}, 0, "'demo' - Total 0 error(s), "},
        {{"-s", "-r", "-o" + log, BrokenProject()}, 4, "'demo' - Total 1 error(s), "},
    };
    for (const Case& c : cases) {
        std::remove(log.c_str());
        plat::RunResult r = Run(c.args);
        std::string what = ::testing::PrintToString(c.args);
        ASSERT_EQ(r.outcome, plat::RunOutcome::Exited) << what;
        EXPECT_EQ(r.exitCode, c.code) << what << "\n" << r.output;
        if (c.logLine) {
            std::string text = Log("run.log");
            EXPECT_NE(text.find(c.logLine), std::string::npos) << what << "\n" << text;
        }
    }
}

// The help says what a script gets: both log failures, and that the mode is the settings'.
TEST_F(ProgramTest, HelpGivesTheExitStatusesOfBothLogFailuresAndTheMode) {
    plat::RunResult r = Run({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* part : {"1 invalid command line, an absolute --output log\nthat cannot be created",
                             "3 a relative\n--output log that cannot be created in the project's output folder",
                             "[connect] mode=", "--program needs emulation"})
        EXPECT_NE(r.output.find(part), std::string::npos) << part << "\n" << r.output;
}

TEST_F(ProgramTest, RelativeLogGoesToTheProjectsOutputFolder) {
    std::string project = SampleProject();
    plat::RunResult r = Run({"-orun.log", "--build", "-s", project});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::string text = Log("projects/QX66X50/run.log");
    EXPECT_NE(text.find("'demo' - Total 0 error(s)"), std::string::npos) << text;
    EXPECT_FALSE(plat::FileExists(dir_ / "run.log"));
}

TEST_F(ProgramTest, FirstStartWithTheToolFolderAsBuiltRaisesNoBox) {
    // Fresh settings: the chip list is built on this start, through the option converter.
    std::string log = dir_ / "first.log";
    plat::RunResult r = Run({"-s", "-b", "-o" + log, SampleProject()});
    ASSERT_EQ(r.outcome, plat::RunOutcome::Exited);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::string text = Log("first.log");
    EXPECT_NE(text.find("'demo' - Total 0 error(s)"), std::string::npos) << text;
    // Fresh settings are emulation, where nothing answers; no mode was chosen yet, so the first
    // start does not ask to retry the connection.
    EXPECT_EQ(text.find("MessageBox:"), std::string::npos) << text;
}

// In simulation the start-up step binds the simulator for the project; a build at a shell says
// nothing of the connection (its box is for a user at the window).
TEST_F(ProgramTest, StartInSimulationBuildsWithoutAConnectionLine) {
    plat::ini::WriteString(ide_.Stores().iniPath, "connect", "mode", "SIMULATION", plat::IniEncoding::Utf16Le);
    std::string log = dir_ / "sim.log";
    plat::RunResult r = Run({"-s", "-b", "-o" + log, SampleProject()});
    ASSERT_EQ(r.outcome, plat::RunOutcome::Exited);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::string text = Log("sim.log");
    EXPECT_NE(text.find("'demo' - Total 0 error(s)"), std::string::npos) << text;
    EXPECT_EQ(text.find("MessageBox:"), std::string::npos) << text << r.errorOutput;
}

} // namespace
