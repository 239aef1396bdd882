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

    plat::RunResult Tool(const std::string& folder, std::vector<std::string> args) {
        args[0] = std::string(BL_BIN_DIR) + "/" + args[0];
        plat::RunOptions o;
        o.timeoutMs = 60000;
        o.spawn.workDir = folder;
        return plat::Run(args, o);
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
        const std::filesystem::path from = std::filesystem::path(BL_SOURCE_DIR) / "examples" / chip;
        const std::string folder = dir_ / chip;
        for (const char* f : {"demo.asm", "demo.opt", "demo.par"}) {
            auto bytes = plat::ReadFileBytes((from / f).string());
            ASSERT_TRUE(bytes) << f;
            dir_.Write(std::string(chip) + "/" + f, *bytes);
        }
        const std::vector<std::vector<std::string>> steps = {
            {"mnemox", std::string("/chip=") + chip, "demo.asm,", "demo.obj,", "demo.lst"},
            {"binder", std::string("/MCU=") + chip, "/MAP", "demo.obj,", "demo.tsk,", "demo.map"},
            {"imagegen", "@demo.par"},
        };
        for (const auto& step : steps) {
            const plat::RunResult t = Tool(folder, step);
            ASSERT_EQ(t.exitCode, 0) << step[0] << "\n" << t.output << t.errorOutput;
        }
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

}  // namespace
