// Every example project built by mcubench in command-line mode, as a script starts it, against the
// same project built by typing the tools one by one at a shell: the IDE's run ends with exit code
// 0 without a message box, its option save step keeps the option file as it was, and its task and
// program files are the tools' own, byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/text.h"
#include "shelltest/shelltest.h"
#include "testing/toolrun.h"

namespace {

// A file's inode and modification time: a file written again through a rename differs.
std::string FileIdentity(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return "missing";
    return std::to_string(st.st_ino) + "@" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

class ExamplesTest : public shelltest::ShellTest {
protected:
    plat::RunResult Tool(const std::string& dir, std::vector<std::string> args,
                         std::vector<std::pair<std::string, std::string>> env = {}) {
        args[0] = std::string(BL_BIN_DIR) + "/" + args[0];
        plat::RunOptions o;
        o.timeoutMs = 60000;
        o.spawn.workDir = dir;
        o.spawn.env = {{"QT_QPA_PLATFORM", "offscreen"}};
        o.spawn.env.insert(o.spawn.env.end(), env.begin(), env.end());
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
        // A second build of the unchanged project writes none of its project files again.
        const char* const kProjectFiles[] = {"demo.pjtx", "demo.pjtx.bak", "demo.opt"};
        std::vector<std::string> before;
        for (const char* f : kProjectFiles) before.push_back(FileIdentity(ide + "/" + f));
        r = Tool(ide, {"mcubench", "--rebuildall", "--silence", "--output" + ide + "/build.log", ide + "/demo.pjtx"});
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errorOutput;
        for (size_t i = 0; i < std::size(kProjectFiles); ++i)
            EXPECT_EQ(FileIdentity(ide + "/" + kProjectFiles[i]), before[i]) << kProjectFiles[i] << " was written again";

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

// A build started without --silence where no display exists builds all the same, also when the
// display settings are there but empty.
TEST_F(ExamplesTest, ABuildWithoutADisplayBuilds) {
    const std::string ide = Copy(std::string(BL_SOURCE_DIR) + "/examples/QX48C10", "no display/QX48C10");
    plat::RunResult r = Tool(ide, {"mcubench", "--rebuildall", "--output" + ide + "/build.log", ide + "/demo.pjtx"},
                             {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    ASSERT_EQ(r.outcome, plat::RunOutcome::Exited);
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errorOutput;
    EXPECT_TRUE(plat::FileExists(ide + "/demo.TSK")) << r.output << r.errorOutput;
}

// Programming from the command line programs what the build made and leaves every output of the
// build as it was, with the adapter on line or without one.
TEST_F(ExamplesTest, ProgrammingFromTheCommandLineKeepsEveryBuildOutput) {
    const std::filesystem::path example = std::filesystem::path(BL_SOURCE_DIR) / "examples/QX48R30";
    for (const std::string adapter : {"QX48R30", ""}) {
        SCOPED_TRACE(adapter.empty() ? "no adapter" : "adapter");
        const std::string ide = Copy(example, "program/" + (adapter.empty() ? std::string("none") : adapter));
        plat::RunResult r = Tool(ide, {"mcubench", "--rebuildall", "--silence", "--output" + ide + "/build.log",
                                       ide + "/demo.pjtx"});
        ASSERT_EQ(r.exitCode, 0) << r.output << r.errorOutput;
        std::vector<std::pair<std::string, std::string>> built;
        for (const auto& e : std::filesystem::directory_iterator(ide))
            // Every file of the folder but the logs and the backup the IDE keeps of the project.
            if (e.is_regular_file() && e.path().extension() != ".log" && e.path().extension() != ".bak")
                built.push_back({e.path().filename().string(), *plat::ReadFileBytes(e.path().string())});
        ASSERT_GE(built.size(), 8u) << "the sources and the outputs";
        std::vector<std::pair<std::string, std::string>> env;
        if (!adapter.empty()) env = {{"QXVTAP", adapter}, {"QXVTAP_DUMP", dir_ / "chip.bin"}};
        r = Tool(ide, {"mcubench", "--program:5v", "--silence", "--output" + ide + "/program.log", ide + "/demo.pjtx"},
                 env);
        ASSERT_EQ(r.outcome, plat::RunOutcome::Exited);
        for (const auto& [name, bytes] : built) EXPECT_TRUE(plat::ReadFileBytes(ide + "/" + name) == bytes) << name << " is gone or changed";
        // A silent run logs no box, not even the news of the connection made (the log is UTF-16LE).
        std::string box;
        for (char c : std::string("MessageBox:")) box += {c, '\0'};
        EXPECT_EQ(plat::ReadFileBytes(ide + "/program.log").value_or("").find(box), std::string::npos);
    }
}

// An adapter table that is empty or damaged finds no adapter: the failure to connect names the
// table and why, while the same programs run with the table beside them download the program into
// the adapter's target.
TEST_F(ExamplesTest, ADamagedAdapterTableIsNamedWhereNoAdapterIsFound) {
    namespace fs = std::filesystem;
    const std::string ide = Copy(fs::path(BL_SOURCE_DIR) / "examples/QX48R30", "table");
    plat::RunResult r = Tool(ide, {"mcubench", "--rebuildall", "--silence", "--output" + ide + "/build.log", ide + "/demo.pjtx"});
    ASSERT_EQ(r.exitCode, 0) << r.output << r.errorOutput;
    // The programs in a folder of their own (the IDE looks beside itself first), with a table of
    // the test's.
    const std::string bin = dir_ / "bin";
    ASSERT_TRUE(plat::MakeDirectories(bin));
    ASSERT_EQ(bltest::LinkToolFolder(BL_BIN_DIR, bin, "Tapbridge.ini"), "");
    std::string random;
    for (int i = 0; i < 3000; ++i) random += char((i * 7919 + 13) % 251);
    const std::string table = bin + "/Tapbridge.ini";
    struct Case {
        const char* what;
        std::string bytes;
        int exitCode;
        std::string line;
    } cases[] = {
        {"empty", "", 5, "Warning:The adapter table '" + table + "' is damaged: it lists no adapter to look for ([IDE_POLLING])!"},
        {"random", random, 5, "Warning:The adapter table '" + table + "' is damaged: it lists no adapter to look for ([IDE_POLLING])!"},
        {"whole", plat::ReadFileBytes(std::string(BL_BIN_DIR) + "/Tapbridge.ini").value_or(""), 0, "Download " + ide + "/demo.TSK ..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(plat::WriteFileAtomic(table, c.bytes));
        plat::RunOptions o;
        o.timeoutMs = 60000;
        o.spawn.workDir = ide;
        o.spawn.env = {{"QT_QPA_PLATFORM", "offscreen"}, {"QXVTAP", "QX48R30"}, {"QXVTAP_DUMP", dir_ / "chip.bin"}};
        r = plat::Run({bin + "/mcubench", "--download", "--silence", "--output" + ide + "/program.log", ide + "/demo.pjtx"}, o);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output << r.errorOutput;
        // The log is UTF-16LE: its ASCII.
        std::string log;
        const std::string bytes = plat::ReadFileBytes(ide + "/program.log").value_or("");
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) log += bytes[i];
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
    }
    // The last run's: the target holds the build's image.
    const std::optional<std::string> target = plat::ReadFileBytes(dir_ / "chip.bin");
    ASSERT_TRUE(target);
    EXPECT_TRUE(*target == plat::ReadFileBytes(ide + "/demo.bin").value_or("")) << "the target is not the build's image";
}

} // namespace
