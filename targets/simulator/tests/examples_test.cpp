// Each bundled example assembles, links, runs in the simulator to its end loop, and leaves in data
// memory and on its ports what examples/README.md says it computes.
#include <gtest/gtest.h>

#include "platform/fs.h"
#include "platform/process.h"
#include "simcore/taskfile.h"
#include "testing/simrun.h"
#include "testing/tempdir.h"
#include "testing/toolrun.h"

namespace {

class Example : public ::testing::Test {
protected:
    // Builds examples/<chip>/demo.asm as scripts/demo does; the task file's path.
    std::string Build(const std::string& chip) {
        auto src = plat::ReadFileBytes(std::string(BL_SOURCE_DIR) + "/examples/" + chip + "/demo.asm");
        EXPECT_TRUE(src);
        dir_.Write("demo.asm", src ? *src : "");
        std::string asmText = "/chip=" + chip + " demo.asm, demo.obj, demo.lst";
        auto a = plat::Run(plat::CommandTextArgv(bltest::BinDir() + "/mnemox", asmText),
                           bltest::ToolOptions(dir_.path(), asmText));
        EXPECT_EQ(a.exitCode, 0) << a.output << a.errorOutput;
        std::string linkText = "/MCU=" + chip + " /MAP \"demo.obj\", \"demo.tsk\", \"demo.map\"";
        auto l = plat::Run(plat::CommandTextArgv(bltest::BinDir() + "/binder", linkText),
                           bltest::ToolOptions(dir_.path(), linkText));
        EXPECT_EQ(l.exitCode, 0) << l.output << l.errorOutput;
        return dir_ / "demo.tsk";
    }
    bltest::TempDir dir_;
};

// The loop addresses below are those of the labels in the example sources.
TEST_F(Example, QX48C10CountsOnPortA) {
    bltest::SimRun run("QX48C10", Build("QX48C10"));
    ASSERT_TRUE(run.ok()) << run.error();
    constexpr uint32_t kRound = 3;
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(run.RunTo(kRound)) << i;
    EXPECT_EQ(run.Ram(0x40), 5);
    EXPECT_EQ(run.Ram(0x13), 0);                // PAC: outputs
    EXPECT_EQ(run.core().PortPins(0), 5);       // the count on the pins
    EXPECT_EQ(run.core().stackCount(), 0u);     // every call returned
}

TEST_F(Example, QX48R30LightsTwoSegmentsAndCountsOnPortBFromBank1) {
    bltest::SimRun run("QX48R30", Build("QX48R30"));
    ASSERT_TRUE(run.ok()) << run.error();
    constexpr uint32_t kRound = 11;
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(run.RunTo(kRound)) << i;
    EXPECT_EQ(run.Ram(0x140), 0x0F);
    EXPECT_EQ(run.Ram(0x141), 0x0F);
    EXPECT_EQ(run.Ram(0x142), 0x00);
    EXPECT_TRUE(run.core().lcdOn());
    // The latch starts at FFH (reset): three rounds leave 2.
    EXPECT_EQ(run.core().PortPins(1), 2);
    EXPECT_EQ(run.Ram(0x04), 0x00);  // BP back to bank 0
}

TEST_F(Example, QX66X50SumsItsTableInBank2) {
    bltest::SimRun run("QX66X50", Build("QX66X50"));
    ASSERT_TRUE(run.ok()) << run.error();
    constexpr uint32_t kStop = 24;
    ASSERT_TRUE(run.RunTo(kStop));
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(run.Ram(0x260 + i), 8 - i) << i;
    EXPECT_EQ(run.Ram(0x60), 0x24);
    EXPECT_EQ(run.core().PortPins(2), 0x24);
}

TEST_F(Example, ATaskFileForAnotherChipOrTooLargeOrTruncatedIsRefused) {
    std::string task = Build("QX66X50");
    std::string err;
    auto c10 = simcore::LoadChip("QX48C10", bltest::ChipsDir(), &err);
    ASSERT_TRUE(c10) << err;
    EXPECT_FALSE(simcore::ReadTaskFile(task, &*c10, &err));
    EXPECT_NE(err.find("linked for QX66X50, not for QX48C10"), std::string::npos) << err;

    auto bytes = plat::ReadFileBytes(task);
    ASSERT_TRUE(bytes);
    dir_.Write("short.tsk", bytes->substr(0, 100));
    EXPECT_FALSE(simcore::ReadTaskFile(dir_ / "short.tsk", nullptr, &err));
    EXPECT_NE(err.find("truncated"), std::string::npos) << err;

    // The QX66X50 image (32 K words) renamed for QX48C10 does not fit its 1 K words.
    std::string renamed = *bytes;
    for (size_t i = 16; i < 32; ++i) renamed[i] = '\0';
    renamed.replace(16, 7, "QX48C10");
    dir_.Write("big.tsk", renamed);
    EXPECT_FALSE(simcore::ReadTaskFile(dir_ / "big.tsk", &*c10, &err));
    EXPECT_NE(err.find("does not fit"), std::string::npos) << err;
}

} // namespace
