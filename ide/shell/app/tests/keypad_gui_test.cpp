// The key pad example through the real main window and the manager's window, off screen: a key
// pressed in the manager is read by the program, whose digit appears on the seven-segment display.
#include <gtest/gtest.h>

#include "keypadsession.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "testing/env.h"

namespace {

class KeypadWindowTest : public shelltest::KeypadSessionTest {
protected:
    void SetUp() override { OpenTools(); }
    void TearDown() override {
        CloseManager();
        KeypadSessionTest::TearDown();
    }
};

TEST_F(KeypadWindowTest, AKeyPressedInTheManagerShowsItsNumberOnTheDigit) {
    bltest::ScopedEnv hostMessages("QXMSGBOX", "");  // the manager's messages come to the recorder
    ASSERT_NO_FATAL_FAILURE(StartExample());
    EXPECT_EQ(ShownSegments(), 0) << "dark until a key is pressed";
    // Every row and every column, and a key again after another.
    for (auto [row, column] : std::initializer_list<std::pair<int, int>>{{0, 0}, {1, 2}, {3, 3}, {2, 1}, {0, 3}, {1, 2}})
        EXPECT_TRUE(PressKey(row, column)) << "row " << row << ", column " << column << ": " << std::hex
                                           << ShownSegments();
    EXPECT_EQ(ShownSegments(), Glyph(6)) << "the digit keeps the key last pressed";
    EXPECT_EQ(StopAndReadKey(), 6);
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());
}

// A build at a shell in another process (another project, settings of its own) binds its own
// target: the manager of this IDE runs on, and a key still shows on the digit.
TEST_F(KeypadWindowTest, ABuildAtAShellLeavesTheManagerRunning) {
    bltest::ScopedEnv hostMessages("QXMSGBOX", "");
    ASSERT_NO_FATAL_FAILURE(StartExample());
    ASSERT_TRUE(PressKey(0, 1));
    const std::string from = std::string(BL_SOURCE_DIR) + "/examples/QX48R30";
    for (const char* f : {"demo.pjtx", "demo.asm", "demo.opt", "demo.par"}) {
        auto bytes = plat::ReadFileBytes(from + "/" + f);
        ASSERT_TRUE(bytes) << f;
        dir_.Write(std::string("other/") + f, *bytes);
    }
    plat::MakeDirectories(dir_ / "shell-settings", 0700);
    plat::RunOptions o;
    o.timeoutMs = 120000;
    o.spawn.env = {{"XDG_CONFIG_HOME", dir_ / "shell-settings"}, {"QXMSGBOX", ""}};
    // The IDE keeps serving its windows while the other program runs.
    plat::Process shell;
    ASSERT_TRUE(shell.Start({bltest::BinDir() + "/mcubench", "--rebuildall", "--silence",
                             "--output" + (dir_ / "other/build.log"), dir_ / "other/demo.pjtx"},
                            o.spawn))
        << shell.error();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shell.running(); }, 120000));
    EXPECT_EQ(shell.exitCode(), 0);
    EXPECT_TRUE(PressKey(2, 3)) << "the manager left Running: " << std::hex << ShownSegments();
    EXPECT_EQ(StopAndReadKey(), 11);
    EXPECT_TRUE(messages_.texts().empty()) << ::testing::PrintToString(messages_.texts());
}

} // namespace
