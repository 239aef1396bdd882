// The command reference (docs/commands.md) against the tool folder: every program it names is
// built and answers --help and --version at a shell, without a display, with exit status 0; a
// usage error ends with a non-zero one.
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fs.h"
#include "platform/process.h"
#include "testing/tempdir.h"

namespace {

std::vector<std::string> ProgramsOfTheReference() {
    std::ifstream in(std::string(BL_SOURCE_DIR) + "/docs/commands.md");
    // Each program has a heading of its own: "### `mnemox`".
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);) {
        const size_t hashes = line.find_first_not_of('#');
        if (hashes < 2 || hashes > 3 || line.compare(hashes, 2, " `") != 0) continue;
        const size_t end = line.find('`', hashes + 2);
        if (end != std::string::npos && end == line.size() - 1) names.push_back(line.substr(hashes + 2, end - hashes - 2));
    }
    return names;
}

plat::RunResult RunProgram(const std::vector<std::string>& argv, const std::string& workDir) {
    plat::RunOptions o;
    o.spawn.workDir = workDir;
    o.spawn.mergeStderr = false;
    // No display: a program that opened its window before answering would time out here.
    o.spawn.env = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", "offscreen"},
                   {"QXMSGBOX", "log"}, {"LC_ALL", "C"}};
    o.timeoutMs = 20000;
    return plat::Run(argv, o);
}

TEST(CommandReference, EveryProgramIsBuiltAndAnswersHelpAndVersion) {
    const std::vector<std::string> programs = ProgramsOfTheReference();
    ASSERT_GE(programs.size(), 30u) << "docs/commands.md names the programs in headings such as ### `mnemox`";
    bltest::TempDir dir;
    for (const std::string& name : programs) {
        SCOPED_TRACE(name);
        const std::string path = bltest::BinDir() + "/" + name;
        ASSERT_TRUE(plat::FileExists(path)) << "named in docs/commands.md but not in the tool folder";
        const plat::RunResult help = RunProgram({path, "--help"}, dir.path());
        EXPECT_EQ(help.outcome, plat::RunOutcome::Exited);
        EXPECT_EQ(help.exitCode, 0) << help.output << help.errorOutput;
        EXPECT_NE(help.output.find(name), std::string::npos) << help.output;
        EXPECT_NE(help.output.find("sage:"), std::string::npos) << help.output;
        // Beside its usage it says what it does, in a line of its own.
        bool says = false;
        for (size_t at = 0; at < help.output.size() && !says;) {
            const size_t end = std::min(help.output.find('\n', at), help.output.size());
            const std::string line = help.output.substr(at, end - at);
            says = !line.empty() && line[0] != ' ' && line.rfind("usage:", 0) != 0 &&
                   line.rfind("Usage:", 0) != 0;
            at = end + 1;
        }
        EXPECT_TRUE(says) << help.output;
        const plat::RunResult version = RunProgram({path, "--version"}, dir.path());
        EXPECT_EQ(version.exitCode, 0);
        EXPECT_EQ(version.output.rfind(name + " (Benchline) ", 0), 0u) << version.output;
    }
}

// A program of several modes answers --help after each mode word as well.
TEST(CommandReference, EveryModeOfAProgramAnswersHelp) {
    bltest::TempDir dir;
    for (const char* mode : {"app", "hex", "crc", "window", "file", "smart", "cmd", "remote", "seq"}) {
        SCOPED_TRACE(mode);
        const plat::RunResult r = RunProgram({bltest::BinDir() + "/burnhost", mode, "--help"}, dir.path());
        EXPECT_EQ(r.outcome, plat::RunOutcome::Exited);
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errorOutput;
        EXPECT_NE(r.output.find("sage"), std::string::npos) << r.output;
    }
}

// A few programs of each kind: a word none of them takes is refused with a non-zero status, and
// nothing waits for a person.
TEST(CommandReference, AUsageErrorEndsWithANonZeroStatus) {
    struct Case {
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {{"mcubench", "--no-such-option", "x.pjtx"}}, {{"kcc2"}},          {{"binder"}},
        {{"burnhost", "no-such-mode"}},                {{"icp-run"}},       {{"csense-run"}},
        {{"progimage-run"}},                           {{"ddfmaker-run"}}, {{"cfghead"}},
        {{"taskstamp"}},
    };
    bltest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        std::vector<std::string> argv = c.args;
        argv[0] = bltest::BinDir() + "/" + argv[0];
        const plat::RunResult r = RunProgram(argv, dir.path());
        EXPECT_EQ(r.outcome, plat::RunOutcome::Exited);
        EXPECT_NE(r.exitCode, 0) << r.output << r.errorOutput;
    }
}

// A program whose window is all it does, started where no display exists: it says so and ends
// with status 1, never with the abort of a window system it cannot reach.
TEST(CommandReference, AWindowWithoutADisplayIsRefusedInWords) {
    const std::vector<std::vector<std::string>> cases = {
        {"mcubench"},   {"mcubench", "demo.pjtx"}, {"burnhost", "window"}, {"archivist"}, {"panelsim"},
        {"panelpaint"}, {"fusesheet", "demo.cod"}, {"voicebench"},
    };
    bltest::TempDir dir;
    for (const std::vector<std::string>& c : cases) {
        SCOPED_TRACE(c[0] + (c.size() > 1 ? " " + c[1] : ""));
        std::vector<std::string> argv = c;
        argv[0] = bltest::BinDir() + "/" + argv[0];
        plat::RunOptions o;
        o.spawn.workDir = dir.path();
        o.spawn.mergeStderr = false;
        o.spawn.env = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}, {"LC_ALL", "C"}};
        o.timeoutMs = 20000;
        const plat::RunResult r = plat::Run(argv, o);
        ASSERT_EQ(r.outcome, plat::RunOutcome::Exited) << r.output << r.errorOutput;
        EXPECT_EQ(r.exitCode, 1) << r.output << r.errorOutput;
        EXPECT_NE(r.errorOutput.find("display"), std::string::npos) << r.errorOutput;
    }
}

} // namespace
