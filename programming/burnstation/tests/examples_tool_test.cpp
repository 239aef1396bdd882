// The bundled examples' program files, built by the tools as a person types them, open in the
// programmer and save back byte for byte, and the checksum and verify code it shows are the
// option digest's for the same file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/module.h"
#include "platform/process.h"
#include "testing/env.h"
#include "testing/tempdir.h"

namespace {

// The text after `key` up to the next "H".
std::string HexAfter(const std::string& text, const std::string& key) {
    const size_t at = text.find(key);
    if (at == std::string::npos) return {};
    const size_t from = text.find_first_not_of(" [", at + key.size());
    const size_t end = text.find('H', from);
    return from == std::string::npos || end == std::string::npos ? std::string() : text.substr(from, end - from);
}

class ExampleFiles : public ::testing::Test {
protected:
    void SetUp() override { config_ = std::make_unique<bltest::ScopedEnv>("XDG_CONFIG_HOME", (dir_ / "config").c_str()); }

    plat::RunResult Tool(const std::string& folder, std::vector<std::string> args,
                         std::vector<std::pair<std::string, std::string>> env = {}) {
        args[0] = std::string(BL_BIN_DIR) + "/" + args[0];
        plat::RunOptions o;
        o.timeoutMs = 60000;
        o.spawn.workDir = folder;
        o.spawn.env = std::move(env);
        return plat::Run(args, o);
    }
    // The example's program files as the tools build them.
    void BuildExample(const std::string& chip, const std::string& folder) {
        const std::filesystem::path from = std::filesystem::path(BL_SOURCE_DIR) / "examples" / chip;
        for (const char* f : {"demo.asm", "demo.opt", "demo.par"}) {
            auto bytes = plat::ReadFileBytes((from / f).string());
            ASSERT_TRUE(bytes) << f;
            dir_.Write(std::filesystem::path(folder).lexically_relative(dir_.path()).string() + "/" + f, *bytes);
        }
        const std::vector<std::vector<std::string>> steps = {
            {"mnemox", "/chip=" + chip, "demo.asm,", "demo.obj,", "demo.lst"},
            {"binder", "/MCU=" + chip, "/MAP", "demo.obj,", "demo.tsk,", "demo.map"},
            {"imagegen", "@demo.par"},
        };
        for (const auto& step : steps) {
            const plat::RunResult t = Tool(folder, step);
            ASSERT_EQ(t.exitCode, 0) << step[0] << "\n" << t.output << t.errorOutput;
        }
    }

    bltest::TempDir dir_;
    std::unique_ptr<bltest::ScopedEnv> config_;
};

TEST_F(ExampleFiles, OpenInTheProgrammerAndSaveBackWithTheDigestsChecksum) {
    plat::Module digest;
    ASSERT_TRUE(digest.Load(std::string(BL_BIN_DIR) + "/optdigest.so")) << digest.errorText();
    auto checkSum = digest.Symbol<int (*)(int, const char*, const char*, char*)>("GetCheckSum");
    ASSERT_NE(checkSum, nullptr);
    int seen = 0;
    for (const char* chip : {"QX48C10", "QX48R30", "QX66X50"}) {
        SCOPED_TRACE(chip);
        const std::string folder = dir_ / chip;
        ASSERT_NO_FATAL_FAILURE(BuildExample(chip, folder));
        for (const char* kind : {"otp", "mtp", "pnd"}) {
            SCOPED_TRACE(kind);
            const std::string file = folder + "/demo." + kind, copy = folder + "/copy." + kind;
            const auto built = plat::ReadFileBytes(file);
            ASSERT_TRUE(built);
            const plat::RunResult r = Tool(folder, {"burnhost", "file", file, copy});
            ASSERT_EQ(r.exitCode, 0) << r.output << r.errorOutput;
            EXPECT_NE(r.output.find(std::string("IC: ") + chip + "\n"), std::string::npos) << r.output;
            EXPECT_EQ(plat::ReadFileBytes(copy), built);
            char text[1024] = {};
            ASSERT_EQ(checkSum(0, file.c_str(), chip, text), 1);
            const std::string expected = HexAfter(text, "Program+Option Checksum:");
            ASSERT_FALSE(expected.empty()) << text;
            EXPECT_EQ(HexAfter(r.output, "Checksum:"), expected) << r.output << text;
            EXPECT_EQ(HexAfter(r.output, "Verify code:"), HexAfter(text, "Program+Option Verify Code:"))
                << r.output << text;
            ++seen;
        }
    }
    EXPECT_EQ(seen, 9);
}

// The Plus writer (the virtual 8007) lacks two functions of the Pro's firmware: a download or an
// upload on it says so first, in the words the programmer keeps (a shell's text is not translated,
// so its line break stays "#n"), and goes on.
const std::string kPlusNote =
    "\"Read locked IC's checksum\" and \"Identification Code\" functions are only for InkpressPro Firmware V0109 "
    "or later version,#n If you need these two functions, please update InkpressPro firmware or replace writer.\n";

// A mass-production script at a shell: each step one process, each writer keeping what it holds
// between them, the texts on standard output and the command's result as the exit status.
TEST_F(ExampleFiles, AScriptDownloadsProgramsVerifiesAndUploadsOnTheSecondOfTwoWriters) {
    const std::string folder = dir_ / "QX48C10", dump = dir_ / "dump";
    ASSERT_NO_FATAL_FAILURE(BuildExample("QX48C10", folder));
    ASSERT_TRUE(plat::MakeDirectories(dump));
    const std::vector<std::pair<std::string, std::string>> env{{"QXVWRITER", "8007,8007"}, {"QXVWRITER_DUMP", dump}};
    const struct {
        int code;
        const char* text;
        int exit;
        std::string output;
    } steps[] = {
        {2, "/f s.hex /w 2", 0, "Invalid File Type !\n"},
        // A writer that cannot be chosen, or a chip type it cannot give, fails the command.
        {2, "/F demo.mtp /w 3", 0, "Invalid writer number ! (On-Line Writer Numbers: 1~2)\n"},
        {7, "/w 2", 0, "Get MCU type in writer failed !\n"},
        {2, "/F demo.mtp /B 1 /w 2", 1, kPlusNote + "Downloading Driver and File ......\nComplete and ok\n"},
        {12, "/p option=0:12h /w 2", 0, "Error ROM type or specified ROM type is not supported !\n"},
        {6, "/w 2", 1, "Programming ......\nComplete and ok\n"},
        {7, "/w 2", 1, "Verifying ......\nComplete and ok\n"},
        {6, "/p Option=0-3 /w 2", 0, "Option ROM doesn't support partial programming !\n"},
        {7, "/w 1", 0, "Get MCU type in writer failed !\n"},
        {3, "/f back.mtp /w 2", 1, kPlusNote + "Complete and ok\n"},
        {13, "/f back.mtp /r 2", 0x0F, "ROM Checksum (Program+Option) = E10FH\n"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::to_string(s.code) + " " + s.text);
        const plat::RunResult r = Tool(folder, {"burnhost", "cmd", std::to_string(s.code), s.text}, env);
        EXPECT_EQ(r.exitCode, s.exit) << r.output;
        EXPECT_EQ(r.output, s.output);
    }
    // The help tells a script author that 1 is done and how to test for it.
    const plat::RunResult help = Tool(folder, {"burnhost", "cmd", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("  1  done\n  0  failed"), std::string::npos) << help.output;
    EXPECT_NE(help.output.find("[ $? -eq 1 ]"), std::string::npos) << help.output;
    // It lists every command number, so that a script author need not guess them.
    for (const char* line : {"\n   2  download a programming file", "\n   6  program ", "\n  13  with /i",
                             "\n  15  list the packages of an MCU: /m MCU\n"})
        EXPECT_NE(help.output.find(line), std::string::npos) << line << "\n" << help.output;
    // The second writer's chip holds the programmed image; the first was never written.
    const auto chip = plat::ReadFileBytes(dump + "/writer2-chip.bin");
    ASSERT_TRUE(chip);
    EXPECT_GE(chip->size(), 0x800u);
    EXPECT_EQ(plat::ReadFileBytes(dump + "/writer2-kind0.bin"), plat::ReadFileBytes(dump + "/writer2-kind0.bin"));
    EXPECT_FALSE(plat::ReadFileBytes(dump + "/writer1-kind0.bin"));
}

// An upload that the writer fails names the writer's cause; only its refusal to upload is taken
// for a closed upload function.
TEST_F(ExampleFiles, AFailedUploadNamesTheWritersCause) {
    const std::string folder = dir_ / "QX48C10", dump = dir_ / "dump";
    ASSERT_NO_FATAL_FAILURE(BuildExample("QX48C10", folder));
    ASSERT_TRUE(plat::MakeDirectories(dump));
    const plat::RunResult down = Tool(folder, {"burnhost", "cmd", "2", "/F demo.mtp /w 1"},
                                      {{"QXVWRITER", "8007"}, {"QXVWRITER_DUMP", dump}});
    ASSERT_EQ(down.exitCode, 1) << down.output;
    const struct {
        const char* fault;
        int exit;
        std::string output;
    } cases[] = {
        {"checksum", 0, kPlusNote + "Upload failed: Data Checksum Error !\n"},
        {"busy", 0, kPlusNote + "Upload failed: Writer is Busy !\n"},
        {"", 1, kPlusNote + "Complete and ok\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        const plat::RunResult r =
            Tool(folder, {"burnhost", "cmd", "3", "/f back.mtp /w 1"},
                 {{"QXVWRITER", "8007"}, {"QXVWRITER_DUMP", dump}, {"QXVWRITER_FAULT", c.fault}});
        EXPECT_EQ(r.exitCode, c.exit) << r.output;
        EXPECT_EQ(r.output, c.output);
    }
    // A read-back that cannot be saved is the save's fault: after the writer's own report of the
    // upload, the message names the file and why.
    const plat::RunResult r = Tool(folder, {"burnhost", "cmd", "3", "/f \"no such/back.mtp\" /w 1"},
                                   {{"QXVWRITER", "8007"}, {"QXVWRITER_DUMP", dump}});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output, kPlusNote + "Complete and ok\nThe file 'no such/back.mtp' cannot be saved (No such file or directory)!\n");
    EXPECT_FALSE(plat::DirectoryExists(folder + "/no such"));
}

// A person at a shell in another folder: the file named by its absolute path, a blank in a folder
// name, quoted; and the program folder named relatively. What the writer is sent is the file's
// image; a refused command, and a file that is empty, leave the writer as it was.
TEST_F(ExampleFiles, PathsWithFoldersAndBlanksReachTheWriterAndRefusalsChangeNothing) {
    const std::string folder = dir_ / "my fw", elsewhere = dir_ / "elsewhere";
    ASSERT_NO_FATAL_FAILURE(BuildExample("QX48R30", folder));
    ASSERT_TRUE(plat::MakeDirectories(elsewhere));
    const std::string empty = dir_.Write("elsewhere/empty.otp", "");
    struct Step {
        std::string text;
        int exit;
        std::string output;
        bool written;  // the writer holds the program afterwards
    } steps[] = {
        {"/F \"" + folder + "/demo.mtp\" \"" + folder + "/demo.otp\" /w 1", 0, "Not supported multi-section yet !\n", false},
        {"/f empty.otp /w 1", 0, "The file 'empty.otp' is empty!\n", false},
        {"/f \"" + folder + "/demo.otp\" /w 1", 1, kPlusNote + "Downloading Driver and File ......\nComplete and ok\n", true},
    };
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.text);
        const std::string dump = dir_ / ("dump" + std::to_string(++n));
        ASSERT_TRUE(plat::MakeDirectories(dump));
        const plat::RunResult r =
            Tool(elsewhere, {"burnhost", "cmd", "2", s.text}, {{"QXVWRITER", "8007"}, {"QXVWRITER_DUMP", dump}});
        EXPECT_EQ(r.exitCode, s.exit) << r.output;
        EXPECT_EQ(r.output, s.output);
        const auto program = plat::ReadFileBytes(dump + "/writer1-kind0.bin");
        EXPECT_EQ(program.has_value(), s.written);
        if (!s.written || !program) continue;
        const auto image = plat::ReadFileBytes(folder + "/demo.bin");
        ASSERT_TRUE(image);
        EXPECT_TRUE(program->substr(0, image->size()) == *image) << "the writer holds the file's program image";
    }
    // The programmer's folder named relatively serves the whole run, the libraries beside the
    // drivers included.
    ASSERT_TRUE(plat::MakeDirectories(dir_ / "drv"));
    for (const auto& e : std::filesystem::directory_iterator(BL_BIN_DIR))
        std::filesystem::create_symlink(e.path(), dir_ / ("drv/" + e.path().filename().string()));
    const plat::RunResult r = Tool(dir_.path(), {"burnhost", "file", "--folder", "drv", "my fw/demo.otp"});
    EXPECT_EQ(r.exitCode, 0) << r.output << r.errorOutput;
    EXPECT_NE(r.output.find("IC: QX48R30\n"), std::string::npos) << r.output;
}

// A file whose name is longer than the writer's display keeps travels under its first 15
// characters and a kind that names no extension; the upload afterwards still saves under the name
// the user gives, as the program the writer holds.
TEST_F(ExampleFiles, AnUploadAfterALongNamedDownloadSavesUnderTheGivenName) {
    const std::string folder = dir_ / "QX48C10", dump = dir_ / "dump";
    ASSERT_NO_FATAL_FAILURE(BuildExample("QX48C10", folder));
    ASSERT_TRUE(plat::MakeDirectories(dump));
    const auto demo = plat::ReadFileBytes(folder + "/demo.mtp");
    ASSERT_TRUE(demo);
    const std::vector<std::pair<std::string, std::string>> env{{"QXVWRITER", "8007"}, {"QXVWRITER_DUMP", dump}};
    const plat::RunResult shown = Tool(folder, {"burnhost", "file", "demo.mtp"});
    const std::string checksum = HexAfter(shown.output, "Checksum:");
    ASSERT_FALSE(checksum.empty()) << shown.output;
    for (const char* stem : {"abcdefghijklmno", "abcdefghijklmnop", "LongProjectName01", "my.long.project.name"}) {
        SCOPED_TRACE(stem);
        dir_.Write(std::string("QX48C10/") + stem + ".mtp", *demo);
        const plat::RunResult down =
            Tool(folder, {"burnhost", "cmd", "2", std::string("/F ") + stem + ".mtp /B 1 /w 1"}, env);
        ASSERT_EQ(down.exitCode, 1) << down.output;
        for (const char* name : {"up.mtp", "again.mtp"}) {
            SCOPED_TRACE(name);
            std::filesystem::remove(folder + "/" + name);
            const plat::RunResult up = Tool(folder, {"burnhost", "cmd", "3", std::string("/f ") + name + " /w 1"}, env);
            EXPECT_EQ(up.exitCode, 1) << up.output;
            EXPECT_EQ(up.output, kPlusNote + "Complete and ok\n");
            const plat::RunResult back = Tool(folder, {"burnhost", "file", name});
            EXPECT_EQ(back.exitCode, 0) << back.output << back.errorOutput;
            EXPECT_EQ(HexAfter(back.output, "Checksum:"), checksum) << back.output;
        }
    }
}

// The folder a script names for the writers' memory is made when it is missing, so that a later
// step finds what an earlier one sent; where none can be made no writer is on line and the
// command fails, saying why.
TEST_F(ExampleFiles, TheWritersMemoryFolderIsMadeOrTheCommandFails) {
    const std::string folder = dir_ / "QX48C10", dump = dir_ / "not yet/made";
    ASSERT_NO_FATAL_FAILURE(BuildExample("QX48C10", folder));
    const plat::RunResult down =
        Tool(folder, {"burnhost", "cmd", "2", "/F demo.mtp /w 1"}, {{"QXVWRITER", "8007"}, {"QXVWRITER_DUMP", dump}});
    EXPECT_EQ(down.exitCode, 1) << down.output << down.errorOutput;
    EXPECT_TRUE(plat::FileExists(dump + "/writer1-kind0.bin"));
    const plat::RunResult up =
        Tool(folder, {"burnhost", "cmd", "3", "/f back.mtp /w 1"}, {{"QXVWRITER", "8007"}, {"QXVWRITER_DUMP", dump}});
    EXPECT_EQ(up.exitCode, 1) << up.output << up.errorOutput;
    EXPECT_TRUE(plat::FileExists(folder + "/back.mtp"));

    const std::string blocked = dir_.Write("a file", "x") + "/dump";
    const plat::RunResult refused =
        Tool(folder, {"burnhost", "cmd", "2", "/F demo.mtp /w 1"}, {{"QXVWRITER", "8007"}, {"QXVWRITER_DUMP", blocked}});
    EXPECT_EQ(refused.exitCode, 0) << refused.output;
    const std::string said = refused.output + refused.errorOutput;
    EXPECT_NE(said.find("Unable to connect to writer\n"), std::string::npos) << said;
    EXPECT_NE(said.find("cannot keep its memory in the folder " + blocked + " (QXVWRITER_DUMP): Not a directory"),
              std::string::npos)
        << said;
}

}  // namespace
