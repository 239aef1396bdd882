// The key pad example through the real main window and the manager's window, off screen: a key
// pressed in the manager is read by the program, whose digit appears on the seven-segment display.
#include <gtest/gtest.h>

#include "keypadsession.h"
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

} // namespace
